// A downloaded file checked on this device: its SHA-256, computed here (the file is read, never
// sent), against the sums that the site publishes; what it is, said in a live region, in the
// language shown.
import { fill, leftToRight, paragraph } from "./texts.js";

const section = document.getElementById("file-check");
const chooser = document.getElementById("checked-file");
const said = document.getElementById("file-said");
// Far larger than any of the programs: a larger file is none of them, and is not read.
const largest = 64 * 1024 * 1024;

let publishedSums;
// What was said of the last file: the keys of its texts, with their values.
let answer = [];
// Each file chosen in turn: only the last one's answer is said.
let checks = 0;

function say(...texts) {
  answer = texts;
  showFileCheck();
}

async function sha256Of(file) {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", await file.arrayBuffer()));
  return [...digest].map((byte) => byte.toString(16).padStart(2, "0")).join("");
}

async function check(file) {
  const checkNumber = ++checks;
  if (file.size > largest) {
    return say(["fileTooLarge"]);
  }
  if (file.size === 0) {
    return say(["fileEmpty"]);
  }
  say(["checking", { name: leftToRight(file.name) }]);
  const sum = await sha256Of(file).catch(() => undefined);
  if (checkNumber !== checks) {
    return;
  }
  const [published] = [...publishedSums].find(([, publishedSum]) => publishedSum === sum) ?? [];
  // "zorv 1.7.1" reads as one run left to right in any page: the version is not set apart.
  const version = { version: ZORV_VERSION };
  if (sum === undefined) {
    say(["fileUnreadable"]);
  } else if (published !== undefined) {
    say(["fileIs", { name: leftToRight(published), ...version }]);
  } else {
    const namedLike = publishedSums.has(file.name);
    say(
      ["fileIsNone", version],
      ...(namedLike ? [["fileNamedLike", { name: leftToRight(file.name) }]] : []),
    );
  }
}

// Offers the check, with the sums by name, where the browser can compute a SHA-256 (Web Crypto
// needs a secure context: HTTPS, or this device itself). A file is chosen, or dropped onto the
// section.
export function offerFileCheck(sums) {
  if (globalThis.crypto?.subtle === undefined) {
    return;
  }
  publishedSums = sums;
  chooser.onchange = () => chooser.files[0] && check(chooser.files[0]);
  section.ondragover = (event) => event.preventDefault();
  section.ondrop = (event) => {
    event.preventDefault();
    const [file] = event.dataTransfer.files;
    if (file !== undefined) {
      check(file);
    }
  };
  section.hidden = false;
  showFileCheck();
}

export function showFileCheck() {
  if (!section.hidden) {
    fill(section.querySelector("label"), "checkFile");
    fill(document.getElementById("file-check-how"), "checkFileHow");
    said.replaceChildren(...answer.map(([key, values]) => paragraph(key, values)));
  }
}

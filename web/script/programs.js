// The programs for download, as the site offers them: those that its SHA256SUMS names, with their
// sizes (from the server) and SHA-256, listed in the language shown, with what Windows says of a
// program that no publisher has signed. Online, the section is drawn in the first frame: its
// heading, its advice and the word on Windows, with the places of the items held until their sums
// and sizes come.
import { nextTask } from "./tasks.js";
import { fill, formatNumber, language, leftToRight } from "./texts.js";

const downloads = document.getElementById("downloads");
const unsigned = document.getElementById("unsigned");
const list = document.getElementById("programs");
const unavailable = document.getElementById("programs-unavailable");
const windowsSays = document.getElementById("windows-says");

// In the order of the list, with the keys of the computers they are for. ZORV_VERSION is the
// kit's, put in when the page is built.
const programs = [
  ["zorv.exe", "forWindows"],
  ["zorv-linux", "forLinux"],
  ["zorv-linux-arm64", "forLinuxArm64"],
  [`zorv-${ZORV_VERSION}.zip`, "forEverything"],
];

// The programs listed, once known; null where they cannot be had.
let listedPrograms;

// The size that the server gives for the file, or undefined where it gives none.
async function sizeOf(name) {
  const head = await fetch(name, { method: "HEAD", cache: "no-cache" });
  const size = Number(head.headers.get("Content-Length"));
  return head.ok && size ? size : undefined;
}

// An item's place, held out of sight by one of its shape: its name, about as many characters as
// the computer, the size and "SHA-256" take, and a SHA-256.
function heldItem(name) {
  const item = document.createElement("li");
  item.className = "pending";
  item.append(leftToRight(name, "a"), `: ${"0".repeat(30)} `, leftToRight("0".repeat(64), "code"));
  return item;
}

// The section with the places of its items held, from the first frame.
export function awaitPrograms() {
  list.replaceChildren(...programs.map(([name]) => heldItem(name)));
  downloads.hidden = false;
  showPrograms();
}

// Lists the programs that the site's SHA256SUMS names (sums, a promise of them by name), once all
// are known and so are the texts that the list needs (servedTexts, a promise), asking for the
// sizes together, each in a task of its own (a round trip each would keep the list from the page
// that much longer, and all in one task would keep the page busy); where any cannot be had, says
// so in the list's place, and where the texts cannot, says nothing.
export async function listPrograms(sums, servedTexts) {
  const sizes = Promise.all(
    programs.map(([name]) =>
      nextTask()
        .then(() => sizeOf(name))
        .catch(() => undefined),
    ),
  );
  const [texts, sumsKnown] = await Promise.allSettled([servedTexts, sums]);
  if (texts.status === "fulfilled") {
    listedPrograms = sumsKnown.status === "fulfilled" ? listed(sumsKnown.value, await sizes) : null;
    showPrograms();
  } else {
    list.replaceChildren();
  }
}

function listed(sums, sizes) {
  const found = programs
    .map(([name, computer], index) => ({ name, computer, size: sizes[index], sum: sums.get(name) }))
    .filter(({ sum }) => sum !== undefined);
  return found.length > 0 && found.every(({ size }) => size !== undefined) ? found : null;
}

function item({ name, computer, size, sum }) {
  const link = leftToRight(name, "a");
  link.href = name;
  return fill(document.createElement("li"), "download", {
    name: link,
    computer: language.texts[computer],
    size: formatNumber(size),
    hash: leftToRight(sum, "code"),
  });
}

export function showPrograms() {
  if (downloads.hidden) {
    return;
  }
  fill(unsigned, "unsigned", { program: leftToRight("zorv.exe") });
  if (listedPrograms === undefined) {
    return;
  }
  list.replaceChildren(...(listedPrograms ?? []).map(item));
  list.hidden = listedPrograms === null;
  unavailable.hidden = !list.hidden;
  fill(unavailable, "programsUnavailable");
  ["windowsSays", "windowsKeep", "windowsRun", "windowsCard"].forEach((key, index) =>
    fill(windowsSays.children[index], key, { program: leftToRight("zorv.exe") }),
  );
  windowsSays.hidden = false;
}

// On the served site, a downloaded file checked on this device: chosen, or dropped onto its
// section, it is checked by the file checker served beside the page (file-checker.js), against the
// sums that the site publishes.
import { handFilesTo } from "./served-section.js";
import { fill, leftToRight, paragraph } from "./texts.js";

const section = document.getElementById("file-check");
const said = document.getElementById("file-said");

let showAgain;

// Offers the check, with the sums by name, where the browser can compute a SHA-256 (Web Crypto
// needs a secure context: HTTPS, or this device itself).
export function offerFileCheck(sums) {
  if (globalThis.crypto?.subtle === undefined) {
    return;
  }
  showAgain = handFilesTo(section, "./file-checker.js", { sums, said, leftToRight, paragraph });
  section.hidden = false;
  showFileCheck();
}

export function showFileCheck() {
  if (!section.hidden) {
    fill(section.querySelector("label"), "checkFile");
    fill(section.querySelector("p"), "checkFileHow");
    showAgain();
  }
}

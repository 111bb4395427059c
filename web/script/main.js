// The page: writes tag.txt, the file from which a key cam sets its clock, onto the camera's card.
// What it does when it loads and when a button is pressed, in order.
import { checkClock, showClockCheck, showLineNow, webClockOffset } from "./clock.js";
import { firstLanguage, offerLanguages, showLanguage } from "./language.js";
import { showOutcome, showOutcomeAgain } from "./outcome.js";
import { awaitPrograms, listPrograms, showPrograms } from "./programs.js";
import { keepOffline, linkSiteFiles, served } from "./site.js";
import { loadTagFileComposer } from "./tag-file.js";
import { writeTagFile } from "./write.js";

// In the visitor's language from the first frame; a change of language shows again, in the new
// one, all that the script has put on the page.
offerLanguages(() => {
  showOutcomeAgain();
  showPrograms();
  showClockCheck();
});
showLanguage(firstLanguage());
document.getElementById("now").hidden = false;

const writeButton = document.getElementById("write");
const webTimeButton = document.getElementById("write-web-time");

// When a button is pressed: the line of the device's clock, or of the web's time, is written. One
// write at a time: a click while the dialog is open does nothing.
function offerWriting(tagFileAt) {
  let writing = false;
  const writeOnClick = async (offset) => {
    if (!writing) {
      writing = true;
      await writeTagFile(tagFileAt, offset);
      writing = false;
    }
  };
  writeButton.addEventListener("click", () => writeOnClick(0));
  webTimeButton.addEventListener("click", () => writeOnClick(webClockOffset));
  writeButton.classList.remove("pending");
  writeButton.hidden = false;
  showClockCheck();
}

// Once the module is ready: the buttons, and the line now. A browser that cannot run it is told
// so, and offered no button.
loadTagFileComposer().then(
  (tagFileAt) => {
    offerWriting(tagFileAt);
    showLineNow(tagFileAt);
  },
  () => {
    writeButton.classList.remove("pending");
    showOutcome("noWebAssembly");
  },
);

// Served: the site's files, and once the page has loaded (asked for before the first frame, they
// would hold it back), the programs, the service worker and the web's time.
if (served) {
  linkSiteFiles();
  awaitPrograms();
  window.addEventListener("load", () => {
    listPrograms().catch(() => {});
    keepOffline();
    if (navigator.onLine) {
      checkClock().catch(() => {});
    }
  });
}

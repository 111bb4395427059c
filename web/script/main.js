// The page: writes tag.txt, the file from which a key cam sets its clock, onto the camera's card.
// What it does when it loads and when a button is pressed, in order.
import { checkClock, showClockCheck, showLineNow, webClockOffset } from "./clock.js";
import { firstLanguage, offerLanguages, showLanguage } from "./language.js";
import { showOutcome, showOutcomeAgain } from "./outcome.js";
import { listPrograms, showPrograms } from "./programs.js";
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

// Once the module is ready: the buttons, and the line now. One write at a time: a click while the
// dialog is open does nothing.
loadTagFileComposer().then(
  (tagFileAt) => {
    let writing = false;
    const writeOnClick = async (offset) => {
      if (!writing) {
        writing = true;
        await writeTagFile(tagFileAt, offset);
        writing = false;
      }
    };
    const button = document.getElementById("write");
    button.addEventListener("click", () => writeOnClick(0));
    document
      .getElementById("write-web-time")
      .addEventListener("click", () => writeOnClick(webClockOffset));
    button.hidden = false;
    showClockCheck();
    showLineNow(tagFileAt);
  },
  () => showOutcome("noWebAssembly"),
);

// Served: the site's files and the programs from the first, and once the page has loaded, the
// service worker and the web's time.
if (served) {
  linkSiteFiles();
  listPrograms().catch(() => {});
  window.addEventListener("load", () => {
    keepOffline();
    if (navigator.onLine) {
      checkClock().catch(() => {});
    }
  });
}

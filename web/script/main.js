// The page: writes tag.txt, the file from which a key cam sets its clock, onto the camera's card.
// What it does when it loads and when a button is pressed, in order.
import { checkClock, showClockCheck, showLineNow, webClockOffset } from "./clock.js";
import { endCountdown, resumeCountdown, showCountdown, startCountdown } from "./countdown.js";
import { firstLanguage, offerLanguages, showLanguage } from "./language.js";
import { chosenLead, offerLeads, showLeads } from "./lead.js";
import { showOutcome, showOutcomeAgain } from "./outcome.js";
import { awaitPrograms, listPrograms, showPrograms } from "./programs.js";
import { keepOffline, linkSiteFiles, served } from "./site.js";
import { loadTagFileComposer } from "./tag-file.js";
import { writeTagFile } from "./write.js";

// In the visitor's language from the first frame; a change of language shows again, in the new
// one, all that the script has put on the page.
offerLanguages(() => {
  showLeads();
  showOutcomeAgain();
  showCountdown();
  showPrograms();
  showClockCheck();
});
showLanguage(firstLanguage());
offerLeads();
document.getElementById("now").hidden = false;
resumeCountdown();

const writeButton = document.getElementById("write");
const webTimeButton = document.getElementById("write-web-time");
// Shown once the module is ready, their places kept until then.
const writeControls = [document.getElementById("lead-choice"), writeButton];

// When a button is pressed: the line of the device's clock, or of the web's time, is written, as
// far ahead as chosen; written ahead, a countdown to the moment to switch the camera on follows.
// One write at a time: a click while the dialog is open does nothing.
function offerWriting(tagFileAt) {
  let busy = false;
  const writeOnClick = async (offset) => {
    if (!busy) {
      busy = true;
      endCountdown();
      const lead = chosenLead();
      const written = await writeTagFile(tagFileAt, offset, lead);
      if (written !== undefined && lead > 0) {
        startCountdown(written.moment, written.line, offset);
      }
      busy = false;
    }
  };
  writeButton.addEventListener("click", () => writeOnClick(0));
  webTimeButton.addEventListener("click", () => writeOnClick(webClockOffset));
  for (const element of writeControls) {
    element.classList.remove("pending");
    element.hidden = false;
  }
  showClockCheck();
}

// Once the module is ready: the buttons, and the line now. A browser that cannot run it is told
// so, and offered neither.
loadTagFileComposer().then(
  (tagFileAt) => {
    offerWriting(tagFileAt);
    showLineNow(tagFileAt);
  },
  () => {
    for (const element of writeControls) {
      element.classList.remove("pending");
    }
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

// The page: writes tag.txt, the file from which a key cam sets its clock, onto the camera's card.
// What it does when it loads and when a button is pressed, in order.
import { cameraDelay, offerDelay, showDelay } from "./camera-delay.js";
import {
  awaitWebTime,
  knowWebTime,
  showClockCheck,
  showLineNow,
  webClockOffset,
  measuredWebTimeOffset,
} from "./clock.js";
import {
  countedTagFile,
  endCountdown,
  resumeCountdown,
  showCountdown,
  startCountdown,
} from "./countdown.js";
import { offerFileCheck, showFileCheck } from "./file-check.js";
import { showFilmClock } from "./film-clock.js";
import { offerFilmReading, showFilmReading } from "./film-read.js";
import { firstLanguage, offerLanguages, showLanguage } from "./language.js";
import { chosenLead, offerLeads, showLeads } from "./lead.js";
import { showOutcome, showOutcomeAgain } from "./outcome.js";
import { awaitPrograms, listPrograms, showPrograms } from "./programs.js";
import { keepOffline, linkSiteFiles, publishedSums, served, takeServedTexts } from "./site.js";
import { loadTagFileComposer, timeOfDayIn } from "./tag-file.js";
import { firstPaintShown, nextTask, stepByStep } from "./tasks.js";
import { takePageTexts, useLanguage } from "./texts.js";
import { tagFileOfTheClock, writeTagFile } from "./write.js";

// The first frame, in the visitor's language, built a step a task. The page is laid out only once
// its language is shown (its style keeps it out until then), so that all that comes in before is
// laid out once, as it is first drawn. What comes after waits until the frame is shown.
const online = served && navigator.onLine;
let firstLanguageShown;
const firstFrame = stepByStep(
  takePageTexts,
  () => useLanguage((firstLanguageShown = firstLanguage())),
  offerLeads,
  offerDelay,
  () => {
    document.getElementById("now").hidden = false;
    resumeCountdown();
  },
  () => {
    // Served online, the programs' section and the place of what the web's time will say.
    if (online) {
      awaitPrograms();
      awaitWebTime();
    }
  },
  // The picker is offered as the first language is shown, in one task, so that a choice made in
  // it is never undone by the first frame. A change of language shows again, in the new one, all
  // that the script has put on the page.
  () => {
    offerLanguages(() => {
      showLeads();
      showDelay();
      showOutcomeAgain();
      showCountdown();
      showPrograms();
      showFileCheck();
      showFilmReading();
      showClockCheck();
    });
    showLanguage(firstLanguageShown);
  },
).then(firstPaintShown);

const button = (id) => document.getElementById(id);
// Shown once the module is ready, their places kept until then.
const writeControls = [button("lead-choice"), button("write"), button("film-clock")];

// When a button is pressed: the line of the device's clock, or of the web's time, is written, as
// far ahead as chosen; written ahead, a countdown follows to the moment to switch the camera on,
// the camera's delay before the moment that the line holds. While it counts, the same bytes can be
// written to another card. One write at a time: a click while the dialog is open does nothing.
function offerWriting(tagFileAt) {
  let busy = false;
  const writeOnce = async (write) => {
    if (!busy) {
      busy = true;
      await write();
      busy = false;
    }
  };
  const writeAhead = async (offset) => {
    endCountdown();
    const lead = chosenLead();
    const written = await writeTagFile(tagFileOfTheClock(tagFileAt, offset, lead));
    if (written !== undefined && lead > 0) {
      const switchOn = written.moment - cameraDelay();
      const time = timeOfDayIn(tagFileAt(switchOn));
      startCountdown({ moment: switchOn, time, bytes: written.bytes, offset });
    }
  };
  const writeAgain = () => writeTagFile(() => ({ bytes: countedTagFile() }));
  button("write").addEventListener("click", () => writeOnce(() => writeAhead(0)));
  button("write-web-time").addEventListener("click", () =>
    writeOnce(() => writeAhead(webClockOffset)),
  );
  button("write-again").addEventListener("click", () => writeOnce(writeAgain));
  button("film-clock").addEventListener("click", () =>
    showFilmClock(tagFileAt, measuredWebTimeOffset()),
  );
  for (const element of writeControls) {
    element.classList.remove("pending");
    element.hidden = false;
  }
  showClockCheck();
}

// Once the first frame is shown, the module and the regional time separator are made ready; then
// the buttons, and the line now. A browser that cannot run the module is told so, and offered
// neither.
const composer = firstFrame.then(loadTagFileComposer);
composer.then(
  (tagFileAt) =>
    stepByStep(
      () => showLineNow(tagFileAt),
      () => offerWriting(tagFileAt),
    ),
  () => {
    for (const element of writeControls) {
      element.classList.remove("pending");
    }
    showOutcome("noWebAssembly");
  },
);

// Served: the site's files; online, the programs' section from the first frame; and once the page
// has loaded and its first frame is shown (asked for before, they would hold it back), a step a
// task, the texts that only the site shows, the programs' sums, the programs (online), a downloaded
// file's check and a film's reading (once the module is ready), the service worker and, online,
// the web's time. Offline, the sums come from the service worker's store.
if (served) {
  // The footer keeps out of sight until what comes in above it has come, so that it never moves.
  document.documentElement.classList.add("listing");
  let servedTexts;
  let sums;
  window.addEventListener("load", () =>
    firstFrame.then(() =>
      stepByStep(
        linkSiteFiles,
        () => (servedTexts = takeServedTexts()),
        () => (sums = publishedSums()),
        () => {
          const listed = online ? listPrograms(sums, servedTexts) : Promise.resolve();
          const filmReading = Promise.all([servedTexts, composer]);
          Promise.all([sums, servedTexts, listed])
            .then(([published]) => nextTask().then(() => offerFileCheck(published)))
            .catch(() => {})
            .then(() => filmReading)
            .then(([, tagFileAt]) => nextTask().then(() => offerFilmReading(tagFileAt)))
            .catch(() => {})
            .finally(() => document.documentElement.classList.remove("listing"));
        },
        keepOffline,
        () => {
          if (online) {
            // Served beside the page, which carries only what the kit's page needs too.
            import("./web-time.js")
              .then(({ measureWebTime }) =>
                measureWebTime((measured) => servedTexts.then(() => knowWebTime(measured))),
              )
              .catch(() => {});
          }
        },
      ),
    ),
  );
}

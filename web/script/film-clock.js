// A clock to film: the date and time as the line has them and the tenth of a second, large, over
// the whole screen (full screen where the browser allows, a dialog that fills the window
// otherwise), on the clock that a write would count on, and beside them its time code, the same
// moment to a hundredth for the site to read in a film. Filmed by the camera just after it was set,
// it shows how far the camera is still behind, which the owner enters beside it as the camera's
// delay. Both are drawn from the clock at each frame, never counted, and the screen is kept on
// while they show.
import { showDelayKept, takeDelayEntered } from "./camera-delay.js";
import { keepScreenOn, letScreenOff } from "./screen.js";
import { lineOf } from "./tag-file.js";
import { fill } from "./texts.js";
import { drawTimeCode } from "./time-code.js";

const view = document.getElementById("film");
// The part of the view that goes full screen: a dialog itself cannot.
const screenFilling = document.getElementById("film-screen");
const whichClock = document.getElementById("film-which-clock");
const dateShown = document.getElementById("film-date");
const timeShown = document.getElementById("film-time");
const timeCode = document.getElementById("film-code");

let shownClock; // { tagFileAt, offset }: the line's bytes for a moment, and the offset to the clock
let tenthDrawn;
let hundredthCoded;
let nextFrame;
let openedFrom;

function draw() {
  const moment = Date.now() + shownClock.offset;
  const tenth = Math.floor(moment / 100);
  if (tenth !== tenthDrawn) {
    tenthDrawn = tenth;
    const line = lineOf(shownClock.tagFileAt(moment));
    dateShown.textContent = line.slice(7, 17);
    timeShown.textContent = line === "" ? "" : `${line.slice(18)}.${tenth % 10}`;
  }
  const hundredth = Math.floor(moment / 10);
  if (hundredth !== hundredthCoded) {
    hundredthCoded = hundredth;
    codeTime(hundredth);
  }
  nextFrame = requestAnimationFrame(draw);
}

// The code of a time, on whole device pixels at the size that the style gives it.
function codeTime(hundredths) {
  const scale = devicePixelRatio;
  const size = timeCode.clientWidth;
  timeCode.width = timeCode.height = Math.round(size * scale);
  const context = timeCode.getContext("2d");
  context.scale(scale, scale);
  drawTimeCode(context, hundredths, size);
}

// Shows the clock of the device moved by the web's time, where that is known to the second, else
// the device's own. Called on a click: full screen needs one.
export function showFilmClock(tagFileAt, webTimeOffset) {
  openedFrom = document.activeElement;
  shownClock = { tagFileAt, offset: webTimeOffset ?? 0 };
  fill(whichClock, webTimeOffset === undefined ? "filmDeviceClock" : "filmWebTime");
  showDelayKept();
  tenthDrawn = hundredthCoded = undefined;
  view.showModal();
  draw();
  screenFilling.requestFullscreen?.().catch(() => {});
  keepScreenOn("film clock");
}

// Closed by its button, or by Escape, in a full screen too (which Escape leaves): the page is as it
// was, the button that opened the clock in focus. A full screen left otherwise (as the page goes
// out of sight) leaves the clock open, filling the window.
view.addEventListener("close", () => {
  takeDelayEntered();
  cancelAnimationFrame(nextFrame);
  letScreenOff("film clock");
  // Out of a full screen, the rest of the page takes focus again only once it is left.
  const backToThePage = () => openedFrom?.focus({ preventScroll: true });
  if (document.fullscreenElement) {
    document.exitFullscreen().then(backToThePage, backToThePage);
  } else {
    backToThePage();
  }
});
view.addEventListener("keydown", (event) => {
  if (event.key === "Escape") {
    view.close();
  }
});
document.getElementById("film-close").addEventListener("click", () => view.close());

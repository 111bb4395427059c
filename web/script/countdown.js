// After a write ahead, the moment to switch the camera on: under the outcome, a countdown to the
// moment that the line holds, on the clock that the line came from, said once when it comes, then
// how late the camera would be, until five minutes past it. It counts from the clock each time,
// never from its ticks, so that a page that was asleep or in the background is right when shown
// again, and a reload of the page picks it up (sessionStorage). While it counts, the screen is kept
// on where the browser can.
import { countOf, duration, fill, leftToRight } from "./texts.js";

const countdown = document.getElementById("countdown");
const announcement = document.getElementById("switch-on-now");
const countdownMemory = "zorv countdown";
const shownPastTheMoment = 5 * 60 * 1000;

// What is counted to: the moment and the line written (milliseconds since the epoch, on the
// device's clock moved by the offset).
let counted;
let nextTick;
// What the countdown last showed while the page was in sight ("ahead", "now" or "past"): the moment
// is said only as it comes in sight of the visitor.
let lastSeen;
let screenLock;

function keepScreenOn() {
  screenLock ??= navigator.wakeLock?.request("screen").catch(() => undefined) ?? Promise.resolve();
}

function letScreenOff() {
  screenLock?.then((lock) => lock?.release()).catch(() => {});
  screenLock = undefined;
}

function remember() {
  try {
    sessionStorage.setItem(countdownMemory, JSON.stringify(counted));
  } catch {
    // Not kept: a reload ends it.
  }
}

function forget() {
  try {
    sessionStorage.removeItem(countdownMemory);
  } catch {
    // Nothing was kept.
  }
}

export function showCountdown() {
  clearTimeout(nextTick);
  if (counted === undefined) {
    return;
  }
  const { moment, line, offset } = counted;
  const ahead = moment - (Date.now() + offset);
  let stage;
  if (ahead > 0) {
    stage = "ahead";
    const left = countOf("seconds", Math.ceil(ahead / 1000));
    // The time as the line has it, after its date.
    fill(countdown, "switchOnAt", { time: leftToRight(line.slice(18)), left });
    keepScreenOn();
  } else if (ahead > -1000) {
    stage = "now";
    fill(countdown, "switchOnNow");
    if (lastSeen === "ahead" && document.visibilityState === "visible") {
      announcement.textContent = countdown.textContent;
    }
    letScreenOff();
  } else {
    stage = "past";
    const lateSeconds = Math.min(Math.floor(-ahead / 1000), shownPastTheMoment / 1000);
    fill(countdown, "switchedOnLate", { late: duration(lateSeconds * 1000) });
    announcement.textContent = "";
  }
  countdown.hidden = false;
  if (document.visibilityState === "visible") {
    lastSeen = stage;
  }
  if (-ahead < shownPastTheMoment) {
    // On the clock's next whole second from the moment.
    nextTick = setTimeout(showCountdown, ahead > 0 ? ahead % 1000 || 1000 : 1000 + (ahead % 1000));
  } else {
    forget();
  }
}

export function startCountdown(moment, line, offset) {
  counted = { moment, line, offset };
  lastSeen = undefined;
  remember();
  showCountdown();
}

export function endCountdown() {
  clearTimeout(nextTick);
  counted = undefined;
  countdown.hidden = true;
  countdown.replaceChildren();
  announcement.textContent = "";
  letScreenOff();
  forget();
}

// A countdown that a reload of the page cut short, until five minutes past its moment.
export function resumeCountdown() {
  let kept;
  try {
    kept = JSON.parse(sessionStorage.getItem(countdownMemory) ?? "null");
  } catch {
    return;
  }
  const { moment, line, offset } = kept ?? {};
  const valid = typeof line === "string" && Number.isFinite(moment) && Number.isFinite(offset);
  if (valid && Date.now() + offset < moment + shownPastTheMoment) {
    counted = { moment, line, offset };
    showCountdown();
  }
}

// Hidden, the screen is let go (the browser does so too); shown again, the countdown is counted
// from the clock at once, and what came while it was out of sight is not said.
document.addEventListener("visibilitychange", () => {
  if (document.visibilityState === "hidden") {
    lastSeen = undefined;
    letScreenOff();
  } else {
    showCountdown();
  }
});

// After a write ahead, the moment to switch the camera on: under the outcome, a countdown to it, on
// the clock that the line came from, said once when it comes, then how late the camera would be,
// until five minutes past it. The moment is the one that the line holds, less the camera's delay.
// It counts from the clock each time, never from its ticks, so that a page that was asleep or in
// the background is right when shown again, and a reload of the page picks it up (sessionStorage).
// While it counts, the screen is kept on where the browser can, and the same line can be written
// to another card, for another camera on the same second.
import { keepScreenOn, letScreenOff } from "./screen.js";
import { countOf, duration, fill, leftToRight } from "./texts.js";

const countdown = document.getElementById("countdown");
const writeAgain = document.getElementById("write-again");
const announcement = document.getElementById("switch-on-now");
const countdownMemory = "zorv countdown";
const shownPastTheMoment = 5 * 60 * 1000;

// What is counted to: the moment to switch the camera on (milliseconds since the epoch, on the
// device's clock moved by the offset), its time of day as the line has it, and the tag file's
// bytes, as written.
let counted;
let nextTick;
// What the countdown last showed while the page was in sight ("ahead", "now" or "past"): the moment
// is said only as it comes in sight of the visitor.
let lastSeen;

function remember() {
  try {
    sessionStorage.setItem(
      countdownMemory,
      JSON.stringify({ ...counted, bytes: [...counted.bytes] }),
    );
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
  const { moment, time, offset } = counted;
  const ahead = moment - (Date.now() + offset);
  let stage;
  if (ahead > 0) {
    stage = "ahead";
    const left = countOf("seconds", Math.ceil(ahead / 1000));
    fill(countdown, "switchOnAt", { time: leftToRight(time), left });
  } else if (ahead > -1000) {
    stage = "now";
    fill(countdown, "switchOnNow");
    if (lastSeen === "ahead" && document.visibilityState === "visible") {
      announcement.textContent = countdown.textContent;
    }
  } else {
    stage = "past";
    const lateSeconds = Math.min(Math.floor(-ahead / 1000), shownPastTheMoment / 1000);
    fill(countdown, "switchedOnLate", { late: duration(lateSeconds * 1000) });
    announcement.textContent = "";
  }
  countdown.hidden = false;
  writeAgain.hidden = stage !== "ahead";
  if (stage === "ahead") {
    keepScreenOn("countdown");
  } else {
    letScreenOff("countdown");
  }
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

// Counts to the moment given ({ moment, time, bytes, offset }, as counted above).
export function startCountdown(switchOn) {
  counted = switchOn;
  lastSeen = undefined;
  remember();
  showCountdown();
}

export function endCountdown() {
  clearTimeout(nextTick);
  counted = undefined;
  countdown.hidden = true;
  writeAgain.hidden = true;
  countdown.replaceChildren();
  announcement.textContent = "";
  letScreenOff("countdown");
  forget();
}

// The very bytes of the line counted to, to write again.
export function countedTagFile() {
  return counted.bytes;
}

// A countdown that a reload of the page cut short, until five minutes past its moment.
export function resumeCountdown() {
  let kept;
  try {
    kept = JSON.parse(sessionStorage.getItem(countdownMemory) ?? "null");
  } catch {
    return;
  }
  const { moment, time, bytes, offset } = kept ?? {};
  const valid =
    Number.isFinite(moment) &&
    typeof time === "string" &&
    Array.isArray(bytes) &&
    Number.isFinite(offset);
  if (valid && Date.now() + offset < moment + shownPastTheMoment) {
    counted = { moment, time, bytes: new Uint8Array(bytes), offset };
    showCountdown();
  }
}

// Shown again, the countdown is counted from the clock at once, and what came while it was out of
// sight is not said.
document.addEventListener("visibilitychange", () => {
  if (document.visibilityState === "hidden") {
    lastSeen = undefined;
  } else {
    showCountdown();
  }
});

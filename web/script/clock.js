// The clock: under the heading, the line that a write would give now, kept to the second; and,
// served, what the web's time says of this device's clock: right to the second, or how far off it
// is, with a second button that writes the web's time.
import { lineOf } from "./tag-file.js";
import { duration, fill } from "./texts.js";

const lineNow = document.querySelector("#now code");
const clockCheck = document.getElementById("clock-check");
const clockSaid = document.getElementById("clock-said");
const cameraTakes = document.getElementById("camera-takes");
const webTimeButton = document.getElementById("write-web-time");

// The web's time less this device's and at most how far that is off, in milliseconds, once
// measured.
let webTime;

// The offset that "Write the web's time" writes with, where the page offers it.
export let webClockOffset;

// Shows the line now, every second; none where the line cannot hold the clock. Its place is held
// from the first frame, so nothing moves.
export function showLineNow(tagFileAt) {
  const bytes = tagFileAt(Date.now());
  if (bytes.length > 0) {
    lineNow.textContent = lineOf(bytes);
  }
  lineNow.classList.toggle("pending", bytes.length === 0);
  setTimeout(() => showLineNow(tagFileAt), Math.max(100, 1000 - (Date.now() % 1000)));
}

// While the web's time is measured, the place of what will be said of it is held, so that nothing
// moves when it is said; where nothing is, the place stays.
export function awaitWebTime() {
  clockCheck.classList.add("pending");
  clockCheck.hidden = false;
  showClockCheck();
}

export function knowWebTime(measured) {
  webTime = measured;
  showClockCheck();
}

// The offset of the web's time where it is known to a quarter of a second, for a clock to film.
export function measuredWebTimeOffset() {
  return webTime !== undefined && webTime.error <= 250 ? webTime.offset : undefined;
}

// Says what the web's time tells of this device's clock. Known to a quarter of a second: right to
// the second, or how far off it is, rounded to the second. Known less well: how far off, only
// beyond a minute. Where it is off, the web's time is offered beside the device's, but only where
// the page can write at all.
export function showClockCheck() {
  if (clockCheck.classList.contains("pending")) {
    fill(clockSaid, "clockRight");
  }
  if (webTime === undefined) {
    return;
  }
  const { offset, error } = webTime;
  const known = error <= 250;
  if (known && Math.abs(offset) < 500) {
    fill(clockSaid, "clockRight");
  } else if ((known && Math.abs(offset) >= 500) || Math.abs(offset) > 60000) {
    webClockOffset = offset;
    fill(clockSaid, offset > 0 ? "clockBehind" : "clockAhead", { offset: duration(offset) });
  } else {
    return;
  }
  const off = webClockOffset !== undefined;
  if (off) {
    fill(cameraTakes, "cameraTakesWrittenTime");
    fill(webTimeButton, "writeWebTime");
  }
  cameraTakes.hidden = !off;
  clockCheck.classList.remove("pending");
  clockCheck.hidden = false;
  webTimeButton.hidden = !off || document.getElementById("write").hidden;
}

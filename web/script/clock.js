// The clock: under the heading, the line that a write would give now, kept to the second; and,
// served, the web's time, asked of the site's host once, with a word above the button when this
// device's clock is far off it.
import { lineOf } from "./tag-file.js";
import { duration, fill } from "./texts.js";

const lineNow = document.querySelector("#now code");
const clockCheck = document.getElementById("clock-check");

// The web's time less the device's, in milliseconds, once found far off.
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

// Asks the site's host for its time, once: a HEAD request that no cache answers, timed. The host's
// Date is given to the second, so its time is half a second past it, at the middle of the request.
// An answer that fails, comes after 5 seconds or has no Date tells nothing.
export async function checkClock() {
  const asked = Date.now();
  const response = await fetch("manifest.webmanifest", {
    method: "HEAD",
    cache: "no-store",
    signal: AbortSignal.timeout(5000),
  });
  const answered = Date.now();
  const webTime = Date.parse(response.headers.get("Date") ?? "") + 500;
  if (!response.ok || Number.isNaN(webTime) || answered - asked > 5000) {
    return;
  }
  const offset = webTime - (asked + answered) / 2;
  if (Math.abs(offset) > 60000) {
    webClockOffset = offset;
    showClockCheck();
  }
}

// Says how far and which way the device's clock is from the web's time, and offers to write the
// web's time beside the device's: only where the page can write at all.
export function showClockCheck() {
  if (webClockOffset === undefined) {
    return;
  }
  const way = webClockOffset > 0 ? "clockBehind" : "clockAhead";
  fill(document.getElementById("clock-off"), way, { offset: duration(webClockOffset) });
  clockCheck.hidden = false;
  document.getElementById("write-web-time").hidden = document.getElementById("write").hidden;
}

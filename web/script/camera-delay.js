// The camera's delay: how far behind the camera starts, in seconds to a hundredth (a minus for
// ahead), as its owner learns it from a clock filmed, or the site from a film of it; kept on this
// device as soon as it is entered, as the choice of lead is, and said beside that choice. A write
// ahead has the camera switched on that much before the moment that its line holds.
import { recall, remember } from "./memory.js";
import { countOf, fill, leftToRight } from "./texts.js";

const delayMemory = "zorv camera delay";
const field = document.getElementById("delay");
const refusal = document.getElementById("delay-refused");
const said = document.getElementById("delay-said");
const mostHundredths = 6000;

// In hundredths of a second.
let delay = 0;

// Kept in tenths, as it was when it was kept to a tenth: "24" is still 2.4 s, and 2.37 s is "23.7".
function keep(hundredths) {
  delay = hundredths;
  remember(delayMemory, hundredths === 0 ? null : String(hundredths / 10));
  showDelay();
}

// A value entered (on Enter, on leaving the field, on a step of its arrows) is taken at once: a
// number from -60 to 60 in hundredths, or nothing (no delay). One that is no such number is
// refused, and the delay kept stays.
function take() {
  const { valid } = field.validity;
  if (valid) {
    keep(field.value === "" ? 0 : Math.round(field.valueAsNumber * 100));
  }
  showRefusal(!valid);
}

// Adds a delay measured, in milliseconds, to the delay kept, to the hundredth; false where the sum
// is past what is kept, and nothing changes.
export function addToCameraDelay(milliseconds) {
  const sum = delay + Math.round(milliseconds / 10);
  if (Math.abs(sum) > mostHundredths) {
    return false;
  }
  keep(sum);
  return true;
}

// What the field holds when the clock is closed, entered or not: a valid value is kept.
export function takeDelayEntered() {
  if (field.validity.valid) {
    take();
  }
}

export function offerDelay() {
  const kept = Math.round(Number(recall(delayMemory)) * 10);
  if (Math.abs(kept) <= mostHundredths) {
    delay = kept;
  }
  field.addEventListener("change", take);
  showDelay();
}

function showRefusal(refused) {
  field.setAttribute("aria-invalid", String(refused));
  if (refused) {
    fill(refusal, "delayRefused", {
      lowest: leftToRight(String(-mostHundredths / 100)),
      highest: leftToRight(String(mostHundredths / 100)),
    });
  } else {
    refusal.replaceChildren();
  }
}

// The field, holding the delay kept, with nothing refused.
export function showDelayKept() {
  field.value = delay === 0 ? "" : String(delay / 100);
  showRefusal(false);
}

// Said beside the choice of when the camera will be switched on, when there is a delay.
export function showDelay() {
  const way = delay > 0 ? "delayBehind" : "delayAhead";
  if (delay !== 0) {
    fill(said, way, { delay: countOf("seconds", Math.abs(delay) / 100) });
  }
  said.hidden = delay === 0;
}

// The delay, in milliseconds.
export function cameraDelay() {
  return delay * 10;
}

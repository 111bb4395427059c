// The camera's delay: how far behind the camera starts, in seconds to a tenth (a minus for ahead),
// as its owner learns it from a clock filmed; kept on this device as soon as it is entered, as the
// choice of lead is, and said beside that choice. A write ahead has the camera switched on that
// much before the moment that its line holds.
import { recall, remember } from "./memory.js";
import { countOf, fill, leftToRight } from "./texts.js";

const delayMemory = "zorv camera delay";
const field = document.getElementById("delay");
const refusal = document.getElementById("delay-refused");
const said = document.getElementById("delay-said");
const mostTenths = 600;

// In tenths of a second.
let delay = 0;

function keep(tenths) {
  delay = tenths;
  remember(delayMemory, tenths === 0 ? null : String(tenths));
  showDelay();
}

// A value entered (on Enter, on leaving the field, on a step of its arrows) is taken at once: a
// number from -60 to 60 in tenths, or nothing (no delay). One that is no such number is refused,
// and the delay kept stays.
function take() {
  const { valid } = field.validity;
  if (valid) {
    keep(field.value === "" ? 0 : Math.round(field.valueAsNumber * 10));
  }
  showRefusal(!valid);
}

// What the field holds when the clock is closed, entered or not: a valid value is kept.
export function takeDelayEntered() {
  if (field.validity.valid) {
    take();
  }
}

export function offerDelay() {
  const kept = Number(recall(delayMemory));
  if (Number.isInteger(kept) && Math.abs(kept) <= mostTenths) {
    delay = kept;
  }
  field.addEventListener("change", take);
  showDelay();
}

function showRefusal(refused) {
  field.setAttribute("aria-invalid", String(refused));
  if (refused) {
    fill(refusal, "delayRefused", {
      lowest: leftToRight(String(-mostTenths / 10)),
      highest: leftToRight(String(mostTenths / 10)),
    });
  } else {
    refusal.replaceChildren();
  }
}

// The field, holding the delay kept, with nothing refused.
export function showDelayKept() {
  field.value = delay === 0 ? "" : String(delay / 10);
  showRefusal(false);
}

// Said beside the choice of when the camera will be switched on, when there is a delay.
export function showDelay() {
  const way = delay > 0 ? "delayBehind" : "delayAhead";
  if (delay !== 0) {
    fill(said, way, { delay: countOf("seconds", Math.abs(delay) / 10) });
  }
  said.hidden = delay === 0;
}

// The delay, in milliseconds.
export function cameraDelay() {
  return delay * 100;
}

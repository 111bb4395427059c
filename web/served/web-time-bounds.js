// What a host's answers tell of the web's time, with no clock or network of its own: the offset θ
// (the web's time less this device's, in milliseconds) lies within bounds that each answer gives,
// and the bounds of several answers are their intersection.
//
// An answer asked for at `asked` and received at `received` on this device's clock carries the
// host's Date, whole seconds (`date`, milliseconds since the epoch): the host read its clock in
// between, within the second that Date names, so date − received < θ < date + 1000 − asked.

export function boundsOf({ asked, received, date }) {
  return { low: date - received, high: date + 1000 - asked };
}

// The bounds that both hold, or undefined where they contradict each other (a host's clock that
// jumped, or one that turns its Date at no whole second).
export function intersection(bounds, more) {
  const low = Math.max(bounds.low, more.low);
  const high = Math.min(bounds.high, more.high);
  return low < high ? { low, high } : undefined;
}

// Narrow enough once no timing of the requests can narrow them much further: within 50 ms of the
// shortest round trip seen, or 100 ms.
export function narrowEnough({ low, high }, shortestRoundTrip) {
  return high - low <= Math.max(shortestRoundTrip + 50, 100);
}

// The offset, and at most how far it is off the truth.
export function offsetWithin({ low, high }) {
  return { offset: (low + high) / 2, error: (high - low) / 2 };
}

// When to ask next, on this device's clock, no sooner than `earliest`: so that the host reads its
// clock, `delay` after the request leaves, just as its second turns if θ is the middle of the
// bounds. Its Date then says on which side of the middle θ lies, and halves the bounds (less the
// round trip): the next request aims at the middle of what is left, from whichever side it is.
export function nextAsking({ low, high }, delay, earliest) {
  const middle = (low + high) / 2;
  const turnAfter = Math.ceil((earliest + delay + middle) / 1000) * 1000;
  return turnAfter - middle - delay;
}

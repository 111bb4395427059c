// How far behind the clock filmed a camera is, from the frames in which its stamp turns to a new
// second: the clock's time less the camera's, in milliseconds (positive where the camera is
// behind), within bounds.
//
// A film's frames are given in their order, each with `clock`, the clock to film's time read in it
// (milliseconds, as the clock shows it, to the hundredth; undefined where none was read), and
// `turned`, whether the camera's stamp shows another second than in the frame before. A turn
// bounds the moment at which the camera's second began, on the clock: after the last reading
// before the turn, and before the first reading after it and the hundredth that this shows. The
// second that the stamp shows in one frame is told (`shown`: that frame's reading, `stamp`: the
// stamp's second in milliseconds, on the clock's scale); each other turn's second follows from it
// by the clock, a whole number of seconds away. The bounds of every turn are intersected.
import { intersection } from "../served/web-time-bounds.js";

const hundredth = 10;

function reading(frames, from, to, step) {
  for (let index = from; index !== to; index += step) {
    if (frames[index].clock !== undefined) return frames[index].clock;
  }
  return undefined;
}

// The bounds, or undefined where no turn has a reading on both sides, or where two turns
// contradict each other (a stamp or a clock misread).
export function cameraDelayBounds(frames, { shown, stamp }) {
  const turns = frames.flatMap((frame, index) => (frame.turned ? [index] : []));
  let bounds;
  for (const [n, turn] of turns.entries()) {
    const before = reading(frames, turn - 1, n === 0 ? -1 : turns[n - 1] - 1, -1);
    const after = reading(frames, turn, turns[n + 1] ?? frames.length, 1);
    if (before !== undefined && after !== undefined) {
      const second = stamp + Math.round((after - shown) / 1000) * 1000;
      const turnBounds = { low: before - second, high: after + hundredth - second };
      bounds = bounds === undefined ? turnBounds : intersection(bounds, turnBounds);
      if (bounds === undefined) return undefined;
    }
  }
  return bounds;
}

// How far behind the clock filmed a camera is, from the turns of its stamp: the film reader's own
// module (web/film/stamp-turns.js), run in Node.js on the frames of films simulated here, each of
// a camera a known amount behind the clock, at a frame rate of its own, with frames dropped and
// clocks that could not be read.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { cameraDelayBounds } from "../../web/film/stamp-turns.js";

// The frames of a film of the clock, made `interval` ms apart from `start` (the clock's time,
// which is the true time here) by a camera `delay` ms behind it: each frame's reading is the
// clock's time as it shows it, to the hundredth, none where `unread(index)`; the frames where
// `dropped(index)` are missing. The stamp is the camera's whole second.
function filmOf({ delay, interval, dropped = () => false, unread = () => false }) {
  const start = 1_765_000_000_000 + 123.4;
  const frames = [];
  let stampBefore;
  for (let index = 0; index < 10_000 / interval; ++index) {
    if (!dropped(index)) {
      const time = start + index * interval;
      const stamp = Math.floor((time - delay) / 1000) * 1000;
      const clock = unread(index) ? undefined : Math.floor(time / 10) * 10;
      frames.push({ clock, turned: stampBefore !== undefined && stamp !== stampBefore, stamp });
      stampBefore = stamp;
    }
  }
  return frames;
}

// The stamp as its owner reads it in the first frame after a turn whose clock was read.
function toldStamp(frames) {
  const { clock, stamp } = frames.find((frame) => frame.turned && frame.clock !== undefined);
  return { shown: clock, stamp };
}

// A repeatable choice of frames, about `share` of them.
const someOf = (share) => (index) => ((index * 7919) % 1000) / 1000 < share;

describe("a camera's delay from the turns of its stamp", () => {
  const films = {
    "30 frames a second": { interval: 1000 / 30 },
    "29.7 frames a second": { interval: 1000 / 29.7 },
    "one frame in ten dropped": { interval: 1000 / 30, dropped: (index) => index % 10 === 3 },
    "four frames in ten dropped": { interval: 1000 / 30, dropped: someOf(0.4) },
    "a clock read in two frames in three": { interval: 1000 / 29.97, unread: someOf(0.33) },
    "15 frames a second, a third dropped": { interval: 1000 / 15, dropped: someOf(0.33) },
  };
  for (const [what, film] of Object.entries(films)) {
    for (const delay of [2370, -800, 60, 0, 999, -1000, 61_234]) {
      test(`${what}, the camera ${delay} ms behind: within a frame and a hundredth`, () => {
        const frames = filmOf({ delay, ...film });
        const bounds = cameraDelayBounds(frames, toldStamp(frames));
        assert.ok(bounds !== undefined, "no bounds");
        const { low, high } = bounds;
        assert.ok(low <= delay && delay <= high, `${delay} outside ${low} .. ${high}`);
        const readings = frames.map(({ clock }) => clock).filter((clock) => clock !== undefined);
        const gaps = readings.slice(1).map((clock, index) => clock - readings[index]);
        const longestGap = Math.max(...gaps);
        assert.ok(high - low <= longestGap + 10, `${high - low} ms wide`);
      });
    }
  }

  // At 29.7 frames a second, the frames fall 10 ms later against the camera's second at each turn:
  // ten turns narrow the bounds to well under a frame.
  test("narrows as the frames' times move against the camera's seconds", () => {
    const interval = 1000 / 29.7;
    const frames = filmOf({ delay: 2370, interval });
    const { low, high } = cameraDelayBounds(frames, toldStamp(frames));
    assert.ok(high - low <= interval / 2 + 10, `${high - low} ms wide`);
  });

  test("says nothing with no turn, or no reading on both sides of one", () => {
    const still = [{ clock: 1000 }, { clock: 1033 }, { clock: 1066 }];
    assert.equal(cameraDelayBounds(still, { shown: 1000, stamp: 0 }), undefined);
    const unread = [{ clock: 1000 }, { clock: undefined, turned: true }];
    assert.equal(cameraDelayBounds(unread, { shown: 1000, stamp: 0 }), undefined);
  });

  test("says nothing where two turns contradict each other", () => {
    const frames = [
      { clock: 10_000 },
      { clock: 10_040, turned: true },
      { clock: 10_980 },
      { clock: 11_100 },
      { clock: 11_120, turned: true },
      { clock: 12_130, turned: true },
    ];
    assert.equal(cameraDelayBounds(frames, { shown: 10_040, stamp: 8000 }), undefined);
  });
});

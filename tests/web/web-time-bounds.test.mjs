// What a host's answers tell of the web's time, to the millisecond, with no network and no clock:
// the site's own module (web/served/web-time-bounds.js), run in Node.js against hosts simulated
// here, each with a true offset and a time that its answers take each way.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import {
  boundsOf,
  intersection,
  narrowEnough,
  nextAsking,
  offsetWithin,
} from "../../web/served/web-time-bounds.js";

// The answer of a host whose clock is `offset` ahead of the device's, to a request that leaves at
// `asked` (the device's clock), reaches the host `out` later and comes back `back` after that: the
// host's Date is its clock's whole second when the request reached it.
function answerOf({ offset, out, back }, asked) {
  const hostTime = asked + out + offset;
  return { asked, received: asked + out + back, date: Math.floor(hostTime / 1000) * 1000 };
}

describe("one answer", () => {
  test("bounds the offset by its Date and the moments it was asked for and received", () => {
    assert.deepEqual(boundsOf({ asked: 10_000, received: 10_040, date: 12_000 }), {
      low: 1960,
      high: 3000,
    });
  });

  for (const offset of [2437, -1620, 180, 65_300, -86_400_000, 0, 999, 1000]) {
    for (const [out, back] of [
      [5, 5],
      [100, 100],
      [300, 300],
      [150, 10],
    ]) {
      test(`holds the truth: offset ${offset} ms, ${out} ms out and ${back} ms back`, () => {
        for (let asked = 1_700_000_000_000; asked < 1_700_000_002_000; asked += 7) {
          const { low, high } = boundsOf(answerOf({ offset, out, back }, asked));
          assert.ok(low <= offset && offset <= high, `${low} .. ${high} at ${asked}`);
          assert.equal(high - low, 1000 + out + back);
        }
      });
    }
  }
});

describe("several answers", () => {
  test("keep what all of them allow", () => {
    assert.deepEqual(intersection({ low: 1960, high: 2960 }, { low: 2400, high: 3400 }), {
      low: 2400,
      high: 2960,
    });
  });

  test("that contradict each other, as a host's clock that jumped, allow nothing", () => {
    assert.equal(intersection({ low: 1960, high: 2960 }, { low: 2960, high: 3960 }), undefined);
    assert.equal(intersection({ low: 1960, high: 2960 }, { low: 7000, high: 8000 }), undefined);
  });

  test("give the middle of their bounds, and half their width as its error", () => {
    assert.deepEqual(offsetWithin({ low: 2400, high: 2460 }), { offset: 2430, error: 30 });
  });
});

describe("narrow enough", () => {
  for (const [width, shortestRoundTrip, enough] of [
    [100, 10, true],
    [101, 10, false],
    [250, 200, true],
    [251, 200, false],
    [650, 600, true],
    [700, 600, false],
  ]) {
    test(`${width} ms with a round trip of ${shortestRoundTrip} ms: ${enough}`, () => {
      assert.equal(narrowEnough({ low: 0, high: width }, shortestRoundTrip), enough);
    });
  }
});

// A request asked for when nextAsking says reaches the host as its second turns, if the offset is
// the middle of the bounds; wherever in the bounds the offset truly is, its answer halves them,
// less the round trip.
describe("the next request", () => {
  test("leaves no sooner than asked, and reaches the host as its second turns for the middle", () => {
    for (const [bounds, delay, earliest] of [
      [{ low: 1960, high: 2960 }, 20, 10_000],
      [{ low: -1700, high: -1500 }, 5, 10_333],
      [{ low: 65_000, high: 65_700 }, 300, 10_999],
    ]) {
      const asked = nextAsking(bounds, delay, earliest);
      assert.ok(asked >= earliest && asked < earliest + 1000, `${asked}`);
      const middle = (bounds.low + bounds.high) / 2;
      assert.equal((asked + delay + middle) % 1000, 0);
    }
  });

  for (const [out, back] of [
    [5, 5],
    [100, 100],
    [150, 10],
  ]) {
    test(`halves the bounds, less the round trip, ${out} ms out and ${back} ms back`, () => {
      const bounds = { low: 1900, high: 2900 + out + back };
      const roundTrip = out + back;
      for (let offset = bounds.low + 1; offset < bounds.high; offset += 3) {
        const asked = nextAsking(bounds, roundTrip / 2, 50_000);
        const narrowed = intersection(bounds, boundsOf(answerOf({ offset, out, back }, asked)));
        const width = narrowed.high - narrowed.low;
        assert.ok(narrowed.low <= offset && offset <= narrowed.high, `${offset}`);
        assert.ok(
          width <= (bounds.high - bounds.low) / 2 + roundTrip / 2 + 1,
          `${width} ms for ${offset}`,
        );
      }
    });
  }
});

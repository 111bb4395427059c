// The camera's stamp found in its own film: the film reader's module web/film/stamp-finder.js, run
// in Node.js on films drawn here as a key cam frames them, 720 by 480: a phone's screen whose clock
// and code change at every frame, the rest of the room still but for the sensor's noise, and the
// camera's stamp in a corner, its time in digits of seven strokes.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { cellBrightness, stampTurns } from "../../web/film/stamp-finder.js";

const width = 720;
const height = 480;
// The cells of 8 by 8 pixels across a frame; the screen's blocks in the middle, which stand for the
// clock's code and are as large as a code filmed at a third of the picture.
const columns = width / 8;
const code = { row: 30, column: 45, size: 10 };

// A repeatable sequence of numbers from 0 to 1.
function randomFrom(seed) {
  let state = seed;
  return () => {
    state = (state * 1_103_515_245 + 12_345) % 2 ** 31;
    return state / 2 ** 31;
  };
}

// The strokes of each digit (a to g, clockwise from the top, g across the middle).
const strokesOf = [
  "abcdef",
  "bc",
  "abdeg",
  "abcdg",
  "bcfg",
  "acdfg",
  "acdefg",
  "abc",
  "abcdefg",
  "abcdfg",
];

function drawDigit(pixels, digit, left, top) {
  const boxes = {
    a: [0, 0, 12, 3],
    b: [9, 0, 3, 11],
    c: [9, 10, 3, 11],
    d: [0, 18, 12, 3],
    e: [0, 10, 3, 11],
    f: [0, 0, 3, 11],
    g: [0, 9, 12, 3],
  };
  for (const stroke of strokesOf[digit]) {
    const [x, y, w, h] = boxes[stroke];
    for (let row = top + y; row < top + y + h; ++row) {
      for (let column = left + x; column < left + x + w; ++column) {
        pixels[row * width + column] = 240;
      }
    }
  }
}

// A frame at a moment of the camera's clock (seconds of the day): the room, `light` brighter than
// at first, with the sensor's noise; the screen's blocks, which change at every frame, a glare that
// moves on it, and above them the clock's own seconds (`clockSecond`), which turn once a second too;
// the stamp "hh mm ss".
function frameAt(secondOfDay, random, light = 0, clockSecond = 0) {
  const pixels = new Uint8Array(width * height);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      pixels[y * width + x] = light + 60 + ((x + 2 * y) % 90) + Math.floor(random() * 9) - 4;
    }
  }
  for (let y = 120; y < 360; y += 16) {
    for (let x = 240; x < 480; x += 16) {
      const shade = random() < 0.5 ? 20 : 230;
      for (let row = y; row < y + 16; ++row) {
        pixels.fill(shade, row * width + x, row * width + x + 16);
      }
    }
  }
  const glareX = 240 + Math.floor(random() * 160);
  for (let row = 150; row < 230; ++row) {
    pixels.fill(255, row * width + glareX, row * width + glareX + 80);
  }
  drawDigit(pixels, Math.floor(clockSecond / 10) % 6, 340, 90);
  drawDigit(pixels, clockSecond % 10, 358, 90);
  const [h, m, s] = [secondOfDay / 3600, (secondOfDay / 60) % 60, secondOfDay % 60].map(Math.floor);
  const digits = [h % 24, m, s].flatMap((part) => [Math.floor(part / 10), part % 10]);
  digits.forEach((digit, index) =>
    drawDigit(pixels, digit, 560 + index * 18 + Math.floor(index / 2) * 8, 440),
  );
  const rgba = new Uint8ClampedArray(width * height * 4);
  pixels.forEach((value, index) => rgba.fill(value, index * 4, index * 4 + 4));
  return { data: rgba, width, height };
}

// A film of `seconds`, its frames `interval` ms apart on the camera's clock from `start` (seconds
// of the day), those where `dropped(index)` missing, the room's light as `lightAt(index)` says, the
// clock filmed 0.37 s ahead of the camera: each frame's cell brightness, and which frames truly
// show another second than the frame before.
function filmOf({
  start,
  seconds = 6,
  interval = 1000 / 30,
  dropped = () => false,
  lightAt = () => 0,
}) {
  const random = randomFrom(7);
  const frames = [];
  const turned = [];
  let secondBefore;
  for (let index = 0; index * interval < seconds * 1000; ++index) {
    if (!dropped(index)) {
      const second = Math.floor(start + (index * interval) / 1000);
      const clockSecond = Math.floor(start + 0.37 + (index * interval) / 1000);
      frames.push(cellBrightness(frameAt(second, random, lightAt(index), clockSecond)));
      turned.push(secondBefore !== undefined && second !== secondBefore);
      secondBefore = second;
    }
  }
  return { frames, turned };
}

describe("the camera's stamp", () => {
  test("each cell's brightness is the mean of its 8 by 8 pixels", () => {
    const data = new Uint8ClampedArray(16 * 8 * 4);
    for (let pixel = 0; pixel < 16 * 8; ++pixel) {
      const [r, g, b] = pixel % 16 < 8 ? [200, 100, 0] : [40, 40, 40];
      data.set([r, g, b, 255], pixel * 4);
    }
    assert.deepEqual([...cellBrightness({ data, width: 16, height: 8 })], [100, 40]);
  });

  const someOf = (share) => (index) => ((index * 7919) % 1000) / 1000 < share;
  for (const [what, film] of Object.entries({
    "30 frames a second": { start: 45_296.4 },
    "one frame in ten dropped, across a minute": {
      start: 45_355.2,
      dropped: (index) => index % 10 === 4,
    },
    "four frames in ten dropped, across an hour": { start: 46_797.5, dropped: someOf(0.4) },
    "15 frames a second, across midnight": { start: 86_397.1, interval: 1000 / 15 },
    "a light switched on": { start: 45_296.4, lightAt: (index) => (index >= 100 ? 30 : 0) },
  })) {
    test(`${what}: each turn found, and no other`, () => {
      const { frames, turned } = filmOf(film);
      const turns = (flags) => flags.flatMap((flag, index) => (flag ? [index] : []));
      assert.deepEqual(turns(stampTurns(frames, columns, code)), turns(turned));
    });
  }

  test("no turn in a film shorter than a second, nor in a still picture", () => {
    assert.deepEqual(
      stampTurns(filmOf({ start: 100.1, seconds: 0.8 }).frames, columns, code).includes(true),
      false,
    );
    const still = cellBrightness(frameAt(100, randomFrom(1)));
    assert.deepEqual(stampTurns([still, still, still], columns, code), [false, false, false]);
    assert.deepEqual(stampTurns([], columns, code), []);
  });
});

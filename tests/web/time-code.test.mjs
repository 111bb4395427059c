// The time code that the clock to film shows (web/script/time-code.js), run in Node.js: read back
// by jsQR, the decoder that the film reader uses, from pictures made here as a film would show the
// code (turned, filmed at an angle, blurred, glared, two codes blended in one frame); and checked
// module by module against the QR Code symbology, where a decoder forgives what is wrong.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import jsQR from "jsqr";
import { drawTimeCode, timeCodeModules } from "../../web/script/time-code.js";

// Pictures in gray levels, 0 black to 255 white: { gray, width, height }.

// The symbol and its quiet zone of 4 modules, seen straight on, `moduleSize` pixels a module.
function symbolPicture(modules, moduleSize) {
  const side = Math.round((modules.length + 8) * moduleSize);
  const gray = new Float32Array(side * side).fill(255);
  for (let y = 0; y < side; y++) {
    for (let x = 0; x < side; x++) {
      const dark = modules[Math.floor(y / moduleSize) - 4]?.[Math.floor(x / moduleSize) - 4];
      if (dark) gray[y * side + x] = 0;
    }
  }
  return { gray, width: side, height: side };
}

// The projection that takes the unit square to a quadrilateral (corners clockwise from the top
// left), as a 3 × 3 matrix on homogeneous coordinates; and the adjugate, which undoes it.
function squareTo([[x0, y0], [x1, y1], [x2, y2], [x3, y3]]) {
  const [dx1, dx2, sx] = [x1 - x2, x3 - x2, x0 - x1 + x2 - x3];
  const [dy1, dy2, sy] = [y1 - y2, y3 - y2, y0 - y1 + y2 - y3];
  const determinant = dx1 * dy2 - dx2 * dy1;
  const g = (sx * dy2 - dx2 * sy) / determinant;
  const h = (dx1 * sy - sx * dy1) / determinant;
  return [
    [x1 - x0 + g * x1, x3 - x0 + h * x3, x0],
    [y1 - y0 + g * y1, y3 - y0 + h * y3, y0],
    [g, h, 1],
  ];
}

function adjugate([[a, b, c], [d, e, f], [g, h, i]]) {
  return [
    [e * i - f * h, c * h - b * i, b * f - c * e],
    [f * g - d * i, a * i - c * g, c * d - a * f],
    [d * h - e * g, b * g - a * h, a * e - b * d],
  ];
}

// A picture seen with its corners at `corners` in a square frame of `side` pixels, white around
// it: each pixel of the frame sampled, bilinearly, where it comes from in the picture.
function seenAt({ gray, width, height }, corners, side) {
  const [[a, b, c], [d, e, f], [g, h, i]] = adjugate(squareTo(corners));
  const at = (x, y) => (x < 0 || y < 0 || x >= width || y >= height ? 255 : gray[y * width + x]);
  const seen = new Float32Array(side * side);
  for (let y = 0; y < side; y++) {
    for (let x = 0; x < side; x++) {
      const [cx, cy] = [x + 0.5, y + 0.5];
      const w = g * cx + h * cy + i;
      const u = ((a * cx + b * cy + c) / w) * width - 0.5;
      const v = ((d * cx + e * cy + f) / w) * height - 0.5;
      const [u0, v0] = [Math.floor(u), Math.floor(v)];
      const [fu, fv] = [u - u0, v - v0];
      seen[y * side + x] =
        (at(u0, v0) * (1 - fu) + at(u0 + 1, v0) * fu) * (1 - fv) +
        (at(u0, v0 + 1) * (1 - fu) + at(u0 + 1, v0 + 1) * fu) * fv;
    }
  }
  return { gray: seen, width: side, height: side };
}

// Each pixel the mean of the square of 2 × radius + 1 pixels around it (the edges repeated).
function blurred({ gray, width, height }, radius) {
  const along = (source, count, lines, step, lineStep) => {
    const out = new Float32Array(source.length);
    for (let line = 0; line < lines; line++) {
      for (let k = 0; k < count; k++) {
        let sum = 0;
        for (let o = -radius; o <= radius; o++) {
          sum += source[line * lineStep + Math.min(count - 1, Math.max(0, k + o)) * step];
        }
        out[line * lineStep + k * step] = sum / (2 * radius + 1);
      }
    }
    return out;
  };
  const rows = along(gray, width, height, 1, width);
  return { gray: along(rows, height, width, width, 1), width, height };
}

// A bright patch that washes out a third of the code, and noise (the same on every run).
function glared({ gray, width, height }, noise) {
  let seed = 1;
  const random = () => (seed = (seed * 48271) % 0x7fffffff) / 0x7fffffff;
  const shone = gray.map((value, k) => {
    const [x, y] = [(k % width) / width - 0.35, Math.floor(k / width) / height - 0.4];
    const shine = 0.6 * Math.exp(-(x * x + y * y) / 0.05);
    return value + (255 - value) * shine + (random() - 0.5) * 2 * noise;
  });
  return { gray: shone, width, height };
}

// A frame whose exposure spans two pictures, `share` of it the first's.
function blended(first, second, share) {
  const gray = first.gray.map((value, k) => value * share + second.gray[k] * (1 - share));
  return { ...first, gray };
}

// The symbol of a time as a film shows it: turned by `degrees` around its middle, its far (top)
// side `squeeze` shorter than the near one, in a frame with room around it, blurred.
function filmed(hundredths, { moduleSize = 5, degrees = 0, squeeze = 0, blur = 0, noise } = {}) {
  const picture = symbolPicture(timeCodeModules(hundredths), moduleSize);
  const side = Math.ceil(picture.width * 1.6);
  const half = picture.width / 2;
  const [cos, sin] = [Math.cos((degrees * Math.PI) / 180), Math.sin((degrees * Math.PI) / 180)];
  const corners = [
    [-half * (1 - squeeze), -half],
    [half * (1 - squeeze), -half],
    [half, half],
    [-half, half],
  ].map(([x, y]) => [side / 2 + x * cos - y * sin, side / 2 + x * sin + y * cos]);
  let seen = seenAt(picture, corners, side);
  if (blur) seen = blurred(seen, blur);
  if (noise !== undefined) seen = glared(seen, noise);
  return seen;
}

// What jsQR reads in a picture, or null.
function read({ gray, width, height }, inversionAttempts = "attemptBoth") {
  const data = new Uint8ClampedArray(width * height * 4);
  gray.forEach((value, k) => data.set([value, value, value, 255], k * 4));
  return jsQR(data, width, height, { inversionAttempts });
}

const now = 178171234567; // 2026-06-17T16:05:45.67Z

describe("the time it holds", () => {
  for (const [what, hundredths] of [
    ["the epoch", 0],
    ["a time of one digit", 7],
    ["a time of two digits", 42],
    ["now-ish", now],
    ["the last hundredth of a second", Date.UTC(2026, 5, 17, 16, 5, 45, 990) / 10],
    ["the next second", Date.UTC(2026, 5, 17, 16, 5, 46) / 10],
    ["the last hundredth of a day", Date.UTC(2026, 5, 17, 23, 59, 59, 990) / 10],
    ["the next day", Date.UTC(2026, 5, 18) / 10],
    ["the last hundredth of a year", Date.UTC(2026, 11, 31, 23, 59, 59, 990) / 10],
    ["the next year", Date.UTC(2027, 0, 1) / 10],
    ["the last hundredth of the year 9999", Date.UTC(9999, 11, 31, 23, 59, 59, 990) / 10],
    ["the largest whole number a double holds exactly", Number.MAX_SAFE_INTEGER],
  ]) {
    test(`reads as its digits, in numeric mode: ${what} (${hundredths})`, () => {
      const code = read(filmed(hundredths, { moduleSize: 4 }), "dontInvert");
      assert.ok(code, "read");
      assert.equal(code.data, String(hundredths));
      assert.deepEqual(code.chunks, [{ type: "numeric", text: String(hundredths) }]);
      assert.equal(code.version, 2);
    });
  }
});

// The standard's layout of a version 2 symbol: # dark, . light, f format information, ? data.
const LAYOUT = [
  "#######.f????????.#######",
  "#.....#.f????????.#.....#",
  "#.###.#.f????????.#.###.#",
  "#.###.#.f????????.#.###.#",
  "#.###.#.f????????.#.###.#",
  "#.....#.f????????.#.....#",
  "#######.#.#.#.#.#.#######",
  "........f????????........",
  "ffffff#ff????????ffffffff",
  "??????.??????????????????",
  "??????#??????????????????",
  "??????.??????????????????",
  "??????#??????????????????",
  "??????.??????????????????",
  "??????#??????????????????",
  "??????.??????????????????",
  "??????#?????????#####????",
  "........#???????#...#????",
  "#######.f???????#.#.#????",
  "#.....#.f???????#...#????",
  "#.###.#.f???????#####????",
  "#.###.#.f????????????????",
  "#.###.#.f????????????????",
  "#.....#.f????????????????",
  "#######.f????????????????",
];

// Level H with mask 3, from the standard's table of the 32 format strings; its bits 14 to 0, as
// (row, column), in the copy around the top left finder and in the one split between the others.
const FORMAT_H_MASK_3 = "001100111010000";
const FORMAT_COPIES = [
  [
    [8, 0], [8, 1], [8, 2], [8, 3], [8, 4], [8, 5], [8, 7], [8, 8],
    [7, 8], [5, 8], [4, 8], [3, 8], [2, 8], [1, 8], [0, 8],
  ],
  [
    [24, 8], [23, 8], [22, 8], [21, 8], [20, 8], [19, 8], [18, 8],
    [8, 17], [8, 18], [8, 19], [8, 20], [8, 21], [8, 22], [8, 23], [8, 24],
  ],
]; // prettier-ignore

// The codewords of a symbol, read as a strict reader would: the data modules from the bottom
// right, two columns at a time, up and down in turn, the timing column skipped; mask 3 undone.
function codewordsIn(modules) {
  const codewords = [];
  let bits = 0;
  let upward = true;
  for (let right = 24; right > 0; right -= right === 8 ? 3 : 2, upward = !upward) {
    for (let step = 0; step < 25; step++) {
      const row = upward ? 24 - step : step;
      for (const column of [right, right - 1]) {
        if (LAYOUT[row][column] !== "?") continue;
        const bit = modules[row][column] !== ((row + column) % 3 === 0);
        codewords[bits >> 3] = ((codewords[bits >> 3] ?? 0) << 1) | bit;
        bits++;
      }
    }
  }
  return codewords.slice(0, 44);
}

// The codeword polynomial at α^j, in GF(256) with x⁸ + x⁴ + x³ + x² + 1: zero for j = 0 to 27 in
// a symbol whose 28 check codewords are right.
function syndrome(codewords, j) {
  const times = (a, b) => {
    let product = 0;
    for (; b; b >>= 1, a = (a << 1) ^ (a & 0x80 ? 0x11d : 0)) if (b & 1) product ^= a;
    return product;
  };
  let alphaJ = 1;
  for (let k = 0; k < j; k++) alphaJ = times(alphaJ, 2);
  return codewords.reduce((sum, codeword) => times(sum, alphaJ) ^ codeword, 0);
}

describe("to the letter of the symbology", () => {
  const times = [0, 42, now, Number.MAX_SAFE_INTEGER, 25_340_230_079_999];

  test("finders, separators, timing, the alignment pattern and the dark module", () => {
    for (const hundredths of times) {
      const modules = timeCodeModules(hundredths);
      assert.equal(modules.length, 25);
      LAYOUT.forEach((line, row) => {
        assert.equal(modules[row].length, 25);
        [...line].forEach((expected, column) => {
          if (expected === "#" || expected === ".") {
            assert.equal(
              modules[row][column],
              expected === "#",
              `${hundredths} at ${row}, ${column}`,
            );
          } else {
            assert.equal(typeof modules[row][column], "boolean");
          }
        });
      });
    }
  });

  test("format information of level H and mask 3, in both copies", () => {
    for (const hundredths of times) {
      const modules = timeCodeModules(hundredths);
      for (const places of FORMAT_COPIES) {
        const bits = places.map(([row, column]) => (modules[row][column] ? "1" : "0")).join("");
        assert.equal(bits, FORMAT_H_MASK_3, `${hundredths}`);
      }
    }
  });

  // Mode 0001, the count of digits in 10 bits, the digits by threes in 10 bits (a last two in 7,
  // a last one in 4), a terminator of 4 zero bits, zeros to a whole byte, then pad bytes.
  for (const [hundredths, data] of [
    [0, "10 04 00 ec 11 ec 11 ec 11 ec 11 ec 11 ec 11 ec"],
    [42, "10 09 50 00 ec 11 ec 11 ec 11 ec 11 ec 11 ec 11"],
    [now, "10 30 b2 2a ce a8 dc 00 ec 11 ec 11 ec 11 ec 11"],
    [Number.MAX_SAFE_INTEGER, "10 43 84 b3 f9 d7 68 63 10 ec 11 ec 11 ec 11 ec"],
  ]) {
    test(`codewords: the digits, padding and Reed–Solomon check codewords (${hundredths})`, () => {
      const codewords = codewordsIn(timeCodeModules(hundredths));
      const hex = codewords.slice(0, 16).map((codeword) => codeword.toString(16).padStart(2, "0"));
      assert.equal(hex.join(" "), data);
      for (let j = 0; j < 28; j++) assert.equal(syndrome(codewords, j), 0, `at α^${j}`);
    });
  }
});

describe("as a film shows it", () => {
  const someTimes = [now, now + 1, 176_543_219_999, 25_340_230_079_999];
  for (const seen of [
    { moduleSize: 4 },
    { moduleSize: 4, degrees: 5 },
    { moduleSize: 4, degrees: 10 },
    { moduleSize: 4, degrees: 20 },
    { moduleSize: 6, degrees: -20 },
    { moduleSize: 5, squeeze: 0.1 },
    { moduleSize: 5, squeeze: 0.15, degrees: 20 },
    { moduleSize: 4, blur: 1 },
    { moduleSize: 6, blur: 2 },
    { moduleSize: 5, degrees: -15, squeeze: 0.1, blur: 1 },
    { moduleSize: 4, degrees: 12, squeeze: 0.15, blur: 1, noise: 25 },
  ]) {
    test(`reads right: ${JSON.stringify(seen)}`, () => {
      for (const hundredths of someTimes) {
        assert.equal(read(filmed(hundredths, seen), "dontInvert")?.data, String(hundredths));
      }
    });
  }
});

describe("a frame that spans two codes", () => {
  // The times of two refreshes of a screen in a row (1 or 2 hundredths apart at 60 a second), some
  // where many digits carry.
  const pairs = [];
  for (let k = 0; k < 12; k++) {
    const hundredths = now + k * 104_729;
    pairs.push([hundredths, hundredths + 1], [hundredths, hundredths + 2]);
  }
  for (const hundredths of [
    99_999, 9_999_999_999, 178_171_239_999, 179_999_999_999, 999_999_999_999,
  ]) {
    pairs.push([hundredths, hundredths + 1], [hundredths - 1, hundredths + 1]);
  }

  for (const seen of [{ moduleSize: 4 }, { moduleSize: 5, degrees: 12, squeeze: 0.1, blur: 1 }]) {
    test(`reads as one of the two or not at all: ${JSON.stringify(seen)}`, () => {
      for (const [first, second] of pairs) {
        const [picture, next] = [filmed(first, seen), filmed(second, seen)];
        for (const share of [0.4, 0.45, 0.5, 0.55, 0.6]) {
          const data = read(blended(picture, next, share))?.data;
          const what = `${first} and ${second} at ${share}: ${data}`;
          assert.ok(data === undefined || [String(first), String(second)].includes(data), what);
        }
      }
    });

    test(`30 % and 70 % reads as the one that shows longer: ${JSON.stringify(seen)}`, () => {
      for (const [first, second] of pairs) {
        const [picture, next] = [filmed(first, seen), filmed(second, seen)];
        assert.equal(read(blended(picture, next, 0.3))?.data, String(second));
        assert.equal(read(blended(picture, next, 0.7))?.data, String(first));
      }
    });
  }
});

// A 2D context that fills rectangles, alone or as a path, on a canvas of `side` device pixels a
// side (gray, dark on a mid gray), at `scale` device pixels a CSS pixel; it keeps the edges of the
// rectangles of its paths, in device pixels.
class RectangleContext {
  constructor(side, scale) {
    Object.assign(this, { side, scale, gray: new Float32Array(side * side).fill(128) });
    this.pathEdges = [];
  }
  getTransform() {
    return { a: this.scale, b: 0, c: 0, d: this.scale, e: 0, f: 0 };
  }
  fillRect(...rectangle) {
    const [left, top, right, bottom] = this.#edgesOf(rectangle).map(Math.round);
    const value = { "#000": 0, "#fff": 255 }[this.fillStyle];
    for (let row = top; row < bottom; row++) {
      this.gray.fill(value, row * this.side + left, row * this.side + right);
    }
  }
  beginPath() {
    this.path = [];
  }
  rect(...rectangle) {
    this.path.push(rectangle);
  }
  fill() {
    for (const rectangle of this.path) {
      this.pathEdges.push(...this.#edgesOf(rectangle));
      this.fillRect(...rectangle);
    }
  }
  #edgesOf([x, y, width, height]) {
    return [x, y, x + width, y + height].map((edge) => edge * this.scale);
  }
}

describe("drawn", () => {
  for (const [size, scale] of [
    [132, 1],
    [150, 1],
    [120, 2.625],
    [99.5, 3],
  ]) {
    test(`reads right, on whole device pixels: ${size} CSS pixels at ${scale} a CSS pixel`, () => {
      const side = Math.round(size * scale);
      const context = new RectangleContext(side, scale);
      drawTimeCode(context, now, size);
      for (const edge of context.pathEdges) {
        assert.ok(Math.abs(edge - Math.round(edge)) < 1e-9, `${edge}`);
        assert.ok(edge >= 0 && edge <= side, `${edge}`);
      }
      // All of the square painted, the symbol 4 modules (give or take a pixel) from each side.
      assert.ok(context.gray.every((value) => value === 0 || value === 255));
      const dark = [...context.gray.keys()].filter((k) => context.gray[k] === 0);
      for (const axis of [dark.map((k) => k % side), dark.map((k) => Math.floor(k / side))]) {
        const [first, last] = [
          axis.reduce((a, b) => Math.min(a, b)),
          axis.reduce((a, b) => Math.max(a, b)),
        ];
        assert.ok(Math.abs(first - (4 * side) / 33) <= 1, `${first}`);
        assert.ok(Math.abs(side - 1 - last - (4 * side) / 33) <= 1, `${last}`);
      }
      const picture = { gray: context.gray, width: side, height: side };
      assert.equal(read(picture, "dontInvert")?.data, String(now));
    });
  }
});

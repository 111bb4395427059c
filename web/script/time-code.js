// The time code beside the clock to film: the clock's time as a whole number of hundredths of a
// second since the epoch, in a QR Code that a film reader finds and reads in a blurred, tilted,
// glared frame. It is version 2 at level H: 25 × 25 modules, 16 data codewords and 28 of
// Reed–Solomon that correct any 14 wrong ones, the digits in numeric mode (up to 34 of them; a
// time until the year 9999 takes 14). Version 2 is the smallest with an alignment pattern, by
// which a reader undoes the keystone of a screen filmed at an angle: a version 1 code, with only
// its finders to go by, is read as a parallelogram, and not at all once its far side looks a
// tenth shorter. A frame that blends two codes is too far from both for a third to be read in it.

const SIDE = 25;
const DATA = 16;
const CHECK = 28;
const FAR_FINDER = 21; // the middle row or column of the finders on the right and at the bottom
const ALIGNMENT = 18; // the alignment pattern's middle row and column
const QUIET = 4;
// Mask 3, every third diagonal flipped: of the eight, the one under which blurred, tilted codes
// read best, as measured on many times.
const isMasked = (row, column) => (row + column) % 3 === 0;
// Level H (10) and mask 3 (011), with the 10 bits of their BCH code, masked with 101010000010010.
const FORMAT = 0b001100111010000;

// GF(256) with the polynomial 0x11D, by its tables of powers of α (twice over, to add logarithms
// without a modulo) and their logarithms.
const power = new Uint8Array(510);
const logarithm = new Uint8Array(256);
for (let i = 0, x = 1; i < 255; i++, x = (x << 1) ^ (x > 127 && 0x11d)) {
  power[i] = power[i + 255] = x;
  logarithm[x] = i;
}
const times = (a, b) => a && b && power[logarithm[a] + logarithm[b]];

// The generator (x − α⁰)(x − α¹)…(x − α²⁷): its coefficients after the leading 1, highest first.
const generator = Array(CHECK).fill(0);
generator[CHECK - 1] = 1;
for (let i = 0; i < CHECK; i++) {
  for (let j = 0; j < CHECK; j++) {
    generator[j] = times(generator[j], power[i]) ^ (generator[j + 1] ?? 0);
  }
}

// A function module by the square ring it is on around the alignment pattern's middle or a
// finder's (with its separator), or one of the timing patterns; undefined elsewhere.
function functionModule(row, column) {
  const alignmentRing = Math.max(Math.abs(row - ALIGNMENT), Math.abs(column - ALIGNMENT));
  const finderRing = Math.max(
    Math.abs(row - (row < 9 ? 3 : FAR_FINDER)),
    Math.abs(column - (column < 9 ? 3 : FAR_FINDER)),
  );
  if (alignmentRing < 3) return alignmentRing !== 1;
  if (finderRing < 5 && (row < 9 || column < 9)) return finderRing !== 2 && finderRing !== 4;
  if (row === 6 || column === 6) return (row + column) % 2 === 0;
}

// What is the same in every symbol, made once: the function modules, then the format information
// (bits 0 to 7 down column 8 and 8 to 14 leftwards along row 8, around the top left finder; again
// 0 to 7 leftwards from the right along row 8, and 8 to 14 down column 8 at the bottom, under the
// dark module). Undefined: the modules left for data.
const fixedModules = [];
for (let row = 0; row < SIDE; row++) {
  fixedModules.push([]);
  for (let column = 0; column < SIDE; column++) {
    fixedModules[row].push(functionModule(row, column));
  }
}
for (let bit = 0; bit < 15; bit++) {
  const dark = ((FORMAT >> bit) & 1) === 1;
  if (bit < 8) {
    fixedModules[bit + (bit > 5)][8] = fixedModules[8][SIDE - 1 - bit] = dark;
  } else {
    fixedModules[8][14 - bit + (bit === 8)] = fixedModules[SIDE - 15 + bit][8] = dark;
  }
}
fixedModules[SIDE - 8][8] = true;

// The data modules in the order their bits go: from the bottom right, in columns two modules wide
// that go up and down in turn, the timing column skipped.
const dataPlaces = [];
for (let right = SIDE - 1; right > 0; right -= right === 8 ? 3 : 2) {
  const upward = ((right + 1) & 2) === 0;
  for (let step = 0; step < SIDE; step++) {
    const row = upward ? SIDE - 1 - step : step;
    for (let column = right; column > right - 2; column--) {
      if (fixedModules[row][column] === undefined) dataPlaces.push([row, column]);
    }
  }
}

// The codewords: mode 0001, the count of digits in 10 bits, the digits by threes in 10 bits (a
// last two in 7, a last one in 4), a terminator of up to 4 zero bits, zeros to a whole byte, pad
// bytes 0xEC and 0x11 in turn, then the remainder of their division by the generator.
function codewordsOf(hundredths) {
  const digits = String(hundredths);
  const codewords = Array(DATA).fill(0);
  let length = 0;
  const put = (value, count) => {
    while (count-- > 0) codewords[length >> 3] |= ((value >> count) & 1) << (7 - (length++ & 7));
  };
  put(1, 4);
  put(digits.length, 10);
  for (let i = 0; i < digits.length; i += 3) {
    const group = digits.slice(i, i + 3);
    put(+group, group.length * 3 + 1);
  }
  length = (Math.min(length + 4, DATA * 8) + 7) & -8;
  for (let pad = 0xec; length < DATA * 8; pad ^= 0xfd) put(pad, 8);

  const remainder = Array(CHECK).fill(0);
  for (const codeword of codewords) {
    const factor = codeword ^ remainder.shift();
    remainder.push(0);
    for (let j = 0; j < CHECK; j++) remainder[j] ^= times(generator[j], factor);
  }
  return codewords.concat(remainder);
}

// The symbol of a time, a whole number of hundredths of a second, without its quiet zone: rows of
// modules from the top, dark = true. Each data bit is flipped where the mask says; the 7 modules
// left over after the codewords are zero bits.
export function timeCodeModules(hundredths) {
  const codewords = codewordsOf(hundredths);
  const modules = fixedModules.map((row) => row.slice());
  for (let i = 0; i < dataPlaces.length; i++) {
    const [row, column] = dataPlaces[i];
    modules[row][column] = ((codewords[i >> 3] >> (7 - (i & 7))) & 1) !== +isMasked(row, column);
  }
  return modules;
}

// Draws the symbol of a time and its quiet zone into a 2D context as a square of `size` CSS
// pixels at the origin, black on white. The modules' edges fall on whole device pixels, and the
// dark ones fill as one path: no seam shows between two of them.
export function drawTimeCode(context, hundredths, size) {
  const modules = timeCodeModules(hundredths);
  const scale = context.getTransform().a;
  const edge = (k) => Math.round(((k + QUIET) * size * scale) / (SIDE + 2 * QUIET)) / scale;
  context.fillStyle = "#fff";
  context.fillRect(0, 0, size, size);
  context.beginPath();
  modules.forEach((row, y) =>
    row.forEach((dark, x) => {
      if (dark) context.rect(edge(x), edge(y), edge(x + 1) - edge(x), edge(y + 1) - edge(y));
    }),
  );
  context.fillStyle = "#000";
  context.fill();
}

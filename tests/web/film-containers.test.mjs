// The film reader's containers (web/film): AVI and MP4/MOV read into the places of their frames,
// from bytes made here (whole, cut at every byte, with each byte spoiled, and lying), and from
// films that Debian's ffmpeg makes, among them sparse files of over 2 GiB that must answer from a
// few KiB of reads.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { aviFrames, aviHeader } from "../../web/film/avi.js";
import { FilmError } from "../../web/film/film-error.js";
import { filmKind } from "../../web/film/film-kind.js";
import { mp4VideoTrack } from "../../web/film/mp4.js";

// What a parser may ask of one read: the largest structure that it reads whole is a moov box.
const largestRead = 64 * 1024 * 1024;

const ascii = (text) => Buffer.from(text, "latin1");
const concat = (...parts) => Buffer.concat(parts.flat(Infinity));

function number(bytes, write, value) {
  const buffer = Buffer.alloc(bytes);
  buffer[write](value);
  return buffer;
}
const le16 = (value) => number(2, "writeUInt16LE", value);
const le32 = (value) => number(4, "writeUInt32LE", value);
const be16 = (value) => number(2, "writeUInt16BE", value);
const be32 = (value) => number(4, "writeUInt32BE", value);
const be64 = (value) => number(8, "writeBigUInt64BE", BigInt(value));

// A reader over bytes in memory, as Blob.slice(...).arrayBuffer() would be, that counts what it is
// asked for and refuses what no parser should ask.
function readerOf(bytes) {
  const asked = { bytes: 0, reads: 0 };
  const read = async (offset, length) => {
    assert.ok(Number.isSafeInteger(offset) && offset >= 0, `read at ${offset}`);
    assert.ok(Number.isSafeInteger(length) && length >= 0 && length <= largestRead, `${length}`);
    asked.bytes += length;
    asked.reads += 1;
    return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.length).subarray(
      offset,
      offset + length,
    );
  };
  return { read, size: bytes.length, asked };
}

// A file of `size` bytes that begins with `head` and holds only zeros after it, read without
// being made.
function sparseReader(head, size) {
  const reader = readerOf(head);
  const read = async (offset, length) => {
    const bytes = await reader.read(offset, length);
    const wanted = Math.max(0, Math.min(length, size - offset));
    return bytes.length === wanted ? bytes : concat(bytes, Buffer.alloc(wanted - bytes.length));
  };
  return { read, size, asked: reader.asked };
}

// The frames of an AVI and the error that ended them, if any.
async function aviOutcome({ read, size }, { stopAfter = Infinity } = {}) {
  const frames = [];
  try {
    for await (const frame of aviFrames(read, size)) {
      frames.push(frame);
      if (frames.length === stopAfter) break;
    }
  } catch (error) {
    return { frames, error };
  }
  return { frames };
}

async function mp4Outcome({ read, size }, seconds) {
  try {
    return { track: await mp4VideoTrack(read, size, seconds) };
  } catch (error) {
    return { error };
  }
}

function assertFilmError(error, reason) {
  assert.ok(error instanceof FilmError, `${error?.stack ?? "no error"}`);
  if (reason) assert.equal(error.reason, reason, error.message);
}

// RIFF chunks, padded to an even size.
function chunk(id, ...parts) {
  const data = concat(...parts);
  return concat(ascii(id), le32(data.length), data, Buffer.alloc(data.length & 1));
}
const list = (type, ...chunks) => chunk("LIST", ascii(type), ...chunks);

function streamList(type, handler, format, { scale = 1001, rate = 30000 } = {}) {
  const strh = [ascii(type), ascii(handler), Buffer.alloc(12), le32(scale), le32(rate)];
  return list("strl", chunk("strh", strh, Buffer.alloc(24)), chunk("strf", format));
}

const bitmapInfo = (width, height, compression) =>
  concat(
    le32(40),
    le32(width),
    le32(height >>> 0),
    le16(1),
    le16(24),
    ascii(compression),
    Buffer.alloc(20),
  );
const waveFormat = concat(le16(1), le16(1), le32(8000), le32(16000), le16(2), le16(16));

// A JPEG's bytes as far as the container cares: its first and last markers around `length` bytes
// of `fill`, which tells the frames apart.
const jpeg = (length, fill) =>
  concat(Buffer.from([0xff, 0xd8]), Buffer.alloc(length, fill), Buffer.from([0xff, 0xd9]));

// An AVI whose sound is stream 0, its first video stream 1 (chunks 01dc, 01db) and a second video
// stream 2, which is not read.
function madeAvi({ handler = "MJPG", compression = "MJPG", movi, streams } = {}) {
  const avih = concat(le32(33367), Buffer.alloc(28), le32(720), le32(480), Buffer.alloc(16));
  const hdrl = list(
    "hdrl",
    chunk("avih", avih),
    ...(streams ?? [
      streamList("auds", "\0\0\0\0", waveFormat, { scale: 1, rate: 8000 }),
      streamList("vids", handler, bitmapInfo(720, -480, compression)),
      streamList("vids", "MJPG", bitmapInfo(320, 240, "MJPG")),
    ]),
  );
  return chunk(
    "RIFF",
    ascii("AVI "),
    hdrl,
    chunk("JUNK", Buffer.alloc(100)),
    list("movi", movi),
    chunk("idx1", Buffer.alloc(32)),
  );
}

// Frames with odd and even sizes, sound between them, padding, a dropped frame (a chunk of no
// bytes), a "rec " list and the second video stream's frame.
const frameBytes = [jpeg(101, 1), jpeg(50, 2), jpeg(70, 3), jpeg(7, 4)];
const movi = [
  chunk("01dc", frameBytes[0]),
  chunk("00wb", Buffer.alloc(64, 0x80)),
  chunk("JUNK", Buffer.alloc(30)),
  chunk("01dc"),
  list("rec ", chunk("01db", frameBytes[1]), chunk("00wb", Buffer.alloc(20, 0x80))),
  chunk("02dc", jpeg(40, 9)),
  chunk("ix01", Buffer.alloc(24)),
  chunk("01dc", frameBytes[2]),
  chunk("01dc", frameBytes[3]),
];
const avi = madeAvi({ movi });
const aviFramePlaces = frameBytes.map((frame) => ({
  offset: avi.indexOf(frame),
  size: frame.length,
}));
const moviEnd = avi.indexOf("idx1");

function withUint32LE(bytes, at, value) {
  const copy = Buffer.from(bytes);
  copy.writeUInt32LE(value, at);
  return copy;
}

describe("which container a file is", () => {
  for (const [what, firstBytes, kind] of [
    ["an AVI", concat(ascii("RIFF"), le32(1000), ascii("AVI LIST")), "avi"],
    ["an MP4", concat(be32(32), ascii("ftypisom"), be32(512)), "mp4"],
    [
      "a MOV that begins with its moov",
      concat(be32(8000), ascii("moov"), be32(108), ascii("mvhd")),
      "mp4",
    ],
    [
      "a MOV that begins with wide",
      concat(be32(8), ascii("wide"), be32(9000), ascii("mdat")),
      "mp4",
    ],
    ["a MOV that begins with free", concat(be32(8), ascii("free"), be32(8), ascii("skip")), "mp4"],
    ["a camera's mdat of unknown size", concat(be32(0), ascii("mdat"), Buffer.alloc(4)), "mp4"],
    ["a WAVE file", concat(ascii("RIFF"), le32(1000), ascii("WAVEfmt ")), undefined],
    ["a JPEG", Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0, 16, 74, 70, 73, 70, 0, 1]), undefined],
    ["eleven bytes of an AVI", concat(ascii("RIFF"), le32(1000), ascii("AVI")), undefined],
    ["nothing", Buffer.alloc(0), undefined],
  ]) {
    test(`${what}: ${kind ?? "notAFilm"}`, () => {
      if (kind) {
        assert.equal(filmKind(firstBytes), kind);
      } else {
        assert.throws(
          () => filmKind(firstBytes),
          (error) => {
            assertFilmError(error, "notAFilm");
            return true;
          },
        );
      }
    });
  }
});

describe("an AVI made here", () => {
  test("gives its first video stream's frames in file order, and its header", async () => {
    assert.deepEqual(await aviOutcome(readerOf(avi)), { frames: aviFramePlaces });
    for (const { offset, size } of aviFramePlaces) {
      assert.deepEqual([...avi.subarray(offset, offset + 2)], [0xff, 0xd8]);
      assert.deepEqual([...avi.subarray(offset + size - 2, offset + size)], [0xff, 0xd9]);
    }
    assert.deepEqual(await aviHeader(readerOf(avi).read, avi.length), {
      width: 720,
      height: 480,
      microsecondsPerFrame: 1001e6 / 30000,
      frames: 0,
    });
  });

  for (const [what, options] of [
    ["in a handler of small letters", { handler: "mjpg", compression: "\0\0\0\0" }],
    ["in the format alone", { handler: "\0\0\0\0", compression: "MJPG" }],
  ]) {
    test(`takes MJPEG named ${what}`, async () => {
      assert.deepEqual(await aviOutcome(readerOf(madeAvi({ ...options, movi }))), {
        frames: aviFramePlaces,
      });
    });
  }

  for (const [what, bytes, reason] of [
    ["whose video is H.264", madeAvi({ handler: "H264", compression: "H264", movi }), "notJpeg"],
    ["whose video is raw", madeAvi({ handler: "DIB ", compression: "\0\0\0\0", movi }), "notJpeg"],
    [
      "without video",
      madeAvi({ movi, streams: [streamList("auds", "\0\0\0\0", waveFormat)] }),
      "notAFilm",
    ],
    [
      "whose movi list comes first",
      chunk(
        "RIFF",
        ascii("AVI "),
        list("movi", movi),
        list("hdrl", chunk("avih", Buffer.alloc(56))),
      ),
      "notAFilm",
    ],
    ["with no movi list", chunk("RIFF", ascii("AVI "), list("hdrl")), "notAFilm"],
    ["that is a WAVE file", chunk("RIFF", ascii("WAVE"), chunk("fmt ", waveFormat)), "notAFilm"],
  ]) {
    test(`${what}: ${reason}, before any frame`, async () => {
      const { frames, error } = await aviOutcome(readerOf(bytes));
      assert.deepEqual(frames, []);
      assertFilmError(error, reason);
    });
  }

  test("cut at every byte gives its whole frames, then FilmError('cut')", async () => {
    for (let cut = 0; cut < avi.length; cut++) {
      const { frames, error } = await aviOutcome(readerOf(avi.subarray(0, cut)));
      const whole = aviFramePlaces.filter(({ offset, size }) => offset + size <= cut);
      if (cut >= moviEnd) {
        assert.deepEqual({ frames, error }, { frames: aviFramePlaces, error: undefined });
      } else {
        assertFilmError(error, "cut");
        assert.deepEqual(frames, whole, `cut at ${cut}`);
      }
    }
  });

  test("with any one byte spoiled, gives frames within the file or FilmError", async () => {
    for (let at = 0; at < avi.length; at++) {
      for (const spoil of [() => 0, () => 0xff, (byte) => byte ^ 0x80]) {
        const bytes = Buffer.from(avi);
        bytes[at] = spoil(bytes[at]);
        const { frames, error } = await aviOutcome(readerOf(bytes));
        if (error) assertFilmError(error);
        for (const { offset, size } of frames) assert.ok(offset + size <= bytes.length);
      }
    }
  });

  const riffSizeAt = 4;
  const moviSizeAt = avi.indexOf("movi") - 4;
  const firstFrameSizeAt = aviFramePlaces[0].offset - 4;
  for (const [what, bytes, expected] of [
    [
      "whose RIFF and movi sizes say 0, as a file still being written",
      withUint32LE(withUint32LE(avi, riffSizeAt, 0), moviSizeAt, 0),
      { frames: aviFramePlaces },
    ],
    [
      "whose movi list runs on in zeros, as a file made ahead of its film",
      concat(
        withUint32LE(withUint32LE(avi, riffSizeAt, 0xfffffff0), moviSizeAt, 0xfffff000),
        Buffer.alloc(16 * 1024),
      ),
      { frames: aviFramePlaces, reason: "cut" },
    ],
    [
      "whose first frame says it holds 4 GiB",
      withUint32LE(avi, firstFrameSizeAt, 0xffffffff),
      { frames: [], reason: "cut" },
    ],
    [
      "whose first frame runs past the movi list, within the file",
      withUint32LE(avi, firstFrameSizeAt, avi.length - firstFrameSizeAt - 8),
      { frames: [], reason: "notAFilm" },
    ],
    [
      "whose header list says it holds 2 GiB",
      withUint32LE(avi, 16, 0x80000000),
      { frames: [], reason: "cut" },
    ],
    [
      "of thousands of chunks without a frame",
      madeAvi({ movi: [...movi.slice(0, 2), Array(2000).fill(chunk("JUNK")), ...movi.slice(2)] }),
      { frames: aviFramePlaces.slice(0, 1), reason: "notAFilm" },
    ],
  ]) {
    test(what, async () => {
      const { frames, error } = await aviOutcome(readerOf(bytes));
      assert.deepEqual(frames, expected.frames);
      if (expected.reason) assertFilmError(error, expected.reason);
      else assert.equal(error, undefined);
    });
  }

  test("whose header list or frame is too large to be one: notAFilm, unread", async () => {
    const largeHeader = madeAvi({ movi, streams: [chunk("JUNK", Buffer.alloc(2 * 1024 * 1024))] });
    // A movi list of size 0, that runs to the end of the file.
    const beforeMovi = withUint32LE(avi.subarray(0, avi.indexOf("movi") + 4), moviSizeAt, 0);
    const largeFrame = sparseReader(
      concat(beforeMovi, ascii("01dc"), le32(40 * 1024 * 1024)),
      2 ** 31,
    );
    for (const reader of [readerOf(largeHeader), largeFrame]) {
      const { frames, error } = await aviOutcome(reader);
      assert.deepEqual(frames, []);
      assertFilmError(error, "notAFilm");
      assert.ok(reader.asked.bytes < 1024 * 1024, `${reader.asked.bytes} bytes`);
    }
  });

  test("is read a piece at a time, and no further than the frames taken", async () => {
    const frames = Array.from({ length: 3000 }, (_, index) => jpeg(998, index % 251));
    const long = madeAvi({
      movi: frames.map((frame) => [chunk("01dc", frame), chunk("00wb", Buffer.alloc(66))]),
    });
    const reader = readerOf(long);
    const taken = 900;
    const outcome = await aviOutcome(reader, { stopAfter: taken });
    assert.equal(outcome.frames.length, taken);
    const lastTaken = outcome.frames.at(-1);
    assert.ok(reader.asked.bytes < lastTaken.offset + 512 * 1024, `${reader.asked.bytes} bytes`);
    assert.ok(reader.asked.reads < taken / 20, `${reader.asked.reads} reads`);
  });
});

// ISO boxes.
function box(type, ...parts) {
  const data = concat(...parts);
  return concat(be32(8 + data.length), ascii(type), data);
}
const fullBox = (type, version, ...parts) => box(type, Buffer.from([version, 0, 0, 0]), ...parts);

function runsOf(values) {
  const runs = [];
  for (const value of values) {
    if (runs.at(-1)?.[1] === value) runs.at(-1)[0] += 1;
    else runs.push([1, value]);
  }
  return runs;
}
const runBox = (type, version, values) =>
  fullBox(
    type,
    version,
    be32(runsOf(values).length),
    runsOf(values).map(([count, value]) => [be32(count), be32(value >>> 0)]),
  );

// High profile, level 3.1, one SPS and one PPS.
const avcC = Buffer.from([
  1, 0x64, 0x00, 0x1f, 0xff, 0xe1, 0, 4, 0x67, 0x64, 0, 0x1f, 1, 0, 2, 0x68, 0xee,
]);

const sampleEntry = (type, width, height) =>
  box(
    type,
    Buffer.alloc(6),
    be16(1),
    Buffer.alloc(16),
    be16(width),
    be16(height),
    be32(0x480000),
    be32(0x480000),
    be32(0),
    be16(1),
    Buffer.alloc(32),
    be16(24),
    be16(0xffff),
    box("avcC", avcC),
  );

function trackBox(handler, timescale, stbl) {
  const mdhd = fullBox("mdhd", 0, be32(0), be32(0), be32(timescale), be32(0), Buffer.alloc(4));
  const hdlr = fullBox("hdlr", 0, be32(0), ascii(handler), Buffer.alloc(13));
  return box(
    "trak",
    fullBox("tkhd", 0, Buffer.alloc(80)),
    box("mdia", mdhd, hdlr, box("minf", box("stbl", stbl))),
  );
}

function sizesBox(sizes, sizeBox) {
  if (sizeBox === "one size") return fullBox("stsz", 0, be32(sizes[0]), be32(sizes.length));
  if (sizeBox === "stsz") return fullBox("stsz", 0, be32(0), be32(sizes.length), sizes.map(be32));
  const bits = Number(sizeBox.slice(5));
  const fields =
    bits === 4
      ? Buffer.from(
          sizes.flatMap((size, index) =>
            index & 1 ? [] : [(size << 4) | (sizes[index + 1] ?? 0)],
          ),
        )
      : concat(sizes.map((size) => (bits === 8 ? Buffer.from([size]) : be16(size))));
  return fullBox("stz2", 0, Buffer.alloc(3), Buffer.from([bits]), be32(sizes.length), fields);
}

// Twelve samples in chunks of 3, 3, 2, 1, 1 and 2 samples, each chunk after 5 bytes of no sample,
// at 600 ticks a second.
const madeSampleSizes = [300, 20, 31, 45, 17, 60, 280, 22, 33, 41, 19, 27];
const samplesInChunks = [3, 3, 2, 1, 1, 2];
const madeDurations = [20, 20, 20, 20, 20, 40, 20, 20, 20, 20, 20, 20];
const madeCompositionOffsets = [40, 80, 20, 20, 40, 0, 60, 80, 20, 40, 0, 20];

function madeMp4(options = {}) {
  const film = {
    entry: "avc1",
    handler: "vide",
    ftyp: "isom",
    wide: false,
    moovAtEnd: false,
    moovOfSize0: false,
    mdat: 32,
    sizes: madeSampleSizes,
    sizeBox: "stsz",
    offsetBox: "stco",
    durations: madeDurations,
    cttsVersion: 0,
    compositionOffsets: madeCompositionOffsets,
    keys: [1, 7],
    sound: false,
    seconds: 35,
    mdatPadding: 0,
    ...options,
  };
  const payload = [];
  const chunkOffsets = [];
  const sampleOffsets = [];
  let at = 0;
  let sample = 0;
  for (const count of samplesInChunks) {
    payload.push(Buffer.alloc(5, 0xee));
    chunkOffsets.push((at += 5));
    for (let inChunk = 0; inChunk < count; inChunk++, sample++) {
      payload.push(Buffer.alloc(film.sizes[sample], sample + 1));
      sampleOffsets.push(at);
      at += film.sizes[sample];
    }
  }
  payload.push(Buffer.alloc(film.mdatPadding));
  const mdatPayload = concat(payload);
  const stscRuns = runsOf(samplesInChunks);
  let firstChunk = 1;
  const stsc = stscRuns.map(([count, samples]) => {
    const entry = [be32(firstChunk), be32(samples), be32(1)];
    firstChunk += count;
    return entry;
  });
  const moovFor = (mdatStart) => {
    const offsets = chunkOffsets.map((offset) => mdatStart + offset);
    const stbl = [
      fullBox("stsd", 0, be32(1), sampleEntry(film.entry, 160, 120)),
      runBox("stts", 0, film.durations),
      film.cttsVersion === undefined
        ? []
        : runBox("ctts", film.cttsVersion, film.compositionOffsets),
      film.keys ? fullBox("stss", 0, be32(film.keys.length), film.keys.map(be32)) : [],
      sizesBox(film.sizes, film.sizeBox),
      fullBox("stsc", 0, be32(stsc.length), stsc),
      film.offsetBox === "stco"
        ? fullBox("stco", 0, be32(offsets.length), offsets.map(be32))
        : fullBox("co64", 0, be32(offsets.length), offsets.map(be64)),
    ];
    const sound = film.sound ? trackBox("soun", 8000, fullBox("stsd", 0, be32(0))) : [];
    return box(
      "moov",
      fullBox("mvhd", 0, Buffer.alloc(96)),
      sound,
      trackBox(film.handler, 600, stbl),
    );
  };
  const mdatHeaderLength = film.mdat === 64 ? 16 : 8;
  const mdat =
    film.mdat === 64
      ? concat(be32(1), ascii("mdat"), be64(16 + mdatPayload.length), mdatPayload)
      : concat(be32(8 + mdatPayload.length), ascii("mdat"), mdatPayload);
  const head = concat(
    film.ftyp ? box("ftyp", ascii(film.ftyp), be32(512), ascii(film.ftyp)) : [],
    film.wide ? box("wide") : [],
  );
  const mdatStart = head.length + (film.moovAtEnd ? 0 : moovFor(0).length) + mdatHeaderLength;
  const moov = moovFor(mdatStart);
  if (film.moovOfSize0) moov.writeUInt32BE(0, 0);
  const bytes = film.moovAtEnd ? concat(head, mdat, moov) : concat(head, moov, mdat);
  let decodeTime = 0;
  const samples = [];
  film.sizes.forEach((size, index) => {
    const compositionOffset = film.cttsVersion === undefined ? 0 : film.compositionOffsets[index];
    if (decodeTime < film.seconds * 600) {
      samples.push({
        offset: mdatStart + sampleOffsets[index],
        size,
        key: film.keys ? film.keys.includes(index + 1) : true,
        timestamp: Math.round(((decodeTime + compositionOffset) * 1e6) / 600),
        duration: Math.round((film.durations[index] * 1e6) / 600),
      });
    }
    decodeTime += film.durations[index];
  });
  const track = {
    codec: `${film.entry}.64001F`,
    description: new Uint8Array(avcC),
    codedWidth: 160,
    codedHeight: 120,
    timescale: 600,
    samples,
  };
  return { bytes, track, moovEnd: film.moovAtEnd ? bytes.length : head.length + moov.length };
}

function withUint32BE(bytes, at, value) {
  const copy = Buffer.from(bytes);
  copy.writeUInt32BE(value, at);
  return copy;
}

// The bytes with the count (or another field) of the first box of `type` set to `value`: `field`
// is its place after the box's version and flags.
const withField = (bytes, type, field, value) =>
  withUint32BE(bytes, bytes.indexOf(type) + 8 + field, value);

describe("an MP4 or MOV made here", () => {
  for (const [what, options] of [
    ["an MP4 whose moov comes first", {}],
    [
      "an MP4 whose moov comes last, with co64 and a 64-bit mdat",
      { moovAtEnd: true, offsetBox: "co64", mdat: 64 },
    ],
    ["a MOV, with wide before its mdat", { ftyp: "qt  ", wide: true, moovAtEnd: true }],
    ["a MOV without ftyp", { ftyp: undefined, wide: true, moovAtEnd: true }],
    ["a moov of size 0, to the end of the file", { moovAtEnd: true, moovOfSize0: true }],
    ["a sound track before the video", { sound: true }],
    ["avc3", { entry: "avc3" }],
    [
      "negative composition offsets",
      { cttsVersion: 1, compositionOffsets: madeCompositionOffsets.map((offset) => offset - 40) },
    ],
    ["no ctts", { cttsVersion: undefined }],
    ["no stss: every sample a key frame", { keys: undefined }],
    ["one size for every sample", { sizeBox: "one size", sizes: Array(12).fill(50) }],
    ["stz2 of 16 bits", { sizeBox: "stz2 16" }],
    ["stz2 of 8 bits", { sizeBox: "stz2 8", sizes: madeSampleSizes.map((size) => size % 256) }],
    ["stz2 of 4 bits", { sizeBox: "stz2 4", sizes: [9, 3, 15, 1, 4, 12, 8, 2, 5, 7, 11, 6] }],
    ["no more than the first 0.2 s", { seconds: 0.2 }],
    ["no more than its first 0 s", { seconds: 0 }],
  ]) {
    test(`${what}: its video track's configuration and samples`, async () => {
      const { bytes, track } = madeMp4(options);
      assert.ok(track.samples.length > 0 || options.seconds === 0);
      const { read, size } = readerOf(bytes);
      assert.deepEqual(await mp4VideoTrack(read, size, options.seconds), track);
    });
  }

  const film = madeMp4();
  const cases = [
    ["whose video is H.265", madeMp4({ entry: "hvc1" }).bytes, "unsupported"],
    ["whose video is MPEG-4 Visual", madeMp4({ entry: "mp4v" }).bytes, "unsupported"],
    ["without video", madeMp4({ handler: "soun" }).bytes, "unsupported"],
    ["of no samples, as a fragmented file", withField(film.bytes, "stsz", 4, 0), "unsupported"],
    ["without moov", concat(box("ftyp", ascii("isom")), box("mdat", Buffer.alloc(100))), "cut"],
    ["empty", Buffer.alloc(0), "notAFilm"],
    ["of bytes that are no boxes", Buffer.alloc(100, 0xff), "notAFilm"],
    [
      "whose first box says it has 4 bytes",
      concat(be32(4), ascii("ftyp"), Buffer.alloc(32)),
      "notAFilm",
    ],
    [
      "whose box has a 64-bit size of 12",
      concat(be32(1), ascii("free"), be64(12), film.bytes),
      "notAFilm",
    ],
    ["whose trak runs past its moov", withField(film.bytes, "trak", -12, 0x10000), "notAFilm"],
    ["whose box inside moov has size 3", withField(film.bytes, "mvhd", -12, 3), "notAFilm"],
    [
      "of 2000 boxes before its moov",
      concat(Array(2000).fill(box("free")), film.bytes),
      "notAFilm",
    ],
  ];
  for (const [type, field] of [
    ["stsz", 4],
    ["stco", 0],
    ["stts", 0],
    ["ctts", 0],
    ["stss", 0],
    ["stsc", 0],
  ]) {
    cases.push([
      `whose ${type} counts 4 billion entries`,
      withField(film.bytes, type, field, 0xffffffff),
      "notAFilm",
    ]);
  }
  for (const [what, bytes, reason] of cases) {
    test(`${what}: ${reason}`, async () => {
      const { error } = await mp4Outcome(readerOf(bytes));
      assertFilmError(error, reason);
    });
  }

  test("whose moov says it has 1 GiB, in a file of 2 GiB: unsupported, unread", async () => {
    const reader = sparseReader(
      concat(box("ftyp", ascii("isom")), be32(2 ** 30), ascii("moov")),
      2 ** 31,
    );
    assertFilmError((await mp4Outcome(reader)).error, "unsupported");
    assert.ok(reader.asked.bytes < 1024, `${reader.asked.bytes} bytes`);
  });

  test("of 4 billion samples of one byte in one chunk, with no time between them", async () => {
    let bytes = madeMp4({
      sizeBox: "one size",
      sizes: Array(12).fill(1),
      durations: Array(12).fill(20),
      mdatPadding: 100_000,
    }).bytes;
    bytes = withField(bytes, "stsz", 4, 0xffffffff);
    bytes = withField(bytes, "stsc", 8, 0xffffffff);
    bytes = withField(bytes, "stts", 4, 0xffffffff);
    bytes = withField(bytes, "stts", 8, 0);
    const { samples } = await mp4VideoTrack(readerOf(bytes).read, bytes.length);
    assert.ok(samples.length > 12 && samples.length <= 100_000, `${samples.length} samples`);
    for (const { offset, size } of samples) assert.ok(offset + size <= bytes.length);
  });

  for (const moovAtEnd of [false, true]) {
    const { bytes, track, moovEnd } = madeMp4({ moovAtEnd });
    const where = moovAtEnd ? "last" : "first";
    test(`moov ${where}, cut at every byte: its whole samples, or FilmError`, async () => {
      for (let cut = 0; cut < bytes.length; cut++) {
        const { track: cutTrack, error } = await mp4Outcome(readerOf(bytes.subarray(0, cut)));
        const whole = track.samples.filter(({ offset, size }) => offset + size <= cut);
        if (cut < moovEnd || whole.length === 0) {
          assertFilmError(error, cut === 0 ? "notAFilm" : "cut");
        } else {
          assert.deepEqual(cutTrack, { ...track, samples: whole }, `cut at ${cut}`);
        }
      }
    });

    test(`moov ${where}, any one byte spoiled: samples in the file, or FilmError`, async () => {
      for (let at = 0; at < bytes.length; at++) {
        for (const spoil of [() => 0, () => 0xff, (byte) => byte ^ 0x80]) {
          const spoilt = Buffer.from(bytes);
          spoilt[at] = spoil(spoilt[at]);
          const { track: spoiltTrack, error } = await mp4Outcome(readerOf(spoilt));
          if (error) assertFilmError(error);
          for (const { offset, size } of spoiltTrack?.samples ?? []) {
            assert.ok(offset >= 0 && offset + size <= spoilt.length);
          }
        }
      }
    });
  }
});

const hasFfmpeg = ["ffmpeg", "ffprobe"].every(
  (program) => spawnSync(program, ["-version"], { stdio: "ignore" }).status === 0,
);

// A reader of a file through a file handle, as the browser reads a Blob.
async function fileReader(file) {
  const handle = await fs.promises.open(file);
  const { size } = await handle.stat();
  const asked = { bytes: 0, reads: 0 };
  const read = async (offset, length) => {
    asked.bytes += length;
    asked.reads += 1;
    const { buffer, bytesRead } = await handle.read(Buffer.alloc(length), 0, length, offset);
    return buffer.subarray(0, bytesRead);
  };
  return { read, size, asked, close: () => handle.close() };
}

async function withFile(file, use) {
  const reader = await fileReader(file);
  try {
    return { ...(await use(reader)), asked: reader.asked };
  } finally {
    await reader.close();
  }
}

function probe(file, entries) {
  const answer = execFileSync("ffprobe", [
    "-v",
    "error",
    "-select_streams",
    "v",
    ...entries,
    "-of",
    "json",
    file,
  ]);
  return JSON.parse(answer);
}

// 0.4 s of a small test picture at 30 frames a second with 8 kHz sound.
function makeFilm(file, encoding) {
  const sources = "-f lavfi -i testsrc=size=64x48:rate=30 -f lavfi -i sine=sample_rate=8000";
  const options = `-v error ${sources} -t 0.4 ${encoding}`.split(" ");
  execFileSync("ffmpeg", [...options, file]);
}

describe(
  "films that ffmpeg makes",
  { skip: !hasFfmpeg && "Debian's ffmpeg is not installed" },
  () => {
    let folder;
    const film = (name) => path.join(folder, name);
    before(() => {
      folder = fs.mkdtempSync(path.join(os.tmpdir(), "zorv-films-"));
      // Every fourth frame left out, which the AVI keeps as a frame chunk of no bytes.
      const dropped = "-vf select=not(eq(mod(n\\,4)\\,3)) -fps_mode passthrough";
      makeFilm(film("film.avi"), `${dropped} -c:v mjpeg -q:v 20 -c:a pcm_s16le -ac 1`);
      // The sound first, so that the video is the second track.
      const h264 = "-map 1:a -map 0:v -c:v libx264 -pix_fmt yuv420p -g 5 -bf 2 -c:a aac";
      makeFilm(film("film.mp4"), h264);
      makeFilm(film("faststart.mp4"), `${h264} -movflags +faststart`);
      makeFilm(film("film.mov"), h264);
    });
    after(() => fs.rmSync(folder, { recursive: true, force: true }));

    const aviOf = (file) => withFile(file, (reader) => aviOutcome(reader));
    const mp4Of = (file) => withFile(file, (reader) => mp4Outcome(reader));

    test("an AVI of MJPEG with PCM sound and dropped frames: each frame's JPEG", async () => {
      const bytes = fs.readFileSync(film("film.avi"));
      assert.ok(bytes.includes(concat(ascii("00dc"), le32(0))), "no dropped frame in the film");
      const { frames, error } = await aviOf(film("film.avi"));
      assert.equal(error, undefined);
      const { packets } = probe(film("film.avi"), ["-show_entries", "packet=pos,size"]);
      assert.deepEqual(
        frames,
        packets.map(({ pos, size }) => ({ offset: Number(pos), size: Number(size) })),
      );
      for (const { offset, size } of frames) {
        assert.deepEqual([...bytes.subarray(offset, offset + 2)], [0xff, 0xd8]);
        assert.deepEqual([...bytes.subarray(offset + size - 2, offset + size)], [0xff, 0xd9]);
      }
      // The frames that the header declares count the dropped ones, as ffprobe reads it too.
      const [{ nb_frames: declared }] = probe(film("film.avi"), [
        "-show_entries",
        "stream=nb_frames",
      ]).streams;
      const { read, size, close } = await fileReader(film("film.avi"));
      assert.deepEqual(await aviHeader(read, size), {
        width: 64,
        height: 48,
        microsecondsPerFrame: 1e6 / 30,
        frames: Number(declared),
      });
      await close();
    });

    for (const name of ["film.mp4", "faststart.mp4", "film.mov"]) {
      test(`${name}: its H.264 configuration and samples, as ffprobe has them`, async () => {
        const { track, error } = await mp4Of(film(name));
        assert.equal(error, undefined);
        const [stream] = probe(film(name), [
          "-show_entries",
          "stream=profile,level,extradata_size,time_base,width,height",
        ]).streams;
        const { packets } = probe(film(name), [
          "-show_entries",
          "packet=pos,size,flags,pts,duration",
        ]);
        assert.equal(stream.profile, "High");
        assert.equal(
          track.codec,
          `avc1.6400${stream.level.toString(16).toUpperCase().padStart(2, "0")}`,
        );
        assert.equal(track.description.length, stream.extradata_size);
        assert.equal(track.description[0], 1);
        assert.deepEqual([track.codedWidth, track.codedHeight], [stream.width, stream.height]);
        assert.equal(`1/${track.timescale}`, stream.time_base);
        const microseconds = (ticks) => (ticks * 1e6) / track.timescale;
        assert.deepEqual(
          track.samples.map(({ offset, size, key }) => ({ offset, size, key })),
          packets.map(({ pos, size, flags }) => ({
            offset: Number(pos),
            size: Number(size),
            key: flags[0] === "K",
          })),
        );
        assert.ok(track.samples.filter(({ key }) => key).length > 1);
        track.samples.forEach(({ timestamp, duration }, index) => {
          const packet = packets[index];
          assert.ok(Math.abs(duration - microseconds(packet.duration)) <= 0.5);
          const sinceFirst = microseconds(packet.pts - packets[0].pts);
          assert.ok(Math.abs(timestamp - track.samples[0].timestamp - sinceFirst) <= 1, `${index}`);
        });
      });
    }

    test("each film, cut at every byte: its whole frames, then FilmError", async () => {
      for (const name of ["film.avi", "film.mp4", "faststart.mp4"]) {
        const bytes = fs.readFileSync(film(name));
        const whole = name.endsWith(".avi")
          ? (await aviOf(film(name))).frames
          : (await mp4Of(film(name))).track.samples;
        for (let cut = 0; cut < bytes.length; cut += 1) {
          const reader = readerOf(bytes.subarray(0, cut));
          const { frames, track, error } = name.endsWith(".avi")
            ? await aviOutcome(reader)
            : await mp4Outcome(reader);
          const taken = frames ?? track?.samples ?? [];
          if (error) assertFilmError(error);
          assert.deepEqual(taken, whole.slice(0, taken.length), `${name} cut at ${cut}`);
          assert.ok(
            taken.every(({ offset, size }) => offset + size <= cut),
            `${name} cut at ${cut}`,
          );
        }
      }
    });

    const largeSize = 2 ** 31 + 2 ** 28;

    test("an AVI made sparse beyond 2 GiB: its frames, from a few KiB of reads", async () => {
      fs.copyFileSync(film("film.avi"), film("sparse.avi"));
      fs.truncateSync(film("sparse.avi"), largeSize);
      const { frames, error, asked } = await aviOf(film("sparse.avi"));
      assert.equal(error, undefined);
      assert.deepEqual(frames, (await aviOf(film("film.avi"))).frames);
      assert.ok(asked.bytes < 256 * 1024, `${asked.bytes} bytes`);
    });

    test("an AVI over 2 GiB whose movi list runs on in zeros: its frames, then cut", async () => {
      const bytes = fs.readFileSync(film("film.avi"));
      const moviSizeAt = bytes.indexOf("movi") - 4;
      const fd = fs.openSync(film("made-ahead.avi"), "w");
      fs.writeSync(
        fd,
        withUint32LE(withUint32LE(bytes, 4, largeSize - 8), moviSizeAt, largeSize - moviSizeAt - 4),
      );
      fs.ftruncateSync(fd, largeSize);
      fs.closeSync(fd);
      const { frames, error, asked } = await aviOf(film("made-ahead.avi"));
      assertFilmError(error, "cut");
      assert.deepEqual(frames, (await aviOf(film("film.avi"))).frames);
      assert.ok(asked.bytes < 512 * 1024, `${asked.bytes} bytes`);
    });

    test("an MP4 over 2 GiB, its moov after a 64-bit mdat: from a few KiB", async () => {
      // ffmpeg puts a free box of 8 bytes before its mdat, for the 64-bit size that a large mdat
      // needs; taking it for that leaves the samples where they are.
      const bytes = fs.readFileSync(film("film.mp4"));
      const freeAt = bytes.indexOf("free") - 4;
      assert.deepEqual(
        [bytes.readUInt32BE(freeAt), bytes.toString("latin1", freeAt + 12, freeAt + 16)],
        [8, "mdat"],
      );
      const moovAt = bytes.indexOf("moov") - 4;
      const payload = bytes.subarray(freeAt + 16, moovAt);
      const fd = fs.openSync(film("large.mp4"), "w");
      fs.writeSync(
        fd,
        concat(
          bytes.subarray(0, freeAt),
          be32(1),
          ascii("mdat"),
          be64(largeSize - freeAt),
          payload,
        ),
      );
      fs.writeSync(fd, bytes.subarray(moovAt), 0, bytes.length - moovAt, largeSize);
      fs.closeSync(fd);
      const { track, error, asked } = await mp4Of(film("large.mp4"));
      assert.equal(error, undefined);
      assert.ok(fs.statSync(film("large.mp4")).size > 2 ** 31);
      assert.deepEqual(track, (await mp4Of(film("film.mp4"))).track);
      assert.ok(asked.bytes < 64 * 1024, `${asked.bytes} bytes`);
    });
  },
);

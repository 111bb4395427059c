// The first video track of an MP4 or QuickTime MOV file: its H.264 configuration for a
// VideoDecoder and the places and times of its first samples. Only the top-level boxes' headers
// and the moov box are read, wherever the moov lies, so that a film of gigabytes answers as quickly
// as a short one.
import { FilmError } from "./film-error.js";

const largestMoov = 64 * 1024 * 1024;
const largestSample = 32 * 1024 * 1024;
const mostTopLevelBoxes = 1024;
// Several minutes of 240 frames a second: more than any camera's first seconds hold.
const mostSamples = 1 << 16;

function fourcc(bytes, at) {
  return String.fromCharCode(bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]);
}

function uint16(bytes, at) {
  return (bytes[at] << 8) | bytes[at + 1];
}

function uint32(bytes, at) {
  return ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]) >>> 0;
}

// Exact up to 2^53, beyond any file's size.
function uint64(bytes, at) {
  return uint32(bytes, at) * 2 ** 32 + uint32(bytes, at + 4);
}

function isPrintable(bytes, at) {
  return bytes.subarray(at, at + 4).every((byte) => byte >= 0x20 && byte <= 0x7e);
}

// The box whose header starts at bytes[at], in a parent that ends at `end` (where a size of 0
// ends it): { type, start (of its payload), end }, or undefined where bytes end within the header.
function boxAt(bytes, at, end) {
  if (at + 8 > bytes.length) return undefined;
  const type = fourcc(bytes, at + 4);
  let size = uint32(bytes, at);
  let headerSize = 8;
  if (size === 1) {
    if (at + 16 > bytes.length) return undefined;
    size = uint64(bytes, at + 8);
    headerSize = 16;
  } else if (size === 0) {
    size = end - at;
  }
  if (size < headerSize) throw new FilmError("notAFilm", `a ${type} box of ${size} bytes`);
  return { type, start: at + headerSize, end: at + size };
}

// The boxes inside `parent`, whose bytes are all in `bytes`.
function* boxesIn(bytes, parent) {
  for (let at = parent.start; at + 8 <= parent.end; ) {
    const box = boxAt(bytes, at, parent.end);
    if (!box || box.end > parent.end) throw new FilmError("notAFilm", "a box runs past its parent");
    yield box;
    at = box.end;
  }
}

function childBox(bytes, parent, type) {
  for (const box of boxesIn(bytes, parent)) if (box.type === type) return box;
  return undefined;
}

function neededBox(bytes, parent, type) {
  const box = childBox(bytes, parent, type);
  if (!box) throw new FilmError("notAFilm", `no ${type} box`);
  return box;
}

// The moov box's bytes, found by walking the top-level boxes' headers.
async function readMoov(read, size) {
  for (let at = 0, count = 0; at < size; count++) {
    if (count === mostTopLevelBoxes) throw new FilmError("notAFilm", "too many boxes");
    const head = await read(at, 16);
    const box = boxAt(head, 0, size - at);
    if (!box) throw new FilmError("cut", "the file ends within a box's header");
    if (!isPrintable(head, 4)) throw new FilmError("notAFilm", `no box at byte ${at}`);
    if (at + box.end > size) throw new FilmError("cut", `the ${box.type} box runs past the end`);
    if (box.type === "moov") {
      const length = box.end - box.start;
      if (length > largestMoov) throw new FilmError("unsupported", `a moov of ${length} bytes`);
      const moov = await read(at + box.start, length);
      if (moov.length < length) throw new FilmError("cut", "the file ends within the moov box");
      return moov;
    }
    at += box.end;
  }
  throw new FilmError(size === 0 ? "notAFilm" : "cut", "no moov box");
}

// A table of `entrySize`-byte entries that follows a full box's version, flags, `skip` more bytes
// and its entry count, each entry read by `entry`; its count checked against the bytes there.
function table(bytes, box, entrySize, entry, skip = 0) {
  const countAt = box.start + 4 + skip;
  if (countAt + 4 > box.end) throw new FilmError("notAFilm", `a short ${box.type} box`);
  const count = uint32(bytes, countAt);
  if (entrySize * count > box.end - countAt - 4) {
    throw new FilmError("notAFilm", `${count} entries in a ${box.type} box that holds fewer`);
  }
  const first = countAt + 4;
  return { count, at: (index) => entry(first + index * entrySize) };
}

// Every sample's size: stsz, with one size for all or one for each, or stz2, with 4, 8 or 16 bits
// for each.
function sampleSizes(bytes, stbl) {
  const stsz = childBox(bytes, stbl, "stsz");
  if (stsz) {
    if (stsz.start + 12 > stsz.end) throw new FilmError("notAFilm", "a short stsz box");
    const sameSize = uint32(bytes, stsz.start + 4);
    if (sameSize) return { count: uint32(bytes, stsz.start + 8), at: () => sameSize };
    return table(bytes, stsz, 4, (at) => uint32(bytes, at), 4);
  }
  const stz2 = neededBox(bytes, stbl, "stz2");
  if (stz2.start + 12 > stz2.end) throw new FilmError("notAFilm", "a short stz2 box");
  const bits = bytes[stz2.start + 7];
  if (![4, 8, 16].includes(bits)) throw new FilmError("notAFilm", `stz2 of ${bits} bits`);
  const first = stz2.start + 12;
  const count = uint32(bytes, stz2.start + 8);
  if (Math.ceil((count * bits) / 8) > stz2.end - first) {
    throw new FilmError("notAFilm", `${count} sizes in a stz2 box that holds fewer`);
  }
  if (bits === 16) return { count, at: (index) => uint16(bytes, first + 2 * index) };
  if (bits === 8) return { count, at: (index) => bytes[first + index] };
  return { count, at: (index) => (bytes[first + (index >> 1)] >> (index & 1 ? 0 : 4)) & 15 };
}

function chunkOffsets(bytes, stbl) {
  const stco = childBox(bytes, stbl, "stco");
  if (stco) return table(bytes, stco, 4, (at) => uint32(bytes, at));
  return table(bytes, neededBox(bytes, stbl, "co64"), 8, (at) => uint64(bytes, at));
}

// Runs of { count, value } (stts: sample durations; ctts: composition offsets) read one sample at
// a time; undefined once they are spent.
function runs(runTable) {
  let index = 0;
  let left = 0;
  let value = 0;
  return () => {
    while (left === 0 && index < runTable.count) {
      ({ count: left, value } = runTable.at(index));
      index += 1;
    }
    if (left === 0) return undefined;
    left -= 1;
    return value;
  };
}

function runTable(bytes, box, signed) {
  return table(bytes, box, 8, (at) => ({
    count: uint32(bytes, at),
    value: signed ? uint32(bytes, at + 4) | 0 : uint32(bytes, at + 4),
  }));
}

// The samples in decode order whose decode time is within `seconds` of the track's start, and
// whose bytes are in the file: the table's first samples only, however long the film.
function samplesOf(bytes, stbl, timescale, fileSize, seconds) {
  const sizes = sampleSizes(bytes, stbl);
  const offsets = chunkOffsets(bytes, stbl);
  const stsc = table(bytes, neededBox(bytes, stbl, "stsc"), 12, (at) => ({
    firstChunk: uint32(bytes, at),
    samplesPerChunk: uint32(bytes, at + 4),
  }));
  const nextDuration = runs(runTable(bytes, neededBox(bytes, stbl, "stts"), false));
  const ctts = childBox(bytes, stbl, "ctts");
  const nextOffset = ctts ? runs(runTable(bytes, ctts, true)) : () => 0;
  const stssBox = childBox(bytes, stbl, "stss");
  const stss = stssBox && table(bytes, stssBox, 4, (at) => uint32(bytes, at));
  const microseconds = (ticks) => Math.round((ticks * 1e6) / timescale);
  const lastTick = seconds * timescale;
  const samples = [];
  let number = 0;
  let decodeTime = 0;
  let stscIndex = 0;
  let stssIndex = 0;
  for (let chunk = 0; chunk < offsets.count; chunk++) {
    while (stscIndex + 1 < stsc.count && stsc.at(stscIndex + 1).firstChunk <= chunk + 1) {
      stscIndex += 1;
    }
    const samplesInChunk = stsc.count > 0 ? stsc.at(stscIndex).samplesPerChunk : 0;
    let offset = offsets.at(chunk);
    for (let inChunk = 0; inChunk < samplesInChunk; inChunk++) {
      const duration = nextDuration();
      const spent = number === sizes.count || number === mostSamples || duration === undefined;
      if (spent || decodeTime >= lastTick) return samples;
      const size = sizes.at(number);
      number += 1;
      if (size > largestSample) throw new FilmError("notAFilm", `a sample of ${size} bytes`);
      if (offset + size > fileSize) {
        if (samples.length === 0) throw new FilmError("cut", "the first sample runs past the end");
        return samples;
      }
      while (stss && stssIndex < stss.count && stss.at(stssIndex) < number) stssIndex += 1;
      const timestamp = decodeTime + (nextOffset() ?? 0);
      if (size > 0) {
        const key = !stss || (stssIndex < stss.count && stss.at(stssIndex) === number);
        samples.push({
          offset,
          size,
          key,
          timestamp: microseconds(timestamp),
          duration: microseconds(duration),
        });
      }
      offset += size;
      decodeTime += duration;
    }
  }
  return samples;
}

function hex(byte) {
  return byte.toString(16).toUpperCase().padStart(2, "0");
}

// The H.264 sample entry (avc1, or avc3 whose parameter sets may also come in the samples): its
// coded size, and its avcC box, whose profile, constraint flags and level make the codec string.
function decoderConfigOf(bytes, stsd) {
  const entry = boxAt(bytes, stsd.start + 8, stsd.end);
  if (!entry || entry.end > stsd.end) throw new FilmError("notAFilm", "no sample entry");
  if (entry.type !== "avc1" && entry.type !== "avc3") {
    throw new FilmError("unsupported", `video in ${entry.type}`);
  }
  // A visual sample entry's fixed fields take 78 bytes; its boxes follow.
  if (entry.start + 78 > entry.end) throw new FilmError("notAFilm", "a short sample entry");
  const avcC = neededBox(bytes, { start: entry.start + 78, end: entry.end }, "avcC");
  const description = new Uint8Array(bytes.subarray(avcC.start, avcC.end));
  if (description.length < 7 || description[0] !== 1) {
    throw new FilmError("notAFilm", "an avcC box of no known version");
  }
  return {
    codec: `${entry.type}.${hex(description[1])}${hex(description[2])}${hex(description[3])}`,
    description,
    codedWidth: uint16(bytes, entry.start + 24),
    codedHeight: uint16(bytes, entry.start + 26),
  };
}

function trackOf(bytes, mdia, fileSize, seconds) {
  const mdhd = neededBox(bytes, mdia, "mdhd");
  const timescaleAt = mdhd.start + (bytes[mdhd.start] === 1 ? 20 : 12);
  if (timescaleAt + 4 > mdhd.end) throw new FilmError("notAFilm", "a short mdhd box");
  const timescale = uint32(bytes, timescaleAt);
  if (timescale === 0) throw new FilmError("notAFilm", "a timescale of 0");
  const stbl = neededBox(bytes, neededBox(bytes, mdia, "minf"), "stbl");
  const config = decoderConfigOf(bytes, neededBox(bytes, stbl, "stsd"));
  // A fragmented file's samples are described after the moov box, in moof boxes.
  if (sampleSizes(bytes, stbl).count === 0) {
    throw new FilmError("unsupported", "no samples in moov");
  }
  return { ...config, timescale, samples: samplesOf(bytes, stbl, timescale, fileSize, seconds) };
}

// The first video track of the moov box in `bytes`.
function videoTrackOf(bytes, fileSize, seconds) {
  for (const trak of boxesIn(bytes, { start: 0, end: bytes.length })) {
    if (trak.type !== "trak") continue;
    const mdia = childBox(bytes, trak, "mdia");
    const hdlr = mdia && childBox(bytes, mdia, "hdlr");
    if (hdlr && hdlr.start + 12 <= hdlr.end && fourcc(bytes, hdlr.start + 8) === "vide") {
      return trackOf(bytes, mdia, fileSize, seconds);
    }
  }
  throw new FilmError("unsupported", "no video track");
}

// { codec, description, codedWidth, codedHeight, timescale, samples }: what VideoDecoder.configure
// takes, and the samples of the first `seconds` in decode order, each { offset, size, key,
// timestamp, duration }, times in microseconds on the track's own timeline (edit lists are not
// applied). Where the file is cut, the samples end before the first whose bytes are not all there.
export async function mp4VideoTrack(read, size, seconds = 35) {
  return videoTrackOf(await readMoov(read, size), size, seconds);
}

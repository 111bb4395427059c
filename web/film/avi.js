// An AVI's video frames as places in the file. The header list says which stream is the video and
// that it is MJPEG; the movi list holds its frames' chunks, read a piece at a time and only as far
// as the caller iterates. The first RIFF alone is read: an OpenDML file's first 30 seconds lie in
// it, and so do those of a file cut or still being written.
import { FilmError } from "./film-error.js";

const moviPiece = 256 * 1024;
const largestHeaderList = 1024 * 1024;
const largestFrame = 32 * 1024 * 1024;
const mostChunksBeforeMovi = 64;
// Sound, padding and dropped frames come between frames, a few at a time; thousands of chunks
// without a frame are no film, and would otherwise be read to the end of the file.
const mostChunksWithoutFrame = 1024;

function fourcc(bytes, at) {
  return String.fromCharCode(bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]);
}

function uint32(bytes, at) {
  return (bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24)) >>> 0;
}

function int32(bytes, at) {
  return uint32(bytes, at) | 0;
}

function isFourcc(bytes, at) {
  return bytes.subarray(at, at + 4).every((byte) => byte >= 0x20 && byte <= 0x7e);
}

// The chunks of a list that is wholly in `bytes`, from `start` to `end`.
function* chunksIn(bytes, start, end) {
  for (let at = start; at + 8 <= end; ) {
    const chunk = { id: fourcc(bytes, at), start: at + 8, size: uint32(bytes, at + 4) };
    if (chunk.start + chunk.size > end) {
      throw new FilmError("notAFilm", `a ${chunk.id} chunk runs past its list`);
    }
    yield chunk;
    at = chunk.start + chunk.size + (chunk.size & 1);
  }
}

// A stream's header (strh) and format (strf): for video, a BITMAPINFOHEADER.
function streamOf(bytes, strl) {
  const stream = {
    type: "",
    handler: "",
    compression: "",
    width: 0,
    height: 0,
    scale: 0,
    rate: 0,
    length: 0,
  };
  for (const { id, start, size } of chunksIn(bytes, strl.start + 4, strl.start + strl.size)) {
    if (id === "strh" && size >= 28) {
      stream.type = fourcc(bytes, start);
      stream.handler = fourcc(bytes, start + 4);
      stream.scale = uint32(bytes, start + 20);
      stream.rate = uint32(bytes, start + 24);
      if (size >= 36) stream.length = uint32(bytes, start + 32);
    } else if (id === "strf" && size >= 20) {
      stream.width = int32(bytes, start + 4);
      stream.height = Math.abs(int32(bytes, start + 8));
      stream.compression = fourcc(bytes, start + 16);
    }
  }
  return stream;
}

// What the header list (its chunks, after the list type) says of the first video stream.
function headerOf(hdrl) {
  let avih;
  const streams = [];
  for (const chunk of chunksIn(hdrl, 0, hdrl.length)) {
    if (chunk.id === "avih" && chunk.size >= 40) avih = chunk;
    else if (chunk.id === "LIST" && chunk.size >= 4 && fourcc(hdrl, chunk.start) === "strl") {
      streams.push(streamOf(hdrl, chunk));
    }
  }
  const index = streams.findIndex((stream) => stream.type === "vids");
  if (index < 0) throw new FilmError("notAFilm", "an AVI without video");
  const video = streams[index];
  if (![video.handler, video.compression].some((code) => code.toUpperCase() === "MJPG")) {
    throw new FilmError("notJpeg", `video in ${video.handler || video.compression}`);
  }
  const declaredMicroseconds = avih ? uint32(hdrl, avih.start) : 0;
  return {
    stream: index,
    width: video.width || (avih ? uint32(hdrl, avih.start + 32) : 0),
    height: video.height || (avih ? uint32(hdrl, avih.start + 36) : 0),
    microsecondsPerFrame:
      video.scale && video.rate ? (video.scale * 1e6) / video.rate : declaredMicroseconds,
    frames: video.length,
  };
}

// `length` bytes from `offset`, all of them, or the file is cut.
async function readWhole(read, size, offset, length) {
  const bytes = offset + length <= size ? await read(offset, length) : new Uint8Array(0);
  if (bytes.length < length) {
    throw new FilmError("cut", `the file ends before byte ${offset + length}`);
  }
  return bytes;
}

// The header and where the movi list's chunks lie: `end` is where it says that they end, the end
// of the file where its size is 0 (a file still being written).
async function aviLayout(read, size) {
  const riff = await readWhole(read, size, 0, 12);
  if (fourcc(riff, 0) !== "RIFF" || fourcc(riff, 8) !== "AVI ") {
    throw new FilmError("notAFilm", "no RIFF AVI header");
  }
  const riffEnd = uint32(riff, 4) === 0 ? size : 8 + uint32(riff, 4);
  let header;
  for (let at = 12, count = 0; at + 12 <= riffEnd; count++) {
    if (count === mostChunksBeforeMovi) throw new FilmError("notAFilm", "no movi list");
    const head = await readWhole(read, size, at, 12);
    const id = fourcc(head, 0);
    const listType = id === "LIST" ? fourcc(head, 8) : "";
    const chunkSize = uint32(head, 4);
    const end = at + 8 + chunkSize;
    if (listType === "movi") {
      if (!header) throw new FilmError("notAFilm", "a movi list before the header list");
      return { header, movi: { start: at + 12, end: chunkSize === 0 ? size : end } };
    }
    if (end > size) throw new FilmError("cut", `a ${id} chunk runs past the end`);
    if (listType === "hdrl" && chunkSize >= 4) {
      if (chunkSize > largestHeaderList) throw new FilmError("notAFilm", "a huge header list");
      header = headerOf(await readWhole(read, size, at + 12, chunkSize - 4));
    }
    at = end + (chunkSize & 1);
  }
  throw new FilmError(riffEnd > size ? "cut" : "notAFilm", "no movi list");
}

// The film's width and height, and the time per frame and the count of frames that its header
// declares (0 where it declares none).
export async function aviHeader(read, size) {
  const { width, height, microsecondsPerFrame, frames } = (await aviLayout(read, size)).header;
  return { width, height, microsecondsPerFrame, frames };
}

// Each frame's JPEG bytes, { offset, size }, in file order. Chunks of other streams, padding and
// zero-size frame chunks (dropped frames) are passed over; a "rec " list's chunks are taken as the
// movi list's own. The file ends in FilmError("cut") after its whole frames where its movi list
// is not all there.
export async function* aviFrames(read, size) {
  const { header, movi } = await aviLayout(read, size);
  const number = String(header.stream).padStart(2, "0");
  const frameIds = new Set([`${number}dc`, `${number}db`]);
  const end = Math.min(movi.end, size);
  let piece = new Uint8Array(0);
  let pieceStart = movi.start;
  let withoutFrame = 0;
  for (let at = movi.start; at + 8 <= end; ) {
    if (pieceStart + piece.length < Math.min(at + 12, end)) {
      pieceStart = at;
      piece = await readWhole(read, size, at, Math.min(moviPiece, end - at));
    }
    const here = at - pieceStart;
    if (!isFourcc(piece, here)) throw new FilmError("cut", `no chunk at byte ${at}`);
    const id = fourcc(piece, here);
    const chunkSize = uint32(piece, here + 4);
    const chunkEnd = at + 8 + chunkSize;
    const isRecordList = id === "LIST" && chunkSize >= 4 && fourcc(piece, here + 8) === "rec ";
    if (!isRecordList && chunkEnd > end) {
      throw new FilmError(chunkEnd > size ? "cut" : "notAFilm", `a ${id} chunk runs past movi`);
    }
    if (frameIds.has(id) && chunkSize > 0) {
      if (chunkSize > largestFrame) {
        throw new FilmError("notAFilm", `a frame of ${chunkSize} bytes`);
      }
      withoutFrame = 0;
      yield { offset: at + 8, size: chunkSize };
    } else if (++withoutFrame > mostChunksWithoutFrame) {
      throw new FilmError("notAFilm", `${mostChunksWithoutFrame} chunks without a frame`);
    }
    // A "rec " list's chunks follow as the movi list's own.
    at = isRecordList ? at + 12 : chunkEnd + (chunkSize & 1);
  }
  if (movi.end > size) throw new FilmError("cut", "the movi list runs past the end");
}

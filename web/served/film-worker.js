// Reads a film of the clock to film, in a worker of its own so that the page never waits on it: a
// frame at a time, never the whole file, the first 30 seconds at most. In each frame it reads the
// clock's time code and measures the picture's cells, by which the camera's stamp is found; then
// it tells the page which frames show the stamp turned, what the clock showed in each, and the
// picture of the first frame after a turn in which the clock reads. Nothing leaves the device.
//
// Messages to the page: { read, of } as frames are read (`of`: those that will be read at most),
// then { frames: [{ clock, turned }], shown, picture } or { failed: reason }.
import jsQR from "jsqr";
import { aviFrames, aviHeader } from "../film/avi.js";
import { FilmError } from "../film/film-error.js";
import { filmKind } from "../film/film-kind.js";
import { mp4VideoTrack } from "../film/mp4.js";
import { cellBrightness, cellSize, stampTurns } from "../film/stamp-finder.js";

const mostSeconds = 30;
// An AVI's frames carry no time of their own, and its declared rate may be wrong: at most as many
// frames as 30 seconds hold at 60 a second, and fewer once the clock read has run 30 seconds.
const mostAviFrames = mostSeconds * 60;
// A film in which no clock reads in its first frames is not read to its end.
const framesToFindTheClock = 150;
// Pictures larger than this across are read scaled down: a code filmed at a third of the picture
// is still far above the size that it reads at, and a large picture would take long to search.
const widestPicture = 960;

function fileReader(file) {
  return async (offset, length) =>
    new Uint8Array(await file.slice(offset, offset + length).arrayBuffer());
}

// Where a code was read: its middle and the length of its top side, in the picture's pixels.
function placeOf({ topLeftCorner, topRightCorner, bottomRightCorner }) {
  return {
    x: (topLeftCorner.x + bottomRightCorner.x) / 2,
    y: (topLeftCorner.y + bottomRightCorner.y) / 2,
    size: Math.hypot(topRightCorner.x - topLeftCorner.x, topRightCorner.y - topLeftCorner.y),
  };
}

// The median of numbers.
function median(numbers) {
  return numbers.sort((a, b) => a - b)[Math.floor(numbers.length / 2)];
}

// One picture's reading: the clock's time code (undefined where none reads) and where it is, the
// cells' brightness, and the picture itself where the clock reads, for the page to show.
class PictureReader {
  constructor() {
    this.canvas = new OffscreenCanvas(1, 1);
    this.context = this.canvas.getContext("2d", { willReadFrequently: true });
  }

  async read(source, width, height) {
    const scale = Math.min(1, widestPicture / width);
    this.canvas.width = Math.round(width * scale);
    this.canvas.height = Math.round(height * scale);
    this.context.drawImage(source, 0, 0, this.canvas.width, this.canvas.height);
    const picture = this.context.getImageData(0, 0, this.canvas.width, this.canvas.height);
    const code = jsQR(picture.data, picture.width, picture.height, {
      inversionAttempts: "dontInvert",
    });
    const clock = /^\d{1,15}$/.test(code?.data ?? "") ? Number(code.data) * 10 : undefined;
    return {
      clock,
      place: clock === undefined ? undefined : placeOf(code.location),
      cells: cellBrightness(picture),
      picture:
        clock === undefined
          ? undefined
          : await this.canvas.convertToBlob({ type: "image/jpeg", quality: 0.9 }),
    };
  }
}

// The AVI's frames, each decoded by the browser as the JPEG picture that it is; `of`, the frames
// that 30 seconds hold as the header tells it, for the progress shown.
async function* aviPictures(file) {
  const read = fileReader(file);
  const { microsecondsPerFrame, frames } = await aviHeader(read, file.size);
  const declared = Math.ceil((mostSeconds * 1e6) / microsecondsPerFrame) || mostAviFrames;
  const of = Math.min(mostAviFrames, declared, frames || mostAviFrames);
  let count = 0;
  for await (const { offset, size } of aviFrames(read, file.size)) {
    if (++count > mostAviFrames) return;
    const bitmap = await createImageBitmap(file.slice(offset, offset + size)).catch(() => {
      throw new FilmError("notJpeg", `frame ${count} is no picture`);
    });
    yield { source: bitmap, of };
  }
}

// The MP4's or MOV's frames, decoded by the browser's own H.264 decoder, in the order in which
// they are shown. The decoder is fed a sample at a time as it asks for more.
async function* mp4Pictures(file) {
  const track = await mp4VideoTrack(fileReader(file), file.size, mostSeconds);
  const config = {
    codec: track.codec,
    description: track.description,
    codedWidth: track.codedWidth,
    codedHeight: track.codedHeight,
  };
  if (!globalThis.VideoDecoder || !(await VideoDecoder.isConfigSupported(config)).supported) {
    throw new FilmError("unsupported", `${track.codec} is not decoded here`);
  }
  const decoded = [];
  let failure;
  let wake = () => {};
  const decoder = new VideoDecoder({
    output: (frame) => {
      decoded.push(frame);
      wake();
    },
    error: (error) => {
      failure = new FilmError("unsupported", error.message);
      wake();
    },
  });
  // Woken too as the decoder takes a sample: one that holds frames back to reorder them asks for
  // more samples before it gives the next frame.
  decoder.addEventListener("dequeue", () => wake());
  decoder.configure(config);
  const read = fileReader(file);
  const samples = track.samples;
  let next = 0;
  try {
    while (true) {
      while (decoded.length === 0 && failure === undefined && next < samples.length) {
        const { offset, size, key, timestamp, duration } = samples[next++];
        const data = await read(offset, size);
        decoder.decode(
          new EncodedVideoChunk({ type: key ? "key" : "delta", timestamp, duration, data }),
        );
        if (decoder.decodeQueueSize > 2) await new Promise((resolve) => (wake = resolve));
      }
      if (decoded.length === 0 && failure === undefined) {
        await decoder.flush();
        if (decoded.length === 0) return;
      }
      if (failure !== undefined) throw failure;
      const frame = decoded.shift();
      try {
        yield { source: frame, of: samples.length };
      } finally {
        frame.close();
      }
    }
  } finally {
    decoded.forEach((frame) => frame.close());
    if (decoder.state !== "closed") decoder.close();
  }
}

async function readFilm(file) {
  const kind = filmKind(new Uint8Array(await file.slice(0, 12).arrayBuffer()));
  const pictures = kind === "avi" ? aviPictures(file) : mp4Pictures(file);
  const reader = new PictureReader();
  const frames = [];
  const cells = [];
  const places = [];
  const pictureAt = [];
  let firstClock;
  for await (const { source, of } of pictures) {
    const width = source.displayWidth ?? source.width;
    const height = source.displayHeight ?? source.height;
    const { clock, place, cells: frameCells, picture } = await reader.read(source, width, height);
    source.close?.();
    firstClock ??= clock;
    if (clock !== undefined && clock - firstClock > mostSeconds * 1000) break;
    frames.push({ clock });
    cells.push(frameCells);
    if (place !== undefined) places.push(place);
    pictureAt.push(picture);
    postMessage({ read: frames.length, of });
    if (firstClock === undefined && frames.length === framesToFindTheClock) break;
  }
  if (firstClock === undefined) throw new FilmError("noClock");
  // The code where it stands in most frames, in cells.
  const code = {
    row: median(places.map(({ y }) => y)) / cellSize,
    column: median(places.map(({ x }) => x)) / cellSize,
    size: median(places.map(({ size }) => size)) / cellSize,
  };
  const columns = Math.floor(reader.canvas.width / cellSize);
  stampTurns(cells, columns, code).forEach((turned, index) => (frames[index].turned = turned));
  const firstRead = frames.findIndex((frame) => frame.clock !== undefined);
  const shown = frames.findIndex(
    (frame, index) => frame.turned && frame.clock !== undefined && index > firstRead,
  );
  if (shown === -1) throw new FilmError("noTurn");
  return { frames, shown, picture: await createImageBitmap(pictureAt[shown]) };
}

onmessage = async ({ data: file }) => {
  try {
    const read = await readFilm(file);
    postMessage(read, [read.picture]);
  } catch (error) {
    postMessage({ failed: error instanceof FilmError ? error.reason : "unreadable" });
  }
};

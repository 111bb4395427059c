// Films of the clock to film, as a key cam takes them of a phone that shows it. The page's own
// clock, on the test's clock, at a phone's size in headless Chromium, is shot at each frame's
// moment; a second page puts each shot into the camera's picture (a desk, the phone turned a few
// degrees and seen at an angle, the lens's blur, a glare on the glass, the sensor's noise, the
// camera's stamp in the bottom right corner); some frames are dropped, some blend two refreshes of
// the screen; and Debian's ffmpeg makes the pictures into an AVI of MJPEG with PCM sound, or an
// MP4 or MOV of H.264 with AAC sound. Each film is kept in a cache folder under the hash of what
// made it (its options, the page and this file), as the tests ask for the same ones again.
import { execFileSync } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { pagePath, pageUrl } from "./browsers.mjs";
import { tagLinesBetween, useTestClock } from "./moments.mjs";

// The zone of the clock and of the camera: their lines read the same moments alike.
export const filmZone = "Europe/Berlin";

const cacheFolder = path.join(os.tmpdir(), "zorv-films");

// The phone: its screen in CSS pixels, shot at half its device pixels, which is still more than
// the camera sees of it and twice as fast to shoot as the whole.
const phone = { width: 390, height: 844, deviceScaleFactor: 2 };
const shotScale = 0.5;
const refresh = 1000 / 60;

// A repeatable sequence of numbers from 0 to 1 (mulberry32), here and in the camera's page.
function randomFrom(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = Math.imul(state ^ (state >>> 15), state | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 2 ** 32;
  };
}

// What the camera's stamp reads at a moment of its own clock: "YYYY/MM/DD HH:MM:SS" in the zone,
// as the tag line writes it.
export function stampAt(moment) {
  return tagLinesBetween(moment, moment, filmZone, ":")[0].slice("[date] ".length);
}

// The frames that the camera keeps: each at its nominal moment (when its exposure begins, to the
// millisecond), with the moments at which the screen is shot for it (two where it blends a refresh
// with the next) and what its code and stamp then show. As many frames are dropped as the fraction
// asks, chosen by the seed.
function framesOf({ start, seconds, fps, behind, dropped, blendEvery, screen, seed }) {
  const count = Math.round(seconds * fps);
  if (!(count > 0)) throw new Error(`a film of ${seconds} s at ${fps} frames a second is none`);
  const order = Array.from({ length: count }, (_, index) => index);
  const random = randomFrom(seed);
  for (let i = count - 1; i > 0; i--) {
    const j = Math.floor(random() * (i + 1));
    [order[i], order[j]] = [order[j], order[i]];
  }
  const droppedFrames = new Set(order.slice(0, Math.round(count * dropped)));
  const frames = [];
  for (let index = 0; index < count; index++) {
    if (droppedFrames.has(index)) continue;
    const moment = start + Math.round((index * 1000) / fps);
    const blended = blendEvery > 0 && (index + 1) % blendEvery === 0;
    const shots = !screen ? [] : blended ? [moment, moment + refresh] : [moment];
    frames.push({
      moment,
      shown: shots.map((at) => Math.floor(at / 10) * 10),
      stamp: stampAt(moment - behind),
      shots,
    });
  }
  return frames;
}

// The clock to film, open in a page at a phone's size, in the film's zone, on the test's clock
// from a second before the first frame (the code is drawn once the dialog has its size, at the
// next hundredth). The shots go through a DevTools session of their own, which must be told the
// phone's size too: each session has its own.
async function openClock(browser, firstMoment) {
  const page = await browser.newPage();
  const session = await page.createCDPSession();
  await session.send("Emulation.setTimezoneOverride", { timezoneId: filmZone });
  await session.send("Emulation.setLocaleOverride", { locale: "en-US" });
  await page.setViewport({ ...phone, isMobile: true, hasTouch: true });
  await session.send("Emulation.setDeviceMetricsOverride", { ...phone, mobile: true });
  await page.evaluateOnNewDocument(useTestClock, firstMoment - 1000);
  await page.goto(pageUrl);
  await page.waitForSelector("#write:not([hidden])", { timeout: 10000 });
  await page.click("#film-clock");
  await page.waitForSelector("#film[open]");
  return { page, session };
}

// The phone's screen at a moment, once the page has drawn it: a PNG, in base64.
async function screenAt({ page, session }, moment) {
  await page.evaluate((moment) => {
    window.setClock(moment);
    return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  }, moment);
  const { data } = await session.send("Page.captureScreenshot", {
    format: "png",
    optimizeForSpeed: true,
    clip: { x: 0, y: 0, width: phone.width, height: phone.height, scale: shotScale },
  });
  return data;
}

// The camera, in a page of its own (given window.randomFrom first): window.takePicture({ shots,
// stamp, index }) gives the JPEG (in base64) of the picture that it takes of the phone's screen,
// given as PNGs in base64 (two blend half and half; none: the desk alone). All that stays still is
// drawn once. Run in the page.
function setUpCamera(settings) {
  const { width, height, seed, screenWidth, screenHeight, screenSize, tilt, roll, blur } = settings;
  const canvasOf = (w, h) => {
    const canvas = document.createElement("canvas");
    canvas.width = w;
    canvas.height = h;
    return [canvas, canvas.getContext("2d", { willReadFrequently: true })];
  };

  // Where a point (u, v) of the screen lands in the picture: the screen turned by `roll` degrees
  // in its plane, its top turned away from the camera by `tilt` and its right side by half that,
  // at the distance at which it is `screenSize` of the picture high, through a lens whose focal
  // length is the picture's height; its middle left of the picture's, clear of the stamp. The
  // mapping is a homography, H (rows), and each pixel of the picture reads the screen through its
  // inverse (the adjugate, as the scale of homogeneous coordinates does not matter).
  const radians = Math.PI / 180;
  const turn = (point, angle, [a, b]) => {
    const [c, s] = [Math.cos(angle * radians), Math.sin(angle * radians)];
    const turned = [...point];
    [turned[a], turned[b]] = [c * point[a] - s * point[b], s * point[a] + c * point[b]];
    return turned;
  };
  const rotate = (point) => turn(turn(turn(point, -tilt, [1, 2]), -tilt / 2, [2, 0]), roll, [0, 1]);
  const focal = height;
  const distance = (focal * screenHeight) / (screenSize * height);
  const [middleX, middleY] = [width * 0.42, height * 0.48];
  const columnOf = (point, w) => {
    const [x, y, z] = rotate(point);
    const depth = z + w * distance;
    return [focal * x + middleX * depth, focal * y + middleY * depth, depth];
  };
  const columns = [
    columnOf([1, 0, 0], 0),
    columnOf([0, 1, 0], 0),
    columnOf([-screenWidth / 2, -screenHeight / 2, 0], 1),
  ];
  const H = [0, 1, 2].map((row) => columns.map((column) => column[row]));
  const project = (u, v) => {
    const [x, y, w] = H.map(([a, b, c]) => a * u + b * v + c);
    return [x / w, y / w];
  };
  const minor = (r, c) => {
    const [r1, r2] = [0, 1, 2].filter((i) => i !== r);
    const [c1, c2] = [0, 1, 2].filter((i) => i !== c);
    return H[r1][c1] * H[r2][c2] - H[r1][c2] * H[r2][c1];
  };
  const inverse = [0, 1, 2].map((r) => [0, 1, 2].map((c) => minor(c, r) * (-1) ** (r + c)));

  const corners = [
    project(0, 0),
    project(screenWidth, 0),
    project(screenWidth, screenHeight),
    project(0, screenHeight),
  ];
  const left = Math.max(0, Math.floor(Math.min(...corners.map(([x]) => x))) - 1);
  const top = Math.max(0, Math.floor(Math.min(...corners.map(([, y]) => y))) - 1);
  const right = Math.min(width, Math.ceil(Math.max(...corners.map(([x]) => x))) + 1);
  const bottom = Math.min(height, Math.ceil(Math.max(...corners.map(([, y]) => y))) + 1);

  // The desk: dark gray, with a wavy grain and a fine texture, darker towards the corners.
  const random = randomFrom(seed);
  const [desk, deskContext] = canvasOf(width, height);
  const deskImage = deskContext.createImageData(width, height);
  const waves = Array.from({ length: 4 }, () => [random() * 6, 0.02 + random() * 0.06, random()]);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const grain = waves.reduce(
        (sum, [phase, frequency, bend]) =>
          sum + Math.sin(phase + frequency * y + 3 * Math.sin(0.004 * x + bend * 6)),
        0,
      );
      const [dx, dy] = [x / width - 0.5, y / height - 0.5];
      const gray = (58 + 3 * grain + 14 * (random() - 0.5)) * (1 - 0.6 * (dx * dx + dy * dy));
      deskImage.data.set([gray + 4, gray + 1, gray - 2, 255], (y * width + x) * 4);
    }
  }
  deskContext.putImageData(deskImage, 0, 0);

  // The phone's body around its screen, rounded, and its shadow on the desk.
  const [bezel, chin, radius] = [18, 64, 56];
  const [x0, y0, x1, y1] = [-bezel, -chin, screenWidth + bezel, screenHeight + chin];
  const phonePath = new Path2D();
  for (const [cx, cy, from] of [
    [x1 - radius, y0 + radius, -90],
    [x1 - radius, y1 - radius, 0],
    [x0 + radius, y1 - radius, 90],
    [x0 + radius, y0 + radius, 180],
  ]) {
    for (let step = 0; step <= 8; step++) {
      const angle = (from + (step * 90) / 8) * radians;
      phonePath.lineTo(...project(cx + radius * Math.cos(angle), cy + radius * Math.sin(angle)));
    }
  }
  phonePath.closePath();
  const [withPhone, withPhoneContext] = canvasOf(width, height);
  withPhoneContext.drawImage(desk, 0, 0);
  withPhoneContext.filter = `blur(${4 * blur + 4}px)`;
  withPhoneContext.fillStyle = "rgba(0, 0, 0, 0.5)";
  withPhoneContext.translate(8, 12);
  withPhoneContext.fill(phonePath);
  withPhoneContext.resetTransform();
  withPhoneContext.filter = `blur(${blur}px)`;
  withPhoneContext.fillStyle = "#141416";
  withPhoneContext.fill(phonePath);
  withPhoneContext.strokeStyle = "rgba(200, 200, 210, 0.25)";
  withPhoneContext.lineWidth = 1.5;
  withPhoneContext.stroke(phonePath);

  // A lamp's reflection on the glass, over the right of the code.
  const glareAt = project(screenWidth * 0.72, screenHeight * 0.3);
  const glare = deskContext.createRadialGradient(...glareAt, 0, ...glareAt, (bottom - top) * 0.2);
  glare.addColorStop(0, "rgba(255, 255, 250, 0.55)");
  glare.addColorStop(0.5, "rgba(255, 255, 250, 0.2)");
  glare.addColorStop(1, "rgba(255, 255, 250, 0)");

  // The sensor's noise: textures a little larger than the picture, of light added and of light
  // taken (multiplied by a little less than 1), each drawn at another place in each frame.
  const [moreWidth, moreHeight] = [61, 47];
  const noises = ["lighter", "multiply"].map((operation) => {
    const [noise, noiseContext] = canvasOf(width + moreWidth, height + moreHeight);
    const image = noiseContext.createImageData(noise.width, noise.height);
    for (let i = 0; i < image.data.length; i += 4) {
      const amount = random() * 14;
      image.data.fill(operation === "lighter" ? amount : 255 - amount, i, i + 3);
      image.data[i + 3] = 255;
    }
    noiseContext.putImageData(image, 0, 0);
    return [noise, operation];
  });

  // The screen scaled down to about the size it is seen at (half as large again), from which
  // each pixel of the picture is read bilinearly: where each reads (the screen's pixel above and
  // left of it, -1 off the screen) and its weights across and down are the same in every frame.
  const sourceScale = Math.min(1, (1.5 * (bottom - top)) / screenHeight);
  const [sw, sh] = [Math.round(screenWidth * sourceScale), Math.round(screenHeight * sourceScale)];
  const [, sourceContext] = canvasOf(sw, sh);
  const [layer, layerContext] = canvasOf(Math.max(1, right - left), Math.max(1, bottom - top));
  const layerImage = layerContext.createImageData(layer.width, layer.height);
  const places = new Int32Array(layer.width * layer.height).fill(-1);
  const weights = new Float32Array(layer.width * layer.height * 2);
  for (let y = top; y < bottom; y++) {
    for (let x = left; x < right; x++) {
      const [px, py] = [x + 0.5, y + 0.5];
      const [u, v, w] = inverse.map(([a, b, c]) => a * px + b * py + c);
      const [su, sv] = [(u / w) * sourceScale, (v / w) * sourceScale];
      if (!(su >= 0 && sv >= 0 && su < sw && sv < sh)) continue;
      const [fu, fv] = [Math.max(0, su - 0.5), Math.max(0, sv - 0.5)];
      const [iu, iv] = [Math.min(sw - 2, Math.floor(fu)), Math.min(sh - 2, Math.floor(fv))];
      const at = (y - top) * layer.width + (x - left);
      places[at] = iv * sw + iu;
      weights[2 * at] = fu - iu;
      weights[2 * at + 1] = fv - iv;
    }
  }
  // A phone's screen as filmed: its white a little blue, its black a dark gray.
  const tones = [0, 1, 2].map((channel) => {
    const [black, white] = [[30, 32, 36][channel], [222, 228, 238][channel]];
    return Uint8Array.from({ length: 256 }, (_, value) => black + ((white - black) * value) / 255);
  });

  async function pixelsOf(png) {
    const bitmap = await createImageBitmap(
      await (await fetch(`data:image/png;base64,${png}`)).blob(),
      { resizeWidth: sw, resizeHeight: sh, resizeQuality: "high" },
    );
    sourceContext.drawImage(bitmap, 0, 0);
    bitmap.close();
    return sourceContext.getImageData(0, 0, sw, sh).data;
  }

  function drawScreen(screens) {
    const data = layerImage.data;
    const row = sw * 4;
    for (let at = 0; at < places.length; at++) {
      if (places[at] < 0) continue;
      const [au, av] = [weights[2 * at], weights[2 * at + 1]];
      for (let channel = 0; channel < 3; channel++) {
        let value = 0;
        for (const pixels of screens) {
          const i = places[at] * 4 + channel;
          value +=
            (1 - av) * ((1 - au) * pixels[i] + au * pixels[i + 4]) +
            av * ((1 - au) * pixels[i + row] + au * pixels[i + row + 4]);
        }
        data[at * 4 + channel] = tones[channel][Math.round(value / screens.length)];
      }
      data[at * 4 + 3] = 255;
    }
    layerContext.putImageData(layerImage, 0, 0);
  }

  const [picture, context] = canvasOf(width, height);
  window.takePicture = async ({ shots, stamp, index }) => {
    if (shots.length > 0) {
      context.drawImage(withPhone, 0, 0);
      drawScreen(await Promise.all(shots.map(pixelsOf)));
      context.filter = `blur(${blur}px)`;
      context.drawImage(layer, left, top);
      context.filter = "none";
      context.fillStyle = glare;
      context.fill(phonePath);
    } else {
      context.drawImage(desk, 0, 0);
    }
    const place = randomFrom(seed * 7919 + index + 1);
    for (const [noise, operation] of noises) {
      context.globalCompositeOperation = operation;
      context.drawImage(noise, -Math.floor(place() * moreWidth), -Math.floor(place() * moreHeight));
    }
    context.globalCompositeOperation = "source-over";
    // The stamp, put in after the sensor: white, outlined in black.
    const fontSize = Math.round(height / 22);
    context.font = `bold ${fontSize}px monospace`;
    context.textAlign = "right";
    context.textBaseline = "bottom";
    context.lineJoin = "round";
    context.lineWidth = Math.max(2, fontSize / 5);
    context.strokeStyle = "#000";
    context.fillStyle = "#fff";
    const at = [width - fontSize * 0.6, height - fontSize * 0.5];
    context.strokeText(stamp, ...at);
    context.fillText(stamp, ...at);
    return picture.toDataURL("image/jpeg", 0.95).split(",")[1];
  };
}

// The camera's pictures, numbered from 0 (the dropped frames have none), at the nominal rate,
// with silence as the camera's sound: MJPEG of a low quality (as a key cam's) with PCM in an AVI,
// or H.264 (a key frame a second) with AAC in an MP4 or MOV.
function ffmpegArguments({ format, fps }, folder, file) {
  const pictures = ["-framerate", String(fps), "-i", path.join(folder, "%05d.jpg")];
  const sound = ["-f", "lavfi", "-i", `anullsrc=r=${format === "avi" ? 8000 : 16000}:cl=mono`];
  const video =
    format === "avi"
      ? ["-c:v", "mjpeg", "-q:v", "12"]
      : ["-c:v", "libx264", "-preset", "fast", "-crf", "23", "-g", String(Math.round(fps))];
  const audio = format === "avi" ? ["-c:a", "pcm_s16le"] : ["-c:a", "aac", "-b:a", "24k"];
  const encoding = [...video, "-pix_fmt", format === "avi" ? "yuvj420p" : "yuv420p", ...audio];
  return ["-v", "error", "-y", ...pictures, ...sound, ...encoding, "-shortest", "-f", format, file];
}

const madeBy = crypto
  .createHash("sha256")
  .update(fs.readFileSync(fileURLToPath(import.meta.url)))
  .digest("hex");

// Makes a film of the clock to film at `path` with the browser given (a puppeteer Browser), and
// tells its truth: `frames`, those in the film in its order, each with its `moment` (the real one
// at which the camera began to take it, in milliseconds since the epoch), `shown`, the clock's
// times that its code holds (in milliseconds, to the hundredth; two where it blends two refreshes
// of the screen, none without a screen), and `stamp`, the camera's stamp; and the settings.
// Options: format, "avi", "mp4" or "mov"; start, the first frame's moment; seconds, the film's
// nominal length; fps, its nominal rate; width and height, its picture's; behind, how far the
// camera's clock is behind the real one (milliseconds; negative: ahead); dropped, the fraction of
// its frames that the camera drops; blendEvery, every how many frames one blends two refreshes;
// screen, false for the desk alone; seed, for the frames dropped, the desk and the noise. The
// scene: screenSize, the screen's height as a fraction of the picture's; tilt, by how many degrees
// its top is turned away from the camera (its right side by half that); roll, by how many degrees
// it is turned in its plane; blur, the lens's (a CSS blur, in pixels).
export async function makeFilm(browser, { path: file, ...options }) {
  const settings = {
    format: "avi",
    seconds: 6,
    fps: 30,
    width: 720,
    height: 480,
    behind: 0,
    dropped: 0,
    blendEvery: 0,
    screen: true,
    seed: 1,
    screenSize: 0.8,
    tilt: 15,
    roll: 4,
    blur: 0.7,
    ...options,
  };
  const frames = framesOf(settings);
  const key = crypto
    .createHash("sha256")
    .update(JSON.stringify({ settings, madeBy }))
    .update(fs.readFileSync(pagePath))
    .digest("hex")
    .slice(0, 32);
  const cached = path.join(cacheFolder, `${key}.${settings.format}`);
  if (!fs.existsSync(cached)) {
    await filmInto(browser, settings, frames, cached);
  }
  fs.copyFileSync(cached, file);
  return {
    ...settings,
    path: file,
    frames: frames.map(({ moment, shown, stamp }) => ({ moment, shown, stamp })),
  };
}

async function filmInto(browser, settings, frames, cached) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "zorv-film-"));
  // The camera's page stays behind the clock's, whose frames are drawn only while it is seen.
  const camera = await browser.newPage({ background: true });
  const clock = settings.screen ? await openClock(browser, frames[0].moment) : undefined;
  try {
    await camera.evaluate(`window.randomFrom = ${randomFrom}`);
    await camera.evaluate(setUpCamera, {
      ...settings,
      screenWidth: phone.width * phone.deviceScaleFactor * shotScale,
      screenHeight: phone.height * phone.deviceScaleFactor * shotScale,
    });
    // The next frame's screen is shot while the camera takes this one.
    const shoot = async (moments) => {
      const shots = [];
      for (const moment of moments) shots.push(await screenAt(clock, moment));
      return shots;
    };
    let shooting = shoot(frames[0].shots);
    for (const [index, { stamp }] of frames.entries()) {
      const shots = await shooting;
      if (index + 1 < frames.length) shooting = shoot(frames[index + 1].shots);
      const picture = await camera.evaluate((taken) => window.takePicture(taken), {
        shots,
        stamp,
        index,
      });
      const name = `${String(index).padStart(5, "0")}.jpg`;
      fs.writeFileSync(path.join(folder, name), Buffer.from(picture, "base64"));
    }
    // Made under a name of its own, then renamed: another test may make the same film at once.
    fs.mkdirSync(cacheFolder, { recursive: true });
    const made = `${cached}.${process.pid}.${settings.format}`;
    execFileSync("ffmpeg", ffmpegArguments(settings, folder, made));
    fs.renameSync(made, cached);
  } finally {
    await camera.close();
    await clock?.page.close();
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// A film cut short, as a camera leaves it when its power fails: the first `fraction` of the
// source's bytes, written to the target.
export function cutFilm(source, target, fraction = 0.5) {
  const bytes = fs.readFileSync(source);
  fs.writeFileSync(target, bytes.subarray(0, Math.floor(bytes.length * fraction)));
}

// An AVI of `bytes` bytes (2.25 GiB unless told), as a key cam leaves a long recording for which
// it set the room aside when it began: a real film of 35 seconds (makeFilm's options), then zeros
// to the end, sparse on the disk. Its RIFF size and its movi list's size cover the whole file, as
// the camera wrote them at the start; the index that ffmpeg writes after the frames (idx1) is left
// out, as the camera has not written one yet. The zeros are no chunks: a reader that stops at
// 30 seconds of the clock never reaches them. Returns makeFilm's truth and the size.
export async function makeLongAvi(browser, { path: file, bytes = 2 ** 31 + 2 ** 28, ...options }) {
  const film = await makeFilm(browser, { seconds: 35, ...options, format: "avi", path: file });
  const size = Math.round(bytes);
  const avi = fs.readFileSync(file);
  // The RIFF's own chunks, from its first, to the LIST whose type is movi.
  let moviAt = 12;
  while (avi.toString("latin1", moviAt + 8, moviAt + 12) !== "movi") {
    const chunkSize = avi.readUInt32LE(moviAt + 4);
    moviAt += 8 + chunkSize + (chunkSize & 1);
  }
  const head = Buffer.from(avi.subarray(0, moviAt + 8 + avi.readUInt32LE(moviAt + 4)));
  head.writeUInt32LE(size - 8, 4);
  head.writeUInt32LE(size - moviAt - 8, moviAt + 4);
  fs.writeFileSync(file, head);
  fs.truncateSync(file, size);
  return { ...film, bytes: size };
}

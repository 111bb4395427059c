// A camera's film of the clock to film read on the site's page, as its owner reads it, in any
// browser that the test drives: through `choose(file)`, which picks the film in the page's chooser,
// and `run(script)`, which runs a function's body in the page and gives what it returns.
import assert from "node:assert/strict";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { startHeadlessChromium } from "./browsers.mjs";
import { filmZone, makeFilm } from "./films.mjs";

export function throughPuppeteer(page, chooser = "#film-file") {
  return {
    choose: async (file) => (await page.$(chooser)).uploadFile(file),
    run: (script) => page.evaluate(new Function(script)),
  };
}

async function waitUntil(reader, script, patience) {
  const deadline = Date.now() + patience;
  while (!(await reader.run(script))) {
    assert.ok(Date.now() < deadline, `waited ${patience} ms for: ${script}`);
    await sleep(100);
  }
}

// Hands the film to the page and waits for its answer: the picture and the field for the stamp,
// or a sentence. The time that it took.
export async function readFilm(reader, file) {
  const began = Date.now();
  await reader.choose(file);
  await waitUntil(
    reader,
    `const said = document.getElementById("film-said");
     return said.querySelector("#film-stamp") !== null ||
       (said.children.length > 0 && said.querySelector("progress") === null);`,
    120000,
  );
  return Date.now() - began;
}

export function saidOfFilm(reader) {
  return reader.run(`return document.getElementById("film-said").innerText.trim()`);
}

// 09:05:03.06, as the line writes a moment in the films' zone, with its hundredths.
export function timeOf(moment) {
  const time = new Intl.DateTimeFormat("en-GB", {
    timeZone: filmZone,
    hour: "2-digit",
    minute: "2-digit",
    second: "2-digit",
    hourCycle: "h23",
  }).format(moment);
  return `${time}.${String(Math.floor(moment / 10) % 100).padStart(2, "0")}`;
}

// The frame of the film's truth that the page shows, by the time that it says the clock showed in
// it: the one whose code held that time.
export async function frameShown(reader, truth) {
  const sentence = await reader.run(
    `return document.getElementById("film-clock-shows").textContent`,
  );
  const [, time] = /(\d\d:\d\d:\d\d\.\d\d)/.exec(sentence);
  const frame = truth.frames.find(({ shown }) => shown.some((moment) => timeOf(moment) === time));
  assert.ok(frame, `no frame of the film shows ${time}`);
  return frame;
}

// Enters the stamp of the picture shown, as its owner reads it there, and measures: what the page
// says, as { delay, within } in milliseconds (behind positive) where it says it in English, else
// its sentence.
export async function measure(reader, stamp) {
  const dateTime = stamp.replaceAll("/", "-").replace(" ", "T");
  await reader.run(`
    const field = document.getElementById("film-stamp");
    field.value = ${JSON.stringify(dateTime)};
    field.dispatchEvent(new Event("input", { bubbles: true }));
    document.querySelector("#film-said > button").click();`);
  await waitUntil(
    reader,
    `return document.getElementById("film-measured").childElementCount > 0`,
    10000,
  );
  const sentence = await reader.run(
    `return document.querySelector("#film-measured p").textContent`,
  );
  const found =
    /camera is ([\d.]+)\u00a0s (behind|ahead of) this clock \(to ([\d.]+)\u00a0s\)/.exec(sentence);
  if (found === null) {
    return sentence;
  }
  const sign = found[2] === "behind" ? 1 : -1;
  return { delay: sign * Number(found[1]) * 1000, within: Number(found[3]) * 1000 };
}

// Where the truth, in milliseconds, lies against what the page says: within a frame of its
// answer (and 10 ms), and within the bound that it gives (which it says to the hundredth).
export function assertWithinAFrame({ delay, within }, truth, frameInterval) {
  assert.ok(Math.abs(delay - truth) <= frameInterval + 10, `${delay} ms, against ${truth}`);
  assert.ok(Math.abs(delay - truth) <= within + 10, `${delay} ± ${within} ms, against ${truth}`);
}

// The films that every browser reads, made in a Chromium of their own in the folder given (each
// film is made once, and kept for the next run): a key cam's AVI of MJPEG 2.4 s behind, one frame
// in ten dropped, some frames blending two refreshes; and an HD camera's MP4 of H.264 0.8 s ahead.
export async function filmsForEveryBrowser(folder) {
  const start = Date.parse("2025-01-07T09:05:03.000+01:00");
  const maker = await startHeadlessChromium();
  try {
    return [
      await makeFilm(maker, {
        path: path.join(folder, "behind.avi"),
        start,
        behind: 2437,
        dropped: 0.1,
        blendEvery: 7,
      }),
      await makeFilm(maker, {
        path: path.join(folder, "ahead.mp4"),
        start,
        format: "mp4",
        behind: -812,
      }),
    ];
  } finally {
    await maker.close();
  }
}

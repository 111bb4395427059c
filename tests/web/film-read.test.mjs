// A camera's film of the clock to film, read on the served site in Chromium: films made from the
// page's own clock as a key cam takes them (tests/web/support/films.mjs), an AVI of MJPEG frames
// with frames dropped and an MP4 of H.264, from cameras a known amount behind or ahead; what the
// page says of each, against the truth, and the delay moved by it; a camera that did not take the
// time, a film with no clock, a file that is no film, a film cut short, films of another video than
// the cameras', a film of over 2 GiB; the reading cancelled, and replaced by another; offline once
// visited, with no request while it reads; in Arabic and Japanese on a phone's width.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { axeViolations } from "./support/axe.mjs";
import { scratchFolder, startHeadlessChromium } from "./support/browsers.mjs";
import {
  assertWithinAFrame,
  frameShown,
  measure,
  readFilm,
  saidOfFilm,
  throughPuppeteer,
} from "./support/film-reading.mjs";
import { cutFilm, filmZone, makeFilm, makeLongAvi } from "./support/films.mjs";
import { drawnOutside, readsLeftToRight } from "./support/layout.mjs";
import {
  HeadlessVisitor,
  SiteServer,
  openSite,
  waitForStore,
  withServer,
} from "./support/site.mjs";
import { languages, textOf } from "./support/texts.mjs";

const start = Date.parse("2025-01-07T09:05:03.000+01:00");
const frameInterval = 1000 / 30;

let visitor; // headless Chromium, trusting the tests' authority, as the site's visitor
let server;
let folder;
let filmMaker; // headless Chromium of its own, in which the films are made
const films = {};

// The films, made once: each one's truth, by name.
async function film(name, options) {
  films[name] ??= makeFilm(filmMaker, { path: path.join(folder, name), start, ...options });
  return films[name];
}

before(async () => {
  folder = scratchFolder("films");
  filmMaker = await startHeadlessChromium();
  visitor = await HeadlessVisitor.start();
  server = await SiteServer.start({ authority: visitor.home.authority });
});

after(async () => {
  await server?.stop();
  await visitor?.stop();
  await filmMaker?.close();
  fs.rmSync(folder, { recursive: true, force: true });
});

// The site in the films' zone, at a phone's width where one is given: the page, its errors kept,
// and its film reading as its owner uses it (page.film).
async function openFilmReading({ width, tag } = {}) {
  const page = await openSite(visitor.browser, server.url);
  const session = await page.createCDPSession();
  await session.send("Emulation.setTimezoneOverride", { timezoneId: filmZone });
  if (width !== undefined) {
    await page.setViewport({ width, height: 740, isMobile: true, hasTouch: true });
  }
  await page.reload();
  await page.waitForSelector("#film-read:not([hidden])", { timeout: 10000 });
  if (tag !== undefined) {
    await page.select("#language", tag);
  }
  page.film = throughPuppeteer(page);
  return page;
}

describe("a camera's film", () => {
  const cameras = {
    "an AVI of MJPEG, 720 × 480, one frame in ten dropped, some blending two refreshes, 2.4 s behind":
      { name: "behind.avi", behind: 2437, dropped: 0.1, blendEvery: 7 },
    "an MP4 of H.264, 720 × 480, 0.8 s ahead": { name: "ahead.mp4", format: "mp4", behind: -812 },
    "an AVI of MJPEG, four frames in ten dropped, 0.06 s behind": {
      name: "close.avi",
      behind: 63,
      dropped: 0.4,
      seconds: 4,
    },
  };
  for (const [what, { name, ...options }] of Object.entries(cameras)) {
    test(`${what}: within a frame of the truth, which lies within the bound said; the delay moved by it`, async (t) => {
      const truth = await film(name, options);
      const page = await openFilmReading();
      const took = await readFilm(page.film, truth.path);
      const frame = await frameShown(page.film, truth);
      const { delay, within } = await measure(page.film, frame.stamp);
      t.diagnostic(
        `${name}: ${truth.frames.length} frames, truth ${truth.behind} ms, said ${delay} ± ${within} ms, in ${took} ms`,
      );
      assertWithinAFrame({ delay, within }, truth.behind, frameInterval);

      await page.click("#film-measured button");
      await page.waitForFunction(() => !document.querySelector("#film-measured button"));
      const kept = Number(await page.evaluate(() => localStorage.getItem("zorv camera delay")));
      assert.equal(kept * 100, delay);
      const way = delay > 0 ? "delayBehind" : "delayAhead";
      const delaySaid = textOf("en", way, { delay: `${Math.abs(delay / 1000).toFixed(2)}\u00a0s` });
      assert.equal(await page.$eval("#delay-said", (said) => said.textContent), delaySaid);
      assert.equal(
        await page.$eval("#film-measured p:last-child", (p) => p.textContent),
        delaySaid,
      );
      await page.evaluate(() => localStorage.removeItem("zorv camera delay"));
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  test("from a camera that did not take the time: how far off its stamp is, and nothing to add", async () => {
    const truth = await film("not-set.avi", { behind: 3 * 365 * 86400e3, seconds: 3 });
    const page = await openFilmReading();
    await readFilm(page.film, truth.path);
    const frame = await frameShown(page.film, truth);
    const said = await measure(page.film, frame.stamp);
    assert.equal(said, textOf("en", "filmNotSet", { offset: "1,095\u00a0d" }));
    assert.equal(await page.$("#film-measured button"), null);
    assert.equal(await page.evaluate(() => localStorage.getItem("zorv camera delay")), null);
    await page.close();
  });
});

describe("what cannot be read", () => {
  test("one sentence for each, and the delay as it was", async (t) => {
    const noClock = await film("desk.avi", { screen: false, seconds: 3 });
    const behind = await film("behind.avi", { behind: 2437, dropped: 0.1, blendEvery: 7 });
    const cut = path.join(folder, "cut.avi");
    cutFilm(behind.path, cut);
    const notAFilm = path.join(folder, "notes.avi");
    fs.writeFileSync(notAFilm, "Not a film, whatever its name says.\n");
    // Films of another kind of video than the cameras': MPEG-4 Part 2 in an AVI and in an MP4.
    const [otherAvi, otherMp4] = ["other.avi", "other.mp4"].map((name) => {
      const file = path.join(folder, name);
      const source = "-f lavfi -i testsrc=size=320x240:rate=30 -t 1 -c:v mpeg4";
      execFileSync("ffmpeg", ["-v", "error", ...source.split(" "), file]);
      return file;
    });
    const page = await openFilmReading();
    await page.evaluate(() => localStorage.setItem("zorv camera delay", "7"));
    for (const [file, key] of [
      [noClock.path, "filmNoClock"],
      [notAFilm, "filmNotAFilm"],
      [cut, "filmCut"],
      [otherAvi, "filmNotJpeg"],
      [otherMp4, "filmUnsupported"],
    ]) {
      const took = await readFilm(page.film, file);
      t.diagnostic(`${path.basename(file)}: ${took} ms`);
      assert.equal(await saidOfFilm(page.film), textOf("en", key), path.basename(file));
    }
    assert.equal(await page.evaluate(() => localStorage.getItem("zorv camera delay")), "7");
    await page.evaluate(() => localStorage.removeItem("zorv camera delay"));
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("a film of over 2 GiB, sparse after its first 35 seconds: its first 30 read", async (t) => {
    const long = await makeLongAvi(filmMaker, {
      path: path.join(folder, "long.avi"),
      start,
      behind: 1250,
      fps: 10,
    });
    assert.ok(fs.statSync(long.path).size > 2 ** 31);
    const page = await openFilmReading();
    const took = await readFilm(page.film, long.path);
    const frame = await frameShown(page.film, long);
    const { delay } = await measure(page.film, frame.stamp);
    t.diagnostic(
      `${long.bytes} bytes, ${long.frames.length} frames: said ${delay} ms in ${took} ms`,
    );
    assert.ok(Math.abs(delay - long.behind) <= 100 + 10, `${delay} ms`);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe("the reading", () => {
  test("shows its progress, is cancelled, and gives way to another film", async () => {
    const behind = await film("behind.avi", { behind: 2437, dropped: 0.1, blendEvery: 7 });
    const ahead = await film("ahead.mp4", { format: "mp4", behind: -812 });
    const page = await openFilmReading();
    await (await page.$("#film-file")).uploadFile(behind.path);
    await page.waitForFunction(() => document.getElementById("film-progress")?.value > 10);
    assert.equal(
      await page.$eval("#film-said p", (reading) => reading.textContent),
      textOf("en", "filmReading"),
    );
    await page.click("#film-said button");
    assert.equal(await saidOfFilm(page.film), "");
    assert.equal(await page.$eval("#film-file", (chooser) => chooser.files.length), 0);

    // Chosen while another is read, a film replaces it.
    await (await page.$("#film-file")).uploadFile(behind.path);
    await page.waitForFunction(() => document.getElementById("film-progress")?.value > 10);
    await readFilm(page.film, ahead.path);
    const frame = await frameShown(page.film, ahead);
    const { delay } = await measure(page.film, frame.stamp);
    assert.ok(Math.abs(delay - ahead.behind) <= frameInterval + 10, `${delay} ms`);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("offline once visited, asking for nothing while it reads", async () => {
    const behind = await film("behind.avi", { behind: 2437, dropped: 0.1, blendEvery: 7 });
    let url;
    await withServer({ authority: visitor.home.authority }, async (visited) => {
      url = visited.url;
      const visit = await openSite(visitor.browser, url);
      await waitForStore(visit);
      await visit.close();
    });
    const page = await visitor.browser.newPage();
    const session = await page.createCDPSession();
    await session.send("Emulation.setTimezoneOverride", { timezoneId: filmZone });
    await page.setOfflineMode(true);
    await page.goto(url);
    await page.waitForSelector("#film-read:not([hidden])", { timeout: 10000 });
    page.film = throughPuppeteer(page);
    const asked = [];
    page.on("request", (request) => asked.push(`${request.method()} ${request.url()}`));
    await readFilm(page.film, behind.path);
    await frameShown(page.film, behind);
    // Only the reader's own modules, which the service worker answers from its store (and the
    // browser's own pictures of its date field, data: addresses that ask no one).
    const own = ["film-reader.js", "film-worker.js"].map((name) => `GET ${url}${name}`);
    assert.deepEqual(
      asked.filter((request) => !own.includes(request) && !request.startsWith("GET data:")),
      [],
    );
    await page.close();
  });
});

describe("in Arabic and Japanese, 320 pixels wide", () => {
  for (const tag of ["ar", "ja"]) {
    test(`${tag}: its texts, the time left to right, nothing past the edge, nothing for axe-core`, async () => {
      const behind = await film("behind.avi", { behind: 2437, dropped: 0.1, blendEvery: 7 });
      const page = await openFilmReading({ width: 320, tag });
      assert.equal(
        await page.$eval("#film-read label", (label) => label.textContent),
        textOf(tag, "filmRead"),
      );
      await readFilm(page.film, behind.path);
      const frame = await frameShown(page.film, behind);
      // The figures as the language writes them, each with its unit.
      const said = await measure(page.film, frame.stamp);
      const [offset, bound] = said.match(/\d+\D\d\d/g);
      const seconds = (count) => textOf(tag, "seconds", { count });
      assert.equal(
        said,
        textOf(tag, "filmBehind", { offset: seconds(offset), bound: seconds(bound) }),
      );
      const delay = Number(offset.replace(languages[tag].decimal, ".")) * 1000;
      assert.ok(Math.abs(delay - behind.behind) <= frameInterval + 10, `${delay} ms`);
      assert.ok(
        await readsLeftToRight(page, "#film-clock-shows span"),
        "the time reads right to left",
      );
      assert.deepEqual(await drawnOutside(page), []);
      assert.deepEqual(await axeViolations(page), []);
      await page.screenshot({ path: path.join(folder, `film-read-${tag}.png`), fullPage: true });
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});

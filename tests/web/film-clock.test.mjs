// The clock to film, in Chromium: each tenth on its moment, drawn from the clock (a clock of the
// test's own that the test steps, and the real one moved by the web's time measured); its size at
// a phone's, in portrait and in landscape, dark on light; in Arabic and Japanese; closed by its
// button and by Escape, back where the page was; and in a Chromium with a window, full screen,
// the screen kept on while it shows and let go when it closes or hides.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { axeViolations } from "./support/axe.mjs";
import { pageUrl, startChromium } from "./support/browsers.mjs";
import { withClockHost } from "./support/clock-host.mjs";
import { VirtualDisplay } from "./support/display.mjs";
import { drawnOutside, readsLeftToRight } from "./support/layout.mjs";
import { useTestClock } from "./support/moments.mjs";
import { HeadlessVisitor } from "./support/site.mjs";
import { textOf } from "./support/texts.mjs";
import { recordTimeRequests, waitForTheMeasure } from "./support/web-time.mjs";

let visitor; // headless Chromium and its home

before(async () => {
  visitor = await HeadlessVisitor.start();
});

after(() => visitor?.stop());

// Opens the page in the zone and regional format given, at the size given, on a clock of the
// test's own from the moment given, if any.
async function openPage(
  url = pageUrl,
  { clock, viewport, locale = "en-US", browser = visitor.browser, before } = {},
) {
  const page = await browser.newPage();
  const session = await page.createCDPSession();
  await session.send("Emulation.setLocaleOverride", { locale });
  await session.send("Emulation.setTimezoneOverride", { timezoneId: "Europe/Berlin" });
  if (viewport !== undefined) {
    await page.setViewport(viewport);
  }
  if (clock !== undefined) {
    await page.evaluateOnNewDocument(useTestClock, clock);
  }
  if (before !== undefined) {
    await page.evaluateOnNewDocument(before);
  }
  page.errors = [];
  page.on("pageerror", (error) => page.errors.push(error.message));
  await page.goto(url);
  await page.waitForSelector("#write:not([hidden])", { timeout: 10000 });
  return page;
}

async function openFilmClock(page) {
  await page.click("#film-clock");
  await page.waitForSelector("#film[open]");
}

// What the clock shows once the page has drawn two more frames: its date, and its time with the
// tenth.
async function shownClock(page) {
  await page.evaluate(
    () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))),
  );
  return page.evaluate(() => [
    document.getElementById("film-date").textContent,
    document.getElementById("film-time").textContent,
  ]);
}

const at = (text) => Date.parse(text);

describe("each tenth on its moment", () => {
  test("drawn from the clock, as the line has the date and time, and never counted", async () => {
    const page = await openPage(pageUrl, { clock: at("2025-01-07T09:05:03.000+01:00") });
    await openFilmClock(page);
    assert.equal(
      await page.$eval("#film-which-clock", (which) => which.textContent),
      textOf("en", "filmDeviceClock"),
    );
    for (const [moment, shown] of [
      ["2025-01-07T09:05:03.000+01:00", ["2025/01/07", "09:05:03.0"]],
      ["2025-01-07T09:05:03.099+01:00", ["2025/01/07", "09:05:03.0"]],
      ["2025-01-07T09:05:03.100+01:00", ["2025/01/07", "09:05:03.1"]],
      ["2025-01-07T09:05:03.750+01:00", ["2025/01/07", "09:05:03.7"]],
      ["2025-01-07T09:05:03.999+01:00", ["2025/01/07", "09:05:03.9"]],
      ["2025-01-07T09:05:04.000+01:00", ["2025/01/07", "09:05:04.0"]],
      ["2025-01-07T13:00:00.500+01:00", ["2025/01/07", "13:00:00.5"]],
      ["2025-12-31T23:59:59.950+01:00", ["2025/12/31", "23:59:59.9"]],
      ["2026-01-01T00:00:00.050+01:00", ["2026/01/01", "00:00:00.0"]],
      // Back a step, as a clock set right is: shown as it reads.
      ["2025-01-07T09:05:02.300+01:00", ["2025/01/07", "09:05:02.3"]],
    ]) {
      await page.evaluate((moment) => window.setClock(moment), at(moment));
      assert.deepEqual(await shownClock(page), shown, moment);
    }
    // The clock held still, the view stays on its tenth: it counts nothing of its own.
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.deepEqual(await shownClock(page), ["2025/01/07", "09:05:02.3"]);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("with the regional time separator, as the line has it", async () => {
    const page = await openPage(pageUrl, {
      clock: at("2025-01-07T09:05:03.700+01:00"),
      locale: "fi-FI",
    });
    await openFilmClock(page);
    assert.deepEqual(await shownClock(page), ["2025/01/07", "09.05.03.7"]);
    await page.close();
  });

  test("served, on the web's time as measured: within its error of the host's clock", async () => {
    const offset = 2437;
    await withClockHost(visitor.home.authority, { dateOffset: offset }, async (host) => {
      const page = await openPage(host.url, { before: recordTimeRequests });
      const { error } = await waitForTheMeasure(page);
      await openFilmClock(page);
      assert.equal(
        await page.$eval("#film-which-clock", (which) => which.textContent),
        textOf("en", "filmWebTime"),
      );
      // At many frames, the time shown against the host's clock at that frame: never ahead of it
      // by more than the error, never behind by more than the error, a tenth and a frame.
      const samples = await page.evaluate(
        () =>
          new Promise((resolve) => {
            const taken = [];
            const take = () => {
              taken.push([Date.now(), document.getElementById("film-time").textContent]);
              if (taken.length < 120) {
                requestAnimationFrame(take);
              } else {
                resolve(taken);
              }
            };
            requestAnimationFrame(take);
          }),
      );
      const timeOfDay = (moment) => {
        const fields = new Date(moment + offset)
          .toLocaleTimeString("en-GB", { timeZone: "Europe/Berlin", hourCycle: "h23" })
          .split(":")
          .map(Number);
        const start = fields[0] * 3600000 + fields[1] * 60000 + fields[2] * 1000;
        return start + ((moment + offset) % 1000);
      };
      for (const [moment, shown] of samples) {
        const [hours, minutes, seconds] = shown.split(":").map(Number);
        const shownTime = Math.round(((hours * 60 + minutes) * 60 + seconds) * 1000);
        const late = timeOfDay(moment) - shownTime;
        assert.ok(late >= -error && late <= error + 100 + 50, `${shown} at ${late} ms late`);
      }
      await page.close();
    });
  });
});

describe("on a phone's screen", () => {
  for (const [what, viewport] of [
    ["portrait", { width: 360, height: 740, isMobile: true, hasTouch: true }],
    ["landscape", { width: 740, height: 360, isMobile: true, hasTouch: true }],
  ]) {
    for (const scheme of ["light", "dark"]) {
      test(`${what}, ${scheme} scheme: the time at least 60% of the width, in sight, dark on light`, async () => {
        const page = await openPage(pageUrl, { viewport });
        await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
        await openFilmClock(page);
        const layout = await page.evaluate(() => {
          const time = document.getElementById("film-time").getBoundingClientRect();
          const shown = document.getElementById("film-shown").getBoundingClientRect();
          const screen = document.getElementById("film-screen");
          return {
            timeShare: time.width / innerWidth,
            bottom: shown.bottom,
            height: innerHeight,
            color: getComputedStyle(document.getElementById("film-time")).color,
            background: getComputedStyle(screen).backgroundColor,
            screen: [screen.getBoundingClientRect().width, screen.getBoundingClientRect().height],
          };
        });
        assert.ok(layout.timeShare >= 0.6, JSON.stringify(layout));
        assert.ok(layout.bottom <= layout.height, JSON.stringify(layout));
        assert.deepEqual([layout.color, layout.background], ["rgb(0, 0, 0)", "rgb(255, 255, 255)"]);
        assert.deepEqual(layout.screen, [viewport.width, viewport.height]);
        assert.deepEqual(await drawnOutside(page), []);
        await page.close();
      });
    }
  }

  for (const tag of ["ar", "ja"]) {
    test(`${tag}: its texts, the time left to right, nothing past the edge, nothing for axe-core`, async () => {
      const page = await openPage(pageUrl, {
        viewport: { width: 360, height: 740, isMobile: true, hasTouch: true },
      });
      await page.select("#language", tag);
      await openFilmClock(page);
      assert.deepEqual(
        await page.evaluate(() =>
          ["#film-which-clock", "[data-text=filmAdvice]", "label[for=delay]", "#film-close"].map(
            (selector) => document.querySelector(selector).textContent,
          ),
        ),
        [
          textOf(tag, "filmDeviceClock"),
          textOf(tag, "filmAdvice"),
          textOf(tag, "delayLabel"),
          textOf(tag, "close"),
        ],
      );
      assert.ok(await readsLeftToRight(page, "#film-time"), "the time reads right to left");
      // A value refused: its words in the language, the lowest value kept left to right.
      await page.type("#delay", "75");
      await page.keyboard.press("Tab");
      assert.equal(
        await page.$eval("#delay-refused", (refusal) => refusal.textContent),
        textOf(tag, "delayRefused", { lowest: "-60", highest: "60" }),
      );
      assert.ok(await readsLeftToRight(page, "#delay-refused span"), "-60 reads right to left");
      assert.ok(
        (await page.$eval("#film-time", (time) => time.getBoundingClientRect().width)) >= 0.6 * 360,
      );
      assert.deepEqual(await drawnOutside(page), []);
      assert.deepEqual(await axeViolations(page), []);
      await page.close();
    });
  }
});

describe("closed", () => {
  for (const [how, close] of [
    ["by its button", (page) => page.click("#film-close")],
    ["by Escape", (page) => page.keyboard.press("Escape")],
  ]) {
    test(`${how}: the page where it was, its button in focus`, async () => {
      const page = await openPage(pageUrl, { viewport: { width: 320, height: 400 } });
      await page.$eval("#film-clock", (button) => button.scrollIntoView({ block: "start" }));
      const scrolled = await page.evaluate(() => scrollY);
      assert.ok(scrolled > 0, "nothing to scroll");
      await openFilmClock(page);
      await close(page);
      await page.waitForSelector("#film:not([open])");
      // Focus comes back once the full screen has been left.
      await page
        .waitForFunction(() => document.activeElement.id === "film-clock", { timeout: 3000 })
        .catch(() => {});
      assert.deepEqual(await page.evaluate(() => [scrollY, document.activeElement.id]), [
        scrolled,
        "film-clock",
      ]);
      await page.close();
    });
  }
});

// A Chromium with a window, as a visitor's: the clock goes full screen, and the screen is kept on
// (the Screen Wake Lock, which Chromium grants a page in sight) while it shows.
describe("with a window", () => {
  let display;
  let windowed;

  before(async () => {
    display = await VirtualDisplay.start();
    windowed = await startChromium(display, [], { HOME: visitor.home.path });
  });

  after(async () => {
    await windowed?.close();
    display?.stop();
  });

  // Each wake lock that the page is granted, kept where the test can see whether it was let go.
  function recordWakeLocks() {
    window.wakeLocks = [];
    const request = WakeLock.prototype.request;
    WakeLock.prototype.request = async function (...args) {
      const sentinel = await request.apply(this, args);
      window.wakeLocks.push(sentinel);
      return sentinel;
    };
  }

  const wakeLocks = (page) =>
    page.evaluate(() => window.wakeLocks.map((sentinel) => sentinel.released));

  test("full screen, the screen kept on while it shows, let go when it hides or closes", async () => {
    const page = await openPage(pageUrl, { browser: windowed, before: recordWakeLocks });
    await openFilmClock(page);
    await page.waitForFunction(() => document.fullscreenElement?.id === "film-screen");
    await page.waitForFunction(() => window.wakeLocks.length === 1);
    assert.deepEqual(await wakeLocks(page), [false]);

    // Another tab in front: let go; back in front: kept on again.
    const other = await windowed.newPage();
    await page.waitForFunction(() => window.wakeLocks[0].released);
    await page.bringToFront();
    await other.close();
    await page.waitForFunction(() => window.wakeLocks.length === 2, { timeout: 5000 });
    assert.deepEqual(await wakeLocks(page), [true, false]);

    await page.keyboard.press("Escape");
    await page.waitForSelector("#film:not([open])");
    await page.waitForFunction(() => window.wakeLocks.every((sentinel) => sentinel.released));
    assert.equal(await page.evaluate(() => document.fullscreenElement), null);
    await page.close();
  });
});

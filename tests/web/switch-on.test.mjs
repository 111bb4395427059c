// Writing the time ahead, in Chromium: the line of the moment at which the camera will be switched
// on, for each choice, and then the countdown to that moment, on a clock of the test's own that the
// test steps; the choice and the countdown kept across a reload; a write ahead through the real save
// dialog onto a FAT32 card, and from the web's time; in Arabic and Japanese at a phone's width.
import assert from "node:assert/strict";
import path from "node:path";
import { after, afterEach, before, beforeEach, describe, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { axeViolations } from "./support/axe.mjs";
import { outcomeLines, pageUrl, startChromium, takeDownload } from "./support/browsers.mjs";
import { Card } from "./support/card.mjs";
import { withClockHost } from "./support/clock-host.mjs";
import { VirtualDisplay } from "./support/display.mjs";
import { drawnOutside, readsLeftToRight } from "./support/layout.mjs";
import { tagLinesBetween, useTestClock } from "./support/moments.mjs";
import { SaveDialog } from "./support/save-dialog.mjs";
import { HeadlessVisitor, SiteServer } from "./support/site.mjs";
import { textOf } from "./support/texts.mjs";
import { recordTimeRequests, waitForTheMeasure } from "./support/web-time.mjs";

// A zone with summer time, whose changes the leads cross.
const timeZone = "Europe/Berlin";

let visitor; // headless Chromium, its home and its downloads

before(async () => {
  visitor = await HeadlessVisitor.start();
});

after(() => visitor?.stop());

// Opens the page in the zone, with U.S. English's regional format (":" between the hours, minutes
// and seconds), on a clock of the test's own from the moment given, if any, and a downloading
// browser (no save dialog); with the width given, at a phone's scale.
async function openPage(url = pageUrl, { clock, width, context = visitor.browser, before } = {}) {
  const page = await context.newPage();
  if (before !== undefined) {
    await page.evaluateOnNewDocument(before);
  }
  const session = await page.createCDPSession();
  await session.send("Emulation.setLocaleOverride", { locale: "en-US" });
  await session.send("Emulation.setTimezoneOverride", { timezoneId: timeZone });
  await session.send("Browser.setDownloadBehavior", {
    behavior: "allow",
    downloadPath: visitor.downloads,
  });
  if (width !== undefined) {
    await page.setViewport({ width, height: 640 });
  }
  if (clock !== undefined) {
    await page.evaluateOnNewDocument(useTestClock, clock);
  }
  await page.evaluateOnNewDocument(() => {
    delete window.showSaveFilePicker;
    // Each time the moment is said through the live region.
    // Each time the moment is said through the live region, and when on the page's clock.
    window.said = [];
    window.saidAt = [];
    document.addEventListener("DOMContentLoaded", () => {
      const region = document.getElementById("switch-on-now");
      new MutationObserver(() => {
        if (region.textContent) {
          window.said.push(region.textContent);
          window.saidAt.push(Date.now());
        }
      }).observe(region, { childList: true, characterData: true, subtree: true });
    });
  });
  page.errors = [];
  page.on("pageerror", (error) => page.errors.push(error.message));
  await page.goto(url);
  await page.waitForSelector("#write:not([hidden])", { timeout: 10000 });
  return page;
}

// Writes with the lead given (seconds), as a download: the outcome, and the file's line.
async function writeAhead(page, lead, button = "write") {
  await page.select("#lead", String(lead));
  await page.click(`#${button}`);
  await page.waitForFunction(() => document.getElementById("outcome").childElementCount > 0);
  const file = (await takeDownload(visitor.downloads, "tag.txt")).toString("latin1");
  return { lines: await outcomeLines(page), file };
}

function countdownText(page) {
  return page.$eval("#countdown", (countdown) => (countdown.hidden ? "" : countdown.textContent));
}

// Sets the page's clock and waits for the countdown to say what is expected (it counts from the
// clock at its next tick, within a second).
async function stepTo(page, moment, expected) {
  await page.evaluate((moment) => window.setClock(moment), moment);
  try {
    await page.waitForFunction(
      (expected) => document.getElementById("countdown").textContent === expected,
      { timeout: 3000 },
      expected,
    );
  } catch {
    assert.equal(await countdownText(page), expected);
  }
}

const at = (text) => Date.parse(text);

describe("the line written, for each choice", () => {
  for (const { what, clock, lead, line, left } of [
    {
      what: "right away, as ever",
      clock: "2025-01-07T09:05:03.250+01:00",
      lead: 0,
      line: "09:05:03",
    },
    {
      what: "in 30 s",
      clock: "2025-01-07T09:05:03.250+01:00",
      lead: 30,
      line: "09:05:34",
      left: 31,
    },
    {
      what: "in 1 min",
      clock: "2025-01-07T09:05:03.250+01:00",
      lead: 60,
      line: "09:06:04",
      left: 61,
    },
    {
      what: "in 2 min",
      clock: "2025-01-07T09:05:03.250+01:00",
      lead: 120,
      line: "09:07:04",
      left: 121,
    },
    {
      what: "in 5 min",
      clock: "2025-01-07T09:05:03.250+01:00",
      lead: 300,
      line: "09:10:04",
      left: 301,
    },
    {
      what: "in 30 s from a whole second, which stays",
      clock: "2025-01-07T09:05:03.000+01:00",
      lead: 30,
      line: "09:05:33",
      left: 30,
    },
  ]) {
    test(`${what}: [date] 2025/01/07 ${line}`, async () => {
      const page = await openPage(pageUrl, { clock: at(clock) });
      const { lines, file } = await writeAhead(page, lead);
      const expected = `[date] 2025/01/07 ${line}`;
      assert.equal(file, `${expected}\r\n`);
      assert.deepEqual(lines, [textOf("en", "downloaded"), expected, textOf("en", "moveDownload")]);
      // Right away, no countdown: the page as it has always been.
      assert.equal(
        await countdownText(page),
        lead === 0 ? "" : textOf("en", "switchOnAt", { time: line, left: `${left}\u00a0s` }),
      );
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  // The lead is counted in real time, not on the wall clock.
  for (const { what, clock, lead, line, left } of [
    {
      what: "into summer time, an hour that the clock skips",
      clock: "2025-03-30T01:59:45.500+01:00",
      lead: 30,
      line: "[date] 2025/03/30 03:00:16",
      left: 31,
    },
    {
      what: "out of summer time, an hour that the clock runs twice",
      clock: "2025-10-26T02:59:30.000+02:00",
      lead: 60,
      line: "[date] 2025/10/26 02:00:30",
      left: 60,
    },
  ]) {
    test(`a lead ${what}: ${line}`, async () => {
      const page = await openPage(pageUrl, { clock: at(clock) });
      const { file } = await writeAhead(page, lead);
      assert.equal(file, `${line}\r\n`);
      assert.equal(
        await countdownText(page),
        textOf("en", "switchOnAt", { time: line.slice(18), left: `${left}\u00a0s` }),
      );
      await page.close();
    });
  }

  test("from the web's time, three hours ahead of the device's: counted on the web's clock", async () => {
    await withClockHost(visitor.home.authority, { dateOffset: 3 * 3600 * 1000 }, async (host) => {
      const page = await openPage(host.url);
      await page.waitForSelector("#write-web-time:not([hidden])", { timeout: 10000 });
      const clicked = Date.now();
      const { file } = await writeAhead(page, 60, "write-web-time");
      const line = file.trimEnd();
      const ahead = 3 * 3600 * 1000 + 60 * 1000;
      const possible = tagLinesBetween(
        clicked + ahead - 1000,
        Date.now() + ahead + 2000,
        timeZone,
        ":",
      );
      assert.ok(possible.includes(line), `${line} is none of ${possible}`);
      const countdown = await countdownText(page);
      const left = ["58", "59", "60", "61", "62"].map((seconds) =>
        textOf("en", "switchOnAt", { time: line.slice(18), left: `${seconds}\u00a0s` }),
      );
      assert.ok(left.includes(countdown), countdown);
      await page.close();
    });
  });
});

// On the web's time as measured, to a tenth: a host whose clock is 2.437 s ahead of the device's.
describe("on the web's time, measured", () => {
  test('"Switch the camera on now." said at the moment that the line holds, on the host\'s clock', async () => {
    const offset = 2437;
    await withClockHost(visitor.home.authority, { dateOffset: offset }, async (host) => {
      const measured = await openPage(host.url, { before: recordTimeRequests });
      const { error } = await waitForTheMeasure(measured);
      assert.ok(error <= 100, `known to ${error} ms`);
      const clicked = Date.now();
      const { file } = await writeAhead(measured, 30, "write-web-time");
      const line = file.trimEnd();
      const moment = momentOfLine(line, clicked + offset + 28000, Date.now() + offset + 32000);
      await measured.waitForFunction(() => window.saidAt.length > 0, { timeout: 40000 });
      const [saidAt] = await measured.evaluate(() => window.saidAt);
      const early = moment - (saidAt + offset);
      assert.ok(early <= error && -early <= 100 + error, `said ${-early} ms after the moment`);
      await measured.close();
    });
  });
});

// The moment, in milliseconds since the epoch, whose line in the zone is the one given, between the
// two moments given.
function momentOfLine(line, from, to) {
  const lines = tagLinesBetween(from, to, timeZone, ":");
  const index = lines.indexOf(line);
  assert.ok(index >= 0, `${line} is none of ${lines}`);
  return Math.floor(from / 1000) * 1000 + index * 1000;
}

describe("the countdown", () => {
  test("counts down, says the moment when it comes and once, then how late, until 5 min past", async () => {
    const page = await openPage(pageUrl, { clock: at("2025-01-07T09:05:03.250+01:00") });
    await writeAhead(page, 30);
    const ahead = (left) => textOf("en", "switchOnAt", { time: "09:05:34", left });
    const late = (by) => textOf("en", "switchedOnLate", { late: by });
    const now = textOf("en", "switchOnNow");
    assert.equal(await countdownText(page), ahead("31\u00a0s"));
    for (const [clock, expected] of [
      ["2025-01-07T09:05:04.000+01:00", ahead("30\u00a0s")],
      ["2025-01-07T09:05:33.001+01:00", ahead("1\u00a0s")],
      ["2025-01-07T09:05:34.000+01:00", now],
      ["2025-01-07T09:05:34.999+01:00", now],
      ["2025-01-07T09:05:40.000+01:00", late("6\u00a0s")],
      ["2025-01-07T09:07:39.500+01:00", late("2\u00a0min 5\u00a0s")],
      ["2025-01-07T09:15:34.000+01:00", late("5\u00a0min")],
    ]) {
      await stepTo(page, at(clock), expected);
      if (expected === now) {
        // Said when it comes, and not again at the next tick within that second.
        await sleep(1500);
        assert.deepEqual(await page.evaluate(() => window.said), [now]);
      }
    }
    assert.deepEqual(await page.evaluate(() => window.said), [now]);
    assert.equal(await page.$eval("#countdown", (countdown) => countdown.role), "timer");
    // Outside the status region: the outcome is not read again.
    assert.equal(
      await page.$eval("#countdown", (countdown) => countdown.closest("[role=status]")),
      null,
    );
    // 5 min past, it stays as it is.
    await page.evaluate(() => window.setClock(Date.now() + 60000));
    await sleep(1500);
    assert.equal(await countdownText(page), late("5\u00a0min"));
    await page.close();
  });

  test("shown again at or after the moment, does not say it, and says how late", async () => {
    const page = await openPage(pageUrl, { clock: at("2025-01-07T09:05:03.250+01:00") });
    await writeAhead(page, 30);
    // Out of sight (another page in front) while the moment comes, then while it passes.
    const other = await visitor.browser.newPage();
    for (const [clock, expected] of [
      ["2025-01-07T09:05:34.500+01:00", textOf("en", "switchOnNow")],
      ["2025-01-07T09:05:40.000+01:00", textOf("en", "switchedOnLate", { late: "6\u00a0s" })],
    ]) {
      await other.bringToFront();
      assert.equal(await page.evaluate(() => document.visibilityState), "hidden");
      await page.evaluate((moment) => window.setClock(moment), at(clock));
      await page.bringToFront();
      await page.waitForFunction(() => document.visibilityState === "visible");
      assert.equal(await countdownText(page), expected);
    }
    assert.deepEqual(await page.evaluate(() => window.said), []);
    await other.close();
    await page.close();
  });

  test("a new write ends it; a change of language shows it on the same moment; a change of choice leaves it", async () => {
    const page = await openPage(pageUrl, { clock: at("2025-01-07T09:05:03.250+01:00") });
    await writeAhead(page, 60);
    await page.select("#lead", "0");
    assert.equal(
      await countdownText(page),
      textOf("en", "switchOnAt", { time: "09:06:04", left: "61\u00a0s" }),
    );
    await page.select("#language", "de");
    assert.equal(
      await countdownText(page),
      textOf("de", "switchOnAt", { time: "09:06:04", left: "61\u00a0Sek." }),
    );
    await page.select("#language", "en");
    await writeAhead(page, 0);
    assert.equal(await countdownText(page), "");
    await page.close();
  });

  test("survives a reload until 5 min past its moment", async () => {
    const page = await openPage(pageUrl, { clock: at("2025-01-07T09:05:03.250+01:00") });
    await writeAhead(page, 60);
    await page.evaluate(() => window.setClock(Date.parse("2025-01-07T09:05:30.000+01:00")));
    await page.reload();
    await page.waitForSelector("#write:not([hidden])");
    assert.equal(
      await countdownText(page),
      textOf("en", "switchOnAt", { time: "09:06:04", left: "34\u00a0s" }),
    );
    await stepTo(
      page,
      at("2025-01-07T09:06:10.000+01:00"),
      textOf("en", "switchedOnLate", { late: "6\u00a0s" }),
    );
    await page.evaluate(() => window.setClock(Date.parse("2025-01-07T09:11:04.000+01:00")));
    await page.reload();
    await page.waitForSelector("#write:not([hidden])");
    assert.equal(await countdownText(page), "");
    await page.close();
  });
});

// The camera's delay, entered in the clock to film: the moment to switch the camera on comes that
// much before the moment that the line holds (after it, for a camera that starts ahead); the line
// is the same.
async function enterDelay(page, text) {
  await page.click("#film-clock");
  await page.waitForSelector("#film[open]");
  await page.click("#delay", { clickCount: 3 });
  await page.keyboard.press("Backspace");
  await page.type("#delay", text);
  await page.keyboard.press("Tab");
  const refused = await page.$eval("#delay-refused", (refusal) => refusal.textContent);
  await page.click("#film-close");
  await page.waitForSelector("#film:not([open])");
  return refused;
}

function delaySaid(page) {
  return page.$eval("#delay-said", (said) => (said.hidden ? "" : said.textContent));
}

describe("the camera's delay", () => {
  // Each case from no delay, and none left for what follows.
  const forgetDelay = async () => {
    const page = await openPage();
    await page.evaluate(() => localStorage.removeItem("zorv camera delay"));
    await page.close();
  };
  beforeEach(forgetDelay);
  afterEach(forgetDelay);

  for (const { delay, said, time, steps } of [
    {
      delay: "0.7",
      said: textOf("en", "delayBehind", { delay: "0.7\u00a0s" }),
      time: "09:05:33",
      steps: [
        ["2025-01-07T09:05:33.299+01:00", "ahead"],
        ["2025-01-07T09:05:33.300+01:00", "now"],
        ["2025-01-07T09:05:39.300+01:00", "6 s late"],
      ],
    },
    {
      delay: "-1.3",
      said: textOf("en", "delayAhead", { delay: "1.3\u00a0s" }),
      time: "09:05:35",
      steps: [
        ["2025-01-07T09:05:35.299+01:00", "ahead"],
        ["2025-01-07T09:05:35.300+01:00", "now"],
        ["2025-01-07T09:05:41.300+01:00", "6 s late"],
      ],
    },
  ]) {
    test(`${delay} s: the line as ever, the moment to switch on moved by it, kept across a reload`, async () => {
      const page = await openPage(pageUrl, { clock: at("2025-01-07T09:05:03.250+01:00") });
      assert.equal(await delaySaid(page), "");
      assert.equal(await enterDelay(page, delay), "");
      assert.equal(await delaySaid(page), said);
      await page.reload();
      await page.waitForSelector("#write:not([hidden])");
      assert.equal(await delaySaid(page), said);

      const { file } = await writeAhead(page, 30);
      assert.equal(file, "[date] 2025/01/07 09:05:34\r\n");
      const ahead = (left) => textOf("en", "switchOnAt", { time, left });
      const expected = {
        ahead: ahead("1\u00a0s"),
        now: textOf("en", "switchOnNow"),
        "6 s late": textOf("en", "switchedOnLate", { late: "6\u00a0s" }),
      };
      const [, left] = /in (\d+)\u00a0s/.exec(await countdownText(page));
      assert.equal(
        Number(left),
        Math.ceil((at(steps[1][0]) - at("2025-01-07T09:05:03.250+01:00")) / 1000),
      );
      for (const [clock, stage] of steps) {
        await stepTo(page, at(clock), expected[stage]);
      }
      assert.deepEqual(await page.evaluate(() => window.said), [textOf("en", "switchOnNow")]);

      // Right away, the delay does nothing: the line of the moment, and no countdown.
      await page.evaluate(() => window.setClock(Date.parse("2025-01-07T09:07:00.000+01:00")));
      const rightAway = await writeAhead(page, 0);
      assert.equal(rightAway.file, "[date] 2025/01/07 09:07:00\r\n");
      assert.equal(await countdownText(page), "");
      await page.close();
    });
  }

  test("a value that is no delay is refused and changes nothing; 0 or nothing clears it", async () => {
    const page = await openPage(pageUrl, { clock: at("2025-01-07T09:05:03.250+01:00") });
    assert.equal(await enterDelay(page, "0.7"), "");
    const kept = textOf("en", "delayBehind", { delay: "0.7\u00a0s" });
    const refusal = textOf("en", "delayRefused", { lowest: "-60", highest: "60" });
    for (const refused of ["75", "-60.5", "0.755", "-"]) {
      assert.equal(await enterDelay(page, refused), refusal, refused);
      assert.equal(await delaySaid(page), kept, refused);
    }
    await page.reload();
    await page.waitForSelector("#write:not([hidden])");
    assert.equal(await delaySaid(page), kept);
    assert.equal(await page.evaluate(() => localStorage.getItem("zorv camera delay")), "7");
    // The field holds the delay kept, not what was refused.
    await page.click("#film-clock");
    assert.equal(await page.$eval("#delay", (field) => field.value), "0.7");
    await page.click("#film-close");

    for (const clearing of ["0", ""]) {
      await enterDelay(page, "2.5");
      assert.equal(await delaySaid(page), textOf("en", "delayBehind", { delay: "2.5\u00a0s" }));
      assert.equal(await enterDelay(page, clearing), "");
      assert.equal(await delaySaid(page), "");
      assert.equal(await page.evaluate(() => localStorage.getItem("zorv camera delay")), null);
    }
    await page.close();
  });

  test("kept to a hundredth, and a delay kept to a tenth by an earlier version reads as it did", async () => {
    const page = await openPage(pageUrl);
    assert.equal(await enterDelay(page, "2.37"), "");
    assert.equal(await delaySaid(page), textOf("en", "delayBehind", { delay: "2.37\u00a0s" }));
    assert.equal(await page.evaluate(() => localStorage.getItem("zorv camera delay")), "23.7");
    await page.evaluate(() => localStorage.setItem("zorv camera delay", "-24"));
    await page.reload();
    await page.waitForSelector("#write:not([hidden])");
    assert.equal(await delaySaid(page), textOf("en", "delayAhead", { delay: "2.4\u00a0s" }));
    await page.close();
  });

  test("in German, with its decimal comma", async () => {
    const page = await openPage(pageUrl);
    await page.select("#language", "de");
    await enterDelay(page, "1.5");
    assert.equal(await delaySaid(page), textOf("de", "delayBehind", { delay: "1,5\u00a0Sek." }));
    await page.select("#language", "en");
    await page.close();
  });
});

// Several cameras on the same second: while the countdown runs, the very bytes written go to
// another card, and the countdown goes on to the same moment; once the moment has come, the button
// goes.
describe("the same line to another card", () => {
  test("the same bytes twice, the countdown unchanged; gone at the moment", async () => {
    const page = await openPage(pageUrl, { clock: at("2025-01-07T09:05:03.250+01:00") });
    const writeAgainShown = () => page.$eval("#write-again", (button) => button.checkVisibility());
    assert.equal(await writeAgainShown(), false);
    const first = await writeAhead(page, 60);
    assert.equal(first.file, "[date] 2025/01/07 09:06:04\r\n");
    assert.equal(await writeAgainShown(), true);
    assert.equal(
      await page.$eval("#write-again", (button) => button.textContent),
      textOf("en", "writeAgain"),
    );

    await stepTo(
      page,
      at("2025-01-07T09:05:40.000+01:00"),
      textOf("en", "switchOnAt", { time: "09:06:04", left: "24\u00a0s" }),
    );
    await page.click("#write-again");
    await page.waitForFunction(() => document.getElementById("outcome").childElementCount > 0);
    const again = (await takeDownload(visitor.downloads, "tag.txt")).toString("latin1");
    assert.equal(again, first.file);
    assert.deepEqual(await outcomeLines(page), [
      textOf("en", "downloaded"),
      "[date] 2025/01/07 09:06:04",
      textOf("en", "moveDownload"),
    ]);
    assert.equal(
      await countdownText(page),
      textOf("en", "switchOnAt", { time: "09:06:04", left: "24\u00a0s" }),
    );
    // Kept across a reload, as the countdown is.
    await page.reload();
    await page.waitForSelector("#write:not([hidden])");
    assert.equal(await writeAgainShown(), true);
    await page.click("#write-again");
    await page.waitForFunction(() => document.getElementById("outcome").childElementCount > 0);
    assert.equal((await takeDownload(visitor.downloads, "tag.txt")).toString("latin1"), first.file);

    await stepTo(page, at("2025-01-07T09:06:04.000+01:00"), textOf("en", "switchOnNow"));
    assert.equal(await writeAgainShown(), false);
    await page.close();
  });
});

describe("the choice and the delay, remembered on the device", () => {
  test("across a reload and a new visit, from the file and on the site, each its own", async () => {
    const server = await SiteServer.start({ authority: visitor.home.authority });
    try {
      const context = await visitor.browser.createBrowserContext();
      const delay = (seconds) => textOf("en", "delayBehind", { delay: `${seconds}\u00a0s` });
      for (const [url, lead, seconds] of [
        [pageUrl, "120", "0.7"],
        [server.url, "30", "1.2"],
      ]) {
        const page = await openPage(url, { context });
        assert.equal(await page.$eval("#lead", (choice) => choice.value), "0");
        assert.equal(await delaySaid(page), "");
        await page.select("#lead", lead);
        await enterDelay(page, seconds);
        await page.reload();
        await page.waitForSelector("#write:not([hidden])");
        assert.equal(await page.$eval("#lead", (choice) => choice.value), lead);
        assert.equal(await delaySaid(page), delay(seconds));
        await page.close();
      }
      for (const [url, lead, seconds] of [
        [pageUrl, "120", "0.7"],
        [server.url, "30", "1.2"],
      ]) {
        const page = await openPage(url, { context });
        assert.equal(await page.$eval("#lead", (choice) => choice.value), lead);
        assert.equal(await delaySaid(page), delay(seconds));
        await page.close();
      }
      await context.close();
    } finally {
      await server.stop();
    }
  });
});

describe("in Arabic and Japanese, at 320 pixels", () => {
  for (const [tag, seconds] of [
    ["ar", "ث"],
    ["ja", "秒"],
  ]) {
    test(`${tag}: the texts, the time left to right, nothing past the edge, nothing for axe-core`, async () => {
      const page = await openPage(pageUrl, {
        clock: at("2025-01-07T09:05:03.250+01:00"),
        width: 320,
      });
      await page.select("#language", tag);
      assert.equal(
        await page.$eval("label[for=lead]", (label) => label.textContent),
        textOf(tag, "switchOnWhen"),
      );
      assert.deepEqual(
        await page.$$eval("#lead option", (options) => options.map((option) => option.textContent)),
        [
          textOf(tag, "switchOnRightAway"),
          ...["30 s", "1 min", "2 min", "5 min"].map((duration) => {
            const [count, unit] = duration.split(" ");
            const key = unit === "s" ? "seconds" : "minutes";
            return textOf(tag, "switchOnIn", { duration: textOf(tag, key, { count }) });
          }),
        ],
      );
      await writeAhead(page, 30);
      const left = textOf(tag, "seconds", { count: "31" });
      assert.ok(left.includes(seconds));
      assert.equal(
        await countdownText(page),
        textOf(tag, "switchOnAt", { time: "09:05:34", left }),
      );
      assert.ok(
        await readsLeftToRight(page, "#countdown [dir=ltr]"),
        "the time reads right to left",
      );
      assert.deepEqual(await drawnOutside(page), []);
      assert.deepEqual(await axeViolations(page), []);
      await stepTo(
        page,
        at("2025-01-07T09:05:40.000+01:00"),
        textOf(tag, "switchedOnLate", {
          late: textOf(tag, "seconds", { count: "6" }),
        }),
      );
      assert.deepEqual(await drawnOutside(page), []);
      await page.close();
    });
  }
});

// The real save dialog, on a clock that runs: the card holds the line of the moment 30 s ahead.
describe("through the save dialog", () => {
  let display;
  let windowed;
  let dialog;

  before(async () => {
    display = await VirtualDisplay.start();
    windowed = await startChromium(display, [], { HOME: visitor.home.path });
    dialog = new SaveDialog(display);
  });

  after(async () => {
    await windowed?.close();
    display?.stop();
  });

  test("onto a FAT32 card, 30 s ahead: the line on the card, and the countdown to it", async () => {
    const card = new Card();
    try {
      await card.mount();
      const page = await windowed.newPage();
      const session = await page.createCDPSession();
      await session.send("Emulation.setLocaleOverride", { locale: "en-US" });
      await session.send("Emulation.setTimezoneOverride", { timezoneId: timeZone });
      await page.goto(pageUrl);
      await page.waitForSelector("#write:not([hidden])", { timeout: 10000 });
      await page.select("#lead", "30");
      const clicked = Date.now();
      await page.click("#write");
      await dialog.saveAs(path.join(card.mountPoint, "tag.txt"));
      await page.waitForFunction(() => document.getElementById("outcome").childElementCount > 0);
      const done = Date.now();
      const lines = await outcomeLines(page);
      assert.equal(lines[0], textOf("en", "created"));
      const possible = tagLinesBetween(clicked + 30000, done + 31000, timeZone, ":");
      assert.ok(possible.includes(lines[1]), `${lines[1]} is none of ${possible}`);
      const countdown = await countdownText(page);
      const expected = ["28", "29", "30", "31"].map((left) =>
        textOf("en", "switchOnAt", { time: lines[1].slice(18), left: `${left}\u00a0s` }),
      );
      assert.ok(expected.includes(countdown), countdown);
      await page.close();
      await card.unmount();
      assert.equal(card.read("tag.txt").toString("latin1"), `${lines[1]}\r\n`);
    } finally {
      await card.remove();
    }
  });
});

// The clock checked before it is written, in Chromium: the line that a write would give, shown
// live under the heading; served, the host's clock measured to a tenth of a second, and what the
// page says of the device's clock then (right to the second, or how far off, with a second button
// that writes the web's time). The host's clock is set on nginx with faketime; what no real server
// here does (a Date a fraction of a second off, answers held on their way, a cache's answers, a
// Date that jumps, no Date, a late answer) a host of the test's own does.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { outcomeLines, pageUrl, scratchFolder, takeDownload } from "./support/browsers.mjs";
import { axeViolations } from "./support/axe.mjs";
import { misalignedButtons } from "./support/layout.mjs";
import { withClockHost } from "./support/clock-host.mjs";
import { beyondTheLastYear, fixClock, runClockFrom, tagLinesBetween } from "./support/moments.mjs";
import {
  HeadlessVisitor,
  SiteServer,
  sitePath,
  waitForStore,
  withServer,
} from "./support/site.mjs";
import { textOf } from "./support/texts.mjs";
import {
  measuredBounds,
  recordTimeRequests,
  timeRequestCount,
  waitForTheMeasure,
} from "./support/web-time.mjs";

const timeZone = Intl.DateTimeFormat().resolvedOptions().timeZone;

let visitor; // headless Chromium, its home and its downloads

before(async () => {
  visitor = await HeadlessVisitor.start();
});

after(() => visitor?.stop());

// Opens the address, with the page's time requests recorded as it sees them, and waits until the
// measure of the web's time is over; offline, as a device without a network.
async function openAndWaitForTheClock(url, { offline = false } = {}) {
  const page = await visitor.browser.newPage();
  await page.setOfflineMode(offline);
  await page.evaluateOnNewDocument(recordTimeRequests);
  await page.goto(url);
  await page.waitForSelector("#write:not([hidden])", { timeout: 10000 });
  await waitForTheMeasure(page);
  return page;
}

// What the page says of the device's clock, and its buttons as shown, in order.
function clockCheck(page) {
  return page.evaluate(() => ({
    said: [...document.querySelectorAll("#clock-check p")]
      .filter((p) => p.checkVisibility({ visibilityProperty: true }))
      .map((p) => p.textContent),
    buttons: [...document.querySelectorAll("button")]
      .filter((button) => button.checkVisibility())
      .map((button) => button.id),
  }));
}

const ownButtons = ["write", "film-clock"];
const allButtons = ["write", "write-web-time", "film-clock"];
const nothingSaid = { said: [], buttons: ownButtons };
const rightToTheSecond = () => ({ said: [textOf("en", "clockRight")], buttons: ownButtons });

// What the page says of a device's clock that is the offset given (milliseconds, known closely)
// behind the web's time, in the language given.
function offWords(tag, offset, words) {
  return [
    textOf(tag, offset > 0 ? "clockBehind" : "clockAhead", { offset: words }),
    textOf(tag, "cameraTakesWrittenTime"),
  ];
}

// Clicks the button given and takes the download: its line, and the page's outcome.
async function download(page, button) {
  const session = await page.createCDPSession();
  await session.send("Browser.setDownloadBehavior", {
    behavior: "allow",
    downloadPath: visitor.downloads,
  });
  await page.evaluate(() => delete window.showSaveFilePicker);
  await page.evaluate(() => document.getElementById("outcome").replaceChildren());
  const clicked = Date.now();
  await page.click(`#${button}`);
  await page.waitForFunction(() => document.getElementById("outcome").childElementCount > 0);
  const lines = await outcomeLines(page);
  const file = (await takeDownload(visitor.downloads, "tag.txt")).toString("latin1");
  assert.equal(file, `${lines[1]}\r\n`);
  return { line: lines[1], heading: lines[0], clicked, done: Date.now() };
}

describe("the line, live", () => {
  test("shows the line that a write would give now, kept to the second, and nothing moves as it changes", async () => {
    const page = await openAndWaitForTheClock(pageUrl);
    await page.evaluate(() => {
      window.shifted = 0;
      new PerformanceObserver((entries) => {
        for (const entry of entries.getEntries()) {
          window.shifted += entry.value;
        }
      }).observe({ type: "layout-shift" });
    });
    const nowLine = () => page.$eval("#now code", (code) => code.textContent);
    assert.match(await nowLine(), /^\[date\] \d{4}\/\d\d\/\d\d \d\d:\d\d:\d\d$/);
    assert.deepEqual(
      await page.$eval("#now", (now) => [
        now.firstElementChild.textContent,
        now.querySelector("code").dir,
        now.getAttribute("aria-live"),
        now.getAttribute("role"),
      ]),
      [textOf("en", "now"), "ltr", null, null],
    );

    // The page's next tick comes within a second of the machine's clock, so the running clock is
    // at 09:05:03 or 09:05:04 by then; the line shows that second, then the next.
    await page.evaluate(runClockFrom, [2025, 0, 7, 9, 5, 3, 200]);
    const lineAt = (second) => `[date] 2025/01/07 09:05:0${second}`;
    const shownSecond = () =>
      page.waitForFunction(
        (lines) => {
          const index = lines.indexOf(document.querySelector("#now code").textContent);
          return index >= 0 && index + 3;
        },
        { timeout: 3000 },
        [3, 4, 5, 6].map(lineAt),
      );
    const first = await (await shownSecond()).jsonValue();
    assert.ok(first <= 4, lineAt(first));
    await page.waitForFunction(
      (expected) => document.querySelector("#now code").textContent === expected,
      { timeout: 3000 },
      lineAt(first + 1),
    );
    assert.equal(await page.evaluate(() => window.shifted), 0);
    // The button writes what the line showed.
    const { line } = await download(page, "write");
    assert.ok([lineAt(first + 1), lineAt(first + 2)].includes(line), line);
    assert.equal(
      await timeRequestCount(page),
      0,
      "opened from a file, the page asked for the time",
    );
    assert.deepEqual(await clockCheck(page), nothingSaid);

    await page.evaluate(() => (window.shifted = 0));
    await page.evaluate(fixClock, beyondTheLastYear);
    await page.waitForFunction(
      () => !document.querySelector("#now code").checkVisibility({ visibilityProperty: true }),
      { timeout: 3000 },
    );
    assert.equal(await page.evaluate(() => window.shifted), 0);
  });
});

// The host's clock against the device's, as faketime sets nginx's: what the page says in English,
// in Japanese (its parts joined with nothing) and in German, and what the second button writes.
describe("a host's clock against the device's", () => {
  for (const { host, clock, offset, words } of [
    { host: "the same", clock: "+0", offset: 0 },
    {
      host: "59 s ahead",
      clock: "+59",
      offset: 59,
      words: { en: "59\u00a0s", ja: "59\u2060秒", de: "59\u00a0Sek." },
    },
    {
      host: "61 s behind",
      clock: "-61",
      offset: -61,
      words: { en: "1\u00a0min 1\u00a0s", ja: "1\u2060分1\u2060秒", de: "1\u00a0Min. 1\u00a0Sek." },
    },
    {
      host: "7 min 12 s behind",
      clock: "-432",
      offset: -432,
      words: { en: "7\u00a0min 12\u00a0s", ja: "7\u2060分12\u2060秒", de: "7\u00a0Min. 12\u00a0Sek." },
    },
    {
      host: "3 h ahead",
      clock: "+3h",
      offset: 10800,
      words: { en: "3\u00a0h", ja: "3\u2060時間", de: "3\u00a0Std." },
    },
    {
      host: "a day behind",
      clock: "-1d",
      offset: -86400,
      words: { en: "1\u00a0d", ja: "1\u2060日", de: "1\u00a0T." },
    },
  ]) {
    test(`${host}: ${words ? "says so, and writes the web's time" : "right to the second"}`, async (t) => {
      await withServer({ authority: visitor.home.authority, clock }, async (server) => {
        const page = await openAndWaitForTheClock(server.url);
        const measured = await measuredBounds(page);
        assert.ok(measured.requests <= 8, `${measured.requests} requests`);
        assert.ok(measured.error <= 50, `known to ${measured.error} ms`);
        const shown = await clockCheck(page);
        if (words === undefined) {
          assert.deepEqual(shown, rightToTheSecond());
          return;
        }
        const buttons = allButtons;
        assert.deepEqual(shown.buttons, buttons);
        for (const tag of Object.keys(words)) {
          await page.select("#language", tag);
          assert.deepEqual(await clockCheck(page), {
            said: offWords(tag, offset, words[tag]),
            buttons,
          });
          assert.deepEqual(
            await page.$$eval(".buttons button", (all) => all.map((button) => button.textContent)),
            [textOf(tag, "write"), textOf(tag, "writeWebTime"), textOf(tag, "filmClock")],
          );
          t.diagnostic(`${tag}: ${(await clockCheck(page)).said.join(" ")}`);
        }
        // In Japanese at a phone's width, the buttons wrap, and each line of them starts at the
        // text's edge.
        await page.select("#language", "ja");
        await page.setViewport({ width: 360, height: 640 });
        const tops = await page.$$eval(".buttons button:not([hidden])", (all) =>
          all.map((button) => button.getBoundingClientRect().top),
        );
        assert.ok(new Set(tops).size > 1, "the buttons do not wrap");
        assert.deepEqual(await misalignedButtons(page), []);
        await page.setViewport({ width: 800, height: 600 });
        await page.select("#language", "de");

        // The web's time, in the device's zone, within the second; and the device's own.
        const webTime = await download(page, "write-web-time");
        const possible = tagLinesBetween(
          webTime.clicked + offset * 1000 - 1000,
          webTime.done + offset * 1000 + 1000,
          timeZone,
          ":",
        );
        assert.ok(possible.includes(webTime.line), `${webTime.line} is none of ${possible}`);
        assert.equal(webTime.heading, textOf("de", "downloaded"));
        const own = await download(page, "write");
        const ownPossible = tagLinesBetween(own.clicked, own.done, timeZone, ":");
        assert.ok(ownPossible.includes(own.line), `${own.line} is none of ${ownPossible}`);
        t.diagnostic(`the web's time: ${webTime.line}; the device's: ${own.line}`);
      });
    });
  }
});

// The measure against a host of the test's own, whose Date is a fraction of a second off the
// machine's clock, and whose answers are held on their way in and on their way back: the offset
// that the page's answers give holds the truth, within its error; as narrow as the round trips
// allow where it stopped before 8 requests and 10 s; and what the page says of it. Known to a
// quarter of a second, an offset under half a second is right to the second, and a larger one is
// said, rounded to the second; known less well, only one beyond a minute is said.
describe("the web's time, measured", () => {
  for (const offset of [2437, -1620, 180, 65300]) {
    for (const [out, back] of [
      [5, 5],
      [100, 100],
      [300, 300],
      [150, 10],
    ]) {
      test(`a Date ${offset} ms off, answers held ${out} ms in and ${back} ms back`, async (t) => {
        await withClockHost(
          visitor.home.authority,
          {
            dateOffset: offset,
            out,
            back,
          },
          async (host) => {
            const page = await openAndWaitForTheClock(host.url);
            const measured = await measuredBounds(page);
            t.diagnostic(JSON.stringify(measured));
            assert.ok(measured.requests <= 8, `${measured.requests} requests`);
            assert.ok(measured.span <= 10000, `over ${measured.span} ms`);
            assert.ok(measured.low <= offset && offset <= measured.high, JSON.stringify(measured));
            // As narrow as the round trips allow, unless the measure stopped at its 8th request or
            // at 10 s: a request sent after 7 s, answered within 2 s, may be followed by a wait of
            // up to 1 s for the next.
            if (measured.requests < 8 && measured.span < 7000) {
              const allowed = Math.max(measured.shortestRoundTrip + 50, 100);
              assert.ok(measured.high - measured.low <= allowed, JSON.stringify(measured));
            }
            assert.deepEqual(await clockCheck(page), expectedCheck(measured));
            await page.close();
          },
        );
      });
    }
  }

  // Answers from a cache among them, which tell nothing: the others still tell the offset to a
  // quarter of a second; answers too slow to tell seconds.
  for (const { what, timing, toSeconds } of [
    {
      what: "answers from a cache among them tell nothing",
      timing: { out: 5, back: 5, cachedEvery: 2 },
      toSeconds: true,
    },
    {
      what: "a round trip of 1.8 s: nothing of seconds said",
      timing: { out: 900, back: 900 },
      toSeconds: false,
    },
  ]) {
    test(`${what}, in at most 8 requests and 10 s`, async () => {
      const options = { dateOffset: 2437, ...timing };
      await withClockHost(visitor.home.authority, options, async (host) => {
        const page = await openAndWaitForTheClock(host.url);
        const measured = await measuredBounds(page);
        assert.ok(measured.requests <= 8 && measured.span <= 10000, JSON.stringify(measured));
        assert.ok(measured.low <= 2437 && 2437 <= measured.high, JSON.stringify(measured));
        assert.equal(measured.error <= 250, toSeconds, JSON.stringify(measured));
        assert.deepEqual(await clockCheck(page), expectedCheck(measured));
        await page.close();
      });
    });
  }

  test("a Date that jumps mid-measure begins it again, and finds the new offset", async () => {
    await withClockHost(
      visitor.home.authority,
      {
        dateOffset: (request) => (request <= 3 ? 2437 : -31_620),
        out: 5,
        back: 5,
      },
      async (host) => {
        // The fourth answer contradicts the three before it: the measure begins again after it.
        const page = await openAndWaitForTheClock(host.url);
        const measured = await measuredBounds(page, { from: 4 });
        assert.ok(measured.requests <= 8, JSON.stringify(measured));
        assert.ok(measured.low <= -31_620 && -31_620 <= measured.high, JSON.stringify(measured));
        assert.ok(measured.error <= 250, JSON.stringify(measured));
        assert.deepEqual(await clockCheck(page), expectedCheck(measured));
      },
    );
  });

  test("a Date that jumps again in the measure begun again: nothing of seconds said", async () => {
    await withClockHost(
      visitor.home.authority,
      {
        dateOffset: (request) => 2437 + 5000 * Math.floor((request - 1) / 3),
        out: 5,
        back: 5,
      },
      async (host) => {
        const page = await openAndWaitForTheClock(host.url);
        assert.deepEqual(await clockCheck(page), nothingSaid);
      },
    );
  });

  test("hidden, the page stops asking; shown again, it begins again, and finds the offset", async () => {
    await withClockHost(
      visitor.home.authority,
      {
        dateOffset: 2437,
        out: 100,
        back: 100,
      },
      async (host) => {
        const page = await visitor.browser.newPage();
        await page.evaluateOnNewDocument(recordTimeRequests);
        await page.goto(host.url);
        await page.waitForFunction(() => window.timeRequests.length >= 2, { timeout: 10000 });
        const other = await visitor.browser.newPage();
        assert.equal(await page.evaluate(() => document.visibilityState), "hidden");
        await sleep(3000);
        const beforeShown = await timeRequestCount(page);
        await page.bringToFront();
        await other.close();
        await waitForTheMeasure(page);
        const requests = await page.evaluate(() => window.timeRequests);
        assert.deepEqual(
          requests.filter((request) => !request.inSight),
          [],
          "asked while the page was hidden",
        );
        const measured = await measuredBounds(page, { from: beforeShown });
        assert.ok(measured.low <= 2437 && 2437 <= measured.high, JSON.stringify(measured));
        assert.ok(measured.error <= 250, JSON.stringify(measured));
        assert.deepEqual(await clockCheck(page), expectedCheck(measured));
        await page.close();
      },
    );
  });
});

// What the page says for the bounds that its answers give.
function expectedCheck({ offset, error }) {
  if (error <= 250 && Math.abs(offset) < 500) {
    return rightToTheSecond();
  }
  if (error <= 250 || Math.abs(offset) > 60000) {
    const seconds = Math.round(Math.abs(offset) / 1000);
    const words =
      seconds < 60
        ? `${seconds}\u00a0s`
        : `${Math.floor(seconds / 60)}\u00a0min ${seconds % 60}\u00a0s`;
    return {
      said: offWords("en", offset, words),
      buttons: allButtons,
    };
  }
  return nothingSaid;
}

describe("answers that tell nothing", () => {
  test("a host that sends no Date: nothing said", async () => {
    await withClockHost(visitor.home.authority, { dateOffset: null }, async (host) => {
      const page = await openAndWaitForTheClock(host.url);
      assert.ok(host.requests.includes("HEAD /manifest.webmanifest"));
      assert.deepEqual(await clockCheck(page), nothingSaid);
    });
  });

  test("a host that takes 6 s to tell a time 3 h off: nothing said", async () => {
    await withClockHost(
      visitor.home.authority,
      {
        dateOffset: 3 * 3600 * 1000,
        out: 6000,
      },
      async (host) => {
        const page = await openAndWaitForTheClock(host.url);
        await sleep(1500); // past the host's answer
        assert.deepEqual(await clockCheck(page), nothingSaid);
      },
    );
  });

  test("a 404 for the file asked, on a host 3 h off: nothing said", async () => {
    const root = scratchFolder("root");
    try {
      fs.cpSync(sitePath, root, { recursive: true });
      for (const twin of ["", ".gz", ".br"]) {
        fs.rmSync(path.join(root, `manifest.webmanifest${twin}`));
      }
      await withServer(
        { authority: visitor.home.authority, root, clock: "+3h" },
        async (server) => {
          const page = await openAndWaitForTheClock(server.url);
          assert.ok((await timeRequestCount(page)) >= 1);
          assert.deepEqual(await clockCheck(page), nothingSaid);
        },
      );
    } finally {
      fs.rmSync(root, { recursive: true, force: true });
    }
  });

  test("offline, after a visit to a host 3 h off: nothing asked, nothing said", async () => {
    let url;
    await withServer({ authority: visitor.home.authority, clock: "+3h" }, async (server) => {
      url = server.url;
      const page = await openAndWaitForTheClock(url);
      assert.equal((await clockCheck(page)).said.length, 2);
      await waitForStore(page);
      await page.close();
    });
    const page = await openAndWaitForTheClock(url, { offline: true });
    await sleep(1000);
    assert.equal(await timeRequestCount(page), 0);
    assert.deepEqual(await clockCheck(page), nothingSaid);
  });
});

test("the service worker never answers the time request from its store", async () => {
  await withClockHost(visitor.home.authority, {}, async (host) => {
    const first = await openAndWaitForTheClock(host.url);
    assert.deepEqual(await clockCheck(first), rightToTheSecond());
    await waitForStore(first);
    await first.close();

    host.dateOffset = 3 * 3600 * 1000;
    host.requests.length = 0;
    const page = await openAndWaitForTheClock(host.url);
    assert.equal(await page.evaluate(() => navigator.serviceWorker.controller !== null), true);
    assert.ok(host.requests.includes("HEAD /manifest.webmanifest"), `${host.requests}`);
    assert.deepEqual((await clockCheck(page)).said, offWords("en", 1, "3\u00a0h"));
    // With the warning shown, the page is as accessible as without.
    assert.deepEqual(await axeViolations(page), []);
  });
});

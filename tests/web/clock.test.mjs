// The clock checked before it is written, in Chromium: the line that a write would give, shown
// live under the heading; served, the host's clock asked for once, and a device's clock that is more
// than a minute off said so, with a second button that writes the web's time. The host's clock is
// set on nginx with faketime; what no real server here does (no Date, a late answer) a host of the
// test's own does.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { outcomeLines, pageUrl, scratchFolder, takeDownload } from "./support/browsers.mjs";
import { axeViolations } from "./support/axe.mjs";
import { ClockHost } from "./support/clock-host.mjs";
import { beyondTheLastYear, fixClock, runClockFrom, tagLinesBetween } from "./support/moments.mjs";
import {
  HeadlessVisitor,
  SiteServer,
  sitePath,
  waitForStore,
  withServer,
} from "./support/site.mjs";
import { textOf } from "./support/texts.mjs";

const timeZone = Intl.DateTimeFormat().resolvedOptions().timeZone;

let visitor; // headless Chromium, its home and its downloads

before(async () => {
  visitor = await HeadlessVisitor.start();
});

after(() => visitor?.stop());

// Opens the address, with what the page asks for over the network recorded; once the time
// request (if any) has been answered or has failed, and a moment more for the page to show it.
async function openAndWaitForTheClock(url, { patience = 0 } = {}) {
  const page = await visitor.browser.newPage();
  page.timeRequests = 0;
  let answered;
  const timeAnswered = new Promise((resolve) => (answered = resolve));
  const isTimeRequest = (request) =>
    request.method() === "HEAD" && request.url().endsWith("/manifest.webmanifest");
  page.on("request", (request) => isTimeRequest(request) && ++page.timeRequests);
  for (const event of ["requestfinished", "requestfailed"]) {
    page.on(event, (request) => isTimeRequest(request) && answered());
  }
  await page.goto(url);
  await page.waitForSelector("#write:not([hidden])", { timeout: 10000 });
  await Promise.race([timeAnswered, sleep(url.startsWith("file:") ? 1000 : patience + 5000)]);
  await sleep(200);
  return page;
}

// What the page says of the device's clock, and its buttons as shown, in order.
function clockCheck(page) {
  return page.evaluate(() => ({
    said: document.getElementById("clock-check").hidden
      ? []
      : [...document.querySelectorAll("#clock-check p")].map((p) => p.textContent),
    buttons: [...document.querySelectorAll("button")]
      .filter((button) => button.checkVisibility())
      .map((button) => button.id),
  }));
}

const nothingSaid = { said: [], buttons: ["write"] };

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
    assert.equal(page.timeRequests, 0, "opened from a file, the page asked for the time");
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
// in Japanese (its parts joined with nothing) and in German (the offset as a person reads it, with
// a second either way for the request's time), and what the second button writes.
describe("a host's clock against the device's", () => {
  for (const { host, clock, offset, words } of [
    { host: "the same", clock: "+0", offset: 0 },
    { host: "59 s ahead", clock: "+59", offset: 59 },
    {
      host: "61 s behind",
      clock: "-61",
      offset: -61,
      words: {
        en: ["1 min", "1 min 1 s", "1 min 2 s"],
        ja: ["1分", "1分1秒", "1分2秒"],
        de: ["1 Min.", "1 Min. 1 Sek.", "1 Min. 2 Sek."],
      },
    },
    {
      host: "7 min 12 s behind",
      clock: "-432",
      offset: -432,
      words: {
        en: ["7 min 11 s", "7 min 12 s", "7 min 13 s"],
        ja: ["7分11秒", "7分12秒", "7分13秒"],
        de: ["7 Min. 11 Sek.", "7 Min. 12 Sek.", "7 Min. 13 Sek."],
      },
    },
    {
      host: "3 h ahead",
      clock: "+3h",
      offset: 10800,
      words: { en: ["3 h"], ja: ["3時間"], de: ["3 Std."] },
    },
    {
      host: "a day behind",
      clock: "-1d",
      offset: -86400,
      words: { en: ["1 d"], ja: ["1日"], de: ["1 T."] },
    },
  ]) {
    test(`${host}: ${words ? "says so, and writes the web's time" : "nothing said"}`, async (t) => {
      await withServer({ authority: visitor.home.authority, clock }, async (server) => {
        const page = await openAndWaitForTheClock(server.url);
        assert.equal(page.timeRequests, 1);
        const shown = await clockCheck(page);
        if (words === undefined) {
          assert.deepEqual(shown, nothingSaid);
          return;
        }
        // The device's clock is behind when the host's is ahead.
        const way = offset > 0 ? "clockBehind" : "clockAhead";
        assert.deepEqual(shown.buttons, ["write", "write-web-time"]);
        for (const tag of Object.keys(words)) {
          await page.select("#language", tag);
          const { said, buttons } = await clockCheck(page);
          const expected = words[tag].map((words) => [
            textOf(tag, way, { offset: words }),
            textOf(tag, "cameraTakesWrittenTime"),
          ]);
          const matches = (one) => one.every((text, index) => text === said[index]);
          assert.ok(expected.some(matches), `${said} is none of ${expected.join(" | ")}`);
          assert.deepEqual(
            await page.$$eval("button", (all) => all.map((button) => button.textContent)),
            [textOf(tag, "write"), textOf(tag, "writeWebTime")],
          );
          assert.deepEqual(buttons, ["write", "write-web-time"]);
          t.diagnostic(`${tag}: ${said.join(" ")}`);
        }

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

describe("answers that tell nothing", () => {
  test("a host that sends no Date: nothing said", async () => {
    const host = await ClockHost.start(visitor.home.authority, { dateOffset: undefined });
    try {
      const page = await openAndWaitForTheClock(host.url);
      assert.ok(host.requests.includes("HEAD /manifest.webmanifest"));
      assert.deepEqual(await clockCheck(page), nothingSaid);
    } finally {
      await host.stop();
    }
  });

  test("a host that takes 6 s to tell a time 3 h off: nothing said", async () => {
    const host = await ClockHost.start(visitor.home.authority, {
      dateOffset: 3 * 3600 * 1000,
      lateness: 6000,
    });
    try {
      const page = await openAndWaitForTheClock(host.url, { patience: 6000 });
      await sleep(1500); // past the host's answer
      assert.deepEqual(await clockCheck(page), nothingSaid);
    } finally {
      await host.stop();
    }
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
          assert.equal(page.timeRequests, 1);
          assert.deepEqual(await clockCheck(page), nothingSaid);
        },
      );
    } finally {
      fs.rmSync(root, { recursive: true, force: true });
    }
  });

  test("offline, after a visit to a host 3 h off: nothing said", async () => {
    let url;
    await withServer({ authority: visitor.home.authority, clock: "+3h" }, async (server) => {
      url = server.url;
      const page = await openAndWaitForTheClock(url);
      assert.equal((await clockCheck(page)).said.length, 2);
      await waitForStore(page);
      await page.close();
    });
    const page = await openAndWaitForTheClock(url);
    assert.deepEqual(await clockCheck(page), nothingSaid);
  });
});

test("the service worker never answers the time request from its store", async () => {
  const host = await ClockHost.start(visitor.home.authority);
  try {
    const first = await openAndWaitForTheClock(host.url);
    assert.deepEqual(await clockCheck(first), nothingSaid);
    await waitForStore(first);
    await first.close();

    host.dateOffset = 3 * 3600 * 1000;
    host.requests.length = 0;
    const page = await openAndWaitForTheClock(host.url);
    assert.equal(await page.evaluate(() => navigator.serviceWorker.controller !== null), true);
    assert.ok(host.requests.includes("HEAD /manifest.webmanifest"), `${host.requests}`);
    assert.deepEqual((await clockCheck(page)).said, [
      textOf("en", "clockBehind", { offset: "3 h" }),
      textOf("en", "cameraTakesWrittenTime"),
    ]);
    // With the warning shown, the page is as accessible as without.
    assert.deepEqual(await axeViolations(page), []);
  } finally {
    await host.stop();
  }
});

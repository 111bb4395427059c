// The programs' section of the served page, in headless Chromium, on a host of the test's own that
// holds SHA256SUMS back or has none: online, its heading, advice and word on Windows are drawn
// from the first frame with the places of the items held, and the items fill them with nothing
// moving and none of them larger than the largest paint of the first frame; where the list cannot be had, it says so in its place; from a file, neither the programs
// nor the file check are offered.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { pageUrl } from "./support/browsers.mjs";
import { withClockHost } from "./support/clock-host.mjs";
import {
  HeadlessVisitor,
  expectedDownloads,
  listedDownloadsScript,
  programsInPlaceSelector,
  programsUnavailableScript,
} from "./support/site.mjs";
import { textOf } from "./support/texts.mjs";

let visitor;

before(async () => {
  visitor = await HeadlessVisitor.start();
});

after(() => visitor?.stop());

// Run in the page before its script: the language given, remembered as chosen; the layout shifts
// summed; the largest paints, each with whether it is in the list; and the section in the first
// frame that shows the page's heading.
function watchTheSection(tag) {
  localStorage.setItem("zorv language", tag);
  window.shifted = 0;
  new PerformanceObserver((entries) => {
    for (const entry of entries.getEntries()) {
      window.shifted += entry.value;
    }
  }).observe({ type: "layout-shift", buffered: true });
  window.largestPaints = [];
  new PerformanceObserver((entries) => {
    for (const entry of entries.getEntries()) {
      window.largestPaints.push(entry.element?.closest("#programs") ? "an item" : "before it");
    }
  }).observe({ type: "largest-contentful-paint", buffered: true });
  const look = () => {
    const heading = document.querySelector("h1");
    if (heading?.checkVisibility({ visibilityProperty: true })) {
      window.firstFrame = sectionShown();
    } else {
      requestAnimationFrame(look);
    }
  };
  requestAnimationFrame(look);
}

// Run in the page: the section's heading, advice and word on Windows, each with its text and place
// where it shows; the items, and whether they show; whether the footer shows.
function sectionShown() {
  const shown = (element) =>
    element.checkVisibility({ visibilityProperty: true })
      ? [element.textContent, JSON.stringify(element.getBoundingClientRect())]
      : null;
  return {
    said: ["#downloads h2", "#downloads p", "#unsigned"].map((selector) =>
      shown(document.querySelector(selector)),
    ),
    items: [...document.querySelectorAll("#programs li")].map((item) =>
      item.checkVisibility({ visibilityProperty: true }),
    ),
    footer: document.querySelector("footer").checkVisibility({ visibilityProperty: true }),
  };
}

for (const tag of ["en", "ar", "ja"]) {
  test(`${tag}: drawn from the first frame, the items' places held, then filled with nothing moving, none the largest paint`, async () => {
    await withClockHost(visitor.home.authority, { held: { SHA256SUMS: 2000 } }, async (host) => {
      const page = await visitor.browser.newPage();
      // A phone, as Lighthouse's is.
      await page.setViewport({ width: 412, height: 823, deviceScaleFactor: 1.75, isMobile: true });
      await page.evaluateOnNewDocument(
        `${sectionShown};(${watchTheSection})(${JSON.stringify(tag)})`,
      );
      await page.goto(host.url);
      await page.waitForFunction(() => window.firstFrame !== undefined);
      const firstFrame = await page.evaluate(() => window.firstFrame);
      const texts = [
        textOf(tag, "programs"),
        textOf(tag, "programsAdvice"),
        textOf(tag, "unsigned", { program: "zorv.exe" }),
      ];
      assert.deepEqual(
        firstFrame.said.map((shown) => shown?.[0]),
        texts,
      );
      assert.deepEqual(firstFrame.items, [false, false, false, false]);
      assert.equal(firstFrame.footer, false);

      await page.waitForSelector(programsInPlaceSelector, { timeout: 10000 });
      const filled = await page.evaluate(sectionShown);
      assert.deepEqual(filled.said, firstFrame.said, "the section moved");
      assert.deepEqual(filled.items, [true, true, true, true]);
      assert.deepEqual(
        (await page.evaluate(new Function(listedDownloadsScript))).map(([text]) => text),
        expectedDownloads(tag),
      );
      await page.waitForSelector("#file-check:not([hidden])");
      assert.equal(await page.evaluate(() => window.shifted), 0);
      // The largest paint is in the first frame: no item of the list, which comes later, is larger.
      assert.deepEqual(
        new Set(await page.evaluate(() => window.largestPaints)),
        new Set(["before it"]),
      );
      assert.equal((await page.evaluate(sectionShown)).footer, true);
      await page.close();
    });
  });
}

test("a list that cannot be had: said so in its place, and no file check", async () => {
  await withClockHost(visitor.home.authority, { missing: ["SHA256SUMS"] }, async (host) => {
    const page = await visitor.browser.newPage();
    await page.goto(host.url);
    await page.waitForSelector(programsInPlaceSelector, { timeout: 10000 });
    assert.equal(
      await page.evaluate(new Function(programsUnavailableScript)),
      textOf("en", "programsUnavailable"),
    );
    assert.deepEqual(await page.evaluate(new Function(listedDownloadsScript)), []);
    await page.waitForFunction(() => !document.documentElement.classList.contains("listing"));
    assert.equal(await page.$eval("#file-check", (section) => section.hidden), true);
    await page.close();
  });
});

test("from a file: neither the programs nor the file check", async () => {
  const page = await visitor.browser.newPage();
  await page.goto(pageUrl);
  await page.waitForSelector("#write:not([hidden])");
  await sleep(1000);
  assert.deepEqual(
    await page.evaluate(() =>
      ["downloads", "file-check"].map((id) => document.getElementById(id).hidden),
    ),
    [true, true],
  );
  await page.close();
});

// The served site audited as the strictest public graders do: Lighthouse (mobile and desktop)
// scores accessibility, best practices and SEO at 100, and axe-core finds no violation at load
// and after each outcome, in the light scheme and the dark. Performance moves with the machine's
// load: bench/run measures it.
import assert from "node:assert/strict";
import fs from "node:fs";
import { after, before, describe, test } from "node:test";
import { axeViolations } from "./support/axe.mjs";
import { scratchFolder, startHeadlessChromium } from "./support/browsers.mjs";
import { checkEachFile, checkThroughPuppeteer, filesToCheck } from "./support/file-check.mjs";
import { drawnOutside } from "./support/layout.mjs";
import { beyondTheLastYear, fixClock } from "./support/moments.mjs";
import { lighthouseReport } from "./support/lighthouse.mjs";
import { SiteServer, TrustingHome, programsInPlaceSelector } from "./support/site.mjs";

let home; // Chromium's, trusting the tests' authority
let server;

before(async () => {
  home = new TrustingHome();
  server = await SiteServer.start({ authority: home.authority });
});

after(async () => {
  await server?.stop();
  home?.remove();
});

// In English, and as a phone in a language written right to left.
describe("Lighthouse", () => {
  for (const [formFactor, language] of [
    ["mobile", "en"],
    ["desktop", "en"],
    ["mobile", "ar"],
  ]) {
    test(`${formFactor}, ${language}: accessibility, best practices and SEO at 100`, (t) => {
      const report = lighthouseReport(server.url, formFactor, home.path, language);
      assert.equal(report.runtimeError, undefined, JSON.stringify(report.runtimeError));
      const failed = Object.values(report.audits)
        .filter((audit) => audit.scoreDisplayMode === "binary" && audit.score === 0)
        .map((audit) => `${audit.id}: ${audit.title}`);
      for (const category of ["accessibility", "best-practices", "seo"]) {
        assert.equal(report.categories[category].score, 1, `${category}; failed: ${failed}`);
      }
      const metric = (id) => report.audits[id].displayValue;
      t.diagnostic(
        `Lighthouse ${report.lighthouseVersion}, ${formFactor}, ${language}: performance ` +
          `${report.categories.performance.score * 100}, FCP ${metric("first-contentful-paint")}, ` +
          `LCP ${metric("largest-contentful-paint")}, TBT ${metric("total-blocking-time")}, ` +
          `CLS ${metric("cumulative-layout-shift")}`,
      );
    });
  }
});

// Each outcome that the page can show, brought about in headless Chromium, which has no dialog to
// drive: the browser's file calls stand in, as a browser without them or one whose card refuses.
const outcomes = {
  "nothing yet": async () => {},
  created: (page) =>
    page.evaluate(() => {
      const writable = { write: async () => {}, close: async () => {}, abort: async () => {} };
      window.showSaveFilePicker = async () => ({ createWritable: async () => writable });
    }),
  "a save error": (page) =>
    page.evaluate(() => {
      window.showSaveFilePicker = async () => {
        throw new DOMException("the card is locked", "NoModificationAllowedError");
      };
    }),
  downloaded: (page) => page.evaluate(() => delete window.showSaveFilePicker),
  "a clock beyond 9999": (page) => page.evaluate(fixClock, beyondTheLastYear),
};

describe("axe-core", () => {
  let browser;

  before(async () => {
    browser = await startHeadlessChromium({ HOME: home.path });
  });

  after(() => browser?.close());

  for (const scheme of ["light", "dark"]) {
    for (const [outcome, bringAbout] of Object.entries(outcomes)) {
      test(`${scheme}, ${outcome}: no violation`, async () => {
        const page = await browser.newPage();
        await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
        await page.goto(server.url);
        await page.waitForSelector(programsInPlaceSelector, { timeout: 10000 });
        await bringAbout(page);
        if (outcome !== "nothing yet") {
          await page.click("#write");
          await page.waitForFunction(
            () => document.getElementById("outcome").childElementCount > 0,
          );
        }
        assert.deepEqual(await axeViolations(page), []);
        await page.close();
      });
    }
  }
});

// Each answer of a downloaded file's check shown, with what Windows says opened: no violation; and
// in Arabic and Japanese at a phone's width, nothing drawn outside the page.
describe("a downloaded file's check", () => {
  let browser;
  let files;

  before(async () => {
    browser = await startHeadlessChromium({ HOME: home.path });
    files = scratchFolder("checked");
  });

  after(async () => {
    await browser?.close();
    fs.rmSync(files, { recursive: true, force: true });
  });

  // One case of each answer.
  const answers = (cases) =>
    cases.filter(({ what }) =>
      [
        "zorv.exe, under another name",
        "zorv.exe with one byte changed",
        "an empty file",
        "a file of 65 MiB",
      ].includes(what),
    );

  for (const [tag, width] of [
    ["en", 800],
    ["ar", 320],
    ["ja", 320],
  ]) {
    test(`${tag}, ${width} pixels wide: each answer clean, and within the page`, async (t) => {
      const page = await browser.newPage();
      await page.setViewport({ width, height: 640 });
      await page.goto(server.url);
      await page.waitForSelector("#write:not([hidden])", { timeout: 10000 });
      await page.select("#language", tag);
      await page.waitForSelector("#file-check:not([hidden])", { timeout: 10000 });
      await page.click("#windows-says summary");
      const said = await checkEachFile(
        checkThroughPuppeteer(page),
        answers(filesToCheck(files)),
        tag,
        async (what) => {
          assert.deepEqual(await axeViolations(page), [], what);
          assert.deepEqual(await drawnOutside(page), [], what);
        },
      );
      assert.equal(said.length, 4);
      said.forEach((line) => t.diagnostic(line));
      await page.close();
    });
  }
});

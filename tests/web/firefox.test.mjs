// The page in Firefox ESR, which has no save dialog for pages: the click, made with the keyboard
// alone, hands tag.txt over as a download. Firefox takes its regional settings from the system's
// (LANG, with locales of the test's own) and its time zone from TZ.
import assert from "node:assert/strict";
import fs from "node:fs";
import { after, before, describe, test } from "node:test";
import {
  outcomeLines,
  pageUrl,
  scratchFolder,
  startFirefox,
  takeDownload,
} from "./support/browsers.mjs";
import { regionEnvironment } from "./support/locales.mjs";
import { fixClock, fixedMoment, systemRegions, tagLinesBetween } from "./support/moments.mjs";
import { textOf } from "./support/texts.mjs";

async function openPage(browser) {
  const page = await browser.newPage();
  page.requests = [];
  page.on("request", (request) => page.requests.push(request.url()));
  await page.goto(pageUrl);
  await page.waitForSelector("#write:not([hidden])", { timeout: 10000 });
  return page;
}

// Presses the button with the keyboard alone, as its third stop, after the language picker and the
// choice of when the camera will be switched on; the outcome's lines.
async function pressTheButton(page) {
  const stops = [];
  while (stops.length < 3) {
    await page.keyboard.press("Tab");
    stops.push(await page.evaluate(() => document.activeElement.id));
  }
  assert.deepEqual(stops, ["language", "lead", "write"]);
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.getElementById("outcome").childElementCount > 0);
  return outcomeLines(page);
}

for (const region of systemRegions) {
  const { language, timeZone, separator, fixedLine } = region;
  describe(`${language} in ${timeZone}`, () => {
    let locales;
    let downloads;
    let browser;

    before(async () => {
      locales = scratchFolder("locales");
      downloads = scratchFolder("downloads");
      browser = await startFirefox(downloads, regionEnvironment(region, locales));
    });

    after(async () => {
      await browser?.close();
      for (const folder of [locales, downloads]) {
        fs.rmSync(folder, { recursive: true, force: true });
      }
    });

    test("downloads tag.txt with the line and CR LF, and says where it went", async () => {
      const page = await openPage(browser);
      assert.equal(await page.evaluate(() => typeof window.showSaveFilePicker), "undefined");
      const pressed = Date.now();
      const lines = await pressTheButton(page);
      const possibleLines = tagLinesBetween(pressed, Date.now(), timeZone, separator);

      assert.equal(lines.length, 3, lines.join("\n"));
      assert.equal(lines[0], "tag file downloaded. content:");
      assert.ok(possibleLines.includes(lines[1]), `${lines[1]} is none of ${possibleLines}`);
      assert.equal(lines[2], "Move tag.txt from your downloads to the top folder of the card.");
      const file = await takeDownload(downloads, "tag.txt");
      assert.equal(file.toString("latin1"), `${lines[1]}\r\n`);
      // Nothing goes over a network: not the page's own file, its download, or its worker, a data:
      // address that it holds.
      assert.deepEqual(
        page.requests.filter((url) => url !== pageUrl && !/^(blob|data):/.test(url)),
        [],
      );
    });

    test("at a fixed moment: the line to the whole second", async (t) => {
      const page = await openPage(browser);
      await page.evaluate(fixClock, fixedMoment);
      assert.equal((await pressTheButton(page))[1], fixedLine);
      const file = await takeDownload(downloads, "tag.txt");
      assert.equal(file.toString("latin1"), `${fixedLine}\r\n`);
      t.diagnostic(`Firefox ${await browser.version()}, ${language}: ${fixedLine}`);
    });
  });
}

// A visitor whose Firefox asks for German first (its languages setting, which a language pack or
// the user sets), on a Finnish system: the page in German, the line with the region's separator.
describe("in German, on a Finnish system", () => {
  let locales;
  let downloads;
  let browser;
  const [finnish] = systemRegions;

  before(async () => {
    locales = scratchFolder("locales");
    downloads = scratchFolder("downloads");
    browser = await startFirefox(downloads, regionEnvironment(finnish, locales), {
      preferences: { "intl.accept_languages": "de-DE, de, en" },
    });
  });

  after(async () => {
    await browser?.close();
    for (const folder of [locales, downloads]) {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });

  test("says everything in German, and downloads the line that the region writes", async () => {
    const page = await openPage(browser);
    const shown = await page.evaluate(() => [
      document.documentElement.lang,
      document.title,
      document.getElementById("write").textContent,
    ]);
    assert.deepEqual(shown, ["de", textOf("de", "heading"), textOf("de", "write")]);
    await page.evaluate(fixClock, fixedMoment);
    const lines = await pressTheButton(page);
    assert.deepEqual(lines, [
      textOf("de", "downloaded"),
      finnish.fixedLine,
      textOf("de", "moveDownload"),
    ]);
    const file = await takeDownload(downloads, "tag.txt");
    assert.equal(file.toString("latin1"), `${finnish.fixedLine}\r\n`);
  });
});

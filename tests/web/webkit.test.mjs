// The page in WebKitGTK, the engine of Safari's family, which has no save dialog for pages: it
// loads under its Content-Security-Policy, compiles its module, and hands tag.txt over as a
// download. WebKitGTK takes its regional settings from the system's (LANG, with locales of the
// test's own) and its time zone from TZ; it saves downloads into HOME.
import assert from "node:assert/strict";
import fs from "node:fs";
import { after, before, describe, test } from "node:test";
import { pageUrl, scratchFolder, takeDownload } from "./support/browsers.mjs";
import { VirtualDisplay } from "./support/display.mjs";
import { regionEnvironment } from "./support/locales.mjs";
import { fixClock, fixedMoment, systemRegions, tagLinesBetween } from "./support/moments.mjs";
import { textOf } from "./support/texts.mjs";
import { WebKit } from "./support/webdriver.mjs";

let display;

before(async () => {
  display = await VirtualDisplay.start();
});

after(() => display?.stop());

for (const region of systemRegions) {
  const { language, timeZone, separator, fixedLine } = region;
  describe(`${language} in ${timeZone}`, () => {
    let locales;
    let home;
    let webKit;

    before(async () => {
      locales = scratchFolder("locales");
      home = scratchFolder("home");
      webKit = await WebKit.start(display, { HOME: home, ...regionEnvironment(region, locales) });
    });

    after(async () => {
      await webKit?.stop();
      for (const folder of [locales, home]) {
        fs.rmSync(folder, { recursive: true, force: true });
      }
    });

    // Opens the page and waits for its button: its module has been compiled then.
    async function openPage() {
      await webKit.open(pageUrl);
      await webKit.waitUntil("return !document.getElementById('write').hidden");
      return webKit.element("#write");
    }

    async function click(button) {
      await webKit.click(button);
      await webKit.waitUntil("return document.getElementById('outcome').childElementCount > 0");
      return webKit.run(
        "return [...document.querySelectorAll('#outcome p')].map((p) => p.textContent)",
      );
    }

    test("runs its module under its Content-Security-Policy and downloads tag.txt", async () => {
      const button = await openPage();
      assert.equal(await webKit.isDisplayed(button), true);
      assert.equal(await webKit.run("return typeof window.showSaveFilePicker"), "undefined");

      const clicked = Date.now();
      const lines = await click(button);
      const possibleLines = tagLinesBetween(clicked, Date.now(), timeZone, separator);
      assert.equal(lines.length, 3, lines.join("\n"));
      assert.equal(lines[0], "tag file downloaded. content:");
      assert.ok(possibleLines.includes(lines[1]), `${lines[1]} is none of ${possibleLines}`);
      assert.equal(lines[2], "Move tag.txt from your downloads to the top folder of the card.");
      assert.equal((await takeDownload(home, "tag.txt")).toString("latin1"), `${lines[1]}\r\n`);
    });

    test("at a fixed moment: the line to the whole second", async (t) => {
      const button = await openPage();
      await webKit.run(`(${fixClock})(arguments[0])`, [fixedMoment]);
      assert.equal((await click(button))[1], fixedLine);
      assert.equal((await takeDownload(home, "tag.txt")).toString("latin1"), `${fixedLine}\r\n`);
      t.diagnostic(`${webKit.version}, ${language}: ${fixedLine}`);
    });
  });
}

// A Japanese desktop: WebKitGTK offers the system's language to the page, which speaks it.
describe("on a Japanese desktop", () => {
  let locales;
  let home;
  let webKit;

  before(async () => {
    locales = scratchFolder("locales");
    home = scratchFolder("home");
    const region = { language: "ja_JP", timeZone: "Asia/Tokyo" };
    webKit = await WebKit.start(display, { HOME: home, ...regionEnvironment(region, locales) });
  });

  after(async () => {
    await webKit?.stop();
    for (const folder of [locales, home]) {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });

  test("says everything in Japanese, and downloads the same line", async () => {
    await webKit.open(pageUrl);
    await webKit.waitUntil("return !document.getElementById('write').hidden");
    const shown = await webKit.run(
      "return [navigator.language, document.documentElement.lang, document.title]",
    );
    assert.deepEqual(shown.slice(1), ["ja", textOf("ja", "heading")], shown[0]);
    await webKit.run(`(${fixClock})(arguments[0])`, [fixedMoment]);
    await webKit.click(await webKit.element("#write"));
    await webKit.waitUntil("return document.getElementById('outcome').childElementCount > 0");
    const lines = await webKit.run(
      "return [...document.querySelectorAll('#outcome p')].map((p) => p.textContent)",
    );
    const line = "[date] 2025/01/07 09:05:03";
    assert.deepEqual(lines, [textOf("ja", "downloaded"), line, textOf("ja", "moveDownload")]);
    assert.equal((await takeDownload(home, "tag.txt")).toString("latin1"), `${line}\r\n`);
  });
});

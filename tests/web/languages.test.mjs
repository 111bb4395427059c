// The page in each of its languages, in Chromium: chosen from the browser's preferred languages
// (--accept-lang), changed with the picker and remembered, right to left where the language is,
// with every text of the page in that language and the same bytes on the card in all of them.
// The table is served by nginx, so that the programs' list shows too; the rest opens the kit's page
// from its file where the site is not needed.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, afterEach, before, beforeEach, describe, test } from "node:test";
import {
  outcomeLines,
  pageUrl,
  scratchFolder,
  startChromium,
  startHeadlessChromium,
  takeDownload,
} from "./support/browsers.mjs";
import { Card } from "./support/card.mjs";
import { axeViolations } from "./support/axe.mjs";
import { VirtualDisplay } from "./support/display.mjs";
import { beyondTheLastYear, fixClock, fixedMoment, tagLinesBetween } from "./support/moments.mjs";
import { SaveDialog } from "./support/save-dialog.mjs";
import {
  SiteServer,
  TrustingHome,
  expectedDownloads,
  listedDownloadsScript,
  waitForStore,
} from "./support/site.mjs";
import { drawnOutside, misalignedButtons, readsLeftToRight } from "./support/layout.mjs";
import { languages, textOf } from "./support/texts.mjs";

const timeZone = Intl.DateTimeFormat().resolvedOptions().timeZone;

let display;
let home; // Chromium's, trusting the tests' authority
let dialog;

before(async () => {
  display = await VirtualDisplay.start();
  home = new TrustingHome();
  dialog = new SaveDialog(display);
});

after(() => {
  display?.stop();
  home?.remove();
});

// Chromium as a visitor whose browser prefers the languages given, with a window (for the save
// dialog) or headless.
function startVisitor(acceptLanguages, { headless = false, moreArguments = [] } = {}) {
  const languageArguments = [`--accept-lang=${acceptLanguages}`, ...moreArguments];
  return headless
    ? startHeadlessChromium({ HOME: home.path }, languageArguments)
    : startChromium(display, languageArguments, { HOME: home.path });
}

// Opens the address in a new page, with the viewport given, and waits for the button.
async function open(browser, url, viewport) {
  const page = await browser.newPage();
  page.errors = [];
  page.on("pageerror", (error) => page.errors.push(error.message));
  if (viewport) {
    await page.setViewport(viewport);
  }
  // What the first frame that shows the heading shows: the page is never drawn in another
  // language first, nor left to right when its language is written right to left.
  await page.evaluateOnNewDocument(() => {
    const look = () => {
      const heading = document.querySelector("h1");
      if (heading === null || !heading.checkVisibility({ visibilityProperty: true })) {
        requestAnimationFrame(look);
      } else {
        window.firstFrame = {
          lang: document.documentElement.lang,
          direction: getComputedStyle(heading).direction,
          heading: heading.textContent,
        };
      }
    };
    requestAnimationFrame(look);
  });
  await page.goto(url);
  await page.waitForSelector("#write:not([hidden])", { timeout: 10000 });
  return page;
}

// The page's language, its direction, and the texts of its markup as a person reads them.
function shownTexts(page) {
  return page.evaluate(() => ({
    lang: document.documentElement.lang,
    dir: document.documentElement.dir,
    title: document.title,
    heading: document.querySelector("h1").textContent,
    now: document.querySelector("[data-text=now]").textContent,
    intro: document.querySelector("[data-text=intro]").textContent,
    button: document.getElementById("write").textContent,
    label: document.querySelector("label[for=language]").textContent,
    chosen: document.getElementById("language").selectedOptions[0].textContent,
    firstFrame: window.firstFrame,
  }));
}

function expectedTexts(tag) {
  const heading = textOf(tag, "heading");
  return {
    lang: tag,
    dir: languages[tag].direction,
    title: heading,
    heading,
    now: textOf(tag, "now"),
    intro: textOf(tag, "intro"),
    button: textOf(tag, "write"),
    label: textOf(tag, "language"),
    chosen: languages[tag].name,
    firstFrame: { lang: tag, direction: languages[tag].direction, heading },
  };
}

async function clickAndWaitForOutcome(page) {
  await page.evaluate(() => document.getElementById("outcome").replaceChildren());
  await page.click("#write");
  await page.waitForFunction(() => document.getElementById("outcome").childElementCount > 0);
  return outcomeLines(page);
}

// Downloads into the folder given, as a browser without the save dialog does.
async function downloadInto(page, folder) {
  const session = await page.createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder });
  await page.evaluate(() => delete window.showSaveFilePicker);
}

describe("each language, as the browser's first", () => {
  let server;
  let card;
  let lockedCard;

  before(async () => {
    server = await SiteServer.start({ authority: home.authority });
    card = new Card();
    await card.mount();
    lockedCard = new Card();
    lockedCard.put("tag.txt", "[date] 2020/01/01 00:00:00\r\n");
    await lockedCard.mount({ readOnly: true });
  });

  after(async () => {
    await server?.stop();
    await card?.remove();
    await lockedCard?.remove();
  });

  for (const tag of Object.keys(languages)) {
    test(`${tag}: every text in it, the line left to right and the same bytes, in 320 pixels`, async () => {
      const browser = await startVisitor(tag);
      const downloads = scratchFolder("downloads");
      try {
        const page = await open(browser, server.url, { width: 320, height: 640 });
        await page.waitForSelector("#file-check:not([hidden])", { timeout: 10000 });
        assert.deepEqual(await shownTexts(page), expectedTexts(tag));
        // Korean breaks lines between words, as it spaces them, not inside them.
        assert.equal(
          await page.evaluate(() => getComputedStyle(document.body).wordBreak),
          tag === "ko" ? "keep-all" : "normal",
        );
        const programs = await page.evaluate(() => {
          const text = (selector) => document.querySelector(selector).textContent;
          return {
            heading: text("#downloads h2"),
            advice: text("#downloads p"),
            unsigned: text("#unsigned"),
            windowsSays: [...document.querySelectorAll("#windows-says > *")].map(
              (element) => element.textContent,
            ),
            fileCheck: [text("#file-check label"), text("#file-check-how")],
          };
        });
        assert.deepEqual(programs, {
          heading: textOf(tag, "programs"),
          advice: textOf(tag, "programsAdvice"),
          unsigned: textOf(tag, "unsigned", { program: "zorv.exe" }),
          windowsSays: [
            textOf(tag, "windowsSays"),
            textOf(tag, "windowsKeep", { program: "zorv.exe" }),
            textOf(tag, "windowsRun"),
            textOf(tag, "windowsCard"),
          ],
          fileCheck: [textOf(tag, "checkFile"), textOf(tag, "checkFileHow")],
        });
        const listed = await page.evaluate(new Function(listedDownloadsScript));
        assert.deepEqual(
          listed.map(([text]) => text),
          expectedDownloads(tag),
        );

        // Written onto the card through the dialog.
        fs.rmSync(path.join(card.mountPoint, "tag.txt"), { force: true });
        const clicked = Date.now();
        await page.click("#write");
        await dialog.saveAs(path.join(card.mountPoint, "tag.txt"));
        await page.waitForFunction(() => document.getElementById("outcome").childElementCount > 0);
        const [created, line] = await outcomeLines(page);
        assert.equal(created, textOf(tag, "created"));
        const possibleLines = tagLinesBetween(clicked, Date.now(), timeZone, ":");
        assert.ok(possibleLines.includes(line), `${line} is none of ${possibleLines}`);
        assert.equal(
          fs.readFileSync(path.join(card.mountPoint, "tag.txt"), "latin1"),
          `${line}\r\n`,
        );
        assert.ok(await readsLeftToRight(page, "#outcome code"), "the line reads right to left");
        assert.deepEqual(await drawnOutside(page), []);
        assert.deepEqual(await misalignedButtons(page), []);
        assert.deepEqual(await axeViolations(page), []);

        // A card whose lock switch is on.
        await page.click("#write");
        await dialog.saveAs(path.join(lockedCard.mountPoint, "tag.txt"));
        await page.waitForFunction(
          (error) => document.getElementById("outcome").textContent === error,
          {},
          textOf(tag, "saveError"),
        );

        // A browser without the dialog: a download, and where to move it.
        await downloadInto(page, downloads);
        const [downloaded, downloadedLine, advice] = await clickAndWaitForOutcome(page);
        assert.deepEqual(
          [downloaded, advice],
          [textOf(tag, "downloaded"), textOf(tag, "moveDownload")],
        );
        assert.equal(
          (await takeDownload(downloads, "tag.txt")).toString("latin1"),
          `${downloadedLine}\r\n`,
        );
        assert.ok(
          await readsLeftToRight(page, "#outcome code"),
          "the downloaded line reads right to left",
        );

        await page.evaluate(fixClock, beyondTheLastYear);
        assert.deepEqual(await clickAndWaitForOutcome(page), [textOf(tag, "beyondLastYear")]);

        // Nothing in English is left, but what the language writes as English does.
        if (tag !== "en") {
          const shown = await page.evaluate(() => document.body.innerText);
          for (const key of Object.keys(languages.en.texts)) {
            const english = textOf("en", key);
            if (english !== textOf(tag, key) && !/[{}]/.test(languages.en.texts[key])) {
              assert.ok(!shown.includes(english), `"${english}" is left in English`);
            }
          }
        }
        assert.deepEqual(page.errors, []);
      } finally {
        await browser.close();
        fs.rmSync(downloads, { recursive: true, force: true });
      }
    });
  }
});

describe("which language", () => {
  for (const [acceptLanguages, expected] of [
    ["pt-PT", "pt"],
    ["pt-BR", "pt"],
    ["es-MX", "es"],
    ["de-CH", "de"],
    ["zh-HK", "zh-Hant"],
    ["zh-TW", "zh-Hant"],
    ["zh-MO", "zh-Hant"],
    ["zh-Hant-TW", "zh-Hant"],
    ["zh-SG", "zh-Hans"],
    ["zh-CN", "zh-Hans"],
    ["zh", "zh-Hans"],
    ["PT-BR", "pt"],
    ["ZH-HANT", "zh-Hant"],
    ["fi,ar", "ar"],
    ["sw-KE,fi-FI,he-IL", "he"],
    ["fi", "en"],
  ]) {
    test(`${acceptLanguages}: ${expected}`, async () => {
      const browser = await startVisitor(acceptLanguages, { headless: true });
      try {
        const page = await open(browser, pageUrl);
        const shown = await shownTexts(page);
        assert.deepEqual([shown.lang, shown.heading], [expected, textOf(expected, "heading")]);
      } finally {
        await browser.close();
      }
    });
  }

  test("a browser that cannot run the module says so in its language", async () => {
    const browser = await startVisitor("ar", {
      headless: true,
      moreArguments: ["--js-flags=--jitless"],
    });
    try {
      const page = await browser.newPage();
      await page.goto(pageUrl);
      await page.waitForFunction(() => document.getElementById("outcome").childElementCount > 0);
      assert.deepEqual(await outcomeLines(page), [textOf("ar", "noWebAssembly")]);
    } finally {
      await browser.close();
    }
  });
});

// Each test with a browser of its own, whose first language is German, and nothing remembered.
describe("the picker", () => {
  let browser;

  beforeEach(async () => {
    browser = await startVisitor("de", { headless: true });
  });

  afterEach(() => browser?.close());

  test("names every language in itself, and turns the page at once, with no reload", async () => {
    const page = await open(browser, pageUrl);
    const options = await page.$$eval("#language option", (all) =>
      all.map((option) => [option.value, option.lang, option.textContent]),
    );
    assert.deepEqual(
      options,
      // English first, then by name, as code points order them: each script's names together.
      Object.entries(languages)
        .map(([tag, { name }]) => [tag, tag, name])
        .sort(([a, , x], [b, , y]) => (a === "en" ? -1 : b === "en" ? 1 : x < y ? -1 : 1)),
    );
    await page.evaluate(() => (window.sameDocument = true));
    await page.select("#language", "ar");
    assert.deepEqual(await shownTexts(page), {
      ...expectedTexts("ar"),
      firstFrame: expectedTexts("de").firstFrame,
    });
    assert.equal(await page.evaluate(() => window.sameDocument), true);
    await page.close();
  });

  for (const served of [false, true]) {
    const where = served ? "served" : "from the file";
    test(`${where}: the choice goes before the browser's, over a reload and a new visit; English chosen back`, async () => {
      const server = served ? await SiteServer.start({ authority: home.authority }) : undefined;
      const url = served ? server.url : pageUrl;
      try {
        const page = await open(browser, url);
        assert.equal((await shownTexts(page)).lang, "de");
        await page.select("#language", "ja");
        await page.reload();
        await page.waitForSelector("#write:not([hidden])");
        assert.deepEqual(await shownTexts(page), expectedTexts("ja"));

        const visit = await open(browser, url);
        assert.deepEqual(await shownTexts(visit), expectedTexts("ja"));
        await visit.select("#language", "en");
        const again = await open(browser, url);
        assert.deepEqual(await shownTexts(again), expectedTexts("en"));
        for (const opened of [page, visit, again]) {
          await opened.close();
        }
      } finally {
        await server?.stop();
      }
    });
  }
});

describe("the time separator is the region's, never the page's language", () => {
  test("a German page and then an English one under Finnish regional settings write '.'", async () => {
    const browser = await startVisitor("de", { headless: true });
    const downloads = scratchFolder("downloads");
    try {
      const page = await browser.newPage();
      const session = await page.createCDPSession();
      await session.send("Emulation.setLocaleOverride", { locale: "fi-FI" });
      await page.goto(pageUrl);
      await page.waitForSelector("#write:not([hidden])");
      await page.evaluate(fixClock, fixedMoment);
      await downloadInto(page, downloads);
      const line = "[date] 2025/01/07 09.05.03";
      for (const tag of ["de", "en"]) {
        await page.select("#language", tag);
        assert.equal((await shownTexts(page)).lang, tag);
        assert.deepEqual(await clickAndWaitForOutcome(page), [
          textOf(tag, "downloaded"),
          line,
          textOf(tag, "moveDownload"),
        ]);
        assert.equal((await takeDownload(downloads, "tag.txt")).toString("latin1"), `${line}\r\n`);
      }
    } finally {
      await browser.close();
      fs.rmSync(downloads, { recursive: true, force: true });
    }
  });
});

describe("from the card and offline", () => {
  for (const tag of ["de", "ar"]) {
    test(`the kit's page from its file in ${tag}: its texts, a download, nothing asked for`, async () => {
      const browser = await startVisitor(tag, { headless: true });
      const downloads = scratchFolder("downloads");
      try {
        const page = await open(browser, pageUrl);
        assert.deepEqual(await shownTexts(page), expectedTexts(tag));
        await downloadInto(page, downloads);
        const [downloaded, line] = await clickAndWaitForOutcome(page);
        assert.equal(downloaded, textOf(tag, "downloaded"));
        assert.equal((await takeDownload(downloads, "tag.txt")).toString("latin1"), `${line}\r\n`);
        assert.ok(await readsLeftToRight(page, "#outcome code"));
        const asked = await page.evaluate(() => performance.getEntriesByType("resource").length);
        assert.equal(asked, 0, "the page asked for more than itself");
      } finally {
        await browser.close();
        fs.rmSync(downloads, { recursive: true, force: true });
      }
    });
  }

  test("offline after one visit, in Japanese", async () => {
    const browser = await startVisitor("ja", { headless: true });
    const downloads = scratchFolder("downloads");
    try {
      const server = await SiteServer.start({ authority: home.authority });
      const url = server.url;
      try {
        await waitForStore(await open(browser, url));
      } finally {
        await server.stop();
      }
      const page = await open(browser, url);
      assert.deepEqual(await shownTexts(page), expectedTexts("ja"));
      await downloadInto(page, downloads);
      const [downloaded, line] = await clickAndWaitForOutcome(page);
      assert.equal(downloaded, textOf("ja", "downloaded"));
      assert.equal((await takeDownload(downloads, "tag.txt")).toString("latin1"), `${line}\r\n`);
    } finally {
      await browser.close();
      fs.rmSync(downloads, { recursive: true, force: true });
    }
  });
});

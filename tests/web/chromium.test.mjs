// The page in Chromium, which has the save dialog: the user picks the card's top folder in it
// (GTK's file chooser, driven through xdotool) and the page writes tag.txt there. The card is a FAT32
// image mounted through FUSE, read back once unmounted.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { outcomeLines, pageUrl, scratchFolder, startChromium } from "./support/browsers.mjs";
import { Card } from "./support/card.mjs";
import { VirtualDisplay } from "./support/display.mjs";
import { beyondTheLastYear, fixClock, fixedMoment, tagLinesBetween } from "./support/moments.mjs";
import { SaveDialog } from "./support/save-dialog.mjs";

let display;
let browser;
let dialog;

before(async () => {
  display = await VirtualDisplay.start();
  browser = await startChromium(display);
  dialog = new SaveDialog(display);
});

after(async () => {
  await browser?.close();
  display?.stop();
});

// Opens the page with the regional format and the time zone given, as Chromium's DevTools set
// them, and records every request that it makes.
async function openPage({ locale = "en-US", timeZone = "UTC" } = {}) {
  const page = await browser.newPage();
  const session = await page.createCDPSession();
  await session.send("Emulation.setLocaleOverride", { locale });
  await session.send("Emulation.setTimezoneOverride", { timezoneId: timeZone });
  page.requests = [];
  page.on("request", (request) => page.requests.push(request.url()));
  page.errors = [];
  page.on("console", (message) => message.type() === "error" && page.errors.push(message.text()));
  page.on("pageerror", (error) => page.errors.push(error.message));
  await page.goto(pageUrl);
  await page.waitForSelector("#write:not([hidden])", { timeout: 10000 });
  return page;
}

async function waitForOutcome(page) {
  await page.waitForFunction(() => document.getElementById("outcome").childElementCount > 0);
  return outcomeLines(page);
}

// Clicks the button and saves through the dialog as the file given; the outcome, and the lines
// that the clock could have given meanwhile.
async function writeThroughDialog(page, file, { timeZone = "UTC", separator = ":" } = {}) {
  const clicked = Date.now();
  await page.click("#write");
  await dialog.saveAs(file);
  const lines = await waitForOutcome(page);
  return { lines, possibleLines: tagLinesBetween(clicked, Date.now(), timeZone, separator) };
}

describe("onto a FAT32 card", () => {
  for (const { name, before: onTheCard } of [
    { name: "an empty card", before: [] },
    {
      name: "a card whose tag.txt is older and longer",
      before: [["tag.txt", `${"x".repeat(98)}\r\n`]],
    },
  ]) {
    test(`${name}: tag.txt holds exactly the line and CR LF, and the page says created`, async () => {
      const card = new Card();
      try {
        for (const [file, content] of onTheCard) {
          card.put(file, content);
        }
        await card.mount();
        const page = await openPage();
        const { lines, possibleLines } = await writeThroughDialog(
          page,
          path.join(card.mountPoint, "tag.txt"),
        );
        assert.equal(lines.length, 2, lines.join("\n"));
        assert.equal(lines[0], "tag file created. content:");
        assert.ok(possibleLines.includes(lines[1]), `${lines[1]} is none of ${possibleLines}`);
        // Nothing but the page itself was asked for (its worker is a data: address that it holds),
        // and nothing went wrong in it.
        assert.deepEqual(
          page.requests.filter((url) => !url.startsWith("data:")),
          [pageUrl],
        );
        assert.deepEqual(page.errors, []);

        await card.unmount();
        assert.equal(card.read("tag.txt").toString("latin1"), `${lines[1]}\r\n`);
      } finally {
        await card.remove();
      }
    });
  }

  test("a read-only card: the save error, and the card as it was", async () => {
    const card = new Card();
    try {
      card.put("tag.txt", "[date] 2020/01/01 00:00:00\r\n");
      const image = fs.readFileSync(card.image);
      await card.mount({ readOnly: true });
      const page = await openPage();
      const { lines } = await writeThroughDialog(page, path.join(card.mountPoint, "tag.txt"));
      assert.deepEqual(lines, ["tag file save error!"]);

      await card.unmount();
      assert.ok(fs.readFileSync(card.image).equals(image), "the card changed");
    } finally {
      await card.remove();
    }
  });

  test("a full card: the save error, and no line on the card", async () => {
    const card = new Card();
    try {
      card.fill();
      await card.mount();
      const page = await openPage();
      const { lines } = await writeThroughDialog(page, path.join(card.mountPoint, "tag.txt"));
      assert.deepEqual(lines, ["tag file save error!"]);

      await card.unmount();
      // The dialog creates the file empty when it closes, and that stays, as the programs leave a
      // file that they created.
      assert.equal(card.read("tag.txt")?.length ?? 0, 0);
    } finally {
      await card.remove();
    }
  });

  test("a cancelled dialog: nothing written, no outcome, and the button opens the dialog again", async () => {
    const card = new Card();
    try {
      await card.mount();
      const page = await openPage();
      await page.click("#write");
      await dialog.cancel();
      await sleep(1000); // time for an outcome to show, were there one
      assert.equal(await page.$eval("#outcome", (outcome) => outcome.innerHTML), "");
      assert.deepEqual(
        fs.readdirSync(card.mountPoint).filter((name) => name !== "CARD"),
        [],
      );

      const { lines } = await writeThroughDialog(page, path.join(card.mountPoint, "tag.txt"));
      assert.equal(lines[0], "tag file created. content:");
    } finally {
      await card.remove();
    }
  });
});

// The regional time format and the time zone, as a user's settings give them to the browser.
describe("the browser's regional settings and time zone", () => {
  for (const { locale, timeZone, literal, separator } of [
    { locale: "fi-FI", timeZone: "Europe/Helsinki", literal: ".", separator: "." },
    { locale: "en-US", timeZone: "America/Los_Angeles", literal: ":", separator: ":" },
    // A separator of more than one character is ":", as the programs have it.
    { locale: "fr-CA", timeZone: "Asia/Kolkata", literal: " h ", separator: ":" },
  ]) {
    test(`${locale} in ${timeZone}: "${separator}" between the time's fields, the zone's time`, async () => {
      const page = await openPage({ locale, timeZone });
      const shown = await page.evaluate(
        () =>
          new Intl.DateTimeFormat(undefined, {
            hour: "2-digit",
            minute: "2-digit",
            hourCycle: "h23",
          })
            .formatToParts(new Date())
            .find((part, index, parts) => parts[index - 1]?.type === "hour").value,
      );
      assert.equal(shown, literal, "the browser's own format is not what this case is about");

      const folder = scratchFolder("downloads");
      try {
        const { lines, possibleLines } = await writeThroughDialog(
          page,
          path.join(folder, "tag.txt"),
          {
            timeZone,
            separator,
          },
        );
        assert.equal(lines[0], "tag file created. content:");
        assert.ok(possibleLines.includes(lines[1]), `${lines[1]} is none of ${possibleLines}`);
        assert.equal(fs.readFileSync(path.join(folder, "tag.txt"), "latin1"), `${lines[1]}\r\n`);
      } finally {
        fs.rmSync(folder, { recursive: true, force: true });
      }
    });
  }
});

describe("at a fixed moment", () => {
  for (const { locale, line } of [
    { locale: "fi-FI", line: "[date] 2025/01/07 09.05.03" },
    { locale: "en-US", line: "[date] 2025/01/07 09:05:03" },
  ]) {
    test(`${locale}: the line to the whole second`, async (t) => {
      const page = await openPage({ locale });
      await page.evaluate(fixClock, fixedMoment);
      const folder = scratchFolder("downloads");
      try {
        await page.click("#write");
        await dialog.saveAs(path.join(folder, "tag.txt"));
        assert.deepEqual(await waitForOutcome(page), ["tag file created. content:", line]);
        assert.equal(fs.readFileSync(path.join(folder, "tag.txt"), "latin1"), `${line}\r\n`);
        t.diagnostic(`Chromium ${await browser.version()}, ${locale}: ${line}`);
      } finally {
        fs.rmSync(folder, { recursive: true, force: true });
      }
    });
  }

  test("a year beyond 9999: says so, and opens no dialog", async () => {
    const page = await openPage();
    await page.evaluate(fixClock, beyondTheLastYear);
    await page.click("#write");
    assert.deepEqual(await waitForOutcome(page), ["This device's clock is past the year 9999."]);
    assert.equal(dialog.find(), undefined);
  });
});

describe("in an old browser", () => {
  // An engine without WebAssembly: browsers before 2017, and those that turn it off (Safari in
  // Lockdown Mode; V8 without its compilers, as here).
  test("a browser that cannot run the module says so and offers no button", async () => {
    const oldBrowser = await startChromium(display, ["--js-flags=--jitless"]);
    try {
      const page = await oldBrowser.newPage();
      await page.goto(pageUrl);
      await page.waitForFunction(() => document.getElementById("outcome").childElementCount > 0);
      assert.match((await outcomeLines(page)).join(" "), /^This browser cannot run WebAssembly/);
      assert.equal(await page.$eval("#write", (button) => button.checkVisibility()), false);
    } finally {
      await oldBrowser.close();
    }
  });
});

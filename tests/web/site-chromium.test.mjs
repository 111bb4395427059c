// The site in Chromium, served by nginx over HTTPS with a certificate that Chromium trusts: the
// page writes tag.txt through the save dialog, lists the programs, opens and writes again with the
// server stopped, shows a newer build within two visits, works under a sub-path, and installs. On
// Caddy and Apache, each with the file that the site's build made for it: it writes, lists the
// programs, and writes again with the server stopped.
import assert from "node:assert/strict";
import fs from "node:fs";
import https from "node:https";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { outcomeLines, scratchFolder, startChromium } from "./support/browsers.mjs";
import { Card } from "./support/card.mjs";
import { VirtualDisplay } from "./support/display.mjs";
import { checkEachFile, checkThroughPuppeteer, filesToCheck } from "./support/file-check.mjs";
import { tagLinesBetween } from "./support/moments.mjs";
import { SaveDialog } from "./support/save-dialog.mjs";
import {
  TrustingHome,
  expectedDownloads,
  openSite,
  programsInPlaceSelector,
  programsUnavailableScript,
  sitePath,
  storeBuildOf,
  visitsAcrossANewerBuild,
  waitForDownloads,
  waitForStore,
  withServer,
} from "./support/site.mjs";
import { textOf } from "./support/texts.mjs";

const timeZone = Intl.DateTimeFormat().resolvedOptions().timeZone;

let display;
let home; // Chromium's, trusting the tests' authority
let browser;
let dialog;

before(async () => {
  display = await VirtualDisplay.start();
  home = new TrustingHome();
  browser = await startChromium(display, [], { HOME: home.path });
  dialog = new SaveDialog(display);
});

after(async () => {
  await browser?.close();
  display?.stop();
  home?.remove();
});

// Writes through the dialog into the file given: the page says it created the file, and the file
// holds the line that the page shows.
async function expectWrittenThroughDialog(page, file) {
  await page.click("#write");
  await dialog.saveAs(file);
  await page.waitForFunction(() => document.getElementById("outcome").childElementCount > 0);
  const lines = await outcomeLines(page);
  assert.equal(lines[0], "tag file created. content:");
  assert.equal(fs.readFileSync(file, "latin1"), `${lines[1]}\r\n`);
}

async function programsUnavailable(page) {
  await page.waitForSelector(programsInPlaceSelector, { timeout: 10000 });
  return page.evaluate(new Function(programsUnavailableScript));
}

function fetchBytes(url) {
  return new Promise((resolve, reject) => {
    https
      .get(url, { ca: fs.readFileSync(home.authority.certificate) }, (response) => {
        const chunks = [];
        response.on("data", (chunk) => chunks.push(chunk));
        response.on("end", () => resolve(Buffer.concat(chunks)));
      })
      .on("error", reject);
  });
}

test("served: writes onto the card through the dialog, and lists the kit's programs", async () => {
  await withServer({ authority: home.authority }, async (server) => {
    const card = new Card();
    try {
      await card.mount();
      const page = await openSite(browser, server.url);
      const listed = await waitForDownloads(page);
      assert.deepEqual(
        listed.map(([text]) => text),
        expectedDownloads(),
      );
      for (const [text, link] of listed) {
        const name = text.split(":")[0];
        assert.equal(link, `${server.url}${name}`);
        const bytes = fs.readFileSync(path.join(process.env.ZORV_KIT_FOLDER, name));
        assert.ok((await fetchBytes(link)).equals(bytes), `${name} is not the kit's`);
      }

      const clicked = Date.now();
      await page.click("#write");
      await dialog.saveAs(path.join(card.mountPoint, "tag.txt"));
      await page.waitForFunction(() => document.getElementById("outcome").childElementCount > 0);
      const lines = await outcomeLines(page);
      const possibleLines = tagLinesBetween(clicked, Date.now(), timeZone, ":");
      assert.equal(lines[0], "tag file created. content:");
      assert.ok(possibleLines.includes(lines[1]), `${lines[1]} is none of ${possibleLines}`);
      assert.deepEqual(page.errors, []);
      await card.unmount();
      assert.equal(card.read("tag.txt").toString("latin1"), `${lines[1]}\r\n`);
    } finally {
      await card.remove();
    }
  });
});

test("the line carries the moment at which the dialog closed, not the click's", async () => {
  await withServer({ authority: home.authority }, async (server) => {
    const folder = scratchFolder("downloads");
    try {
      const page = await openSite(browser, server.url);
      const clicked = Date.now();
      await page.click("#write");
      await dialog.waitUntilShown();
      await sleep(3000); // the user looks for the card
      const saving = Date.now();
      await dialog.saveAs(path.join(folder, "tag.txt"));
      await page.waitForFunction(() => document.getElementById("outcome").childElementCount > 0);
      const [, line] = await outcomeLines(page);
      const closedLines = tagLinesBetween(saving, Date.now(), timeZone, ":");
      assert.ok(closedLines.includes(line), `${line} is none of ${closedLines}`);
      assert.ok(!tagLinesBetween(clicked, clicked, timeZone, ":").includes(line));
      assert.equal(fs.readFileSync(path.join(folder, "tag.txt"), "latin1"), `${line}\r\n`);
    } finally {
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });
});

test("offline: once visited, it opens from its address with the server stopped, and writes", async () => {
  const folder = scratchFolder("downloads");
  try {
    let url;
    await withServer({ authority: home.authority }, async (server) => {
      url = server.url;
      const page = await openSite(browser, url);
      const [store] = await waitForStore(page);
      assert.equal(store, `zorv ${storeBuildOf(sitePath)} ${url}`);
      // What the page needs, and not the programs for download.
      const stored = await page.evaluate(
        async (name) => (await (await caches.open(name)).keys()).map((request) => request.url),
        store,
      );
      const storedFiles = [
        "",
        "index.html",
        "served-texts.json",
        "SHA256SUMS",
        "manifest.webmanifest",
        "web-time.js",
        "file-checker.js",
        "film-reader.js",
        "film-worker.js",
        "favicon.ico",
        "icon-192.png",
        "icon-512.png",
        "icon-maskable-512.png",
        "apple-touch-icon.png",
      ];
      assert.deepEqual(stored.sort(), storedFiles.map((file) => url + file).sort());
      await page.close();
    });

    const page = await openSite(browser, url);
    await expectWrittenThroughDialog(page, path.join(folder, "tag.txt"));
    // The programs cannot be listed: the page says so in the list's place.
    assert.equal(await programsUnavailable(page), textOf("en", "programsUnavailable"));
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

describe("on the other servers", () => {
  for (const host of ["caddy", "apache"]) {
    test(`${host}: writes, lists the kit's programs, and writes again with the server stopped`, async () => {
      const folder = scratchFolder("downloads");
      try {
        let url;
        await withServer({ host, authority: home.authority }, async (server) => {
          url = server.url;
          const page = await openSite(browser, url);
          const listed = await waitForDownloads(page);
          assert.deepEqual(
            listed.map(([text]) => text),
            expectedDownloads(),
          );
          await expectWrittenThroughDialog(page, path.join(folder, "tag.txt"));
          await waitForStore(page);
          assert.deepEqual(page.errors, []);
          await page.close();
        });

        const page = await openSite(browser, url);
        await expectWrittenThroughDialog(page, path.join(folder, "tag.txt"));
        assert.equal(await programsUnavailable(page), textOf("en", "programsUnavailable"));
        await page.close();
      } finally {
        fs.rmSync(folder, { recursive: true, force: true });
      }
    });
  }
});

describe("deployments", () => {
  test("a newer build in its place is shown within two visits, and the old store is gone", async () => {
    const scratch = scratchFolder("deployments");
    try {
      const footer = "zorv, a newer build";
      const { page, newStore } = await visitsAcrossANewerBuild(
        browser,
        home.authority,
        scratch,
        footer,
      );
      assert.equal(await page.$eval("footer", (element) => element.textContent), footer);
      assert.deepEqual(await page.evaluate(() => caches.keys()), [newStore]);
    } finally {
      fs.rmSync(scratch, { recursive: true, force: true });
    }
  });

  test("under a sub-path: the page, its worker and its links stay in the site's folder", async () => {
    const root = scratchFolder("root");
    const folder = scratchFolder("downloads");
    try {
      fs.cpSync(sitePath, path.join(root, "tools/zorv"), { recursive: true });
      await withServer(
        { authority: home.authority, root, sitePathInRoot: "tools/zorv/" },
        async (server) => {
          assert.match(server.url, /\/tools\/zorv\/$/);
          const page = await openSite(browser, server.url);
          const listed = await waitForDownloads(page);
          assert.equal(listed.length, 4);
          for (const [text, link] of listed) {
            assert.equal(link, server.url + text.split(":")[0]);
          }
          await waitForStore(page);
          assert.equal(
            await page.evaluate(async () => (await navigator.serviceWorker.ready).scope),
            server.url,
          );
          await expectWrittenThroughDialog(page, path.join(folder, "tag.txt"));
        },
      );
    } finally {
      fs.rmSync(root, { recursive: true, force: true });
      fs.rmSync(folder, { recursive: true, force: true });
    }
  });
});

test("installable: a manifest with the site's folder, its icons of their sizes, and no errors", async () => {
  await withServer({ authority: home.authority }, async (server) => {
    const page = await openSite(browser, server.url);
    await waitForStore(page);
    const session = await page.createCDPSession();
    const { installabilityErrors } = await session.send("Page.getInstallabilityErrors");
    assert.deepEqual(installabilityErrors, []);
    const { url, errors, data } = await session.send("Page.getAppManifest");
    assert.equal(url, `${server.url}manifest.webmanifest`);
    assert.deepEqual(errors, []);
    const manifest = JSON.parse(data);
    assert.equal(manifest.short_name, "zorv");
    assert.equal(manifest.name, "zorv key cam tag file generator");
    assert.equal(manifest.display, "standalone");
    for (const field of ["start_url", "scope", "id"]) {
      assert.equal(new URL(manifest[field], url).href, server.url, field);
    }
    assert.ok(manifest.background_color && manifest.theme_color);
    const icons = manifest.icons.map(({ src, sizes, purpose = "any" }) => [sizes, purpose]);
    assert.deepEqual(icons, [
      ["192x192", "any"],
      ["512x512", "any"],
      ["512x512", "maskable"],
    ]);
    for (const icon of manifest.icons) {
      const loaded = await page.evaluate(async (source) => {
        const image = new Image();
        image.src = source;
        await image.decode();
        return `${image.naturalWidth}x${image.naturalHeight}`;
      }, new URL(icon.src, url).href);
      assert.equal(loaded, icon.sizes, icon.src);
    }
  });
});

test("on a phone's width: laid out in 320 pixels, the programs' list included", async () => {
  await withServer({ authority: home.authority }, async (server) => {
    const page = await browser.newPage();
    await page.setViewport({
      width: 320,
      height: 640,
      isMobile: true,
      hasTouch: true,
      deviceScaleFactor: 2,
    });
    await page.goto(server.url);
    await waitForDownloads(page);
    const layout = await page.evaluate(() => ({
      width: window.innerWidth,
      contentWidth: document.documentElement.scrollWidth,
      button: document.getElementById("write").getBoundingClientRect().right,
    }));
    assert.equal(layout.width, 320, "not laid out in the phone's width");
    assert.ok(layout.contentWidth <= 320 && layout.button <= 320, JSON.stringify(layout));
  });
});

// At a desktop's size, in a window with the scrollbars of the desktop's own (which take room, as
// a headless browser's do not), nothing moves as the programs' list and the file check come in,
// though the page then grows taller than the window.
test("at a desktop's size, nothing moves as the list comes in and the page grows a scrollbar", async () => {
  await withServer({ authority: home.authority }, async (server) => {
    const page = await browser.newPage();
    await page.setViewport({ width: 1350, height: 940 });
    await page.evaluateOnNewDocument(() => {
      window.shifts = [];
      new PerformanceObserver((entries) => {
        window.shifts.push(...entries.getEntries().map((entry) => entry.value));
      }).observe({ type: "layout-shift", buffered: true });
    });
    await page.goto(server.url);
    await page.waitForSelector("#file-check:not([hidden])", { timeout: 10000 });
    assert.ok(
      await page.evaluate(() => document.documentElement.scrollHeight > window.innerHeight),
      "the page is not taller than the window",
    );
    assert.deepEqual(await page.evaluate(() => window.shifts), []);
    await page.close();
  });
});

// A downloaded file checked on the page, on the site that nginx serves: chosen through the
// chooser, or dropped onto it; and, once the site has been visited, offline.
describe("a downloaded file, checked on the page", () => {
  let files;

  before(() => {
    files = scratchFolder("checked");
  });

  after(() => fs.rmSync(files, { recursive: true, force: true }));

  async function openWithTheCheck(url) {
    const page = await openSite(browser, url);
    await page.waitForSelector("#file-check:not([hidden])", { timeout: 10000 });
    return page;
  }

  test("chosen: each program and the zip known by content, under any name; the others said so", async (t) => {
    await withServer({ authority: home.authority }, async (server) => {
      const page = await openWithTheCheck(server.url);
      for (const said of await checkEachFile(checkThroughPuppeteer(page), filesToCheck(files))) {
        t.diagnostic(said);
      }
      await page.close();
    });
  });

  test("dropped onto the chooser: known by content", async () => {
    await withServer({ authority: home.authority }, async (server) => {
      const page = await openWithTheCheck(server.url);
      const bytes = fs.readFileSync(path.join(process.env.ZORV_KIT_FOLDER, "zorv-linux"));
      await page.evaluate((base64) => {
        const transfer = new DataTransfer();
        const content = Uint8Array.from(atob(base64), (character) => character.charCodeAt(0));
        transfer.items.add(new File([content], "zorv-linux (1)"));
        const drop = new DragEvent("drop", {
          dataTransfer: transfer,
          bubbles: true,
          cancelable: true,
        });
        document.getElementById("checked-file").dispatchEvent(drop);
      }, bytes.toString("base64"));
      const expected = [
        textOf("en", "fileIs", { name: "zorv-linux", version: process.env.ZORV_VERSION }),
      ];
      await page.waitForFunction(
        (said) =>
          [...document.querySelectorAll("#file-said p")].map((p) => p.textContent).join("\n") ===
          said,
        { timeout: 10000 },
        expected.join("\n"),
      );
      await page.close();
    });
  });

  test("offline once visited: the programs are not listed, and a file is checked as online", async () => {
    let url;
    await withServer({ authority: home.authority }, async (server) => {
      url = server.url;
      const visit = await openWithTheCheck(url);
      await waitForStore(visit);
      await visit.close();
    });
    const page = await browser.newPage();
    await page.setOfflineMode(true);
    await page.goto(url);
    await page.waitForSelector("#file-check:not([hidden])", { timeout: 10000 });
    assert.equal(await page.$eval("#downloads", (section) => section.hidden), true);
    await checkEachFile(checkThroughPuppeteer(page), filesToCheck(files));
    await page.close();
  });
});

// The site in Firefox ESR, headless, served by nginx over HTTPS with a certificate that its
// profile trusts: the page downloads tag.txt and lists the programs, opens and downloads again with
// the server stopped, shows a newer build within two visits, and works under a sub-path; with no
// service worker at all (as in a private window) it works online as before. It checks a downloaded
// file, and reads a camera's film of the clock to film, an AVI and an MP4.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { outcomeLines, scratchFolder, startFirefox, takeDownload } from "./support/browsers.mjs";
import { checkEachFile, checkThroughPuppeteer, filesToCheck } from "./support/file-check.mjs";
import {
  assertWithinAFrame,
  filmsForEveryBrowser,
  frameShown,
  measure,
  readFilm,
  throughPuppeteer,
} from "./support/film-reading.mjs";
import { filmZone } from "./support/films.mjs";
import {
  TestAuthority,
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

let authority;
let scratch;
let downloads;

before(() => {
  authority = new TestAuthority();
  scratch = scratchFolder("firefox-site");
  downloads = path.join(scratch, "downloads");
  fs.mkdirSync(downloads);
});

after(() => {
  authority?.remove();
  fs.rmSync(scratch, { recursive: true, force: true });
});

// Firefox with a profile of its own that trusts the test authority, and the preferences given, in
// the environment given.
async function withFirefox(preferences, use, environment = {}) {
  const profile = authority.trustIn(fs.mkdtempSync(path.join(scratch, "profile-")));
  const browser = await startFirefox(downloads, environment, { profile, preferences });
  try {
    return await use(browser);
  } finally {
    await browser.close();
  }
}

// Clicks the button: the outcome's lines, and the downloaded tag.txt.
async function download(page) {
  await page.click("#write");
  await page.waitForFunction(() => document.getElementById("outcome").childElementCount > 0);
  return {
    lines: await outcomeLines(page),
    file: (await takeDownload(downloads, "tag.txt")).toString("latin1"),
  };
}

function assertDownloaded({ lines, file }) {
  assert.equal(lines[0], "tag file downloaded. content:");
  assert.match(lines[1], /^\[date\] \d{4}\/\d\d\/\d\d \d\d:\d\d:\d\d$/);
  assert.equal(file, `${lines[1]}\r\n`);
}

test("served, then offline: downloads tag.txt, lists the programs, and again with the server stopped", async (t) => {
  await withFirefox({}, async (browser) => {
    let url;
    await withServer({ authority }, async (server) => {
      url = server.url;
      const page = await openSite(browser, url);
      assert.deepEqual(
        (await waitForDownloads(page)).map(([text]) => text),
        expectedDownloads(),
      );
      assertDownloaded(await download(page));
      assert.deepEqual(await waitForStore(page), [`zorv ${storeBuildOf(sitePath)} ${url}`]);
      await page.close();
    });
    const page = await openSite(browser, url);
    assertDownloaded(await download(page));
    await page.waitForSelector(programsInPlaceSelector, { timeout: 10000 });
    assert.equal(
      await page.evaluate(new Function(programsUnavailableScript)),
      textOf("en", "programsUnavailable"),
    );
    t.diagnostic(`Firefox ${await browser.version()}`);
  });
});

test("a newer build in its place is shown within two visits, and the old store is gone", async () => {
  await withFirefox({}, async (browser) => {
    const footer = "zorv, a newer build";
    const { page, newStore } = await visitsAcrossANewerBuild(browser, authority, scratch, footer);
    assert.equal(await page.$eval("footer", (element) => element.textContent), footer);
    assert.deepEqual(await page.evaluate(() => caches.keys()), [newStore]);
  });
});

test("under a sub-path: the page, its worker and its links stay in the site's folder", async () => {
  const root = path.join(scratch, "sub-path");
  fs.cpSync(sitePath, path.join(root, "tools/zorv"), { recursive: true });
  await withFirefox({}, async (browser) => {
    await withServer({ authority, root, sitePathInRoot: "tools/zorv/" }, async (server) => {
      const page = await openSite(browser, server.url);
      for (const [text, link] of await waitForDownloads(page)) {
        assert.equal(link, server.url + text.split(":")[0]);
      }
      await waitForStore(page);
      assert.equal(
        await page.evaluate(async () => (await navigator.serviceWorker.ready).scope),
        server.url,
      );
      assertDownloaded(await download(page));
    });
  });
});

test("without service workers, as in a private window: works online as before", async () => {
  await withFirefox({ "dom.serviceWorkers.enabled": false }, async (browser) => {
    await withServer({ authority }, async (server) => {
      const page = await openSite(browser, server.url);
      assert.equal(await page.evaluate(() => "serviceWorker" in navigator), false);
      assert.equal((await waitForDownloads(page)).length, 4);
      assertDownloaded(await download(page));
    });
  });
});

test("a downloaded file checked on the page: each program and the zip known by content under any name, the others said so; the same with the server stopped", async (t) => {
  const files = path.join(scratch, "checked");
  await withFirefox({}, async (browser) => {
    let url;
    await withServer({ authority }, async (server) => {
      url = server.url;
      const page = await openSite(browser, url);
      await page.waitForSelector("#file-check:not([hidden])", { timeout: 10000 });
      for (const said of await checkEachFile(checkThroughPuppeteer(page), filesToCheck(files))) {
        t.diagnostic(said);
      }
      await waitForStore(page);
      await page.close();
    });
    const page = await openSite(browser, url);
    await page.waitForSelector("#file-check:not([hidden])", { timeout: 10000 });
    await checkEachFile(checkThroughPuppeteer(page), filesToCheck(files));
  });
});

test("a camera's film read: an AVI of MJPEG and an MP4 of H.264, each within a frame of the truth", async (t) => {
  const films = await filmsForEveryBrowser(scratch);
  await withFirefox(
    {},
    (browser) =>
      withServer({ authority }, async (server) => {
        const page = await openSite(browser, server.url);
        await page.waitForSelector("#film-read:not([hidden])", { timeout: 10000 });
        const film = throughPuppeteer(page);
        for (const truth of films) {
          const took = await readFilm(film, truth.path);
          const said = await measure(film, (await frameShown(film, truth)).stamp);
          t.diagnostic(`${path.basename(truth.path)}: ${JSON.stringify(said)} in ${took} ms`);
          assertWithinAFrame(said, truth.behind, 1000 / truth.fps);
        }
        assert.deepEqual(page.errors, []);
      }),
    { TZ: filmZone },
  );
});

// The site in WebKitGTK, the engine of Safari's family, through its WebDriver, served by nginx over
// HTTPS with a certificate that the session trusts: the page downloads tag.txt and lists the
// programs, opens and downloads again with the server stopped, shows a newer build within two
// visits, and works under a sub-path. It checks a downloaded file, and reads a camera's film of the
// clock to film, an AVI and an MP4.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { scratchFolder, takeDownload } from "./support/browsers.mjs";
import { VirtualDisplay } from "./support/display.mjs";
import { checkEachFile, filesToCheck } from "./support/file-check.mjs";
import {
  assertWithinAFrame,
  filmsForEveryBrowser,
  frameShown,
  measure,
  readFilm,
} from "./support/film-reading.mjs";
import { filmZone } from "./support/films.mjs";
import {
  TestAuthority,
  expectedDownloads,
  listedDownloadsScript,
  makeNewerSite,
  programsInPlaceSelector,
  programsUnavailableScript,
  sitePath,
  storeBuildOf,
  withServer,
} from "./support/site.mjs";
import { textOf } from "./support/texts.mjs";
import { WebKit } from "./support/webdriver.mjs";

let display;
let authority;
let scratch;

before(async () => {
  display = await VirtualDisplay.start();
  authority = new TestAuthority();
  scratch = scratchFolder("webkit-site");
});

after(() => {
  display?.stop();
  authority?.remove();
  fs.rmSync(scratch, { recursive: true, force: true });
});

// A WebKit session of the test's own, whose downloads go into HOME, in the environment given.
async function withWebKit(use, environment = {}) {
  const home = fs.mkdtempSync(path.join(scratch, "home-"));
  const webKit = await WebKit.start(
    display,
    { HOME: home, ...environment },
    { certificate: authority.serverCertificate },
  );
  webKit.home = home;
  try {
    return await use(webKit);
  } finally {
    await webKit.stop();
  }
}

async function openSite(webKit, url) {
  await webKit.open(url);
  await webKit.waitUntil("return !document.getElementById('write').hidden");
}

function stores(webKit) {
  return webKit.runAsync("caches.keys().then(arguments[0])");
}

// Waits until the service worker controls the page (it has taken over) and the store is the one
// named.
async function waitForStore(webKit, name) {
  await webKit.waitUntil("return navigator.serviceWorker.controller !== null", 20000);
  const deadline = Date.now() + 20000;
  while ((await stores(webKit)).join() !== name) {
    assert.ok(Date.now() < deadline, `the store is not ${name}: ${await stores(webKit)}`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

async function waitForDownloads(webKit) {
  await webKit.waitUntil(`return document.querySelector("${programsInPlaceSelector}") !== null`);
  return webKit.run(listedDownloadsScript);
}

// The check as a user makes it: the file chosen through the page's chooser.
async function checkThroughWebDriver(webKit) {
  await webKit.waitUntil("return !document.getElementById('file-check').hidden");
  const chooser = await webKit.element("#checked-file");
  return {
    choose: (file) => webKit.sessionCommand("POST", `/element/${chooser}/value`, { text: file }),
    run: (script) => webKit.run(script),
  };
}

async function download(webKit) {
  await webKit.click(await webKit.element("#write"));
  await webKit.waitUntil("return document.getElementById('outcome').childElementCount > 0");
  const lines = await webKit.run(
    "return [...document.querySelectorAll('#outcome p')].map((p) => p.textContent)",
  );
  assert.equal(lines[0], "tag file downloaded. content:");
  assert.match(lines[1], /^\[date\] \d{4}\/\d\d\/\d\d \d\d:\d\d:\d\d$/);
  assert.equal((await takeDownload(webKit.home, "tag.txt")).toString("latin1"), `${lines[1]}\r\n`);
}

test("served, then offline: downloads tag.txt, lists the programs, and again with the server stopped", async (t) => {
  await withWebKit(async (webKit) => {
    let url;
    await withServer({ authority }, async (server) => {
      url = server.url;
      await openSite(webKit, url);
      assert.deepEqual(
        (await waitForDownloads(webKit)).map(([text]) => text),
        expectedDownloads(),
      );
      await download(webKit);
      await waitForStore(webKit, `zorv ${storeBuildOf(sitePath)} ${url}`);
    });
    await openSite(webKit, url);
    await download(webKit);
    await waitForDownloads(webKit);
    assert.equal(await webKit.run(programsUnavailableScript), textOf("en", "programsUnavailable"));
    t.diagnostic(webKit.version);
  });
});

test("a newer build in its place is shown within two visits, and the old store is gone", async () => {
  const root = path.join(scratch, "root");
  fs.cpSync(sitePath, root, { recursive: true });
  const newerSite = makeNewerSite(path.join(scratch, "newer"), "zorv, a newer build");
  await withWebKit(async (webKit) => {
    await withServer({ authority, root }, async (server) => {
      await openSite(webKit, server.url);
      await waitForStore(webKit, `zorv ${storeBuildOf(sitePath)} ${server.url}`);

      fs.rmSync(root, { recursive: true });
      fs.cpSync(newerSite, root, { recursive: true });
      await openSite(webKit, server.url);
      await waitForStore(webKit, `zorv ${storeBuildOf(newerSite)} ${server.url}`);
      await openSite(webKit, server.url);
      assert.equal(
        await webKit.run("return document.querySelector('footer').textContent"),
        "zorv, a newer build",
      );
    });
  });
});

test("under a sub-path: the page, its worker and its links stay in the site's folder", async () => {
  const root = path.join(scratch, "sub-path");
  fs.cpSync(sitePath, path.join(root, "tools/zorv"), { recursive: true });
  await withWebKit(async (webKit) => {
    await withServer({ authority, root, sitePathInRoot: "tools/zorv/" }, async (server) => {
      await openSite(webKit, server.url);
      for (const [text, link] of await waitForDownloads(webKit)) {
        assert.equal(link, server.url + text.split(":")[0]);
      }
      await waitForStore(webKit, `zorv ${storeBuildOf(sitePath)} ${server.url}`);
      assert.equal(
        await webKit.runAsync(
          "navigator.serviceWorker.ready.then((registration) => arguments[0](registration.scope))",
        ),
        server.url,
      );
      await download(webKit);
    });
  });
});

test("a downloaded file checked on the page: each program and the zip known by content under any name, the others said so; the same with the server stopped", async (t) => {
  const files = path.join(scratch, "checked");
  await withWebKit(async (webKit) => {
    let url;
    await withServer({ authority }, async (server) => {
      url = server.url;
      await openSite(webKit, url);
      for (const said of await checkEachFile(
        await checkThroughWebDriver(webKit),
        filesToCheck(files),
      )) {
        t.diagnostic(said);
      }
      await waitForStore(webKit, `zorv ${storeBuildOf(sitePath)} ${url}`);
    });
    await openSite(webKit, url);
    await checkEachFile(await checkThroughWebDriver(webKit), filesToCheck(files));
  });
});

test("a camera's film read: an AVI of MJPEG, and an MP4 of H.264 where WebKit decodes it, each within a frame of the truth", async (t) => {
  const films = await filmsForEveryBrowser(scratch);
  await withWebKit(
    (webKit) =>
      withServer({ authority }, async (server) => {
        await openSite(webKit, server.url);
        await webKit.waitUntil("return !document.getElementById('film-read').hidden");
        const chooser = await webKit.element("#film-file");
        const film = {
          choose: (file) =>
            webKit.sessionCommand("POST", `/element/${chooser}/value`, { text: file }),
          run: (script) => webKit.run(script),
        };
        for (const truth of films) {
          const took = await readFilm(film, truth.path);
          const said = await measure(film, (await frameShown(film, truth)).stamp);
          t.diagnostic(`${path.basename(truth.path)}: ${JSON.stringify(said)} in ${took} ms`);
          assertWithinAFrame(said, truth.behind, 1000 / truth.fps);
        }
      }),
    { TZ: filmZone },
  );
});

// Measures the served site in Debian's Chromium and prints the results as Markdown, for bench/run:
// - Lighthouse's performance score, first and largest contentful paint, total blocking time and
//   cumulative layout shift, the median of five runs, as a phone and as a desktop, in English and
//   (as a phone) in Arabic, beside the floor page's in that language: the page as its script leaves
//   it, with nothing to run;
// - the time from navigation to the button being ready (the module compiled), the median of 20:
//   online, each visit in a fresh profile (no service worker yet), and offline, with the server
//   stopped, the page coming from the service worker's store.
// The site is served by nginx with its own configuration, over HTTPS with a test authority, as the
// tests serve it (tests/web/support).
// Usage: node bench/site.mjs   (with ZORV_SITE and ZORV_SOURCE_FOLDER set)
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { scratchFolder, startHeadlessChromium } from "../tests/web/support/browsers.mjs";
import { lighthouseReport } from "../tests/web/support/lighthouse.mjs";
import { SiteServer, TestAuthority, sitePath } from "../tests/web/support/site.mjs";

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const authority = new TestAuthority();
const home = scratchFolder("home");
authority.trustIn(path.join(home, ".pki/nssdb"));

// The site with a floor page in each language measured beside its page: the page as its script
// leaves it in that language, with nothing left to run. Each in a folder of its own, as the hosts
// serve only the site's own names.
const root = scratchFolder("root");
fs.cpSync(sitePath, root, { recursive: true });
for (const language of ["en", "ar"]) {
  const browser = await startHeadlessChromium({}, [`--accept-lang=${language}`]);
  const page = await browser.newPage();
  await page.goto(pathToFileURL(path.join(sitePath, "index.html")).href);
  await page.waitForSelector("#write:not([hidden])");
  const shown = await page.evaluate(() => document.documentElement.outerHTML);
  await browser.close();
  fs.mkdirSync(path.join(root, `floor-${language}`));
  fs.writeFileSync(
    path.join(root, `floor-${language}/index.html`),
    `<!DOCTYPE html>\n${shown.replace(/<script[^>]*>.*?<\/script>/gs, "")}`,
  );
}
const server = await SiteServer.start({ authority, root });

const rows = [];
let lighthouseVersion;
for (const [formFactor, language, file] of [
  ["mobile", "en", ""],
  ["mobile", "en", "floor-en/"],
  ["mobile", "ar", ""],
  ["mobile", "ar", "floor-ar/"],
  ["desktop", "en", ""],
  ["desktop", "en", "floor-en/"],
]) {
  const runs = [];
  for (let run = 0; run < 5; ++run) {
    runs.push(lighthouseReport(server.url + file, formFactor, home, language));
  }
  lighthouseVersion = runs[0].lighthouseVersion;
  const audit = (id) => median(runs.map((report) => report.audits[id].numericValue));
  const score = median(runs.map((report) => report.categories.performance.score * 100));
  const what = `${file === "" ? "the page" : "the floor page"}, ${language}`;
  rows.push(
    `| ${formFactor}, ${what} | ${score} | ${(audit("first-contentful-paint") / 1000).toFixed(2)} s | ` +
      `${(audit("largest-contentful-paint") / 1000).toFixed(2)} s | ` +
      `${audit("total-blocking-time").toFixed(0)} ms | ${audit("cumulative-layout-shift").toFixed(3)} |`,
  );
}

// The moment the button shows, on the page's clock (from the start of navigation).
function recordButtonReady() {
  new MutationObserver((changes, observer) => {
    if (document.getElementById("write")?.hidden === false) {
      window.buttonReady = performance.now();
      observer.disconnect();
    }
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ["hidden"] });
}

async function buttonReady(context) {
  const page = await context.newPage();
  await page.evaluateOnNewDocument(recordButtonReady);
  await page.goto(server.url);
  await page.waitForFunction(() => window.buttonReady !== undefined);
  const ready = await page.evaluate(() => window.buttonReady);
  await page.close();
  return ready;
}

const browser = await startHeadlessChromium({ HOME: home });
const online = [];
for (let visit = 0; visit < 20; ++visit) {
  const context = await browser.createBrowserContext();
  online.push(await buttonReady(context));
  await context.close();
}
const context = await browser.createBrowserContext();
await buttonReady(context);
const page = await context.newPage();
await page.goto(server.url);
await page.waitForFunction(async () => (await caches.keys()).length > 0);
await page.close();
await server.stop();
const offline = [];
for (let visit = 0; visit < 20; ++visit) {
  offline.push(await buttonReady(context));
}
const version = await browser.version();
await browser.close();
authority.remove();
for (const folder of [home, root]) {
  fs.rmSync(folder, { recursive: true, force: true });
}

console.log(`Lighthouse ${lighthouseVersion} against the served site, with ${version}, the median of five runs:

| | performance | first contentful paint | largest contentful paint | total blocking time | cumulative layout shift |
|---|---|---|---|---|---|
${rows.join("\n")}

From navigation to the button being ready, in ${version}, headless, the median of 20:

| online, first visit | offline, from the service worker |
|---|---|
| ${median(online).toFixed(1)} ms | ${median(offline).toFixed(1)} ms |`);

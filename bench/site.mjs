// Measures the served site in Debian's Chromium and prints the results as Markdown, for bench/run:
// - Lighthouse's performance score, first and largest contentful paint, total blocking time and
//   cumulative layout shift, the median of five runs, as a phone and as a desktop, in English and
//   (as a phone) in Arabic and Japanese, beside the floor page's in that language: the served page
//   as its script leaves it once the programs' list is shown, with nothing to run; the page and its
//   floor alternate, run by run;
// - each long task of the page's main thread with the processor slowed four times, and what ran in
//   it, and the page's script time in all until it is quiet (bench/page-tasks.mjs), in the same
//   three languages, the load of median script time of three;
// - the time from navigation to the button being ready (the module compiled), the median of 20:
//   online, each visit in a fresh profile (no service worker yet), and offline, with the server
//   stopped, the page coming from the service worker's store.
// The site is served by nginx with its own configuration, over HTTPS with a test authority, as the
// tests serve it (tests/web/support).
// Usage: node bench/site.mjs   (with ZORV_SITE and ZORV_SOURCE_FOLDER set)
import fs from "node:fs";
import path from "node:path";
import { scratchFolder, startHeadlessChromium } from "../tests/web/support/browsers.mjs";
import { lighthouseReport } from "../tests/web/support/lighthouse.mjs";
import { SiteServer, TrustingHome, sitePath } from "../tests/web/support/site.mjs";
import { ScriptSources, describeTask, pageTasks } from "./page-tasks.mjs";

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const home = new TrustingHome();

// The site with a floor page in each language measured beside its page: the served page as its
// script leaves it in that language once the programs are listed, with nothing left to run. Each
// in a folder of its own, as the hosts serve only the site's own names.
const root = scratchFolder("root");
fs.cpSync(sitePath, root, { recursive: true });
const server = await SiteServer.start({ authority: home.authority, root });
const languages = ["en", "ar", "ja"];
for (const language of languages) {
  const browser = await startHeadlessChromium({ HOME: home.path }, [`--accept-lang=${language}`]);
  const page = await browser.newPage();
  await page.goto(server.url);
  await page.waitForSelector("#write:not([hidden])");
  await page.waitForSelector("#file-check:not([hidden])");
  const shown = await page.evaluate(() => document.documentElement.outerHTML);
  await browser.close();
  fs.mkdirSync(path.join(root, `floor-${language}`));
  fs.writeFileSync(
    path.join(root, `floor-${language}/index.html`),
    `<!DOCTYPE html>\n${shown.replace(/<script[^>]*>.*?<\/script>|<link[^>]*>/gs, "")}`,
  );
}

const rows = [];
let lighthouseVersion;
for (const [formFactor, language] of [
  ...languages.map((language) => ["mobile", language]),
  ["desktop", "en"],
]) {
  const runs = { page: [], floor: [] };
  for (let run = 0; run < 5; ++run) {
    for (const [what, file] of [
      ["page", ""],
      ["floor", `floor-${language}/`],
    ]) {
      runs[what].push(lighthouseReport(server.url + file, formFactor, home.path, language));
    }
  }
  lighthouseVersion = runs.page[0].lighthouseVersion;
  for (const [what, reports] of Object.entries(runs)) {
    const audit = (id) => median(reports.map((report) => report.audits[id].numericValue));
    const score = median(reports.map((report) => report.categories.performance.score * 100));
    rows.push(
      `| ${formFactor}, ${what === "page" ? "the page" : "the floor page"}, ${language} | ${score} | ` +
        `${audit("first-contentful-paint").toFixed(0)} ms | ` +
        `${audit("largest-contentful-paint").toFixed(0)} ms | ` +
        `${audit("total-blocking-time").toFixed(0)} ms | ` +
        `${audit("cumulative-layout-shift").toFixed(3)} |`,
    );
  }
}

const sources = new ScriptSources(
  path.join(sitePath, "index.html"),
  path.join(process.env.ZORV_SOURCE_FOLDER, "build/web/web/page.js"),
  process.env.ZORV_SOURCE_FOLDER,
);
const taskRows = [];
for (const language of languages) {
  const loads = [];
  for (let load = 0; load < 3; ++load) {
    loads.push(await pageTasks(server.url, language, { HOME: home.path }, sources));
  }
  const { longTasks, scriptTime } = loads.sort((a, b) => a.scriptTime - b.scriptTime)[1];
  const listed = longTasks.map(describeTask).join("<br>") || "none";
  const counts = loads.map((load) => load.longTasks.length).join(", ");
  taskRows.push(`| ${language} | ${scriptTime.toFixed(0)} ms | ${counts} | ${listed} |`);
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

const browser = await startHeadlessChromium({ HOME: home.path });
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
home.remove();
fs.rmSync(root, { recursive: true, force: true });

console.log(`Lighthouse ${lighthouseVersion} against the served site, with ${version}, the median of five runs:

| | performance | first contentful paint | largest contentful paint | total blocking time | cumulative layout shift |
|---|---|---|---|---|---|
${rows.join("\n")}

The page's main thread with the processor slowed four times, from navigation until quiet, in
${version}: its script time in all and each task over 50 ms, with what ran in it (the load of
median script time of three; the long tasks of each load counted):

| | script time | long tasks in each load | the long tasks of the median load |
|---|---|---|---|
${taskRows.join("\n")}

From navigation to the button being ready, in ${version}, headless, the median of 20:

| online, first visit | offline, from the service worker |
|---|---|
| ${median(online).toFixed(1)} ms | ${median(offline).toFixed(1)} ms |`);

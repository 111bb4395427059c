// Debian's browsers, started as a user's would be: Chromium with a window (its save dialog needs
// one) and Firefox ESR headless, both through puppeteer-core; and WebKitGTK, the engine of
// Safari's family, through its own WebDriver.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { pathToFileURL } from "node:url";
import puppeteer from "puppeteer-core";

// The page that the kit holds: what the user opens.
export const pagePath = process.env.ZORV_PAGE;
export const pageUrl = pagePath && pathToFileURL(pagePath).href;

export function scratchFolder(name) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `zorv-${name}-`));
}

// This machine's network is closed: Chromium's own connections (updates, sync) are turned off.
export const chromiumArguments = [
  "--no-sandbox", // as root
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
];

// Chromium with a window. The environment given may add a HOME, whose NSS database lists the
// authorities it trusts.
export async function startChromium(display, moreArguments = [], environment = {}) {
  return puppeteer.launch({
    executablePath: "/usr/bin/chromium",
    headless: false,
    env: { ...process.env, ...environment, DISPLAY: display.name },
    userDataDir: scratchFolder("chromium"),
    args: [
      ...chromiumArguments,
      "--window-position=0,0",
      "--window-size=800,600",
      ...moreArguments,
    ],
  });
}

// Chromium headless (no save dialog), in the environment given, as startChromium's.
export async function startHeadlessChromium(environment = {}, moreArguments = []) {
  return puppeteer.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    env: { ...process.env, ...environment },
    userDataDir: scratchFolder("chromium"),
    args: [...chromiumArguments, ...moreArguments],
  });
}

// Firefox ESR, headless, saving downloads into the folder given without asking; with the regional
// settings of the environment's LANG (and LOCPATH), and its TZ; in the profile folder given (whose
// NSS database lists the authorities it trusts) and with the preferences given, if any.
export async function startFirefox(downloads, environment = {}, { profile, preferences } = {}) {
  return puppeteer.launch({
    browser: "firefox",
    executablePath: "/usr/bin/firefox-esr",
    headless: true,
    env: { ...process.env, ...environment },
    userDataDir: profile,
    extraPrefsFirefox: {
      ...preferences,
      "browser.download.dir": downloads,
      "browser.download.folderList": 2,
      "browser.download.useDownloadDir": true,
      "browser.download.always_ask_before_handling_new_types": false,
      // The downloads panel, which opens on the first download, would take the keyboard.
      "browser.download.alwaysOpenPanel": false,
      "intl.regional_prefs.use_os_locales": true,
    },
  });
}

// The page's outcome: the lines of its status element.
export async function outcomeLines(page) {
  return page.$$eval("#outcome p", (paragraphs) => paragraphs.map((p) => p.textContent));
}

// A downloaded file, once it is whole (a browser may write it under another name first), anywhere
// in the folder; taken away, so that the next download gets the same name.
export async function takeDownload(folder, name, patience = 10000) {
  const deadline = Date.now() + patience;
  for (;;) {
    const found = fs
      .readdirSync(folder, { recursive: true })
      .find((file) => path.basename(file) === name);
    if (found !== undefined) {
      const content = fs.readFileSync(path.join(folder, found));
      fs.rmSync(path.join(folder, found));
      return content;
    }
    if (Date.now() > deadline) {
      throw new Error(`nothing was downloaded as ${name}: ${fs.readdirSync(folder)}`);
    }
    await sleep(100);
  }
}

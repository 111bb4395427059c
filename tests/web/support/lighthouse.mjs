// Lighthouse (the npm package that tests/web/package-lock.json pins) with Debian's Chromium.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { chromiumArguments } from "./browsers.mjs";

const lighthouse = createRequire(import.meta.url).resolve("lighthouse/cli/index.js");

// Chromium headless, with its own connections turned off on this closed network.
const chromiumFlags = ["--headless=new", ...chromiumArguments];

// Lighthouse's report for the address, as a phone ("mobile") or a desktop sees it, with Chromium
// in the HOME given (whose NSS database trusts the site's authority) preferring the language given.
// A run that Chromium could not start measuring (one in twenty here: NO_NAVSTART) is made again,
// up to three times.
export function lighthouseReport(url, formFactor, home, language = "en-US") {
  const output = path.join(home, `lighthouse-${formFactor}-${language}.json`);
  const flags = [...chromiumFlags, `--accept-lang=${language}`];
  for (let attempt = 1; ; ++attempt) {
    try {
      execFileSync(
        process.execPath,
        [
          lighthouse,
          url,
          "--output=json",
          `--output-path=${output}`,
          "--quiet",
          `--chrome-flags=${flags.join(" ")}`,
          ...(formFactor === "desktop" ? ["--preset=desktop"] : []),
        ],
        { env: { ...process.env, HOME: home, CHROME_PATH: "/usr/bin/chromium" } },
      );
    } catch (error) {
      // A run that could not start measuring may also end Lighthouse with an error.
      if (attempt < 3 && /NO_NAVSTART/.test(String(error.stderr ?? error))) {
        continue;
      }
      throw error;
    }
    const report = JSON.parse(fs.readFileSync(output, "utf8"));
    if (report.runtimeError === undefined || attempt === 3) {
      return report;
    }
  }
}

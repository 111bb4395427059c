import { execFileSync } from "node:child_process";

// A glibc locale built into a folder of the test's own (LOCPATH), for browsers that take their
// regional settings from the system's.
function buildLocale(folder, source) {
  execFileSync("localedef", ["-i", source, "-f", "UTF-8", `${folder}/${source}.UTF-8`]);
}

// The environment of a browser in the region (from systemRegions), with its locale built into the
// folder given.
export function regionEnvironment({ language, timeZone }, folder) {
  buildLocale(folder, language);
  return { LANG: `${language}.UTF-8`, LC_ALL: "", LOCPATH: folder, TZ: timeZone };
}

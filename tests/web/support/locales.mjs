import { execFileSync } from "node:child_process";

// A glibc locale built into a folder of the test's own (LOCPATH), for browsers that take their
// regional settings from the system's.
export function buildLocale(folder, source) {
  execFileSync("localedef", ["-i", source, "-f", "UTF-8", `${folder}/${source}.UTF-8`]);
}

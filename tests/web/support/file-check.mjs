// A downloaded file checked on the site's page, with files that the test makes: each of the kit's
// programs and its zip, under its own name and under another; a copy of zorv.exe with one byte
// changed, under its name; an empty file; a file of 65 MiB. What the page says of each, in the
// language given; and, run in the page, what it said, and how many requests it has made.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { textOf } from "./texts.mjs";

const version = process.env.ZORV_VERSION;
const published = ["zorv.exe", "zorv-linux", "zorv-linux-arm64", `zorv-${version}.zip`];

// The cases, their files made in the folder given: { what, file, said(tag) }.
export function filesToCheck(folder) {
  const kit = process.env.ZORV_KIT_FOLDER;
  const made = (name, bytes) => {
    const file = path.join(folder, name);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, bytes);
    return file;
  };
  const cases = [];
  for (const name of published) {
    const bytes = fs.readFileSync(path.join(kit, name));
    const said = (tag) => [textOf(tag, "fileIs", { name, version })];
    cases.push({ what: `${name}, as published`, file: made(`own/${name}`, bytes), said });
    const renamed = made(`other/download (${cases.length}).bin`, bytes);
    cases.push({ what: `${name}, under another name`, file: renamed, said });
  }
  const changed = Buffer.from(fs.readFileSync(path.join(kit, "zorv.exe")));
  changed[changed.length >> 1] ^= 0x01;
  cases.push({
    what: "zorv.exe with one byte changed",
    file: made("changed/zorv.exe", changed),
    said: (tag) => [
      textOf(tag, "fileIsNone", { version }),
      textOf(tag, "fileNamedLike", { name: "zorv.exe" }),
    ],
  });
  cases.push({
    what: "an empty file",
    file: made("empty/zorv.exe", Buffer.alloc(0)),
    said: (tag) => [textOf(tag, "fileEmpty")],
  });
  const large = made("large/zorv.zip", Buffer.alloc(0));
  fs.truncateSync(large, 65 * 1024 * 1024);
  cases.push({
    what: "a file of 65 MiB",
    file: large,
    said: (tag) => [textOf(tag, "fileTooLarge")],
    large: true,
  });
  return cases;
}

// Run in the page before a file is chosen: records when the chooser changes and when the page
// says something of the file, on the page's clock.
const watchTheCheckScript = `
  window.fileCheck = { chosen: undefined, said: [] };
  document.getElementById("checked-file").addEventListener("change", () => {
    window.fileCheck.chosen = performance.now();
  });
  new MutationObserver(() => window.fileCheck.said.push(performance.now())).observe(
    document.getElementById("file-said"), { childList: true, subtree: true, characterData: true });
`;

// What the page says of the file: its paragraphs.
const saidScript = `return [...document.querySelectorAll("#file-said p")].map((p) => p.textContent);`;

// How many requests the page has made, as its resource timing lists them, leaving aside its
// measure of the web's time (HEAD manifest.webmanifest), which goes on for a while after load, and
// the file checker, the site's module that the first file chosen fetches.
const requestCountScript = `return performance
  .getEntriesByType("resource")
  .filter((entry) => !/\\/(manifest\\.webmanifest|file-checker\\.js)$/.test(entry.name)).length;`;

// Checks each case's file on the page in the language given, through the browser's own way of
// choosing a file (choose(file)) and of running a script in the page (run(script)): what the
// page says of each is its text, a file too large is answered within a second, and no request
// goes out meanwhile; with each answer shown, whenShown(what) is run. What was said, for the
// test's diagnostics.
export async function checkEachFile(
  { choose, run },
  cases,
  tag = "en",
  whenShown = async () => {},
) {
  const requestsBefore = await run(requestCountScript);
  const said = [];
  for (const { what, file, said: expected, large } of cases) {
    await run(watchTheCheckScript);
    await choose(file);
    const deadline = Date.now() + 10000;
    let shown = await run(saidScript);
    while (JSON.stringify(shown) !== JSON.stringify(expected(tag)) && Date.now() < deadline) {
      await new Promise((resolve) => setTimeout(resolve, 50));
      shown = await run(saidScript);
    }
    assert.deepEqual(shown, expected(tag), what);
    if (large) {
      const { chosen, said: changes } = await run("return window.fileCheck;");
      assert.ok(changes[0] - chosen < 1000, `${what}: answered after ${changes[0] - chosen} ms`);
    }
    await whenShown(what);
    said.push(`${what}: ${shown.join(" ")}`);
  }
  assert.equal(await run(requestCountScript), requestsBefore, "a request went out while checking");
  return said;
}

// The check as a user makes it in a browser that puppeteer drives: the file chosen through the
// page's chooser.
export function checkThroughPuppeteer(page) {
  return {
    choose: async (file) => (await page.$("#checked-file")).uploadFile(file),
    run: (script) => page.evaluate(new Function(script)),
  };
}

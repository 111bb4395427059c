// The page's texts as the page's build takes them from web/texts/: English is the reference, and a
// language that lacks a text, has one that English has not, drops a placeholder, or parts a count
// from its unit stops the build, which names the language and the text; a new language's file is all that a new language
// takes. Each case builds the page from a copy of web/ with one file changed.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { scratchFolder } from "./support/browsers.mjs";

const source = path.join(process.env.ZORV_SOURCE_FOLDER, "web");

// Builds the page from a copy of web/ whose texts the change given has changed: make-page.cmake's
// exit status, what it said, and the page.
function buildWith(change) {
  const folder = scratchFolder("texts");
  try {
    fs.cpSync(source, path.join(folder, "web"), { recursive: true });
    const texts = path.join(folder, "web/texts");
    change({
      read: (tag) => JSON.parse(fs.readFileSync(path.join(texts, `${tag}.json`), "utf8")),
      write: (tag, content) =>
        fs.writeFileSync(path.join(texts, `${tag}.json`), JSON.stringify(content)),
    });
    const page = path.join(folder, "page.html");
    const built = spawnSync("cmake", [
      "-D", `SCRIPT_FILE=${path.join(source, "script/main.js")}`, // any text will do as the script
      "-D", `STYLE_FILE=${path.join(source, "page.css")}`, // and as the style
      "-D", `SOURCE=${path.join(folder, "web")}`,
      "-D", "VERSION=0.0.0",
      "-D", `PAGE=${page}`,
      "-P", path.join(folder, "web/make-page.cmake"),
    ]); // prettier-ignore
    return {
      status: built.status,
      said: built.stderr.toString().replace(/\s+/g, " "),
      page: built.status === 0 ? fs.readFileSync(page, "utf8") : undefined,
    };
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

function changeTexts(tag, change) {
  return ({ read, write }) => {
    const language = read(tag);
    change(language.texts, language);
    write(tag, language);
  };
}

for (const [what, change, message] of [
  [
    "a text that a language lacks",
    changeTexts("de", (texts) => delete texts.write),
    'The language de lacks the text "write"',
  ],
  [
    "a text served beside the page that a language lacks",
    changeTexts("ko", (texts, language) => delete language.servedTexts.download),
    'The language ko lacks the text "download"',
  ],
  [
    "a text that English has not",
    changeTexts("ja", (texts) => (texts.welcome = "ようこそ")),
    'The language ja has the text "welcome", which English has not',
  ],
  [
    "a placeholder dropped",
    changeTexts("ar", (texts) => (texts.write = "اكتب الملف")),
    'The language ar has the placeholders "" in the text "write", where English has "{file}"',
  ],
  [
    "a placeholder that English has not",
    changeTexts("fr", (texts) => (texts.saveError = "Erreur {file} !")),
    'The language fr has the placeholders "{file}" in the text "saveError", where English has ""',
  ],
  [
    "a count parted from its unit",
    changeTexts("ru", (texts) => (texts.seconds = "{count} с")),
    'The language ru parts {count} from what follows it in the text "seconds": join them with a ' +
      "no-break space",
  ],
  [
    "a decimal mark that is none",
    changeTexts("de", (texts, language) => (language.decimal = "")),
    "The language de has no decimal",
  ],
  [
    "a direction that is none",
    changeTexts("he", (texts, language) => (language.direction = "up")),
    'The language he is written "up": ltr or rtl',
  ],
]) {
  test(`stops the build at ${what}, naming the language and the text`, () => {
    const { status, said } = buildWith(change);
    assert.notEqual(status, 0);
    assert.ok(said.includes(message), said);
  });
}

test("takes a new language from its file alone", () => {
  const { status, said, page } = buildWith(({ read, write }) => {
    const swedish = read("en");
    swedish.name = "Svenska";
    swedish.texts.heading = "zorv, generator av tag-filen för nyckelringskameror";
    write("sv", swedish);
  });
  assert.equal(status, 0, said);
  const { keys, languages } = JSON.parse(
    /<script type="application\/json" id="texts">(.*?)<\/script>/s.exec(page)[1],
  );
  assert.equal(languages.sv.name, "Svenska");
  assert.equal(
    languages.sv.texts[keys.indexOf("heading")],
    "zorv, generator av tag-filen för nyckelringskameror",
  );
  assert.equal(Object.keys(languages)[0], "en");
});

// The page's texts as the repository holds them (web/texts/*.json), for what the tests expect to
// read in each language.
import fs from "node:fs";
import path from "node:path";

const folder = path.join(process.env.ZORV_SOURCE_FOLDER, "web/texts");

// Every language's file, by its tag: its name, its direction and its texts, those that the page
// carries and those that the site serves beside it alike.
export const languages = Object.fromEntries(
  fs
    .readdirSync(folder)
    .filter((file) => file.endsWith(".json"))
    .map((file) => {
      const { servedTexts, texts, ...fields } = JSON.parse(
        fs.readFileSync(path.join(folder, file), "utf8"),
      );
      return [path.basename(file, ".json"), { ...fields, texts: { ...texts, ...servedTexts } }];
    }),
);

// The text for the key in the language, with its placeholders filled ({file} is tag.txt).
export function textOf(tag, key, values = {}) {
  const given = { file: "tag.txt", ...values };
  return languages[tag].texts[key].replace(/\{(\w+)\}/g, (_, name) => given[name]);
}

// A number as the language writes it, by the engine's own number formats.
export function numberIn(tag, number) {
  return new Intl.NumberFormat(tag).format(number);
}

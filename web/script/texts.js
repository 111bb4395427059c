// The page's texts in every language that it speaks, and what is made with the language shown:
// elements holding its texts, numbers and durations as it writes them.

// By the language's tag, English first: its name in itself, its direction, how it groups a number's
// digits, its decimal mark, what joins a duration's parts, and its texts by key. The page carries
// its own; the served site adds those that only it shows.
export const languages = {};

// Texts as the page's build writes them, its own or those that the site serves: their keys once,
// and each language's texts in the keys' order.
export function addTexts({ keys, languages: byTag }) {
  for (const [tag, { texts, ...fields }] of Object.entries(byTag)) {
    languages[tag] ??= { ...fields, texts: {} };
    keys.forEach((key, index) => (languages[tag].texts[key] = texts[index]));
  }
}

// The page's own texts, as its markup holds them.
export function takePageTexts() {
  addTexts(JSON.parse(document.getElementById("texts").textContent));
}

// The language that the page is shown in.
export let language = languages.en;

export function useLanguage(tag) {
  language = languages[tag];
}

// A name, a line or a hash, kept left to right in a page written right to left.
export function leftToRight(text, elementName = "span") {
  const element = document.createElement(elementName);
  element.dir = "ltr";
  element.textContent = text;
  return element;
}

// The element, holding the page's text for the key with each placeholder ({file}) replaced by what
// is given for it: tag.txt, unless given otherwise. An element given is copied at each place, as a
// text may name a placeholder twice.
export function fill(element, key, values = {}) {
  const given = { file: leftToRight("tag.txt"), ...values };
  const parts = language.texts[key].split(/\{(\w+)\}/);
  const filled = (part) =>
    given[part] instanceof Node ? given[part].cloneNode(true) : given[part];
  element.replaceChildren(...parts.map((part, index) => (index % 2 === 1 ? filled(part) : part)));
  return element;
}

export function paragraph(key, values) {
  return fill(document.createElement("p"), key, values);
}

// 40688 or 0.7 as the language writes it ("40,688", "40.688"; "0,7"), by its pattern of groups
// ("#,##0", or "#,##,##0" with groups of two above the first three) and its decimal mark: by hand,
// as the number formats of Intl take long to load on a slow phone.
export function formatNumber(number) {
  const pattern = language.numbers;
  const [separator] = /[^#0]/.exec(pattern);
  const groups = pattern.split(separator).map((group) => group.length);
  const first = groups.at(-1);
  const next = groups.length > 2 ? groups.at(-2) : first;
  let [digits, fraction] = String(number).split(".");
  let text = digits.slice(-first);
  for (digits = digits.slice(0, -first); digits !== ""; digits = digits.slice(0, -next)) {
    text = `${digits.slice(-next)}${separator}${text}`;
  }
  return fraction === undefined ? text : `${text}${language.decimal}${fraction}`;
}

// A length of time as a person reads it: in its largest unit and the next ("7 min 12 s",
// "3 h 2 min", "1 d"; "7分12秒" where the language joins its parts with nothing), the last
// rounded; under a second, in seconds ("1 s").
export function duration(milliseconds) {
  const units = [
    ["days", 86400],
    ["hours", 3600],
    ["minutes", 60],
    ["seconds", 1],
  ];
  const seconds = Math.abs(milliseconds) / 1000;
  const found = units.findIndex(([, size]) => seconds >= size);
  const largest = found === -1 ? units.length - 1 : found;
  const [, precision] = units[Math.min(largest + 1, units.length - 1)];
  let rest = Math.round(seconds / precision) * precision;
  const counts = units.map(([key, size]) => {
    const count = Math.floor(rest / size);
    rest -= count * size;
    return [key, count];
  });
  const first = counts.findIndex(([, count]) => count > 0);
  return counts
    .slice(first, first + 2)
    .filter(([, count]) => count > 0)
    .map(([key, count]) => countOf(key, count))
    .join(language.durationJoiner);
}

// A count of the unit that the key names, as the language writes it ("52 s").
export function countOf(key, count) {
  return language.texts[key].replace("{count}", formatNumber(count));
}

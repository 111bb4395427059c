// Which language the page speaks: the one chosen on this device before, else the first of the
// browser's that the page has; the picker changes it and remembers the choice. Showing a language
// puts its texts into the markup and sets the page's direction.
import { recall, remember } from "./memory.js";
import { fill, languages, useLanguage } from "./texts.js";

const languageMemory = "zorv language";
const picker = document.getElementById("language");

// The page's language for a tag that a browser gives: the whole tag, else its language, compared
// without regard to case; Chinese by its script, traditional for Taiwan, Hong Kong and Macao.
function pageLanguageFor(tag) {
  const subtags = tag.toLowerCase().split("-");
  if (subtags[0] === "zh") {
    const traditional =
      !subtags.includes("hans") &&
      subtags.some((subtag) => ["hant", "tw", "hk", "mo"].includes(subtag));
    return traditional ? "zh-Hant" : "zh-Hans";
  }
  const tags = Object.keys(languages);
  return (
    tags.find((known) => known.toLowerCase() === tag.toLowerCase()) ??
    tags.find((known) => known.toLowerCase() === subtags[0])
  );
}

export function firstLanguage() {
  const remembered = recall(languageMemory);
  if (Object.hasOwn(languages, remembered ?? "")) {
    return remembered;
  }
  const preferred = navigator.languages ?? [navigator.language];
  return preferred.map(pageLanguageFor).find((tag) => tag !== undefined) ?? "en";
}

// The language's texts in the markup, its direction and its name in the picker.
export function showLanguage(tag) {
  useLanguage(tag);
  const { direction, texts } = languages[tag];
  document.documentElement.lang = tag;
  document.documentElement.dir = direction;
  document.title = texts.heading;
  for (const element of document.querySelectorAll("[data-text]")) {
    fill(element, element.dataset.text);
  }
  picker.value = tag;
}

// Offers every language in the picker, each named in itself; a choice is shown, remembered, and
// handed to what shows the rest of the page again.
export function offerLanguages(showRestAgain) {
  for (const [tag, { name }] of Object.entries(languages)) {
    const option = new Option(name, tag);
    option.lang = tag;
    picker.append(option);
  }
  picker.addEventListener("change", () => {
    showLanguage(picker.value);
    showRestAgain();
    remember(languageMemory, picker.value);
  });
  document.getElementById("languages").hidden = false;
}

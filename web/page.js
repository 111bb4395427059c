// Reads the clock and the regional time separator, has the module make the tag file's bytes, and
// writes them onto the card through the browser's save dialog, or hands them over as a download
// where the browser has no such dialog.
"use strict";

const moduleBase64 = "@MODULE@";

// The page's texts in every language that it speaks, by the language's tag, English first: the
// language's name in itself, its direction, how it groups a number's digits, and its texts by key.
const languages = JSON.parse(document.getElementById("texts").textContent);
const languageMemory = "zorv language";

const button = document.getElementById("write");
const webTimeButton = document.getElementById("write-web-time");
const lineNow = document.querySelector("#now code");
const clockCheck = document.getElementById("clock-check");
const outcome = document.getElementById("outcome");
const downloads = document.getElementById("downloads");
const picker = document.getElementById("language");

let language = languages.en;
// What the page shows beyond its markup, kept so that a change of language can show it again.
let shownOutcome;
let listedPrograms;
let webClockOffset; // the web's time less the device's, in milliseconds, once found far off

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

// The language chosen on this device before, else the first of the browser's that the page has.
function firstLanguage() {
  let remembered;
  try {
    remembered = localStorage.getItem(languageMemory);
  } catch {
    // Storage turned off: the browser's languages decide.
  }
  if (Object.hasOwn(languages, remembered ?? "")) {
    return remembered;
  }
  const preferred = navigator.languages ?? [navigator.language];
  return preferred.map(pageLanguageFor).find((tag) => tag !== undefined) ?? "en";
}

// A name, a line or a hash, kept left to right in a page written right to left.
function leftToRight(text, elementName = "span") {
  const element = document.createElement(elementName);
  element.dir = "ltr";
  element.textContent = text;
  return element;
}

// The element, holding the page's text for the key with each placeholder ({file}) replaced by what
// is given for it: tag.txt, unless given otherwise.
function fill(element, key, values = {}) {
  const given = { file: leftToRight("tag.txt"), ...values };
  const parts = language.texts[key].split(/\{(\w+)\}/);
  element.replaceChildren(...parts.map((part, index) => (index % 2 === 1 ? given[part] : part)));
  return element;
}

function paragraph(key, values) {
  return fill(document.createElement("p"), key, values);
}

// 40688 as the language writes it ("40,688", "40.688"), by its pattern of groups ("#,##0", or
// "#,##,##0" with groups of two above the first three): by hand, as the number formats of Intl
// take long to load on a slow phone.
function formatNumber(number, pattern) {
  const [separator] = /[^#0]/.exec(pattern);
  const groups = pattern.split(separator).map((group) => group.length);
  const first = groups.at(-1);
  const next = groups.length > 2 ? groups.at(-2) : first;
  let digits = String(number);
  let text = digits.slice(-first);
  for (digits = digits.slice(0, -first); digits !== ""; digits = digits.slice(0, -next)) {
    text = `${digits.slice(-next)}${separator}${text}`;
  }
  return text;
}

// Shows the outcome: its first line, then the tag line (as code) and advice where given, by their
// texts' keys.
function show(heading, line, advice) {
  shownOutcome = { heading, line, advice };
  showOutcome();
}

function showOutcome() {
  if (shownOutcome === undefined) {
    return;
  }
  const { heading, line, advice } = shownOutcome;
  const paragraphs = [paragraph(heading)];
  if (line !== undefined) {
    const code = document.createElement("p");
    code.append(leftToRight(line, "code"));
    paragraphs.push(code);
  }
  if (advice !== undefined) {
    paragraphs.push(paragraph(advice));
  }
  outcome.replaceChildren(...paragraphs);
}

// Puts the language's texts everywhere on the page: what the markup holds, the outcome shown, the
// programs listed and what is said of the clock.
function showLanguage(tag) {
  language = languages[tag];
  document.documentElement.lang = tag;
  document.documentElement.dir = language.direction;
  document.title = language.texts.heading;
  for (const element of document.querySelectorAll("[data-text]")) {
    fill(element, element.dataset.text);
  }
  picker.value = tag;
  showOutcome();
  showPrograms();
  showClockCheck();
}

for (const [tag, { name }] of Object.entries(languages)) {
  const option = new Option(name, tag);
  option.lang = tag;
  picker.append(option);
}
picker.addEventListener("change", () => {
  showLanguage(picker.value);
  try {
    localStorage.setItem(languageMemory, picker.value);
  } catch {
    // Not kept: the page still changes.
  }
});
showLanguage(firstLanguage());
document.getElementById("languages").hidden = false;
document.getElementById("now").hidden = false;

// The text between the hour and the minute in the browser's regional time format, 24-hour clock.
function regionalTimeSeparator(moment) {
  const format = new Intl.DateTimeFormat(undefined, {
    hour: "2-digit",
    minute: "2-digit",
    hourCycle: "h23",
  });
  const parts = format.formatToParts(moment);
  const afterHour = parts[parts.findIndex((part) => part.type === "hour") + 1];
  return afterHour?.type === "literal" ? afterHour.value : "";
}

// The tag file's bytes for the clock's moment now, local time, moved by the milliseconds given;
// empty when the line cannot hold it.
function composeTagFile(module, offset = 0) {
  const now = new Date(Date.now() + offset);
  const separator = regionalTimeSeparator(now);
  const size = module.composeTagFile(
    now.getFullYear(),
    now.getMonth() + 1,
    now.getDate(),
    now.getHours(),
    now.getMinutes(),
    now.getSeconds(),
    separator.length,
    separator.length > 0 ? separator.charCodeAt(0) : 0,
  );
  return new Uint8Array(module.memory.buffer, module.tagFileContent(), size).slice();
}

// The tag file's bytes for now, for writing: a moment that the line cannot hold fails the write.
function tagFileNow(module, offset) {
  const bytes = composeTagFile(module, offset);
  if (bytes.length === 0) {
    throw new RangeError("the clock is beyond the tag line");
  }
  return bytes;
}

function lineOf(bytes) {
  return new TextDecoder().decode(bytes).trimEnd();
}

// Shows, under the heading, the line that a write would give now, kept to the second; none where
// the line cannot hold the clock. Its place is held from the start, so nothing moves.
function showLineNow(module) {
  const bytes = composeTagFile(module);
  if (bytes.length > 0) {
    lineNow.textContent = lineOf(bytes);
  }
  lineNow.classList.toggle("pending", bytes.length === 0);
  setTimeout(() => showLineNow(module), Math.max(100, 1000 - (Date.now() % 1000)));
}

// Writes the tag file into the file that the user picks, in place of what it held, with the clock
// read once the dialog has closed (finding the card in it may take a while); the bytes written, or
// undefined when the user cancels the dialog.
async function saveThroughDialog(module, offset) {
  let file;
  try {
    file = await window.showSaveFilePicker({ suggestedName: "tag.txt" });
  } catch (error) {
    if (error.name === "AbortError") {
      return undefined;
    }
    throw error;
  }
  const bytes = tagFileNow(module, offset);
  const writable = await file.createWritable();
  try {
    await writable.write(bytes);
    await writable.close();
  } catch (error) {
    await writable.abort().catch(() => {});
    throw error;
  }
  return bytes;
}

function download(module, offset) {
  const bytes = tagFileNow(module, offset);
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([bytes], { type: "text/plain" }));
  link.download = "tag.txt";
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  return bytes;
}

// Writes the line of the device's clock, or of the web's time: the device's moved by the offset.
async function writeTagFile(module, offset = 0) {
  shownOutcome = undefined;
  outcome.replaceChildren();
  // A clock beyond the line's last year writes nothing, and opens no dialog.
  if (composeTagFile(module, offset).length === 0) {
    show("beyondLastYear");
    return;
  }
  try {
    if (!("showSaveFilePicker" in window)) {
      show("downloaded", lineOf(download(module, offset)), "moveDownload");
      return;
    }
    const bytes = await saveThroughDialog(module, offset);
    if (bytes !== undefined) {
      show("created", lineOf(bytes));
    }
  } catch {
    show("saveError");
  }
}

async function instantiateModule() {
  const bytes = Uint8Array.from(atob(moduleBase64), (character) => character.charCodeAt(0));
  const { instance } = await WebAssembly.instantiate(bytes, {});
  return instance.exports;
}

instantiateModule().then(
  (module) => {
    let writing = false; // one click at a time: a second one while the dialog is open does nothing
    const writeOnClick = async (offset) => {
      if (!writing) {
        writing = true;
        await writeTagFile(module, offset);
        writing = false;
      }
    };
    button.addEventListener("click", () => writeOnClick(0));
    webTimeButton.addEventListener("click", () => writeOnClick(webClockOffset));
    button.hidden = false;
    showClockCheck();
    showLineNow(module);
  },
  () => show("noWebAssembly"),
);

// The programs for download, in the order of the list, and the keys of the computers they are for.
const programs = [
  [/^zorv\.exe$/, "forWindows"],
  [/^zorv-linux$/, "forLinux"],
  [/^zorv-linux-arm64$/, "forLinuxArm64"],
  [/^zorv-[0-9.]+\.zip$/, "forEverything"],
];

// Lists the programs that the site's SHA256SUMS names, with their sizes (from the server) and
// SHA-256; shown only once all are known, and left out when any cannot be read (offline).
async function listDownloads() {
  const response = await fetch("SHA256SUMS", { cache: "no-cache" });
  if (!response.ok) {
    return;
  }
  const sums = (await response.text()).split("\n").map((line) => line.split("  "));
  const listed = [];
  for (const [pattern, computer] of programs) {
    const [sum, name] = sums.find(([, file]) => pattern.test(file ?? "")) ?? [];
    if (name === undefined) {
      continue;
    }
    const head = await fetch(name, { method: "HEAD", cache: "no-cache" });
    const size = Number(head.headers.get("Content-Length"));
    if (!head.ok || !size) {
      return;
    }
    listed.push({ name, computer, size, sum });
  }
  if (listed.length > 0) {
    listedPrograms = listed;
    showPrograms();
  }
}

function showPrograms() {
  if (listedPrograms === undefined) {
    return;
  }
  const items = listedPrograms.map(({ name, computer, size, sum }) => {
    const link = leftToRight(name, "a");
    link.href = name;
    return fill(document.createElement("li"), "download", {
      name: link,
      computer: language.texts[computer],
      size: formatNumber(size, language.numbers),
      hash: leftToRight(sum, "code"),
    });
  });
  const heading = fill(document.createElement("h2"), "programs");
  const list = document.createElement("ul");
  list.append(...items);
  downloads.replaceChildren(heading, paragraph("programsAdvice"), list);
  downloads.hidden = false;
}

// How far the clock is off, as a person reads it: in its largest unit and the next ("7 min 12 s",
// "3 h 2 min", "1 d"), the last rounded.
function duration(milliseconds) {
  const units = [
    ["days", 86400],
    ["hours", 3600],
    ["minutes", 60],
    ["seconds", 1],
  ];
  const seconds = Math.abs(milliseconds) / 1000;
  const largest = units.findIndex(([, size]) => seconds >= size);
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
    .map(([key, count]) =>
      language.texts[key].replace("{count}", formatNumber(count, language.numbers)),
    )
    .join(" ");
}

// Asks the site's host for its time, once: a HEAD request that no cache answers, timed. The host's
// Date is given to the second, so its time is half a second past it, at the middle of the request.
// An answer that fails, comes after 5 seconds or has no Date tells nothing.
async function checkClock() {
  const asked = Date.now();
  const response = await fetch("manifest.webmanifest", {
    method: "HEAD",
    cache: "no-store",
    signal: AbortSignal.timeout(5000),
  });
  const answered = Date.now();
  const webTime = Date.parse(response.headers.get("Date") ?? "") + 500;
  if (!response.ok || Number.isNaN(webTime) || answered - asked > 5000) {
    return;
  }
  const offset = webTime - (asked + answered) / 2;
  if (Math.abs(offset) > 60000) {
    webClockOffset = offset;
    showClockCheck();
  }
}

// Says, above the button, how far and which way the device's clock is from the web's time, and
// offers to write the web's time instead.
function showClockCheck() {
  if (webClockOffset === undefined) {
    return;
  }
  const way = webClockOffset > 0 ? "clockBehind" : "clockAhead";
  fill(document.getElementById("clock-off"), way, { offset: duration(webClockOffset) });
  clockCheck.hidden = false;
  webTimeButton.hidden = button.hidden; // a browser that cannot write has neither
}

// Served from a web address, the page is a site too: an app to install, with its manifest and
// icons, that a service worker keeps working offline, and that offers the programs for download.
// Opened from a file, it asks for nothing.
if (location.protocol === "https:" || location.protocol === "http:") {
  for (const [rel, href] of [
    ["manifest", "manifest.webmanifest"],
    ["icon", "favicon.ico"],
    ["apple-touch-icon", "apple-touch-icon.png"],
  ]) {
    const link = document.createElement("link");
    link.rel = rel;
    link.href = href;
    document.head.append(link);
  }
  window.addEventListener("load", () => {
    navigator.serviceWorker?.register("service-worker.js").catch(() => {});
    listDownloads().catch(() => {});
    if (navigator.onLine) {
      checkClock().catch(() => {});
    }
  });
}

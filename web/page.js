// Reads the clock and the regional time separator, has the module make the tag file's bytes, and
// writes them onto the card through the browser's save dialog, or hands them over as a download
// where the browser has no such dialog.
"use strict";

const moduleBase64 = "@MODULE@";

const button = document.getElementById("write");
const outcome = document.getElementById("outcome");

function paragraph(content) {
  const element = document.createElement("p");
  element.append(content);
  return element;
}

// Shows the outcome: its first line, then the tag line (as code) and advice where given.
function show(heading, line, advice) {
  const paragraphs = [paragraph(heading)];
  if (line !== undefined) {
    const code = document.createElement("code");
    code.textContent = line;
    paragraphs.push(paragraph(code));
  }
  if (advice !== undefined) {
    paragraphs.push(paragraph(advice));
  }
  outcome.replaceChildren(...paragraphs);
}

// A text that the module holds, ended by a zero byte.
function moduleText(module, address) {
  const bytes = new Uint8Array(module.memory.buffer, address);
  return new TextDecoder().decode(bytes.subarray(0, bytes.indexOf(0)));
}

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

// The tag file's bytes for the clock's moment now, local time; empty when the line cannot hold it.
function composeTagFile(module) {
  const now = new Date();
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
function tagFileNow(module) {
  const bytes = composeTagFile(module);
  if (bytes.length === 0) {
    throw new RangeError("the clock is beyond the tag line");
  }
  return bytes;
}

function lineOf(bytes) {
  return new TextDecoder().decode(bytes).trimEnd();
}

// Writes the tag file into the file that the user picks, in place of what it held, with the clock
// read once the dialog has closed (finding the card in it may take a while); the bytes written, or
// undefined when the user cancels the dialog.
async function saveThroughDialog(module) {
  let file;
  try {
    file = await window.showSaveFilePicker({ suggestedName: "tag.txt" });
  } catch (error) {
    if (error.name === "AbortError") {
      return undefined;
    }
    throw error;
  }
  const bytes = tagFileNow(module);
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

function download(module) {
  const bytes = tagFileNow(module);
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([bytes], { type: "text/plain" }));
  link.download = "tag.txt";
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  return bytes;
}

async function writeTagFile(module) {
  outcome.replaceChildren();
  // A clock beyond the line's last year writes nothing, and opens no dialog.
  if (composeTagFile(module).length === 0) {
    show(moduleText(module, module.momentBeyondTagLine()));
    return;
  }
  try {
    if (!("showSaveFilePicker" in window)) {
      show(
        "tag file downloaded. content:",
        lineOf(download(module)),
        "Move tag.txt from your downloads to the top folder of the card.",
      );
      return;
    }
    const bytes = await saveThroughDialog(module);
    if (bytes !== undefined) {
      show("tag file created. content:", lineOf(bytes));
    }
  } catch {
    show("tag file save error!");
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
    button.addEventListener("click", async () => {
      if (!writing) {
        writing = true;
        await writeTagFile(module);
        writing = false;
      }
    });
    button.hidden = false;
  },
  () =>
    show(
      "This browser cannot run WebAssembly, which this page needs to make the tag file: it may " +
        "be too old, or have WebAssembly turned off.",
    ),
);

// The programs for download, in the order of the list, and the computers they are for.
const programs = [
  [/^zorv\.exe$/, "Windows"],
  [/^zorv-linux$/, "Linux on x86_64"],
  [/^zorv-linux-arm64$/, "Linux on ARM 64-bit"],
  [/^zorv-[0-9.]+\.zip$/, "Everything in one zip"],
];

// 40688 as "40,688": by hand, as the number formats of Intl take long to load on a slow phone.
function withThousands(number) {
  return String(number).replace(/\B(?=(\d{3})+$)/g, ",");
}

// Lists the programs that the site's SHA256SUMS names, with their sizes (from the server) and
// SHA-256; shown only once all are known, and left out when any cannot be read (offline).
async function listDownloads() {
  const response = await fetch("SHA256SUMS", { cache: "no-cache" });
  if (!response.ok) {
    return;
  }
  const sums = (await response.text()).split("\n").map((line) => line.split("  "));
  const items = [];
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
    const link = document.createElement("a");
    link.href = name;
    link.textContent = name;
    const hash = document.createElement("code");
    hash.textContent = sum;
    const item = document.createElement("li");
    item.append(link, `: ${computer}, ${withThousands(size)} bytes. SHA-256 `, hash);
    items.push(item);
  }
  if (items.length === 0) {
    return;
  }
  const heading = document.createElement("h2");
  heading.textContent = "The programs";
  const advice = paragraph(
    "On Windows or Linux, copy the program for your computer to the top folder of the card and " +
      "start it there: it writes tag.txt beside itself.",
  );
  const list = document.createElement("ul");
  list.append(...items);
  const section = document.getElementById("downloads");
  section.replaceChildren(heading, advice, list);
  section.hidden = false;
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
  });
}

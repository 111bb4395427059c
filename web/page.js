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

// The tag file's bytes for this moment, local time; empty when the line cannot hold it.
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

// Writes the bytes into the file that the user picks, in place of what it held; false when the
// user cancels the dialog.
async function saveThroughDialog(bytes) {
  let file;
  try {
    file = await window.showSaveFilePicker({ suggestedName: "tag.txt" });
  } catch (error) {
    if (error.name === "AbortError") {
      return false;
    }
    throw error;
  }
  const writable = await file.createWritable();
  try {
    await writable.write(bytes);
    await writable.close();
  } catch (error) {
    await writable.abort().catch(() => {});
    throw error;
  }
  return true;
}

function download(bytes) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([bytes], { type: "text/plain" }));
  link.download = "tag.txt";
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

async function writeTagFile(module) {
  outcome.replaceChildren();
  const bytes = composeTagFile(module);
  if (bytes.length === 0) {
    show(moduleText(module, module.momentBeyondTagLine()));
    return;
  }
  const line = new TextDecoder().decode(bytes).trimEnd();
  try {
    if (!("showSaveFilePicker" in window)) {
      download(bytes);
      show(
        "tag file downloaded. content:",
        line,
        "Move tag.txt from your downloads to the top folder of the card.",
      );
    } else if (await saveThroughDialog(bytes)) {
      show("tag file created. content:", line);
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

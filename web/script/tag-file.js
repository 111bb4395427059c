// The tag file's bytes for a moment of the clock, from the module that holds every rule of the line
// (tag/ compiled to WebAssembly, embedded in the page), with the regional time separator.
import moduleBase64 from "tag_file.wasm";
import { nextTask } from "./tasks.js";

// The text between the hour and the minute in the browser's regional time format, 24-hour clock.
// The first time format that a page makes loads the browser's locale data, which takes a quarter of
// a second in one task on a slow phone: it is made in a worker, off the page's thread, and on the
// page's thread only where no worker can be had. The region does not change while the page is open.
function regionalTimeSeparator() {
  const parts = new Intl.DateTimeFormat(undefined, {
    hour: "2-digit",
    minute: "2-digit",
    hourCycle: "h23",
  }).formatToParts(0);
  const afterHour = parts[parts.findIndex((part) => part.type === "hour") + 1];
  return afterHour?.type === "literal" ? afterHour.value : "";
}

// The worker runs the very function above, as the page's script has it, and ends itself.
function separatorFromAWorker() {
  return new Promise((resolve, reject) => {
    const worker = new Worker(
      `data:text/javascript,${encodeURIComponent(`postMessage((${regionalTimeSeparator})());close()`)}`,
    );
    worker.onmessage = ({ data }) => resolve(data);
    worker.onerror = reject;
  });
}

// A function that gives the tag file's bytes for a moment (milliseconds since the epoch), in local
// time; empty when the line cannot hold it. The worker is started first, and the module is compiled
// in a task of its own.
export async function loadTagFileComposer() {
  const separatorFound = separatorFromAWorker().catch(regionalTimeSeparator);
  await nextTask();
  const moduleBytes = Uint8Array.from(atob(moduleBase64), (character) => character.charCodeAt(0));
  const { instance } = await WebAssembly.instantiate(moduleBytes, {});
  const separator = await separatorFound;
  const module = instance.exports;
  return (milliseconds) => {
    const moment = new Date(milliseconds);
    const size = module.composeTagFile(
      moment.getFullYear(),
      moment.getMonth() + 1,
      moment.getDate(),
      moment.getHours(),
      moment.getMinutes(),
      moment.getSeconds(),
      separator.length,
      separator.length > 0 ? separator.charCodeAt(0) : 0,
    );
    return new Uint8Array(module.memory.buffer, module.tagFileContent(), size).slice();
  };
}

// The line that the tag file's bytes hold, for showing.
export function lineOf(bytes) {
  return new TextDecoder().decode(bytes).trimEnd();
}

// The time of day that the tag file's line holds, after its date ("09:05:03").
export function timeOfDayIn(bytes) {
  return lineOf(bytes).slice(18);
}

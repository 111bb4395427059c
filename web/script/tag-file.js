// The tag file's bytes for a moment of the clock, from the module that holds every rule of the line
// (tag/ compiled to WebAssembly, embedded in the page), with the regional time separator.
import moduleBytes from "tag_file.wasm";

let separator;

// The text between the hour and the minute in the browser's regional time format, 24-hour clock.
// Found once: the first time format that a page makes loads the browser's locale data, which takes
// long on a slow phone, and the region does not change while the page is open.
function regionalTimeSeparator(moment) {
  if (separator === undefined) {
    const format = new Intl.DateTimeFormat(undefined, {
      hour: "2-digit",
      minute: "2-digit",
      hourCycle: "h23",
    });
    const parts = format.formatToParts(moment);
    const afterHour = parts[parts.findIndex((part) => part.type === "hour") + 1];
    separator = afterHour?.type === "literal" ? afterHour.value : "";
  }
  return separator;
}

// A function that gives the tag file's bytes for a moment (milliseconds since the epoch), in local
// time; empty when the line cannot hold it.
export async function loadTagFileComposer() {
  const { instance } = await WebAssembly.instantiate(moduleBytes, {});
  const module = instance.exports;
  return (milliseconds) => {
    const moment = new Date(milliseconds);
    const separatorNow = regionalTimeSeparator(moment);
    const size = module.composeTagFile(
      moment.getFullYear(),
      moment.getMonth() + 1,
      moment.getDate(),
      moment.getHours(),
      moment.getMinutes(),
      moment.getSeconds(),
      separatorNow.length,
      separatorNow.length > 0 ? separatorNow.charCodeAt(0) : 0,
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

// Writing the tag file: through the browser's save dialog, into the file that the user picks on the
// card, or as a download where the browser has no such dialog. The clock is read when the file is
// written, after the dialog has closed (finding the card in it may take a while), and the line is
// that of the moment, or of a moment ahead of it by the lead chosen.
import { clearOutcome, showOutcome } from "./outcome.js";
import { lineOf } from "./tag-file.js";

// The moment whose line is written: the clock's (moved by the offset); or, with a lead, that moment
// plus the lead, rounded up to a whole second (one already on a whole second stays), in
// milliseconds since the epoch, so that a change of summer time within the lead is crossed right.
function momentToWrite(offset, lead) {
  const now = Date.now() + offset;
  return lead === 0 ? now : Math.ceil((now + lead) / 1000) * 1000;
}

// The tag file of the clock, to write when the file is written: the moment and its bytes, empty
// where the line cannot hold the moment.
export function tagFileOfTheClock(tagFileAt, offset, lead) {
  return () => {
    const moment = momentToWrite(offset, lead);
    return { moment, bytes: tagFileAt(moment) };
  };
}

// What was written, in place of what the file held, or undefined when the user cancels.
async function saveThroughDialog(tagFileNow) {
  let file;
  try {
    file = await window.showSaveFilePicker({ suggestedName: "tag.txt" });
  } catch (error) {
    if (error.name === "AbortError") {
      return undefined;
    }
    throw error;
  }
  const written = tagFileNow();
  if (written.bytes.length === 0) {
    throw new RangeError("the clock is beyond the tag line");
  }
  const writable = await file.createWritable();
  try {
    await writable.write(written.bytes);
    await writable.close();
  } catch (error) {
    await writable.abort().catch(() => {});
    throw error;
  }
  return written;
}

function download(tagFileNow) {
  const written = tagFileNow();
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([written.bytes], { type: "text/plain" }));
  link.download = "tag.txt";
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  return written;
}

// Writes the tag file that tagFileNow gives ({ moment, bytes }, asked for as the file is written),
// and shows the outcome: what was written, with its line, or undefined where nothing was.
export async function writeTagFile(tagFileNow) {
  clearOutcome();
  // A clock beyond the line's last year writes nothing, and opens no dialog.
  if (tagFileNow().bytes.length === 0) {
    showOutcome("beyondLastYear");
    return undefined;
  }
  try {
    const downloading = !("showSaveFilePicker" in window);
    const written = downloading ? download(tagFileNow) : await saveThroughDialog(tagFileNow);
    if (written === undefined) {
      return undefined;
    }
    const line = lineOf(written.bytes);
    if (downloading) {
      showOutcome("downloaded", line, "moveDownload");
    } else {
      showOutcome("created", line);
    }
    return { ...written, line };
  } catch {
    showOutcome("saveError");
    return undefined;
  }
}

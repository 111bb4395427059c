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

// The moment to write and the tag file's bytes for it: a moment that the line cannot hold fails
// the write.
function tagFileToWrite(tagFileAt, offset, lead) {
  const moment = momentToWrite(offset, lead);
  const bytes = tagFileAt(moment);
  if (bytes.length === 0) {
    throw new RangeError("the clock is beyond the tag line");
  }
  return { moment, bytes };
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

// Writes the line of the device's clock moved by the offset given (the web's time, or none), ahead
// by the lead given (in milliseconds), and shows the outcome: the moment written and its line, or
// undefined where nothing was written.
export async function writeTagFile(tagFileAt, offset = 0, lead = 0) {
  clearOutcome();
  const tagFileNow = () => tagFileToWrite(tagFileAt, offset, lead);
  // A clock beyond the line's last year writes nothing, and opens no dialog.
  if (tagFileAt(momentToWrite(offset, lead)).length === 0) {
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
    return { moment: written.moment, line };
  } catch {
    showOutcome("saveError");
    return undefined;
  }
}

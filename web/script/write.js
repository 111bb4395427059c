// Writing the tag file: through the browser's save dialog, into the file that the user picks on the
// card, or as a download where the browser has no such dialog. The clock is read when the file is
// written, after the dialog has closed (finding the card in it may take a while).
import { clearOutcome, showOutcome } from "./outcome.js";
import { lineOf } from "./tag-file.js";

// The tag file's bytes for the moment, for writing: a moment that the line cannot hold fails the
// write.
function tagFileFor(tagFileAt, moment) {
  const bytes = tagFileAt(moment);
  if (bytes.length === 0) {
    throw new RangeError("the clock is beyond the tag line");
  }
  return bytes;
}

// The bytes written, in place of what the file held, or undefined when the user cancels.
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
  const bytes = tagFileNow();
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

function download(tagFileNow) {
  const bytes = tagFileNow();
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([bytes], { type: "text/plain" }));
  link.download = "tag.txt";
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  return bytes;
}

// Writes the line of the device's clock moved by the offset given (the web's time, or none), and
// shows the outcome.
export async function writeTagFile(tagFileAt, offset = 0) {
  clearOutcome();
  const tagFileNow = () => tagFileFor(tagFileAt, Date.now() + offset);
  // A clock beyond the line's last year writes nothing, and opens no dialog.
  if (tagFileAt(Date.now() + offset).length === 0) {
    showOutcome("beyondLastYear");
    return;
  }
  try {
    if (!("showSaveFilePicker" in window)) {
      showOutcome("downloaded", lineOf(download(tagFileNow)), "moveDownload");
      return;
    }
    const bytes = await saveThroughDialog(tagFileNow);
    if (bytes !== undefined) {
      showOutcome("created", lineOf(bytes));
    }
  } catch {
    showOutcome("saveError");
  }
}

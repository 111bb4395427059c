// Which container a file is, from its first 12 bytes: an AVI (RIFF form "AVI ") or an ISO base
// media file, MP4 or QuickTime MOV, which begins with one of the boxes that such files begin with.
import { FilmError } from "./film-error.js";

const isoFirstBoxes = new Set(["ftyp", "moov", "mdat", "wide", "free", "skip"]);

function text(bytes, start) {
  return String.fromCharCode(...bytes.subarray(start, start + 4));
}

export function filmKind(firstBytes) {
  if (firstBytes.length >= 12) {
    if (text(firstBytes, 0) === "RIFF" && text(firstBytes, 8) === "AVI ") return "avi";
    if (isoFirstBoxes.has(text(firstBytes, 4))) return "mp4";
  }
  throw new FilmError("notAFilm", "neither an AVI nor an MP4 or MOV file");
}

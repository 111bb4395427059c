// The one kind of error that reading a film's container gives, with a reason that the page can
// put in plain words:
// - "notAFilm": no container that is read here, or one whose structure makes no sense;
// - "cut": the file ends inside a structure that it declares (cut, or still being written);
// - "notJpeg": an AVI whose video is not MJPEG;
// - "unsupported": an MP4 or MOV whose video is not H.264, or that has no video.
export class FilmError extends Error {
  constructor(reason, detail) {
    super(detail ? `${reason}: ${detail}` : reason);
    this.name = "FilmError";
    this.reason = reason;
  }
}

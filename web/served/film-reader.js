// The site's film reader, fetched when a film of the clock to film is chosen: it has the film read
// by a worker (film-worker.js), shows its progress with a way to cancel, then the picture of a
// frame just after the camera's stamp turned a second, what the clock showed in it, and a field for
// what the stamp shows there. From the two and the frames around every turn, it says how far behind
// or ahead of the clock the camera is, and within what, and adds it to the camera's delay when
// asked. The page gives it its section and what it needs of the page's own script.
import { cameraDelayBounds } from "../film/stamp-turns.js";

const mostOff = 60 * 1000;
const failures = {
  notAFilm: "filmNotAFilm",
  cut: "filmCut",
  notJpeg: "filmNotJpeg",
  unsupported: "filmUnsupported",
  noClock: "filmNoClock",
  noTurn: "filmNoTurn",
  unreadable: "filmUnreadable",
};

let page;
let worker;
// What is shown: { reading: { read, of } }, { failed: key }, or { found: { frames, shown,
// picture }, stamp, measured, added }.
let state;

function button(key, onClick) {
  const element = page.fill(document.createElement("button"), key);
  element.type = "button";
  element.onclick = onClick;
  return element;
}

function said() {
  return page.section.querySelector("#film-said");
}

function stop() {
  worker?.terminate();
  worker = undefined;
}

// Reads the film, in place of any read before.
export function take(file, pageGiven) {
  page = pageGiven;
  stop();
  worker = new Worker("film-worker.js");
  worker.onmessage = ({ data }) => {
    if (data.read !== undefined) {
      showProgress(data);
      return;
    }
    stop();
    if (data.failed !== undefined) {
      state = { failed: failures[data.failed] };
    } else {
      state = {
        found: data,
        picture: pictureOf(data.picture),
        stamp: dateTimeOf(page.lineAt(data.frames[data.shown].clock)),
      };
    }
    showAgain();
  };
  worker.onerror = (event) => {
    event.preventDefault();
    stop();
    state = { failed: failures.unreadable };
    showAgain();
  };
  worker.postMessage(file);
  state = { reading: { read: 0, of: 1 } };
  showAgain();
}

// The frame shown, fitted to the section's width by the style, described by what the clock shows
// in it.
function pictureOf(bitmap) {
  const picture = document.createElement("canvas");
  picture.width = bitmap.width;
  picture.height = bitmap.height;
  picture.getContext("bitmaprenderer").transferFromImageBitmap(bitmap);
  // Its style here, not in the page's, which carries nothing that only the site needs.
  Object.assign(picture.style, { display: "block", maxInlineSize: "100%", blockSize: "auto" });
  picture.setAttribute("role", "img");
  picture.setAttribute("aria-labelledby", "film-clock-shows");
  return picture;
}

// "2026-12-14T13:05:09", as a datetime-local field holds it, from the line's date and time.
function dateTimeOf(line) {
  return `${line.slice(7, 17).replaceAll("/", "-")}T${line.slice(18)}`;
}

// A date and time to the second as milliseconds on a clock whose zone is UTC, so that two can be
// told apart whatever the zone.
function wallTime(dateTime) {
  const [year, month, day, hour, minute, second] = dateTime.split(/\D/).map(Number);
  return Date.UTC(year, month - 1, day, hour, minute, second ?? 0);
}

function seconds(milliseconds) {
  return page.countOf("seconds", (Math.abs(milliseconds) / 1000).toFixed(2));
}

// How far behind the camera is, from the stamp entered for the picture shown: in the clock's
// milliseconds, the stamp's second began where the clock showed the same date and time.
function measure() {
  const { frames, shown } = state.found;
  const clock = frames[shown].clock;
  const clockLessWall = clock - (wallTime(dateTimeOf(page.lineAt(clock))) + (clock % 1000));
  const bounds = cameraDelayBounds(frames, {
    shown: clock,
    stamp: wallTime(state.stamp) + clockLessWall,
  });
  state.measured =
    bounds === undefined
      ? null
      : { delay: (bounds.low + bounds.high) / 2, within: (bounds.high - bounds.low) / 2 };
  state.added = undefined;
  showMeasured();
}

function measured() {
  if (state.measured === undefined) return [];
  if (state.measured === null) return [page.paragraph("filmNoTurn")];
  const { delay, within } = state.measured;
  if (Math.abs(delay) > mostOff) {
    return [page.paragraph("filmNotSet", { offset: page.duration(delay) })];
  }
  const shown = [
    page.paragraph(delay >= 0 ? "filmBehind" : "filmAhead", {
      offset: seconds(delay),
      bound: seconds(within),
    }),
  ];
  if (state.added === undefined) {
    shown.push(
      button("filmAddToDelay", () => {
        state.added = page.addToCameraDelay(delay);
        showMeasured();
      }),
    );
  } else if (state.added) {
    const kept = page.cameraDelay();
    if (kept !== 0) {
      shown.push(page.paragraph(kept > 0 ? "delayBehind" : "delayAhead", { delay: seconds(kept) }));
    }
  } else {
    shown.push(page.paragraph("delayRefused", { lowest: "-60", highest: "60" }));
  }
  return shown;
}

function found() {
  const { frames, shown } = state.found;
  const clock = frames[shown].clock;
  const time = `${page.lineAt(clock).slice(18)}.${String(Math.floor(clock / 10) % 100).padStart(2, "0")}`;
  const stampField = document.createElement("input");
  stampField.id = "film-stamp";
  stampField.type = "datetime-local";
  stampField.step = 1;
  stampField.value = state.stamp;
  stampField.oninput = () => (state.stamp = stampField.value);
  const label = page.fill(document.createElement("label"), "filmStampLabel");
  label.htmlFor = stampField.id;
  const field = document.createElement("p");
  field.append(label, " ", stampField);
  const clockShows = page.paragraph("filmClockShows", { time: page.leftToRight(time) });
  clockShows.id = "film-clock-shows";
  return [
    state.picture,
    clockShows,
    field,
    button("filmMeasure", () => stampField.validity.valid && stampField.value && measure()),
    Object.assign(document.createElement("div"), { id: "film-measured" }),
  ];
}

// What was measured, under the button, which keeps its focus.
function showMeasured() {
  document.getElementById("film-measured").replaceChildren(...measured());
}

function showProgress(reading) {
  state.reading = reading;
  const progress = document.getElementById("film-progress");
  progress.max = reading.of;
  progress.value = Math.min(reading.read, reading.of);
}

function reading() {
  const progress = document.createElement("progress");
  progress.id = "film-progress";
  const text = page.paragraph("filmReading");
  text.id = "film-reading";
  progress.setAttribute("aria-labelledby", text.id);
  return [
    text,
    progress,
    " ",
    // Cancelled, the chooser is emptied too, so that the same film can be chosen again.
    button("filmCancel", () => {
      stop();
      state = undefined;
      page.section.querySelector("input").value = "";
      showAgain();
    }),
  ];
}

// What is shown in the section, again, in the language shown.
export function showAgain() {
  if (state === undefined) {
    said().replaceChildren();
  } else if (state.reading) {
    said().replaceChildren(...reading());
    showProgress(state.reading);
  } else if (state.failed) {
    said().replaceChildren(page.paragraph(state.failed));
  } else {
    said().replaceChildren(...found());
    showMeasured();
  }
}

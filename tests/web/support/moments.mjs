// What the tag line must read for a click between two moments: every whole second between them,
// as the clock reads it in the time zone, with the separator given.
export function tagLinesBetween(before, after, timeZone, separator) {
  const format = new Intl.DateTimeFormat("en-US", {
    timeZone,
    year: "numeric",
    month: "2-digit",
    day: "2-digit",
    hour: "2-digit",
    minute: "2-digit",
    second: "2-digit",
    hourCycle: "h23",
  });
  const lines = [];
  for (let moment = Math.floor(before / 1000) * 1000; moment <= after; moment += 1000) {
    const field = Object.fromEntries(
      format.formatToParts(moment).map((part) => [part.type, part.value]),
    );
    const time = [field.hour, field.minute, field.second].join(separator);
    lines.push(`[date] ${field.year}/${field.month}/${field.day} ${time}`);
  }
  return lines;
}

// Makes the page's clock read the moment given (Date's fields, month from 0, in the browser's own
// time zone) from now on. A stand-in for the computer's clock, which cannot be set for one browser
// here; the browser's regional settings stay real. Run in the page, after it has loaded.
export function fixClock(fields) {
  const fixed = new Date(...fields).getTime();
  const RealDate = Date;
  window.Date = class extends RealDate {
    constructor(...moment) {
      super(...(moment.length > 0 ? moment : [fixed]));
    }

    static now() {
      return fixed;
    }
  };
}

// Makes the page's clock run from the moment given (as fixClock takes it) from now on, a second a
// second. Run in the page, after it has loaded.
export function runClockFrom(fields) {
  const start = new Date(...fields).getTime();
  const RealDate = Date;
  const realStart = RealDate.now();
  const now = () => start + (RealDate.now() - realStart);
  window.Date = class extends RealDate {
    constructor(...moment) {
      super(...(moment.length > 0 ? moment : [now()]));
    }

    static now() {
      return now();
    }
  };
}

// The moment of the fixed-clock cases: the tag line's example, a moment before the next second.
export const fixedMoment = [2025, 0, 7, 9, 5, 3, 999];
export const beyondTheLastYear = [10000, 0, 1, 0, 0, 0, 0];

// Regional settings as a system gives them to a browser that takes them from it (Firefox, WebKitGTK):
// a glibc locale and a time zone; the separator that the line takes there, and its line at the
// fixed moment.
export const systemRegions = [
  {
    language: "fi_FI",
    timeZone: "Europe/Helsinki",
    separator: ".",
    fixedLine: "[date] 2025/01/07 09.05.03",
  },
  {
    language: "en_US",
    timeZone: "America/New_York",
    separator: ":",
    fixedLine: "[date] 2025/01/07 09:05:03",
  },
];

// Makes the page's clock one of the test's own, from before the page's script runs: it reads the
// moment that window.setClock was last given (milliseconds since the epoch), and stays there until
// the test steps it; it is kept in the window's name, so that a reload of the page keeps its time.
// Not in sessionStorage: read as a reloaded document begins, that is sometimes an empty one in
// Chromium (two reloads in fifteen here), and the page's own, which it reads later, is lost too.
// Run in the page with evaluateOnNewDocument, the first moment given.
export function useTestClock(start) {
  const prefix = "zorv test clock ";
  const now = () => Number(window.name.slice(prefix.length));
  window.setClock = (moment) => (window.name = `${prefix}${moment}`);
  if (!window.name.startsWith(prefix)) {
    window.setClock(start);
  }
  const RealDate = Date;
  window.Date = class extends RealDate {
    constructor(...moment) {
      super(...(moment.length > 0 ? moment : [now()]));
    }

    static now() {
      return now();
    }
  };
}

// The web's time, measured: the site's host is asked for its Date several times, each request timed
// so that the host's second turns near it, until the offset of this device's clock is known as
// closely as the round trips allow. Only while the page is in sight: hidden, the measure stops, and
// it begins again when the page is shown. A module served beside the page, fetched by the site
// online, as only it can ask its host.
import {
  boundsOf,
  intersection,
  narrowEnough,
  nextAsking,
  offsetWithin,
} from "./web-time-bounds.js";

const mostRequests = 8;
const longest = 10000;
const slowest = 2000;
// After an answer that tells nothing, while none has told anything yet, the host is given a moment
// before the next request; once one has, the next is timed by the bounds.
const pause = 1000;

const sleep = (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds));

// An answer's bounds and round trip; undefined where it tells nothing: it fails, has no Date, comes
// from a cache (it has an Age), or comes after 2 seconds. No cache answers the request, and the
// service worker answers only GET requests.
async function ask() {
  try {
    const asked = Date.now();
    const response = await fetch("manifest.webmanifest", {
      method: "HEAD",
      cache: "no-store",
      signal: AbortSignal.timeout(slowest),
    });
    const received = Date.now();
    const date = Date.parse(response.headers.get("Date") ?? "");
    const cached = response.headers.has("Age");
    if (!response.ok || Number.isNaN(date) || cached || received - asked > slowest) {
      return undefined;
    }
    return { bounds: boundsOf({ asked, received, date }), roundTrip: received - asked };
  } catch {
    return undefined;
  }
}

// Asks until the bounds are narrow enough, or after 8 requests or 10 s: the bounds ({ low, high }),
// none where no answer told anything, or the last answer's own where it contradicts those before
// it (contradicted). Stops as soon as the measure is no longer in sight.
async function narrowDown(inSight) {
  const start = Date.now();
  let bounds;
  let shortestRoundTrip = Infinity;
  let waitFor = 0;
  for (let requests = 0; requests < mostRequests && inSight(); ++requests) {
    if (bounds !== undefined) {
      waitFor = nextAsking(bounds, shortestRoundTrip / 2, Date.now() + 10) - Date.now();
    }
    if (Date.now() + waitFor - start > longest) {
      break;
    }
    await sleep(waitFor);
    const answer = inSight() ? await ask() : undefined;
    if (answer === undefined) {
      waitFor = pause;
      continue;
    }
    shortestRoundTrip = Math.min(shortestRoundTrip, answer.roundTrip);
    const narrowed = bounds === undefined ? answer.bounds : intersection(bounds, answer.bounds);
    if (narrowed === undefined) {
      return { bounds: answer.bounds, contradicted: true };
    }
    bounds = narrowed;
    if (narrowEnough(bounds, shortestRoundTrip)) {
      break;
    }
  }
  return { bounds };
}

// The web's time less this device's clock, and at most how far that is off ({ offset, error }, in
// milliseconds), or undefined where no answer told anything. Bounds that contradict each other
// begin the measure again, once; twice, only the last answer's own bounds are kept, which say
// nothing of seconds.
async function measure(inSight) {
  let { bounds, contradicted } = await narrowDown(inSight);
  if (contradicted) {
    ({ bounds } = await narrowDown(inSight));
  }
  return bounds === undefined ? undefined : offsetWithin(bounds);
}

// Measures once the page has been drawn, and hands what it found to whenKnown: { offset, error },
// or undefined where the host told nothing.
export function measureWebTime(whenKnown) {
  let measures = 0;
  let known = false;
  const begin = () => {
    const measureNumber = ++measures;
    const inSight = () => measureNumber === measures && document.visibilityState === "visible";
    measure(inSight).then((result) => {
      if (inSight()) {
        known = true;
        whenKnown(result);
      }
    });
  };
  // After the first frame, which the requests must not hold back.
  requestAnimationFrame(() =>
    setTimeout(() => {
      begin();
      document.addEventListener("visibilitychange", () => {
        if (document.visibilityState === "hidden") {
          ++measures;
        } else if (!known) {
          begin();
        }
      });
    }),
  );
}

// The page's measure of the web's time as a test watches it: its time requests (HEAD
// manifest.webmanifest) recorded as the page sees them, the end of the measure, and the bounds that
// the answers give, taken as the page takes them.

// Run in the page before its script: records each time request, when it was asked for and
// received on the page's clock, whether the page was in sight then, and its answer's status, Date
// and Age.
export function recordTimeRequests() {
  window.timeRequests = [];
  window.lastTimeEvent = performance.now();
  const realFetch = window.fetch;
  window.fetch = async (resource, options = {}) => {
    if (options.method !== "HEAD" || !String(resource).endsWith("manifest.webmanifest")) {
      return realFetch(resource, options);
    }
    const request = { asked: Date.now(), inSight: document.visibilityState === "visible" };
    window.timeRequests.push(request);
    window.lastTimeEvent = performance.now();
    try {
      const response = await realFetch(resource, options);
      request.ok = response.ok;
      request.date = response.headers.get("Date");
      request.age = response.headers.get("Age");
      return response;
    } finally {
      request.received = Date.now();
      window.lastTimeEvent = performance.now();
    }
  };
}

export function timeRequestCount(page) {
  return page.evaluate(() => window.timeRequests.length);
}

// Waits until the page has said what it found, or until its requests have stopped: none in flight
// and none for 1.5 s, longer than it waits between two; then what its answers gave (as
// measuredBounds below). From a file or offline, it asks nothing, and holds no place for what it
// would say.
export async function waitForTheMeasure(page) {
  await page.waitForFunction(
    () => {
      if (!document.getElementById("clock-check").classList.contains("pending")) {
        return true;
      }
      const requests = window.timeRequests;
      return (
        requests.length > 0 &&
        requests.every((request) => request.received !== undefined) &&
        performance.now() - window.lastTimeEvent > 1500
      );
    },
    { timeout: 30000, polling: 100 },
  );
  return measuredBounds(page);
}

// What the recorded answers tell of the web's time less the page's clock: the intersection of
// every answer's bounds (an answer asked for at t0, received at t2, with the Date D gives
// D − t2 .. D + 1000 − t0) where it tells something (it came, within 2 s, with a Date, and no Age);
// the shortest round trip; how many requests went out, and over how long. From the request given
// (its index) where the page began its measure again then.
export async function measuredBounds(page, { from = 0 } = {}) {
  const requests = (await page.evaluate(() => window.timeRequests)).slice(from);
  let low = -Infinity;
  let high = Infinity;
  let shortestRoundTrip = Infinity;
  for (const { asked, received, ok, date, age } of requests) {
    const whole = Date.parse(date ?? "");
    if (ok && !Number.isNaN(whole) && age === null && received - asked <= 2000) {
      low = Math.max(low, whole - received);
      high = Math.min(high, whole + 1000 - asked);
      shortestRoundTrip = Math.min(shortestRoundTrip, received - asked);
    }
  }
  return {
    low,
    high,
    offset: (low + high) / 2,
    error: (high - low) / 2,
    shortestRoundTrip,
    requests: requests.length,
    span: requests.length === 0 ? 0 : requests.at(-1).asked - requests[0].asked,
  };
}

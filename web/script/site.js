// Served from a web address, the page is a site too: an app to install, with its manifest and
// icons, that a service worker keeps working offline, and the texts that only the site shows.
// Opened from a file, it asks for nothing.
import { addTexts } from "./texts.js";

export const served = location.protocol === "https:" || location.protocol === "http:";

export function linkSiteFiles() {
  for (const [rel, href] of [
    ["manifest", "manifest.webmanifest"],
    ["icon", "favicon.ico"],
    ["apple-touch-icon", "apple-touch-icon.png"],
  ]) {
    const link = document.createElement("link");
    link.rel = rel;
    link.href = href;
    document.head.append(link);
  }
}

export function keepOffline() {
  navigator.serviceWorker?.register("service-worker.js").catch(() => {});
}

// A file served beside the page, from the host or offline from the service worker's store; it
// fails where neither has it.
async function fetchServed(name) {
  const response = await fetch(name, { cache: "no-cache" });
  if (!response.ok) {
    throw new Error(`${name}: ${response.status}`);
  }
  return response;
}

// The texts that only the served site shows, once the page has loaded (the clock's words, the
// programs' list, the file check): served beside the page, and stored with it for offline use.
export async function takeServedTexts() {
  addTexts(await (await fetchServed("served-texts.json")).json());
}

// The SHA-256 of each file that the site publishes, by name, as its SHA256SUMS gives them.
export async function publishedSums() {
  const lines = (await (await fetchServed("SHA256SUMS")).text()).trim().split("\n");
  return new Map(lines.map((line) => line.split("  ").reverse()));
}

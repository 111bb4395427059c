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

// The texts that only the served site shows, once the page has loaded (the clock's words, the
// programs' list): served beside the page, and stored with it for offline use.
export async function takeServedTexts() {
  const response = await fetch("served-texts.json", { cache: "no-cache" });
  if (!response.ok) {
    throw new Error(`served-texts.json: ${response.status}`);
  }
  addTexts(await response.json());
}

// Served from a web address, the page is a site too: an app to install, with its manifest and
// icons, that a service worker keeps working offline. Opened from a file, it asks for nothing.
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

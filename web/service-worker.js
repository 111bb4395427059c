// The site's service worker. Installed, it stores what the page needs under this build's name, so
// that the page opens and writes tag.txt with no network; taking over, it deletes the stores of
// older builds. It answers from the store at once, and the browser, which asks for this script
// again at each visit, installs a newer build behind it: that build is shown at the next visit.
// The programs for download are never stored; their sums are, to check a downloaded file offline.
"use strict";

// One store for each build and folder: sites in other folders of the same host keep theirs.
const storeSuffix = ` ${self.registration.scope}`;
const storeName = `zorv @BUILD@${storeSuffix}`;
const storedFiles = "@STORED_FILES@".split(" ");
const storedAddresses = new Set(storedFiles.map((file) => new URL(file, location).href));

self.addEventListener("install", (event) => {
  event.waitUntil(
    (async () => {
      const store = await caches.open(storeName);
      await store.addAll(storedFiles.map((file) => new Request(file, { cache: "reload" })));
      await self.skipWaiting();
    })(),
  );
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys()) {
        if (name.startsWith("zorv ") && name.endsWith(storeSuffix) && name !== storeName) {
          await caches.delete(name);
        }
      }
      await self.clients.claim();
    })(),
  );
});

self.addEventListener("fetch", (event) => {
  const address = new URL(event.request.url);
  address.search = "";
  if (event.request.method === "GET" && storedAddresses.has(address.href)) {
    event.respondWith(
      (async () => {
        const stored = await (await caches.open(storeName)).match(address.href);
        return stored ?? fetch(event.request);
      })(),
    );
  }
});

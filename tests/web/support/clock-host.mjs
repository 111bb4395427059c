// A host of the test's own for what no real server here does: it serves the site's files over
// HTTPS as a static host does, with a Date that it may leave out, or set apart from the machine's
// clock by a fraction of a second, or move between answers. It answers the page's time requests
// (HEAD manifest.webmanifest) that way, each held a while on its way in (before the host reads its
// clock) and on its way back, some as a cache would (with an Age, and the Date of an older
// answer); it may hold the answer for a file of the site a while, or answer it with a 404; and it
// lists the requests it got.
import { once } from "node:events";
import fs from "node:fs";
import https from "node:https";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { sitePath } from "./site.mjs";

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".webmanifest": "application/manifest+json; charset=utf-8",
  ".png": "image/png",
  ".ico": "image/x-icon",
};

class ClockHost {
  // dateOffset: how far the Date it sends is from the machine's clock, in milliseconds (null: no
  // Date), or a function that gives it for the time request's number (from 1); out and back:
  // how long a time request is held on its way in and on its way back, in milliseconds; cachedEvery:
  // every how many time requests one is answered as a cache would, a minute old; held: how long
  // the answer for each file named is held, in milliseconds; missing: the files answered with 404.
  static async start(
    authority,
    { dateOffset = 0, out = 0, back = 0, cachedEvery, held = {}, missing = [] } = {},
  ) {
    const host = new ClockHost({ dateOffset, out, back, cachedEvery, held, missing });
    host.server = https.createServer(
      {
        cert: fs.readFileSync(authority.serverCertificate),
        key: fs.readFileSync(authority.serverKey),
      },
      (request, response) => host.answer(request, response),
    );
    host.server.listen(0, "127.0.0.1");
    await once(host.server, "listening");
    host.url = `https://localhost:${host.server.address().port}/`;
    return host;
  }

  constructor(timing) {
    Object.assign(this, timing);
    this.requests = [];
    this.timeRequests = 0;
  }

  async answer(request, response) {
    const name = new URL(request.url, this.url).pathname.slice(1) || "index.html";
    this.requests.push(`${request.method} /${name}`);
    response.sendDate = false;
    const timeRequest = request.method === "HEAD" && name === "manifest.webmanifest";
    const number = timeRequest ? ++this.timeRequests : 0;
    if (timeRequest) {
      await sleep(this.out);
    }
    const offset =
      typeof this.dateOffset === "function" ? this.dateOffset(number) : this.dateOffset;
    if (offset !== null) {
      const cached =
        timeRequest && this.cachedEvery !== undefined && number % this.cachedEvery === 0;
      const age = cached ? 60 : 0;
      response.setHeader("Date", new Date(Date.now() + offset - age * 1000).toUTCString());
      if (cached) {
        response.setHeader("Age", String(age));
      }
    }
    if (timeRequest) {
      await sleep(this.back);
    }
    await sleep(this.held[name] ?? 0);
    const file = path.join(sitePath, name);
    if (name.includes("/") || !fs.existsSync(file) || this.missing.includes(name)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      "Content-Type": types[path.extname(name)] ?? "application/octet-stream",
      "Cache-Control": "no-cache",
      "Content-Length": fs.statSync(file).size,
    });
    response.end(request.method === "HEAD" ? undefined : fs.readFileSync(file));
  }

  async stop() {
    this.server.closeAllConnections();
    this.server.close();
    await once(this.server, "close");
  }
}

// Runs use with a host of the test's own, started with the options given, then stops it.
export async function withClockHost(authority, options, use) {
  const host = await ClockHost.start(authority, options);
  try {
    return await use(host);
  } finally {
    await host.stop();
  }
}

// A host of the test's own for what no real server here does: it serves the site's files over
// HTTPS as a static host does, with a Date that it may leave out, set apart from the machine's
// clock, or send late. It answers the page's time request (HEAD manifest.webmanifest) that way,
// and lists the requests it got.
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

export class ClockHost {
  // dateOffset: how far the Date it sends is from the machine's clock, in milliseconds (undefined:
  // no Date); lateness: how long it takes to answer the time request, in milliseconds.
  static async start(authority, { dateOffset = 0, lateness = 0 } = {}) {
    const host = new ClockHost(dateOffset, lateness);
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

  constructor(dateOffset, lateness) {
    this.dateOffset = dateOffset;
    this.lateness = lateness;
    this.requests = [];
  }

  async answer(request, response) {
    const name = new URL(request.url, this.url).pathname.slice(1) || "index.html";
    this.requests.push(`${request.method} /${name}`);
    if (request.method === "HEAD" && name === "manifest.webmanifest") {
      await sleep(this.lateness);
    }
    response.sendDate = false;
    if (this.dateOffset !== undefined) {
      response.setHeader("Date", new Date(Date.now() + this.dateOffset).toUTCString());
    }
    const file = path.join(sitePath, name);
    if (name.includes("/") || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      "Content-Type": types[path.extname(name)] ?? "application/octet-stream",
      "Cache-Control": "no-cache",
    });
    response.end(request.method === "HEAD" ? undefined : fs.readFileSync(file));
  }

  async stop() {
    this.server.closeAllConnections();
    this.server.close();
    await once(this.server, "close");
  }
}

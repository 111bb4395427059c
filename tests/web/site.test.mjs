// The site as each kind of host serves it with the file that the site's build made for it, read
// with an HTTP client: one table of requests and the answers they must get, run unchanged against
// nginx, Caddy and Apache, and against Cloudflare's `wrangler pages dev` with the site's _headers,
// less what that host cannot do. The site lies at the host's root and again under /tools/zorv/
// (on Cloudflare Pages a site is its folder, at the root of its address).
import assert from "node:assert/strict";
import fs from "node:fs";
import https from "node:https";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import zlib from "node:zlib";
import { scratchFolder } from "./support/browsers.mjs";
import { SiteServer, TestAuthority, sitePath } from "./support/site.mjs";

const version = process.env.ZORV_VERSION;
const zip = `zorv-${version}.zip`;
const page = fs.readFileSync(path.join(sitePath, "index.html"), "utf8");
const pagePolicy = /<meta http-equiv="Content-Security-Policy" content="([^"]*)">/.exec(page)[1];

const siteFiles = [
  { name: "", type: "text/html; charset=utf-8", same: "index.html" },
  { name: "index.html", type: "text/html; charset=utf-8" },
  { name: "served-texts.json", type: "application/json; charset=utf-8" },
  { name: "service-worker.js", type: "text/javascript; charset=utf-8" },
  { name: "manifest.webmanifest", type: "application/manifest+json; charset=utf-8" },
  { name: "SHA256SUMS", type: "text/plain; charset=utf-8" },
  { name: "favicon.ico", type: "image/x-icon" },
  { name: "icon-192.png", type: "image/png" },
  { name: "icon-512.png", type: "image/png" },
  { name: "icon-maskable-512.png", type: "image/png" },
  { name: "apple-touch-icon.png", type: "image/png" },
  { name: "zorv.exe", type: "application/octet-stream", disposition: "attachment" },
  { name: "zorv-linux", type: "application/octet-stream", disposition: "attachment" },
  { name: "zorv-linux-arm64", type: "application/octet-stream", disposition: "attachment" },
  { name: zip, type: "application/zip", cache: "public, max-age=31536000, immutable" },
];
const twinned = [
  "index.html",
  "served-texts.json",
  "service-worker.js",
  "manifest.webmanifest",
  "SHA256SUMS",
];
const refused = [
  "zorv.html",
  "index.html.gz",
  "nothing",
  "zorv-9.9.9.zip", // a kit of another version, not yet deployed: never kept long
  ".htpasswd",
  "tools/.git/config",
  "tools/.git/index.html",
  "tools/notes.txt",
  "tools/",
  "tools",
  "_headers",
];

// The table: each request (method, path, Accept-Encoding) with the answer it must get. What a host
// cannot do is said where the row is made: `cannot` lists those hosts, `on` what a host answers
// instead, and `only` the hosts of a row of their own.
function requests() {
  const rows = [];
  for (const folder of ["", "tools/zorv/"]) {
    const cannot = folder === "" ? [] : ["wrangler"];
    for (const { name, type, same, disposition, cache = "no-cache" } of siteFiles) {
      const body = same ?? name;
      const answer = { status: 200, type, cache, disposition, encoding: undefined, body };
      // Cloudflare Pages sends the page at the folder's address only.
      const redirected = name === "index.html" ? ["wrangler"] : [];
      rows.push({ path: `/${folder}${name}`, answer, cannot: [...cannot, ...redirected] });
      if (name === "index.html" && folder === "") {
        rows.push({
          path: "/index.html",
          answer: { status: 308, location: "/" },
          only: ["wrangler"],
        });
      }
    }
    for (const name of ["", ...twinned]) {
      const file = name === "" ? "index.html" : name;
      for (const [encoding, twin] of [
        ["gzip", `${file}.gz`],
        ["br", `${file}.br`],
      ]) {
        const answer = { status: 200, encoding, vary: true, body: twin, decompressed: file };
        // Cloudflare Pages compresses by itself, and names no Vary.
        rows.push({
          path: `/${folder}${name}`,
          accept: encoding,
          answer,
          cannot: [...cannot, "wrangler"],
        });
      }
    }
    for (const name of ["zorv.exe", zip, "icon-512.png"]) {
      const answer = { status: 200, encoding: undefined, body: name };
      rows.push({ path: `/${folder}${name}`, accept: "gzip, br", answer, cannot });
    }
  }
  for (const name of refused) {
    // Cloudflare Pages serves every file of the folder by its name, the compressed twins too, and
    // never _headers; on a 404 it sends no-store, whatever _headers says.
    const cannot = ["index.html.gz", "_headers"].includes(name) ? ["wrangler"] : [];
    const on = { wrangler: { cache: "no-store" } };
    rows.push({ path: `/${name}`, answer: { status: 404, cache: "no-cache" }, cannot, on });
  }
  for (const method of ["POST", "PUT", "DELETE", "OPTIONS", "PATCH"]) {
    for (const name of ["", "index.html", "nothing"]) {
      rows.push({ method, path: `/${name}`, answer: { status: 405 } });
    }
  }
  // Cloudflare Pages sends HEAD's answer in chunks, with no length.
  const length = fs.statSync(path.join(sitePath, "zorv.exe")).size;
  rows.push({
    method: "HEAD",
    path: "/zorv.exe",
    answer: { status: 200, length },
    cannot: ["wrangler"],
  });
  return rows;
}

// One request; its status, headers and body as they came over the network.
function request(server, authority, address, { method = "GET", accept } = {}) {
  return new Promise((resolve, reject) => {
    const headers = accept === undefined ? {} : { "Accept-Encoding": accept };
    const asked = https.request(
      new URL(address, server.origin),
      { method, headers, ca: fs.readFileSync(authority.certificate) },
      (response) => {
        const chunks = [];
        response.on("data", (chunk) => chunks.push(chunk));
        response.on("end", () =>
          resolve({
            status: response.statusCode,
            headers: response.headers,
            body: Buffer.concat(chunks),
          }),
        );
      },
    );
    asked.on("error", reject);
    asked.end();
  });
}

function assertSecurityHeaders(headers, what) {
  assert.equal(headers["content-security-policy"], `${pagePolicy}; frame-ancestors 'none'`, what);
  assert.equal(headers["x-content-type-options"], "nosniff", what);
  assert.equal(headers["referrer-policy"], "no-referrer", what);
  const hsts = /^max-age=(\d+)/.exec(headers["strict-transport-security"] ?? "");
  assert.ok(hsts && Number(hsts[1]) >= 365 * 24 * 3600, `${what}: HSTS of a year or more`);
  assert.equal(headers["cross-origin-opener-policy"], "same-origin", what);
  assert.equal(headers["cross-origin-resource-policy"], "same-origin", what);
  for (const feature of ["camera", "microphone", "geolocation"]) {
    assert.match(headers["permissions-policy"] ?? "", new RegExp(`(^|, )${feature}=\\(\\)`), what);
  }
  assert.doesNotMatch(headers.server ?? "", /\d/, `${what}: the server names no version`);
}

function assertAnswer(got, answer, what) {
  assert.equal(got.status, answer.status, what);
  assertSecurityHeaders(got.headers, what);
  for (const [header, key] of [
    ["content-type", "type"],
    ["cache-control", "cache"],
    ["content-disposition", "disposition"],
    ["content-encoding", "encoding"],
  ]) {
    if (key in answer) {
      assert.equal(got.headers[header], answer[key], `${what}: ${header}`);
    }
  }
  if (answer.vary) {
    assert.match(got.headers.vary ?? "", /Accept-Encoding/i, `${what}: Vary`);
  }
  if (answer.body !== undefined) {
    assert.ok(got.body.equals(fs.readFileSync(path.join(sitePath, answer.body))), `${what}: bytes`);
  }
  if (answer.decompressed !== undefined) {
    const decompress = answer.encoding === "br" ? zlib.brotliDecompressSync : zlib.gunzipSync;
    const original = fs.readFileSync(path.join(sitePath, answer.decompressed));
    assert.ok(decompress(got.body).equals(original), `${what}: decompressed`);
  }
  if (answer.status >= 400) {
    assert.doesNotMatch(got.body.toString(), /Index of|secret|\[core\]|not the site's/, what);
  }
  if (answer.location !== undefined) {
    assert.equal(got.headers.location, answer.location, `${what}: location`);
  }
  if (answer.length !== undefined) {
    assert.equal(Number(got.headers["content-length"]), answer.length, `${what}: length`);
  }
}

// A folder with the site at its root and under /tools/zorv/, beside what is not the site's; for
// Cloudflare Pages, which publishes the site's folder and serves all that it holds, the folder
// alone.
function hostRoot(host) {
  const root = scratchFolder("root");
  fs.cpSync(sitePath, root, { recursive: true });
  if (host === "wrangler") {
    return root;
  }
  fs.cpSync(sitePath, path.join(root, "tools/zorv"), { recursive: true });
  fs.writeFileSync(path.join(root, ".htpasswd"), "someone:secret\n");
  fs.mkdirSync(path.join(root, "tools/.git"));
  fs.writeFileSync(path.join(root, "tools/.git/config"), "[core]\n");
  fs.copyFileSync(path.join(sitePath, "index.html"), path.join(root, "tools/.git/index.html"));
  fs.writeFileSync(path.join(root, "tools/notes.txt"), "not the site's\n");
  return root;
}

for (const host of ["nginx", "caddy", "apache", "wrangler"]) {
  describe(`on ${host}`, () => {
    let authority;
    let root;
    let server;

    before(async () => {
      authority = new TestAuthority();
      root = hostRoot(host);
      server = await SiteServer.start({ host, root, authority });
    });

    after(async () => {
      await server?.stop();
      authority?.remove();
      fs.rmSync(root, { recursive: true, force: true });
    });

    test("every request of the table gets its answer, with the security headers", async () => {
      for (const row of requests()) {
        const { method, path: address, accept, answer, cannot = [], on = {}, only } = row;
        if (cannot.includes(host) || (only !== undefined && !only.includes(host))) {
          continue;
        }
        const what = `${host}: ${method ?? "GET"} ${address}${accept ? ` (${accept})` : ""}`;
        const got = await request(server, authority, address, { method, accept });
        assertAnswer(got, { ...answer, ...on[host] }, what);
      }
    });

    // Every language inside, the page stays a small download.
    test("the page: at most 24 KiB as it crosses the network with brotli", async (t) => {
      const raw = await request(server, authority, "/");
      const sizes = { raw: raw.body.length };
      for (const encoding of ["gzip", "br"]) {
        sizes[encoding] = (await request(server, authority, "/", { accept: encoding })).body.length;
      }
      assert.ok(sizes.br <= 24 * 1024, `${sizes.br} bytes with brotli`);
      assert.ok(sizes.gzip < sizes.raw, "not sent compressed");
      t.diagnostic(`${host}: the page, ${JSON.stringify(sizes)} bytes`);
    });
  });
}

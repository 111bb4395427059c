// The site as nginx serves it with the site's configuration, read with an HTTP client: the headers
// that every answer carries, each file's type and caching, the compressed twins, and what is
// refused. The site lies at the host's root and again under /tools/zorv/.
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

let authority;
let root;
let server;

before(async () => {
  authority = new TestAuthority();
  root = scratchFolder("root");
  fs.cpSync(sitePath, root, { recursive: true });
  fs.cpSync(sitePath, path.join(root, "tools/zorv"), { recursive: true });
  fs.writeFileSync(path.join(root, ".htpasswd"), "someone:secret\n");
  fs.mkdirSync(path.join(root, "tools/.git"));
  fs.writeFileSync(path.join(root, "tools/.git/config"), "[core]\n");
  fs.writeFileSync(path.join(root, "tools/notes.txt"), "not the site's\n");
  server = await SiteServer.start({ root, authority });
});

after(async () => {
  await server?.stop();
  authority?.remove();
  fs.rmSync(root, { recursive: true, force: true });
});

// One request; its status, headers and body as they came over the network.
function request(address, { method = "GET", encoding } = {}) {
  return new Promise((resolve, reject) => {
    const headers = encoding === undefined ? {} : { "Accept-Encoding": encoding };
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

const siteFiles = [
  { name: "", type: "text/html; charset=utf-8", same: "index.html" },
  { name: "index.html", type: "text/html; charset=utf-8" },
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
const refused = [
  "zorv.html",
  "index.html.gz",
  "nothing",
  ".htpasswd",
  "tools/.git/config",
  "tools/notes.txt",
  "tools/",
  "tools",
];

function assertSecurityHeaders(headers, what) {
  assert.equal(headers["content-security-policy"], `${pagePolicy}; frame-ancestors 'none'`, what);
  assert.equal(headers["x-content-type-options"], "nosniff", what);
  assert.equal(headers["referrer-policy"], "no-referrer", what);
  const hsts = /^max-age=(\d+)/.exec(headers["strict-transport-security"] ?? "");
  assert.ok(hsts && Number(hsts[1]) >= 365 * 24 * 3600, `${what}: HSTS of a year or more`);
  assert.equal(headers["cross-origin-opener-policy"], "same-origin", what);
  for (const feature of ["camera", "microphone", "geolocation"]) {
    assert.match(headers["permissions-policy"] ?? "", new RegExp(`(^|, )${feature}=\\(\\)`), what);
  }
  assert.equal(headers.server, "nginx", `${what}: the server names no version`);
}

for (const folder of ["", "tools/zorv/"]) {
  describe(`the site at /${folder}`, () => {
    test("each file: its bytes, type, caching and disposition, and the security headers", async () => {
      for (const { name, type, same, disposition, cache = "no-cache" } of siteFiles) {
        const what = `/${folder}${name}`;
        const { status, headers, body } = await request(what);
        assert.equal(status, 200, what);
        assert.ok(body.equals(fs.readFileSync(path.join(sitePath, same ?? name))), what);
        assert.equal(headers["content-type"], type, what);
        assert.equal(headers["cache-control"], cache, what);
        assert.equal(headers["content-disposition"], disposition, what);
        assert.equal(headers["content-encoding"], undefined, what);
        assertSecurityHeaders(headers, what);
      }
    });

    test("the text files go out as their compressed twins, the programs as they are", async () => {
      for (const name of [
        "index.html",
        "service-worker.js",
        "manifest.webmanifest",
        "SHA256SUMS",
      ]) {
        const raw = fs.readFileSync(path.join(sitePath, name));
        for (const [encoding, twin, decompress] of [
          ["gzip", `${name}.gz`, zlib.gunzipSync],
          ["br", `${name}.br`, zlib.brotliDecompressSync],
        ]) {
          const what = `/${folder}${name} as ${encoding}`;
          const { status, headers, body } = await request(`/${folder}${name}`, { encoding });
          assert.equal(status, 200, what);
          assert.equal(headers["content-encoding"], encoding, what);
          assert.match(headers.vary ?? "", /Accept-Encoding/, what);
          assert.ok(
            body.equals(fs.readFileSync(path.join(sitePath, twin))),
            `${what}: not the twin`,
          );
          assert.ok(decompress(body).equals(raw), what);
          assertSecurityHeaders(headers, what);
        }
      }
      for (const name of ["zorv.exe", zip, "icon-512.png"]) {
        const { headers, body } = await request(`/${folder}${name}`, { encoding: "gzip, br" });
        assert.equal(headers["content-encoding"], undefined, name);
        assert.ok(body.equals(fs.readFileSync(path.join(sitePath, name))), name);
      }
    });
  });
}

test("anything but the site's files is not found, folders are not listed, with the headers", async () => {
  for (const name of refused) {
    const { status, headers, body } = await request(`/${name}`);
    assert.equal(status, 404, `/${name}`);
    assert.doesNotMatch(body.toString(), /Index of|secret|core|not the site's/, `/${name}`);
    assertSecurityHeaders(headers, `/${name}`);
  }
});

test("a method but GET and HEAD is not allowed", async () => {
  for (const method of ["POST", "PUT", "DELETE", "OPTIONS", "PATCH"]) {
    for (const name of ["", "index.html", "nothing"]) {
      const { status, headers } = await request(`/${name}`, { method });
      assert.equal(status, 405, `${method} /${name}`);
      assertSecurityHeaders(headers, `${method} /${name}`);
    }
  }
  const head = await request("/zorv.exe", { method: "HEAD" });
  assert.equal(head.status, 200);
  assert.equal(
    Number(head.headers["content-length"]),
    fs.statSync(path.join(sitePath, "zorv.exe")).size,
  );
});

test("the page: at most 16 KiB, and at most 8 KiB as it crosses the network compressed", async (t) => {
  const raw = await request("/");
  assert.ok(raw.body.length <= 16 * 1024, `${raw.body.length} bytes`);
  for (const encoding of ["gzip", "br"]) {
    const { body } = await request("/", { encoding });
    assert.ok(body.length <= 8 * 1024, `${body.length} bytes as ${encoding}`);
    t.diagnostic(`the page: ${raw.body.length} bytes, ${body.length} as ${encoding}`);
  }
});

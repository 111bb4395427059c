// The site as a host serves it: Debian's nginx, started by the test on loopback with the site's
// own configuration included (scripts/nginx-for-site), over HTTPS with a certificate from a test
// authority made for the run, which the browsers are made to trust.
import { execFileSync, spawn } from "node:child_process";
import crypto from "node:crypto";
import { once } from "node:events";
import fs from "node:fs";
import net from "node:net";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { scratchFolder } from "./browsers.mjs";

export const sitePath = process.env.ZORV_SITE;
const siteConfiguration = process.env.ZORV_SITE_NGINX;
const sourceFolder = process.env.ZORV_SOURCE_FOLDER;

// A certificate authority of the test's own, EC P-256, and a certificate that it signs for
// localhost and 127.0.0.1.
export class TestAuthority {
  constructor() {
    this.folder = scratchFolder("authority");
    const file = (name) => path.join(this.folder, name);
    this.certificate = file("ca.pem");
    this.serverCertificate = file("server.pem");
    this.serverKey = file("server.key");
    const openssl = (...args) => execFileSync("openssl", args, { stdio: "ignore" });
    openssl("ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", file("ca.key"));
    openssl(
      "req", "-x509", "-new", "-key", file("ca.key"), "-out", this.certificate, "-days", "2",
      "-subj", "/CN=zorv test authority",
      "-addext", "basicConstraints=critical,CA:TRUE",
      "-addext", "keyUsage=critical,keyCertSign,cRLSign",
    ); // prettier-ignore
    openssl("ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", this.serverKey);
    openssl(
      "req", "-new", "-key", this.serverKey, "-out", file("server.csr"), "-subj", "/CN=localhost",
    ); // prettier-ignore
    fs.writeFileSync(
      file("server.ext"),
      "subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\n" +
        "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n",
    );
    openssl(
      "x509", "-req", "-in", file("server.csr"), "-CA", this.certificate, "-CAkey", file("ca.key"),
      "-CAcreateserial", "-days", "2", "-extfile", file("server.ext"), "-out", this.serverCertificate,
    ); // prettier-ignore
  }

  // An NSS database in the folder given that trusts the authority: Chromium's, in
  // HOME/.pki/nssdb, and Firefox's, in its profile.
  trustIn(folder) {
    fs.mkdirSync(folder, { recursive: true });
    execFileSync("certutil", ["-d", `sql:${folder}`, "-N", "--empty-password"]);
    execFileSync("certutil", [
      "-d", `sql:${folder}`, "-A", "-t", "C,,", "-n", "zorv test authority", "-i", this.certificate,
    ]); // prettier-ignore
    return folder;
  }

  remove() {
    fs.rmSync(this.folder, { recursive: true, force: true });
  }
}

async function freePort() {
  const server = net.createServer().listen(0, "127.0.0.1");
  await once(server, "listening");
  const { port } = server.address();
  server.close();
  await once(server, "close");
  return port;
}

// nginx serving a folder (by default the site) over HTTPS with the authority's certificate, at
// https://localhost:PORT/ plus the path of the site in the folder.
export class SiteServer {
  static async start({ root = sitePath, sitePathInRoot = "", authority } = {}) {
    const port = await freePort();
    const prefix = scratchFolder("nginx");
    const address = `127.0.0.1:${port}`;
    const written = execFileSync(path.join(sourceFolder, "scripts/nginx-for-site"), [
      root,
      siteConfiguration,
      address,
      authority.serverCertificate,
      authority.serverKey,
    ]);
    fs.writeFileSync(path.join(prefix, "nginx.conf"), written);
    const nginx = spawn("nginx", ["-e", "stderr", "-p", prefix, "-c", `${prefix}/nginx.conf`], {
      stdio: ["ignore", "ignore", "pipe"],
    });
    let said = "";
    nginx.stderr.on("data", (chunk) => (said += chunk));
    const server = new SiteServer(nginx, prefix, port);
    server.url = `${server.origin}/${sitePathInRoot}`;
    for (;;) {
      if (nginx.exitCode !== null) {
        throw new Error(`nginx did not start: ${said}`);
      }
      if (await server.accepts()) {
        return server;
      }
      await sleep(50);
    }
  }

  constructor(nginx, prefix, port) {
    this.nginx = nginx;
    this.prefix = prefix;
    this.port = port;
    this.origin = `https://localhost:${port}`;
  }

  accepts() {
    return new Promise((resolve) => {
      const socket = net.connect(this.port, "127.0.0.1");
      socket.on("connect", () => resolve(true)).on("error", () => resolve(false));
      socket.on("connect", () => socket.destroy());
    });
  }

  // Stops nginx as a host going away would: its master ends, and the port refuses.
  async stop() {
    if (this.nginx.exitCode === null) {
      const exited = once(this.nginx, "exit");
      this.nginx.kill("SIGTERM");
      await exited;
    }
    fs.rmSync(this.prefix, { recursive: true, force: true });
  }
}

// Runs use with a server of its own, then stops it: a new port is a new origin, with no service
// worker yet.
export async function withServer(options, use) {
  const server = await SiteServer.start(options);
  try {
    return await use(server);
  } finally {
    await server.stop();
  }
}

// In a browser that puppeteer drives (Chromium, Firefox): opens the address and waits for the
// button; what went wrong in the page is kept in its errors.
export async function openSite(browser, url) {
  const page = await browser.newPage();
  page.errors = [];
  page.on("console", (message) => message.type() === "error" && page.errors.push(message.text()));
  page.on("pageerror", (error) => page.errors.push(error.message));
  await page.goto(url);
  await page.waitForSelector("#write:not([hidden])", { timeout: 10000 });
  return page;
}

// Waits until the service worker controls the page with its store filled; the stores' names.
export async function waitForStore(page) {
  await page.waitForFunction(
    async () => navigator.serviceWorker.controller !== null && (await caches.keys()).length > 0,
    { timeout: 20000 },
  );
  return page.evaluate(() => caches.keys());
}

// Waits until the store's names are the one given: a newer build has taken over.
export async function waitForOnlyStore(page, name) {
  await page.waitForFunction(
    async (only) => (await caches.keys()).join() === only,
    { timeout: 20000 },
    name,
  );
}

export async function waitForDownloads(page) {
  await page.waitForSelector("#downloads:not([hidden])", { timeout: 10000 });
  return page.evaluate(new Function(listedDownloadsScript));
}

// In a browser that puppeteer drives, with the site served from a folder of the scratch folder:
// a first visit fills the store; then a newer build (its footer the one given) is served in the
// site's place, and the next visit waits until the newer build's store is the only one; the page
// of the visit after that, and that store's name.
export async function visitsAcrossANewerBuild(browser, authority, scratch, footer) {
  const root = path.join(scratch, "root");
  fs.cpSync(sitePath, root, { recursive: true });
  const newerSite = makeNewerSite(path.join(scratch, "newer"), footer);
  return withServer({ authority, root }, async (server) => {
    const first = await openSite(browser, server.url);
    await waitForStore(first);
    await waitForOnlyStore(first, `zorv ${storeBuildOf(sitePath)} ${server.url}`);
    await first.close();

    fs.rmSync(root, { recursive: true });
    fs.cpSync(newerSite, root, { recursive: true });
    const newStore = `zorv ${storeBuildOf(newerSite)} ${server.url}`;
    const visit = await openSite(browser, server.url);
    await waitForOnlyStore(visit, newStore);
    await visit.close();
    return { page: await openSite(browser, server.url), newStore };
  });
}

function siteIcons() {
  return fs.readdirSync(sitePath).filter((name) => /\.(png|ico)$/.test(name));
}

// A newer build of the site in a folder of the test's own, made as the site is made
// (web/make-site.cmake) from the kit with a page that differs in what it shows: its footer.
export function makeNewerSite(folder, footer) {
  const kit = path.join(folder, "kit");
  fs.cpSync(process.env.ZORV_KIT_FOLDER, kit, { recursive: true });
  const page = path.join(kit, "zorv.html");
  const text = fs.readFileSync(page, "utf8");
  const changed = text.replace(/<footer>[^<]*<\/footer>/, `<footer>${footer}</footer>`);
  if (changed === text) {
    throw new Error("the page has no footer to change");
  }
  fs.writeFileSync(page, changed);
  const site = path.join(folder, "site");
  const define = (name, value) => ["-D", `${name}=${value}`];
  execFileSync("cmake", [
    ...define("SOURCE", path.join(sourceFolder, "web")),
    ...define("VERSION", process.env.ZORV_VERSION),
    ...define("KIT", kit),
    ...define("ICONS", sitePath),
    ...define("ICON_NAMES", siteIcons().join(";")),
    ...define("GZIP", "gzip"),
    ...define("BROTLI", "brotli"),
    ...define("SITE", site),
    ...define("NGINX", path.join(folder, "site.nginx.conf")),
    "-P",
    path.join(sourceFolder, "web/make-site.cmake"),
  ]);
  return site;
}

// What the served page must list: each program of the kit, the computer it is for, its size and
// its SHA-256, as the site's files are (and the kit's, which the site's are byte for byte).
export function expectedDownloads() {
  const kitFolder = process.env.ZORV_KIT_FOLDER;
  return [
    ["zorv.exe", "Windows"],
    ["zorv-linux", "Linux on x86_64"],
    ["zorv-linux-arm64", "Linux on ARM 64-bit"],
    [`zorv-${process.env.ZORV_VERSION}.zip`, "Everything in one zip"],
  ].map(([name, computer]) => {
    const bytes = fs.readFileSync(path.join(kitFolder, name));
    const sha256 = crypto.createHash("sha256").update(bytes).digest("hex");
    return `${name}: ${computer}, ${bytes.length.toLocaleString("en-US")} bytes. SHA-256 ${sha256}`;
  });
}

// The list's lines as a page shows them, run in the page: its items' text, and their links.
export const listedDownloadsScript =
  "return [...document.querySelectorAll('#downloads:not([hidden]) li')]" +
  ".map((item) => [item.textContent, item.querySelector('a').href])";

// The store that the site's service worker fills, by its build (its name less the site's address).
export function storeBuildOf(site) {
  return /`zorv ([^`$]*)\$\{/.exec(
    fs.readFileSync(path.join(site, "service-worker.js"), "utf8"),
  )[1];
}

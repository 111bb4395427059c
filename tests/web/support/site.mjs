// The site as hosts serve it, each started by the test on loopback over HTTPS with a certificate
// from a test authority made for the run, which the browsers are made to trust, and with the file
// that the site's build made for it: Debian's nginx (scripts/nginx-for-site), Caddy and Apache,
// and Cloudflare's `wrangler pages dev`, which applies the site's _headers as Cloudflare Pages does.
import { execFileSync, spawn } from "node:child_process";
import crypto from "node:crypto";
import { once } from "node:events";
import fs from "node:fs";
import net from "node:net";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { scratchFolder, startHeadlessChromium } from "./browsers.mjs";
import { languages, numberIn, textOf } from "./texts.mjs";

export const sitePath = process.env.ZORV_SITE;
const sourceFolder = process.env.ZORV_SOURCE_FOLDER;

// What each server includes, made with the site beside its folder.
const hostFiles = {
  nginx: `${sitePath}.nginx.conf`,
  caddy: `${sitePath}.Caddyfile`,
  apache: `${sitePath}.apache.conf`,
};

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

// A home for Chromium (its HOME) whose NSS database trusts a test authority of its own, as every
// visit to the served site in Chromium needs; removed with the authority.
export class TrustingHome {
  constructor() {
    this.authority = new TestAuthority();
    this.path = scratchFolder("home");
    this.authority.trustIn(path.join(this.path, ".pki/nssdb"));
  }

  remove() {
    this.authority.remove();
    fs.rmSync(this.path, { recursive: true, force: true });
  }
}

// Headless Chromium as a visitor of the served site: in a TrustingHome, downloading into a folder
// of its own.
export class HeadlessVisitor {
  static async start() {
    const visitor = new HeadlessVisitor();
    visitor.home = new TrustingHome();
    visitor.downloads = scratchFolder("downloads");
    visitor.browser = await startHeadlessChromium({ HOME: visitor.home.path });
    return visitor;
  }

  async stop() {
    await this.browser?.close();
    this.home.remove();
    fs.rmSync(this.downloads, { recursive: true, force: true });
  }
}

// A port that nothing listens on, and the count - 1 after it.
async function freePort(count = 1) {
  for (;;) {
    const server = net.createServer().listen(0, "127.0.0.1");
    await once(server, "listening");
    const { port } = server.address();
    server.close();
    await once(server, "close");
    const next = [];
    for (let more = 1; more < count; ++more) {
      next.push(await listensOn(port + more));
    }
    if (!next.includes(true)) {
      return port;
    }
  }
}

function listensOn(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, "127.0.0.1");
    socket.on("connect", () => resolve(true)).on("error", () => resolve(false));
    socket.on("connect", () => socket.destroy());
  });
}

// What starts each host, serving the folder given on the port given with the authority's
// certificate: the command, its arguments and environment. nginx, Caddy and Apache take a
// configuration that scripts/<server>-for-site writes into the scratch folder given.
const hosts = {
  nginx({ root, port, authority, scratch }) {
    const configuration = writeConfiguration("nginx", root, port, authority, scratch);
    return ["nginx", ["-e", "stderr", "-p", scratch, "-c", configuration]];
  },

  caddy({ root, port, authority, scratch }) {
    const configuration = writeConfiguration("caddy", root, port, authority, scratch);
    const environment = { XDG_DATA_HOME: scratch, XDG_CONFIG_HOME: scratch, HOME: scratch };
    return ["caddy", ["run", "--config", configuration, "--adapter", "caddyfile"], environment];
  },

  apache({ root, port, authority, scratch }) {
    const configuration = writeConfiguration("apache", root, port, authority, scratch);
    return ["apache2", ["-d", scratch, "-f", configuration, "-DFOREGROUND"]];
  },

  // The folder at the root of the address, as Cloudflare Pages publishes it; offline, with no
  // account (its look-up of the network fails, and it goes on).
  wrangler({ root, port, authority, scratch }) {
    const wrangler = path.join(sourceFolder, "tests/web/node_modules/wrangler/bin/wrangler.js");
    const environment = {
      HOME: scratch,
      XDG_CONFIG_HOME: scratch,
      WRANGLER_SEND_METRICS: "false",
      CI: "1",
    };
    return [
      process.execPath,
      [
        wrangler, "pages", "dev", root, "--compatibility-date", "2026-05-01",
        "--ip", "127.0.0.1", "--port", String(port), "--inspector-port", String(port + 1),
        "--local-protocol", "https", "--https-key-path", authority.serverKey,
        "--https-cert-path", authority.serverCertificate,
      ], // prettier-ignore
      environment,
    ];
  },
};

function writeConfiguration(server, root, port, authority, scratch) {
  const written = execFileSync(path.join(sourceFolder, `scripts/${server}-for-site`), [
    root,
    hostFiles[server],
    `127.0.0.1:${port}`,
    authority.serverCertificate,
    authority.serverKey,
  ]);
  const configuration = path.join(scratch, `${server}.conf`);
  fs.writeFileSync(configuration, written);
  return configuration;
}

// libfaketime, which the host preloads to run on a clock of its own. Not through the faketime
// command: stopped with the host's process group, it would leave its semaphore behind in /dev/shm,
// and a later faketime given the same process number would then refuse to start.
function libfaketime() {
  for (const folder of fs.readdirSync("/usr/lib")) {
    const library = path.join("/usr/lib", folder, "faketime/libfaketime.so.1");
    if (fs.existsSync(library)) {
      return library;
    }
  }
  throw new Error("libfaketime is missing (Debian's faketime package)");
}

// A host (nginx unless another is named) serving a folder (by default the site) over HTTPS with
// the authority's certificate, at https://localhost:PORT/ plus the path of the site in the folder.
export class SiteServer {
  // With a clock given (libfaketime's offset, such as "+432" seconds or "-1d"), the host runs with
  // its clock that far from the machine's, and so does the Date of its answers.
  static async start({
    host = "nginx",
    root = sitePath,
    sitePathInRoot = "",
    authority,
    clock,
  } = {}) {
    const port = await freePort(host === "wrangler" ? 2 : 1); // the next: wrangler's inspector
    const scratch = scratchFolder(host);
    if (host === "apache") {
      // A copy that Apache's workers can read, wherever the folder lies.
      fs.cpSync(root, path.join(scratch, "root"), { recursive: true });
      root = path.join(scratch, "root");
      execFileSync("chmod", ["-R", "a+rX", scratch]);
    }
    let [command, args, environment = {}] = hosts[host]({ root, port, authority, scratch });
    if (clock !== undefined) {
      environment = { ...environment, LD_PRELOAD: libfaketime(), FAKETIME: clock };
    }
    const process_ = spawn(command, args, {
      env: { ...process.env, ...environment },
      cwd: scratch, // for what it leaves there (wrangler's .wrangler)
      stdio: ["ignore", "ignore", "pipe"],
      detached: true, // its own process group, with whatever it starts
    });
    let said = "";
    process_.stderr.on("data", (chunk) => (said += chunk));
    const server = new SiteServer(process_, scratch, port);
    server.host = host;
    server.url = `${server.origin}/${sitePathInRoot}`;
    const deadline = Date.now() + 60000;
    for (;;) {
      if (process_.exitCode !== null || Date.now() > deadline) {
        process_.kill("SIGKILL");
        fs.rmSync(scratch, { recursive: true, force: true });
        throw new Error(`${host} did not start: ${said}`);
      }
      if (await server.accepts()) {
        return server;
      }
      await sleep(50);
    }
  }

  constructor(process_, scratch, port) {
    this.process = process_;
    this.scratch = scratch;
    this.port = port;
    this.origin = `https://localhost:${port}`;
  }

  accepts() {
    return listensOn(this.port);
  }

  // Stops the host as a host going away would: it ends, and the port refuses.
  async stop() {
    if (this.process.exitCode === null && this.process.signalCode === null) {
      const exited = once(this.process, "exit");
      process.kill(-this.process.pid, "SIGTERM");
      await exited;
    }
    while (await this.accepts()) {
      await sleep(50);
    }
    fs.rmSync(this.scratch, { recursive: true, force: true });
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

// Served online, the programs' section shows from the first frame, its items' places held; it is
// in place once they are listed, or said to be out of reach: what Windows says shows then.
export const programsInPlaceSelector = "#windows-says:not([hidden])";

export async function waitForDownloads(page) {
  await page.waitForSelector(programsInPlaceSelector, { timeout: 10000 });
  return page.evaluate(new Function(listedDownloadsScript));
}

// What the page says in the list's place where the programs cannot be listed; null where it says
// nothing there.
export const programsUnavailableScript =
  "const said = document.getElementById('programs-unavailable');" +
  "return said.hidden ? null : said.textContent;";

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
    ...define("CADDY", path.join(folder, "site.Caddyfile")),
    ...define("APACHE", path.join(folder, "site.apache.conf")),
    "-P",
    path.join(sourceFolder, "web/make-site.cmake"),
  ]);
  return site;
}

// What the served page must list, in the language given: each program of the kit, the computer it
// is for, its size and its SHA-256, as the site's files are (and the kit's, which the site's are
// byte for byte).
export function expectedDownloads(tag = "en") {
  const kitFolder = process.env.ZORV_KIT_FOLDER;
  return [
    ["zorv.exe", "forWindows"],
    ["zorv-linux", "forLinux"],
    ["zorv-linux-arm64", "forLinuxArm64"],
    [`zorv-${process.env.ZORV_VERSION}.zip`, "forEverything"],
  ].map(([name, computer]) => {
    const bytes = fs.readFileSync(path.join(kitFolder, name));
    return textOf(tag, "download", {
      name,
      computer: languages[tag].texts[computer],
      size: numberIn(tag, bytes.length),
      hash: crypto.createHash("sha256").update(bytes).digest("hex"),
    });
  });
}

// The list's lines as a page shows them, run in the page: its items' text, and their links.
export const listedDownloadsScript =
  "return [...document.querySelectorAll('#programs:not([hidden]) li')]" +
  ".map((item) => [item.textContent, item.querySelector('a').href])";

// The store that the site's service worker fills, by its build (its name less the site's address).
export function storeBuildOf(site) {
  return /`zorv ([^`$]*)\$\{/.exec(
    fs.readFileSync(path.join(site, "service-worker.js"), "utf8"),
  )[1];
}

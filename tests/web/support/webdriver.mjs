// WebKitGTK, the engine of Safari's family, through its WebDriver (WebKitWebDriver, which starts
// the MiniBrowser): a few commands of the W3C WebDriver protocol, over HTTP on loopback.
import { spawn } from "node:child_process";
import net from "node:net";
import { setTimeout as sleep } from "node:timers/promises";

const miniBrowser = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
const elementKey = "element-6066-11e4-a52e-4f735466cecf";

async function freePort() {
  const server = net.createServer().listen(0, "127.0.0.1");
  await new Promise((resolve) => server.once("listening", resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

export class WebKit {
  // Starts the driver and a browser session; the browser's environment is the driver's, with the
  // display and the variables given (HOME, where downloads go; LANG, LOCPATH, TZ). A certificate
  // given is trusted for localhost (WebKitGTK reads no NSS database).
  static async start(display, environment, { certificate } = {}) {
    const port = await freePort();
    const driver = spawn("WebKitWebDriver", [`--port=${port}`], {
      env: { ...process.env, ...environment, DISPLAY: display.name },
      stdio: "ignore",
    });
    const webKit = new WebKit(driver, `http://127.0.0.1:${port}`);
    for (let attempt = 0; ; ++attempt) {
      try {
        await webKit.command("GET", "/status");
        break;
      } catch (error) {
        if (attempt === 100 || driver.exitCode !== null) {
          throw new Error(
            `WebKitWebDriver did not start: is webkit2gtk-driver installed? ${error}`,
          );
        }
        await sleep(100);
      }
    }
    const session = await webKit.command("POST", "/session", {
      capabilities: {
        alwaysMatch: {
          "webkitgtk:browserOptions": {
            binary: miniBrowser,
            args: ["--automation"],
            ...(certificate && {
              certificates: [{ host: "localhost", certificateFile: certificate }],
            }),
          },
        },
      },
    });
    webKit.session = `/session/${session.sessionId}`;
    webKit.version = `WebKitGTK ${session.capabilities.browserVersion}`;
    return webKit;
  }

  constructor(driver, address) {
    this.driver = driver;
    this.address = address;
  }

  async command(method, path, body) {
    const response = await fetch(this.address + path, {
      method,
      headers: { "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const { value } = await response.json();
    if (!response.ok) {
      throw new Error(`${method} ${path}: ${value.error}: ${value.message}`);
    }
    return value;
  }

  sessionCommand(method, path, body) {
    return this.command(method, this.session + path, body);
  }

  async open(url) {
    await this.sessionCommand("POST", "/url", { url });
  }

  async element(selector) {
    const found = await this.sessionCommand("POST", "/element", {
      using: "css selector",
      value: selector,
    });
    return found[elementKey];
  }

  isDisplayed(element) {
    return this.sessionCommand("GET", `/element/${element}/displayed`);
  }

  click(element) {
    return this.sessionCommand("POST", `/element/${element}/click`, {});
  }

  // Runs a script in the page (exempt from the page's Content-Security-Policy); its value.
  run(script, args = []) {
    return this.sessionCommand("POST", "/execute/sync", { script, args });
  }

  // Runs a script that may wait: its value is what it passes to its last argument.
  runAsync(script, args = []) {
    return this.sessionCommand("POST", "/execute/async", { script, args });
  }

  // Waits until the script's value is true.
  async waitUntil(script, patience = 10000) {
    const deadline = Date.now() + patience;
    while (!(await this.run(script))) {
      if (Date.now() > deadline) {
        throw new Error(`still false after ${patience} ms: ${script}`);
      }
      await sleep(100);
    }
  }

  async stop() {
    if (this.session) {
      await this.sessionCommand("DELETE", "").catch(() => {});
    }
    this.driver.kill();
  }
}

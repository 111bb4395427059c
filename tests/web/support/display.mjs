// An X server of the test's own (Xvfb), for browsers that show windows: headful Chromium with its
// save dialog, and WebKitGTK, which has no headless mode.
import { spawn } from "node:child_process";

export class VirtualDisplay {
  // A screen large enough for Chromium's save dialog (1124 by 822).
  static async start() {
    const server = spawn(
      "Xvfb",
      ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
      { stdio: ["ignore", "ignore", "ignore", "pipe"] },
    );
    let number = "";
    for await (const chunk of server.stdio[3]) {
      number += chunk;
      if (number.includes("\n")) {
        break;
      }
    }
    if (!number.trim()) {
      throw new Error("Xvfb did not start: is the xvfb package installed?");
    }
    return new VirtualDisplay(server, `:${number.trim()}`);
  }

  constructor(server, name) {
    this.server = server;
    this.name = name;
  }

  stop() {
    this.server.kill();
  }
}

// A camera's memory card: a FAT32 image, mounted through FUSE (fusefat) while a browser writes onto
// it, as this kernel has no FAT driver, and read back with mtools once it is unmounted.
import { execFileSync, spawn, spawnSync } from "node:child_process";
import { once } from "node:events";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

const mtools = { ...process.env, MTOOLS_SKIP_CHECK: "1" };

export class Card {
  // An empty card of 40 MB, the least that FAT32 takes with small clusters.
  constructor() {
    this.folder = fs.mkdtempSync(path.join(os.tmpdir(), "zorv-card-"));
    this.image = path.join(this.folder, "card.img");
    this.mountPoint = path.join(this.folder, "mounted");
    fs.mkdirSync(this.mountPoint);
    fs.writeFileSync(this.image, "");
    fs.truncateSync(this.image, 40 * 1024 * 1024);
    execFileSync("mkfs.fat", ["-F", "32", "-s", "1", "-n", "CARD", this.image], {
      stdio: "ignore",
    });
  }

  // Puts a file on the card, as another computer would have.
  put(name, content) {
    const source = path.join(this.folder, "source");
    fs.writeFileSync(source, content);
    execFileSync("mcopy", ["-i", this.image, source, `::/${name}`], { env: mtools });
  }

  // Fills the card with a file as large as its free room.
  fill() {
    const info = execFileSync("minfo", ["-i", this.image, "::"], { env: mtools }).toString();
    const clusterSize = Number(/cluster size: (\d+) sectors/.exec(info)[1]) * 512;
    const freeClusters = Number(/free clusters=(\d+)/.exec(info)[1]);
    this.put("filler.bin", Buffer.alloc(freeClusters * clusterSize));
  }

  // The file's bytes as the card holds them, or undefined when it has no such file.
  read(name) {
    const result = spawnSync("mtype", ["-i", this.image, `::/${name}`], { env: mtools });
    return result.status === 0 ? result.stdout : undefined;
  }

  names() {
    const result = execFileSync("mdir", ["-b", "-i", this.image, "::/"], { env: mtools });
    return result
      .toString()
      .split("\n")
      .filter(Boolean)
      .map((line) => line.replace("::/", ""));
  }

  // Mounted for writing ("rw+"), or read-only, as a card with its lock switch on.
  async mount({ readOnly = false } = {}) {
    this.fusefat = spawn(
      "fusefat",
      ["-f", "-o", readOnly ? "ro" : "rw+", this.image, this.mountPoint],
      {
        stdio: "ignore",
      },
    );
    while (!fs.readFileSync("/proc/mounts", "utf8").includes(` ${this.mountPoint} `)) {
      if (this.fusefat.exitCode !== null) {
        throw new Error("fusefat could not mount the card: is the fusefat package installed?");
      }
      await sleep(50);
    }
  }

  // Unmounts, once fusefat has written all it holds into the image.
  async unmount() {
    if (this.fusefat === undefined) {
      return;
    }
    const exited = once(this.fusefat, "exit");
    execFileSync("fusermount", ["-u", this.mountPoint]);
    await exited;
    this.fusefat = undefined;
  }

  async remove() {
    await this.unmount();
    fs.rmSync(this.folder, { recursive: true, force: true });
  }
}

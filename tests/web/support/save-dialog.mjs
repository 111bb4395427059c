// Chromium's save dialog (GTK's file chooser) on an X server without a window manager, driven as a
// person would: with the pointer and the keyboard, through xdotool. Without a window manager the
// keyboard follows the pointer, so the pointer goes into the dialog first.
import { execFileSync } from "node:child_process";
import { setTimeout as sleep } from "node:timers/promises";

export class SaveDialog {
  constructor(display) {
    this.environment = { ...process.env, DISPLAY: display.name };
  }

  run(program, args) {
    return execFileSync(program, args, { env: this.environment }).toString();
  }

  // The top-level windows that are shown, by their ids.
  shownWindows() {
    const tree = this.run("xwininfo", ["-root", "-children"]);
    return [...tree.matchAll(/^\s+(0x[0-9a-f]+) /gm)]
      .map((match) => match[1])
      .filter((id) => this.run("xwininfo", ["-id", id]).includes("Map State: IsViewable"));
  }

  // The dialog, if it is shown: its window and where it lies.
  find() {
    for (const id of this.shownWindows()) {
      if (this.run("xprop", ["-id", id, "WM_WINDOW_ROLE"]).includes('"GtkFileChooserDialog"')) {
        const geometry = this.run("xdotool", ["getwindowgeometry", "--shell", id]);
        const field = (name) => Number(new RegExp(`^${name}=(\\d+)`, "m").exec(geometry)[1]);
        return { id, x: field("X"), y: field("Y"), width: field("WIDTH"), height: field("HEIGHT") };
      }
    }
    return undefined;
  }

  async waitUntilShown(patience = 20000) {
    const deadline = Date.now() + patience;
    while ((this.dialog = this.find()) === undefined) {
      if (Date.now() > deadline) {
        throw new Error("the save dialog was not shown");
      }
      await sleep(100);
    }
    return this.dialog;
  }

  isShown() {
    return this.shownWindows().includes(this.dialog.id);
  }

  async waitUntilGone(patience = 10000) {
    const deadline = Date.now() + patience;
    while (this.isShown()) {
      if (Date.now() > deadline) {
        throw new Error("the save dialog is still shown");
      }
      await sleep(100);
    }
  }

  pointInside(right, bottom) {
    const { x, y, width, height } = this.dialog;
    this.run("xdotool", ["mousemove", String(x + width - right), String(y + height - bottom)]);
  }

  // Types the file's whole name over the one suggested, and clicks Save (Return does not save)
  // until the dialog closes.
  async saveAs(path) {
    await this.waitUntilShown();
    this.pointInside(this.dialog.width / 2, this.dialog.height / 2);
    this.run("xdotool", ["key", "ctrl+a"]);
    this.run("xdotool", ["type", path]);
    for (let click = 0; click < 3 && this.isShown(); ++click) {
      this.pointInside(50, 25);
      this.run("xdotool", ["click", "1"]);
      await sleep(500);
    }
    await this.waitUntilGone();
  }

  async cancel() {
    await this.waitUntilShown();
    this.pointInside(this.dialog.width / 2, this.dialog.height / 2);
    this.run("xdotool", ["key", "Escape"]);
    await this.waitUntilGone();
  }
}

// The screen kept on while the page shows what the visitor watches (a countdown, a clock to film),
// where the browser grants it, and let go once nothing needs it. A page out of sight loses the
// lock; shown again, it asks for it again while something still needs it.
const holders = new Set();
let lock;

function askForLock() {
  if (holders.size > 0 && document.visibilityState === "visible") {
    lock ??= navigator.wakeLock?.request("screen").catch(() => undefined) ?? Promise.resolve();
  }
}

function letLockGo() {
  lock?.then((sentinel) => sentinel?.release()).catch(() => {});
  lock = undefined;
}

export function keepScreenOn(holder) {
  holders.add(holder);
  askForLock();
}

export function letScreenOff(holder) {
  holders.delete(holder);
  if (holders.size === 0) {
    letLockGo();
  }
}

document.addEventListener("visibilitychange", () => {
  if (document.visibilityState === "hidden") {
    letLockGo();
  } else {
    askForLock();
  }
});

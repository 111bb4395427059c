// What the page remembers on this device (the language, the lead, the camera's delay), in the
// browser's storage; where storage is turned off, nothing is remembered, and the page goes on.

// What is kept under the name, or null.
export function recall(name) {
  try {
    return localStorage.getItem(name);
  } catch {
    return null;
  }
}

// Keeps the value under the name; null forgets it.
export function remember(name, value) {
  try {
    if (value === null) {
      localStorage.removeItem(name);
    } else {
      localStorage.setItem(name, value);
    }
  } catch {
    // Not kept: it still holds on this page.
  }
}

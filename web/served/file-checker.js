// A downloaded file checked on this device, served beside the page and fetched when the first file
// is chosen: its SHA-256, computed here (the file is read, never sent), against the sums that the
// site publishes; what it is, said in the section's live region, in the language shown. The page
// gives the sums, its section, and what it writes its texts with.

// Far larger than any of the programs: a larger file is none of them, and is not read.
const largest = 64 * 1024 * 1024;

let page;
// What was said of the last file: the keys of its texts, with their values.
let answer = [];
// Each file chosen in turn: only the last one's answer is said.
let checks = 0;

function say(...texts) {
  answer = texts;
  showAgain();
}

async function sha256Of(file) {
  const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", await file.arrayBuffer()));
  return [...digest].map((byte) => byte.toString(16).padStart(2, "0")).join("");
}

export async function take(file, pageGiven) {
  page = pageGiven;
  const { sums, leftToRight } = page;
  const checkNumber = ++checks;
  if (file.size > largest) {
    return say(["fileTooLarge"]);
  }
  if (file.size === 0) {
    return say(["fileEmpty"]);
  }
  say(["checking", { name: leftToRight(file.name) }]);
  const sum = await sha256Of(file).catch(() => undefined);
  if (checkNumber !== checks) {
    return;
  }
  const [published] = [...sums].find(([, publishedSum]) => publishedSum === sum) ?? [];
  // "zorv 1.7.1" reads as one run left to right in any page: the version is not set apart.
  const version = { version: ZORV_VERSION };
  if (sum === undefined) {
    say(["fileUnreadable"]);
  } else if (published !== undefined) {
    say(["fileIs", { name: leftToRight(published), ...version }]);
  } else {
    const namedLike = sums.has(file.name);
    say(
      ["fileIsNone", version],
      ...(namedLike ? [["fileNamedLike", { name: leftToRight(file.name) }]] : []),
    );
  }
}

export function showAgain() {
  page.said.replaceChildren(...answer.map(([key, values]) => page.paragraph(key, values)));
}

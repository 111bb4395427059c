// The programs for download, as the site offers them: those that its SHA256SUMS names, with their
// sizes (from the server) and SHA-256, listed in the language shown.
import { fill, formatNumber, language, leftToRight, paragraph } from "./texts.js";

const downloads = document.getElementById("downloads");

// In the order of the list, with the keys of the computers they are for. ZORV_VERSION is the
// kit's, put in when the page is built.
const programs = [
  ["zorv.exe", "forWindows"],
  ["zorv-linux", "forLinux"],
  ["zorv-linux-arm64", "forLinuxArm64"],
  [`zorv-${ZORV_VERSION}.zip`, "forEverything"],
];

let listedPrograms;

// The size that the server gives for the file, or undefined where it gives none.
async function sizeOf(name) {
  const head = await fetch(name, { method: "HEAD", cache: "no-cache" });
  const size = Number(head.headers.get("Content-Length"));
  return head.ok && size ? size : undefined;
}

// The footer below the list keeps out of sight from the first frame until the list is in place, or
// none will come, so that it never moves.
export function awaitPrograms() {
  document.documentElement.classList.add("listing");
}

// Lists the programs that the site's SHA256SUMS names, once all are known and so are the texts
// that the list needs (servedTexts, a promise), asking for the sums and the sizes at once (a round
// trip each would keep the list from the page that much longer); lists none when any cannot be
// read (offline).
export async function listPrograms(servedTexts) {
  try {
    await listWhenKnown(servedTexts);
  } finally {
    document.documentElement.classList.remove("listing");
  }
}

async function listWhenKnown(servedTexts) {
  const [response, ...sizes] = await Promise.all([
    fetch("SHA256SUMS", { cache: "no-cache" }),
    ...programs.map(([name]) => sizeOf(name).catch(() => undefined)),
  ]);
  await servedTexts;
  if (!response.ok) {
    return;
  }
  const sums = new Map(
    (await response.text()).split("\n").map((line) => line.split("  ").reverse()),
  );
  const listed = programs
    .map(([name, computer], index) => ({ name, computer, size: sizes[index], sum: sums.get(name) }))
    .filter(({ sum }) => sum !== undefined);
  if (listed.length > 0 && listed.every(({ size }) => size !== undefined)) {
    listedPrograms = listed;
    showPrograms();
  }
}

export function showPrograms() {
  if (listedPrograms === undefined) {
    return;
  }
  const items = listedPrograms.map(({ name, computer, size, sum }) => {
    const link = leftToRight(name, "a");
    link.href = name;
    return fill(document.createElement("li"), "download", {
      name: link,
      computer: language.texts[computer],
      size: formatNumber(size),
      hash: leftToRight(sum, "code"),
    });
  });
  const heading = fill(document.createElement("h2"), "programs");
  const list = document.createElement("ul");
  list.append(...items);
  downloads.replaceChildren(heading, paragraph("programsAdvice"), list);
  downloads.hidden = false;
}

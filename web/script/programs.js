// The programs for download, as the site offers them: those that its SHA256SUMS names, with their
// sizes (from the server) and SHA-256, listed in the language shown.
import { fill, formatNumber, language, leftToRight, paragraph } from "./texts.js";

const downloads = document.getElementById("downloads");

// In the order of the list, with the keys of the computers they are for.
const programs = [
  [/^zorv\.exe$/, "forWindows"],
  [/^zorv-linux$/, "forLinux"],
  [/^zorv-linux-arm64$/, "forLinuxArm64"],
  [/^zorv-[0-9.]+\.zip$/, "forEverything"],
];

let listedPrograms;

// Lists the programs once all are known, asking for their sizes together; lists none when any
// cannot be read (offline).
export async function listPrograms() {
  const response = await fetch("SHA256SUMS", { cache: "no-cache" });
  if (!response.ok) {
    return;
  }
  const sums = (await response.text()).split("\n").map((line) => line.split("  "));
  const found = programs.flatMap(([pattern, computer]) => {
    const [sum, name] = sums.find(([, file]) => pattern.test(file ?? "")) ?? [];
    return name === undefined ? [] : [{ name, computer, sum }];
  });
  const sizes = await Promise.all(
    found.map(async ({ name }) => {
      const head = await fetch(name, { method: "HEAD", cache: "no-cache" });
      const size = Number(head.headers.get("Content-Length"));
      return head.ok && size ? size : undefined;
    }),
  );
  if (found.length > 0 && !sizes.includes(undefined)) {
    listedPrograms = found.map((program, index) => ({ ...program, size: sizes[index] }));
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

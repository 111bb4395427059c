// Runs the page's own module, as the page embeds it, outside a browser: writes to standard output
// the bytes that composeTagFile gives for a moment and a separator's text, passed as the page
// passes them.
// Usage: node run-module.mjs PAGE YEAR MONTH DAY HOUR MINUTE SECOND SEPARATOR
import fs from "node:fs";
import { moduleOf } from "./support/page-module.mjs";

const [page, ...fields] = process.argv.slice(2);
const separator = fields.pop();
const { instance } = await WebAssembly.instantiate(moduleOf(fs.readFileSync(page, "utf8")), {});
const module = instance.exports;
const size = module.composeTagFile(
  ...fields.map(Number),
  separator.length,
  separator.length > 0 ? separator.charCodeAt(0) : 0,
);
process.stdout.write(new Uint8Array(module.memory.buffer, module.tagFileContent(), size));

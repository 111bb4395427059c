// The page as a file: one file that a card or a download can hold, that asks for nothing else, and
// whose Content-Security-Policy lets in its own inline script and style alone.
import assert from "node:assert/strict";
import crypto from "node:crypto";
import fs from "node:fs";
import { test } from "node:test";
import { pagePath } from "./support/browsers.mjs";
import { moduleOf } from "./support/page-module.mjs";

const page = fs.readFileSync(pagePath, "utf8");

function inlineTexts(element) {
  return [...page.matchAll(new RegExp(`<${element}>(.*?)</${element}>`, "gs"))].map(
    (match) => match[1],
  );
}

function hashSource(text) {
  return `'sha256-${crypto.createHash("sha256").update(text).digest("base64")}'`;
}

// Its script takes up the site's files only when the page is served (the browsers' tests show
// that it asks for nothing opened from a file); its markup and style refer to none.
test("its markup and style refer to no other file", () => {
  const withoutScript = page.replace(/<script[^>]*>.*?<\/script>/gs, "");
  assert.doesNotMatch(withoutScript, /\b(src|href)=|url\(|@import|https?:/);
});

test("lets in its inline script and style, by their hashes, the module, and its own site", () => {
  const policy = /<meta http-equiv="Content-Security-Policy" content="([^"]*)">/.exec(page)?.[1];
  assert.ok(policy, "no Content-Security-Policy");
  const directives = Object.fromEntries(
    policy.split(";").map((directive) => {
      const [name, ...sources] = directive.trim().split(/\s+/);
      return [name, sources];
    }),
  );
  const scripts = inlineTexts("script");
  const styles = inlineTexts("style");
  assert.equal(scripts.length, 1);
  assert.equal(styles.length, 1);
  assert.deepEqual(directives["default-src"], ["'none'"]);
  // Served, the modules beside it too: the web's time, the file check and the film reader.
  assert.deepEqual(directives["script-src"], [
    hashSource(scripts[0]),
    "'self'",
    "'wasm-unsafe-eval'",
  ]);
  assert.deepEqual(directives["style-src"], [hashSource(styles[0])]);
  // Served: the downloads' list, the icons, the manifest and the service worker, from its origin.
  for (const directive of ["connect-src", "img-src", "manifest-src"]) {
    assert.deepEqual(directives[directive], ["'self'"], directive);
  }
  // And the worker that finds the regional time separator, which the page holds as a data: URL.
  assert.deepEqual(directives["worker-src"], ["'self'", "data:"]);
  assert.deepEqual(Object.keys(directives).sort(), [
    "base-uri",
    "connect-src",
    "default-src",
    "form-action",
    "img-src",
    "manifest-src",
    "script-src",
    "style-src",
    "worker-src",
  ]);
  assert.doesNotMatch(page, /style=/, "an inline style attribute, which the policy blocks");
});

test("has its status element, empty, from the start, and names its version", () => {
  assert.match(page, /<div id="outcome" role="status"><\/div>/);
  assert.match(
    page,
    new RegExp(`<footer>zorv ${process.env.ZORV_VERSION.replaceAll(".", "\\.")}</footer>`),
  );
});

test("holds a module that imports nothing and exports only what the page calls", () => {
  const module = new WebAssembly.Module(moduleOf(page));
  assert.deepEqual(WebAssembly.Module.imports(module), []);
  assert.deepEqual(
    WebAssembly.Module.exports(module).map((entry) => entry.name),
    ["memory", "composeTagFile", "tagFileContent"],
  );
});

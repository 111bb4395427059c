// axe-core (the npm package that tests/web/package-lock.json pins), run in a page that puppeteer
// drives.
import fs from "node:fs";

const axeSource = fs.readFileSync(new URL(import.meta.resolve("axe-core/axe.min.js")), "utf8");

// What axe-core finds wrong in the page as it stands: each rule with the elements that break it.
export async function axeViolations(page) {
  await page.evaluate(axeSource);
  const { violations } = await page.evaluate(() => window.axe.run(document));
  return violations.map(({ id, nodes }) => `${id}: ${nodes.map((node) => node.target)}`);
}

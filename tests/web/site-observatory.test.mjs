// The site on nginx, Caddy and Apache, graded by the web's public security grader, the MDN HTTP
// Observatory (npm @mdn/mdn-http-observatory, run offline against loopback): A+, with every one
// of its tests passed. It asks for http:// and https:// on the same host and port: each server
// answers plain HTTP there with a redirect to HTTPS, as a deployer's port 80 does.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { SiteServer, TestAuthority } from "./support/site.mjs";

const observatory = path.dirname(
  path.dirname(new URL(import.meta.resolve("@mdn/mdn-http-observatory/src/scan.js")).pathname),
);

// Its scan of the host at localhost:PORT, trusting the test's authority. (Its bin wrapper would
// set NODE_EXTRA_CA_CERTS to its own bundle.)
function scan(server, authority) {
  const output = execFileSync(
    process.execPath,
    [path.join(observatory, "src/scan.js"), `localhost:${server.port}`],
    { env: { ...process.env, NODE_EXTRA_CA_CERTS: authority.certificate }, timeout: 120000 },
  );
  return JSON.parse(output);
}

let authority;

before(() => {
  authority = new TestAuthority();
  // The list of sites that browsers preload with HTTPS, which its install step would download:
  // none here.
  const preload = path.join(observatory, "conf/hsts-preload.json");
  if (!fs.existsSync(preload)) {
    fs.writeFileSync(preload, "{}");
  }
});

after(() => authority?.remove());

for (const host of ["nginx", "caddy", "apache"]) {
  test(`on ${host}: A+, with every test passed`, async (t) => {
    const server = await SiteServer.start({ host, authority });
    try {
      const { scan: result, tests } = scan(server, authority);
      const failed = Object.entries(tests)
        .filter(([, each]) => !each.pass)
        .map(([name, each]) => `${name}: ${each.result}`);
      assert.deepEqual(failed, []);
      assert.equal(result.testsPassed, result.testsQuantity);
      assert.equal(result.grade, "A+", `score ${result.score}`);
      t.diagnostic(
        `${host}: ${result.grade}, score ${result.score}, ${result.testsPassed} tests passed`,
      );
    } finally {
      await server.stop();
    }
  });
}

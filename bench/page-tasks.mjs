// The page's long tasks as a slow phone runs them, which Lighthouse sums into its blocking time
// without saying what ran: Chromium's processor slowed four times through the DevTools protocol,
// the page loaded in a fresh browser and traced, with a CPU profile, from navigation until it is
// quiet (no request for two seconds once it has loaded). Each task of the page's main thread over
// 50 ms is listed with what ran in it: the page's own functions, named through the script's source
// map, and the browser's own work (parsing, style, layout) beside them; and the page's script time
// in all, its functions' samples added up.
import fs from "node:fs";
import path from "node:path";
import { SourceMap } from "node:module";
import { startHeadlessChromium } from "../tests/web/support/browsers.mjs";

const slowdown = 4;
const longTask = 50;
const categories = [
  "devtools.timeline",
  "disabled-by-default-devtools.timeline",
  "disabled-by-default-v8.cpu_profiler",
  "blink.user_timing",
  "loading",
  "v8.execute",
];
const taskNames = new Set(["RunTask", "ThreadControllerImpl::RunTask"]);

// The page's script as the site serves it, its place in the page and its source map: a profile's
// frame in the inline script is named by the function that holds it in the sources.
export class ScriptSources {
  constructor(pageFile, scriptFile, sourceFolder) {
    const page = fs.readFileSync(pageFile, "utf8");
    const script = fs.readFileSync(scriptFile, "utf8");
    const at = page.indexOf(`<script>${script}`);
    if (at === -1) {
      throw new Error(`${pageFile} does not hold ${scriptFile}: build the page again`);
    }
    const before = page.slice(0, at + "<script>".length).split("\n");
    this.line = before.length - 1;
    this.column = before.at(-1).length;
    this.map = new SourceMap(JSON.parse(fs.readFileSync(`${scriptFile}.map`, "utf8")));
    this.mapFolder = path.dirname(scriptFile);
    this.sourceFolder = sourceFolder;
    this.sourceLines = new Map();
  }

  // "tag-file.js regionalTimeSeparator" for a frame of the page's script (0-based line and column
  // in the page), from the source line where its function starts.
  nameOf({ lineNumber, columnNumber }) {
    const line = lineNumber - this.line;
    const column = line === 0 ? columnNumber - this.column : columnNumber;
    const entry = this.map.findEntry(line, column);
    if (entry.originalSource === undefined) {
      return "the script's top level";
    }
    const file = path.resolve(this.mapFolder, entry.originalSource);
    if (!this.sourceLines.has(file)) {
      this.sourceLines.set(file, fs.readFileSync(file, "utf8").split("\n"));
    }
    const text = this.sourceLines.get(file)[entry.originalLine] ?? "";
    const name =
      entry.name ??
      /(?:function\*?\s+|(?:const|let)\s+|^\s*)([\w$]+)\s*(?:=|\()/.exec(text)?.[1] ??
      `line ${entry.originalLine + 1}`;
    return `${path.relative(this.sourceFolder, file)} ${name}`;
  }
}

// The renderer's main thread that parsed the page, and the moment its navigation started.
function pageThread(events, url) {
  const parse = events.find(
    (event) => event.name === "ParseHTML" && event.args?.beginData?.url?.startsWith(url),
  );
  if (parse === undefined) {
    throw new Error(`no parse of ${url} in the trace`);
  }
  const start = events.find(
    (event) =>
      event.name === "navigationStart" &&
      event.pid === parse.pid &&
      event.args?.data?.documentLoaderURL?.startsWith(url),
  );
  return { pid: parse.pid, tid: parse.tid, start: start?.ts ?? parse.ts };
}

// The CPU profile's samples on the thread: each its moment, its length (to the next sample) and its
// stack, the leaf first. The profile starts on the thread; its chunks come from the profiler's own.
function samplesOf(events, { pid, tid }) {
  const profile = events.find(
    (event) => event.name === "Profile" && event.pid === pid && event.tid === tid,
  );
  if (profile === undefined) {
    throw new Error("no CPU profile of the page's thread in the trace");
  }
  const nodes = new Map();
  const samples = [];
  let time = profile.args.data.startTime;
  for (const event of events) {
    if (event.name !== "ProfileChunk" || event.pid !== pid || event.id !== profile.id) {
      continue;
    }
    const { cpuProfile = {}, timeDeltas = [] } = event.args.data;
    for (const node of cpuProfile.nodes ?? []) {
      nodes.set(node.id, node);
    }
    (cpuProfile.samples ?? []).forEach((id, index) => {
      time += timeDeltas[index];
      samples.push({ time, id });
    });
  }
  return samples.map(({ time: at, id }, index) => {
    const stack = [];
    for (let node = nodes.get(id); node !== undefined; node = nodes.get(node.parent)) {
      stack.push(node.callFrame);
    }
    const next = samples[index + 1]?.time ?? at;
    return { time: at, length: next - at, stack };
  });
}

// What a sample spent its time on: the page's innermost function, with the built-in that it called
// where the time went there ("tag-file.js regionalTimeSeparator → formatToParts"); else the
// browser's own work, or nothing (idle).
function spentOn({ stack }, url, sources) {
  const own = stack.findIndex((frame) => frame.url?.startsWith(url));
  if (own === -1) {
    const leaf = stack[0]?.functionName;
    return leaf === "(idle)" || leaf === undefined ? undefined : { browser: true };
  }
  const name = sources.nameOf(stack[own]);
  const builtin = stack.slice(0, own).findLast((frame) => !frame.url && frame.functionName);
  return { name: builtin ? `${name} → ${builtin.functionName}` : name };
}

// Adds a length to a name's total in a map.
const add = (totals, name, length) => totals.set(name, (totals.get(name) ?? 0) + length);

const milliseconds = (microseconds) => microseconds / 1000;

// One load of the page at the address in a fresh headless Chromium preferring the language given,
// traced: its long tasks ({ start, length, script, functions: [[name, ms]], browser }, in ms from
// navigation), and its script time in all until quiet.
export async function pageTasks(url, language, environment, sources) {
  const browser = await startHeadlessChromium(environment, [`--accept-lang=${language}`]);
  try {
    const page = await browser.newPage();
    const session = await page.createCDPSession();
    await session.send("Emulation.setCPUThrottlingRate", { rate: slowdown });
    await page.tracing.start({ categories });
    await page.goto(url, { waitUntil: "load" });
    await page.waitForNetworkIdle({ idleTime: 2000, timeout: 30000 });
    const trace = JSON.parse(Buffer.from(await page.tracing.stop()).toString("utf8"));
    const events = trace.traceEvents;
    const thread = pageThread(events, url);
    const samples = samplesOf(events, thread);
    const tasks = events.filter(
      (event) =>
        taskNames.has(event.name) &&
        event.ph === "X" &&
        event.pid === thread.pid &&
        event.tid === thread.tid &&
        event.ts >= thread.start,
    );
    let scriptTime = 0;
    for (const sample of samples) {
      if (sample.time >= thread.start && spentOn(sample, url, sources)?.name !== undefined) {
        scriptTime += sample.length;
      }
    }
    const longTasks = tasks
      .filter((task) => milliseconds(task.dur) > longTask)
      .map((task) => {
        const functions = new Map();
        let browserTime = 0;
        let script = 0;
        for (const sample of samples) {
          if (sample.time < task.ts || sample.time >= task.ts + task.dur) {
            continue;
          }
          const spent = spentOn(sample, url, sources);
          if (spent?.name !== undefined) {
            add(functions, spent.name, sample.length);
            script += sample.length;
          } else if (spent?.browser) {
            browserTime += sample.length;
          }
        }
        return {
          start: milliseconds(task.ts - thread.start),
          length: milliseconds(task.dur),
          script: milliseconds(script),
          browser: milliseconds(browserTime),
          functions: [...functions]
            .sort(([, a], [, b]) => b - a)
            .map(([name, length]) => [name, milliseconds(length)]),
        };
      });
    return { longTasks, scriptTime: milliseconds(scriptTime) };
  } finally {
    await browser.close();
  }
}

// A long task as a table's cell: its length, then what ran in it, the largest first.
export function describeTask({ start, length, script, browser, functions }) {
  const named = functions
    .filter(([, time]) => time >= 1)
    .slice(0, 5)
    .map(([name, time]) => `${name} ${time.toFixed(0)}`)
    .join(", ");
  return (
    `${length.toFixed(0)} ms at ${start.toFixed(0)} ms: script ${script.toFixed(0)} ms` +
    `${named ? ` (${named})` : ""}, the browser's own ${browser.toFixed(0)} ms`
  );
}

// Speed of the WebAssembly engine against the native console on BM1 to BM8:
// time per loop iteration, the slope between two loop counts, so start-up
// and loading drop out. The wasm module runs in Node (the V8 engine of
// Chromium) through the playground's own glue, in one call per run.
//
//   node web/bench.mjs build-wasm/playground build/ybasic [--runs 5] [--target 0.5]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const programs = path.join(here, '..', 'bench', 'programs');
const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? Number(args.splice(at, 2)[1]) : fallback;
};
const runs = option('--runs', 5);
const target = option('--target', 0.5);  // seconds of native loop time at the larger count
const [siteDir, consolePath] = args;
if (!siteDir || !consolePath) {
  console.error('usage: node web/bench.mjs PLAYGROUND_DIR NATIVE_CONSOLE [--runs N] [--target SECONDS]');
  process.exit(2);
}

const require = createRequire(import.meta.url);
const createYbasic = require(path.resolve(siteDir, 'ybasic.js'));
const wasmFile = path.resolve(siteDir, 'ybasic.wasm');
// The loader would fetch the .wasm file, which Node refuses for a path: hand it the bytes.
const module = await createYbasic({ wasmBinary: fs.readFileSync(wasmFile) });
const runProgram = module.cwrap('yb_web_run_program', 'number',
                                ['string', 'string', 'number', 'string', 'number', 'number']);

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'ybasic-bench-'));
const checks = (text) => text.split('\n').filter((line) => line.startsWith('CHECK')).join('\n');

function nativeRun(text) {
  const file = path.join(scratch, 'program.bas');
  fs.writeFileSync(file, text);
  const started = process.hrtime.bigint();
  const result = spawnSync(consolePath, [file], { encoding: 'latin1' });
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  return { seconds, checks: checks(result.stdout) };
}

function wasmRun(text) {
  const started = process.hrtime.bigint();
  const result = JSON.parse(module.UTF8ToString(runProgram(text, '', 0, '', 0, 0)));
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  return { seconds, checks: checks(result.output) };
}

// The best of `runs` runs at each of two loop counts; ns per iteration.
function slope(run, template, low, high) {
  const best = (n) => {
    const text = template.replaceAll('@N@', String(n));
    let fastest = Infinity, seen = null;
    for (let i = 0; i < runs; i++) {
      const { seconds, checks: got } = run(text);
      fastest = Math.min(fastest, seconds);
      seen = got;
    }
    return { seconds: fastest, checks: seen };
  };
  const a = best(low), b = best(high);
  return { ns: ((b.seconds - a.seconds) / (high - low)) * 1e9, checks: b.checks };
}

const rows = [];
for (let k = 1; k <= 8; k++) {
  const name = 'bm' + k;
  const template = fs.readFileSync(path.join(programs, name + '.bas'), 'latin1');
  // Loop counts: the larger one takes about `target` seconds natively; K
  // stays a float that counts exactly (below 2^24).
  let high = 10000;
  while (high < 8000000 && nativeRun(template.replaceAll('@N@', String(high))).seconds < target) high *= 2;
  const low = Math.floor(high / 4);
  const native = slope(nativeRun, template, low, high);
  const wasm = slope(wasmRun, template, low, high);
  if (native.checks !== wasm.checks) {
    console.error(name + ': the wasm engine printed\n' + wasm.checks + '\nthe console\n' + native.checks);
    process.exit(1);
  }
  rows.push({ name, low, high, native: native.ns, wasm: wasm.ns, ratio: wasm.ns / native.ns });
}
fs.rmSync(scratch, { recursive: true, force: true });

const geomean = Math.exp(rows.reduce((sum, row) => sum + Math.log(row.ratio), 0) / rows.length);
const size = fs.statSync(wasmFile).size;
console.log('| Benchmark | loop counts | native ns/iter | wasm ns/iter | wasm / native |');
console.log('|---|---|---|---|---|');
for (const row of rows) {
  console.log(`| ${row.name.toUpperCase()} | ${row.low}, ${row.high} | ${row.native.toFixed(1)} | ` +
              `${row.wasm.toFixed(1)} | ${row.ratio.toFixed(2)} |`);
}
console.log(`\nGeometric mean wasm / native over BM1 to BM8: ${geomean.toFixed(2)}`);
console.log(`ybasic.wasm: ${size} bytes (${(size / 1024).toFixed(0)} KiB)`);
console.log(`Node ${process.version}, best of ${runs} runs per loop count`);

// __exp__D per call under Node, beside JavaScript's Math.exp and the C library's exp
// compiled to WebAssembly: one process, the candidates interleaved round by round in a
// rotating order, the median of the rounds in ns per call.
//
//   node bench_exp.mjs [--rounds=N] [--calls=N] EXP_LOOPS.wasm [OTHER_BUILD.wasm]
//
// EXP_LOOPS.wasm is exp_loops.c linked with the kernel; a second module (the kernel over
// the C library's fma) adds its __exp__D as one more candidate.  The inputs are fixed
// (seeded): x uniform in [-700, 700], tail = x * 2^-40, the same for every candidate.
import { readFileSync } from 'node:fs';
import { argv, exit, version } from 'node:process';
import { WASI } from 'node:wasi';

const options = { rounds: 31, calls: 4096 };
const modules = [];
for (const a of argv.slice(2)) {
  const m = /^--(rounds|calls)=([0-9]+)$/.exec(a);
  if (m) options[m[1]] = Number(m[2]);
  else if (a.startsWith('--')) {
    console.error(`bench_exp.mjs: unknown option '${a}'`);
    exit(2);
  } else modules.push(a);
}
if (modules.length < 1 || modules.length > 2 || options.rounds < 1 || options.calls < 1) {
  console.error('usage: bench_exp.mjs [--rounds=N] [--calls=N] EXP_LOOPS.wasm [OTHER_BUILD.wasm]');
  exit(2);
}

async function load(path) {
  const wasi = new WASI({ version: 'preview1', args: [path], env: {} });
  const module = await WebAssembly.compile(readFileSync(path));
  const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi.wasiImport });
  wasi.initialize(instance);
  const e = instance.exports;
  if (options.calls > e.bench_capacity()) {
    console.error(`bench_exp.mjs: at most ${e.bench_capacity()} calls per round`);
    exit(2);
  }
  const view = (ptr) => new Float64Array(e.memory.buffer, ptr, options.calls);
  return { e, x: view(e.bench_x()), tail: view(e.bench_tail()), out: view(e.bench_out()) };
}

const loaded = [];
for (const path of modules) loaded.push(await load(path));

// The inputs, from a fixed linear congruential sequence.
const x = new Float64Array(options.calls), tail = new Float64Array(options.calls);
let state = 20261231n;
for (let i = 0; i < options.calls; ++i) {
  state = (state * 6364136223846793005n + 1442695040888963407n) & 0xFFFFFFFFFFFFFFFFn;
  x[i] = (Number(state >> 11n) / 2 ** 53) * 1400 - 700;
  tail[i] = x[i] * 2 ** -40;
}
for (const m of loaded) {
  m.x.set(x);
  m.tail.set(tail);
}

const out = new Float64Array(options.calls);
let sink = 0;
const candidates = [
  { name: '__exp__D (wasm, kernel\'s software fma)', run: () => loaded[0].e.bench_expd(options.calls) },
  { name: 'exp (wasi-libc, wasm)', run: () => loaded[0].e.bench_libc_exp(options.calls) },
  {
    name: 'Math.exp (JavaScript)',
    run: () => {
      for (let i = 0; i < x.length; ++i) out[i] = Math.exp(x[i]);
      sink += out[x.length - 1];
    },
  },
];
if (loaded[1])
  candidates.push({ name: '__exp__D (wasm, wasi-libc fma)', run: () => loaded[1].e.bench_expd(options.calls) });

// Warm-up: every tier compiled before the first timed round.
for (let w = 0; w < 20; ++w) for (const c of candidates) c.run();
const times = candidates.map(() => []);
const repeats = 16;  // loops per timing, so that one timing is well above the clock's resolution
for (let r = 0; r < options.rounds; ++r)
  for (let j = 0; j < candidates.length; ++j) {
    const k = (j + r) % candidates.length;
    const start = process.hrtime.bigint();
    for (let q = 0; q < repeats; ++q) candidates[k].run();
    times[k].push(Number(process.hrtime.bigint() - start) / (repeats * options.calls));
  }

const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return s[(s.length - 1) >> 1];
};
const base = median(times[0]);
console.log(`Node ${version}, ${options.rounds} rounds of ${repeats} x ${options.calls} calls, medians`);
for (let k = 0; k < candidates.length; ++k) {
  const t = median(times[k]);
  console.log(`${candidates[k].name.padEnd(42)} ${t.toFixed(2).padStart(7)} ns/call  ${(t / base).toFixed(2)} x __exp__D`);
}
if (!Number.isFinite(sink)) console.log('');  // keeps the JavaScript loop's results alive

// Runs a WASI command module under Node:
//   wasm32-wasi-run.mjs [--dir=DIR]... PROGRAM [ARGS...]
//
// The program sees its arguments and the environment.  It may open files under each DIR,
// under the directory of every argument that names an existing absolute path (a data
// file, say), and under the working directory as "."; its exit status is the launcher's.
import { existsSync, readFileSync, statSync } from 'node:fs';
import { dirname } from 'node:path';
import process, { argv, cwd, env, exit } from 'node:process';
import { WASI } from 'node:wasi';

const rest = argv.slice(2);
const dirs = [];
while (rest.length && rest[0].startsWith('--dir=')) dirs.push(rest.shift().slice('--dir='.length));
const [program, ...args] = rest;
if (!program || !existsSync(program)) {
  console.error(`usage: wasm32-wasi-run.mjs [--dir=DIR]... PROGRAM [ARGS...] (no program '${program ?? ''}')`);
  exit(2);
}
const preopens = { '.': cwd() };
for (const d of dirs) preopens[d] = d;
for (const a of args)
  if (a.startsWith('/') && existsSync(a)) {
    const dir = statSync(a).isDirectory() ? a : dirname(a);
    preopens[dir] = dir;
  }
// Node 20 wants the WASI version named; Node 18 takes the imports from wasiImport.
const wasi = new WASI({ version: 'preview1', args: [program, ...args], env, preopens, returnOnExit: true });
const module = await WebAssembly.compile(readFileSync(program));
const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi.wasiImport });
// The exit status is set, not forced: exiting at once from here can crash Node 20 on the way out.
process.exitCode = wasi.start(instance);

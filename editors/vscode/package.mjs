// Packages the extension as a .vsix with vsce (node package.mjs [OUT.vsix]).
// The grammar is the one in editors/, copied in first; without it there is
// nothing to package, and the step says so and succeeds.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const grammar = path.join(here, '..', 'ybasic.tmLanguage.json');
const out = path.resolve(process.argv[2] || path.join(here, 'ybasic.vsix'));

if (!fs.existsSync(grammar)) {
  console.log(`skipped: ${path.relative(process.cwd(), grammar)} is not there, so no .vsix is packaged`);
  process.exit(0);
}
fs.mkdirSync(path.join(here, 'syntaxes'), { recursive: true });
fs.copyFileSync(grammar, path.join(here, 'syntaxes', 'ybasic.tmLanguage.json'));

const vsce = path.join(here, 'node_modules', '@vscode', 'vsce', 'vsce');
const run = args => {
  const result = spawnSync(process.execPath, [vsce, ...args], { cwd: here, encoding: 'utf8', stdio: ['ignore', 'pipe', 'inherit'] });
  if (result.status !== 0) {
    process.stdout.write(result.stdout || '');
    console.error(`vsce ${args[0]} failed`);
    process.exit(1);
  }
  return result.stdout;
};
// What the package holds: the manifest, the client, the grammar and the language client's modules.
const files = run(['ls']).split('\n').map(f => f.trim()).filter(Boolean);
for (const wanted of ['package.json', 'extension.js', 'language-configuration.json', 'syntaxes/ybasic.tmLanguage.json',
  'README.md', 'node_modules/vscode-languageclient/package.json']) {
  if (!files.includes(wanted)) {
    console.error(`the package would lack ${wanted}`);
    process.exit(1);
  }
}
for (const unwanted of files.filter(f => f.startsWith('test/') || f.includes('debugadapter-testsupport') || f.includes('@vscode/vsce'))) {
  console.error(`the package would hold ${unwanted}`);
  process.exit(1);
}
run(['package', '--allow-missing-repository', '--skip-license', '--out', out]);
console.log(`packaged ${out} (${files.length} files)`);

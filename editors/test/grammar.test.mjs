// The TextMate grammar tokenized by the grammar engine VS Code uses
// (vscode-textmate on the Oniguruma regular expressions of vscode-oniguruma):
// a table of lines, and for chosen pieces of each the scope they must get.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
const textmate = require('vscode-textmate');
const oniguruma = require('vscode-oniguruma');
const here = dirname(fileURLToPath(import.meta.url));

const wasm = readFileSync(join(dirname(require.resolve('vscode-oniguruma')), 'onig.wasm'));
await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
const registry = new textmate.Registry({
  onigLib: Promise.resolve({
    createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
    createOnigString: (text) => new oniguruma.OnigString(text),
  }),
  loadGrammar: async (scopeName) =>
    scopeName === 'source.ybasic'
      ? textmate.parseRawGrammar(readFileSync(join(here, '..', 'ybasic.tmLanguage.json'), 'utf8'), 'ybasic.tmLanguage.json')
      : null,
});
const grammar = await registry.loadGrammar('source.ybasic');

// Each line's tokens as [text, innermost scope] pairs, the lines of one
// program tokenized in order so that a string may run on.
function tokenize(lines) {
  let stack = textmate.INITIAL;
  return lines.map((line) => {
    const result = grammar.tokenizeLine(line, stack);
    stack = result.ruleStack;
    return result.tokens.map((t) => [line.slice(t.startIndex, t.endIndex), t.scopes[t.scopes.length - 1]]);
  });
}

// [line, [piece, scope]...]: the piece, where it first stands on the line,
// must be one token of that scope.
const table = [
  ["S$ = MID$(A$, 2, 1) + CHR$(65)", ['MID$', 'support.function.library.ybasic'], ['CHR$', 'support.function.library.ybasic']],
  ['PRINT ABS(-2); LEN%(S$)', ['PRINT', 'keyword.other.ybasic'], ['ABS', 'support.function.builtin.ybasic'],
    ['LEN%', 'support.function.builtin.ybasic'], ['S$', 'variable.other.string.ybasic'], ['-', 'keyword.operator.arithmetic.ybasic']],
  ['IF N% >= 10 THEN GOTO FINISH ELSE', ['IF', 'keyword.control.ybasic'], ['N%', 'variable.other.integer.ybasic'],
    ['>=', 'keyword.operator.comparison.ybasic'], ['10', 'constant.numeric.integer.ybasic'], ['THEN', 'keyword.control.ybasic'],
    ['GOTO', 'keyword.control.ybasic'], ['FINISH', 'entity.name.label.ybasic'], ['ELSE', 'keyword.control.ybasic']],
  ['10 GOSUB 200', ['10', 'entity.name.label.ybasic'], ['GOSUB', 'keyword.control.ybasic'], ['200', 'entity.name.label.ybasic']],
  ['  LOOP: X = 0x1F + 1.5 + .5 + 1e5', ['LOOP', 'entity.name.label.ybasic'], [':', 'punctuation.definition.label.ybasic'],
    ['X', 'variable.other.float.ybasic'], ['=', 'keyword.operator.assignment.ybasic'], ['0x1F', 'constant.numeric.hex.ybasic'],
    ['1.5', 'constant.numeric.float.ybasic'], ['.5', 'constant.numeric.float.ybasic'], ['1e5', 'constant.numeric.integer.ybasic']],
  ['X = 1e-5', ['1e', 'constant.numeric.integer.ybasic'], ['-', 'keyword.operator.arithmetic.ybasic'], ['5', 'constant.numeric.integer.ybasic']],
  ["PRINT \"It's\"; ' said \"hi\"'", ['"', 'punctuation.definition.string.begin.ybasic'], ['It\'s', 'string.quoted.double.ybasic'],
    [' said "hi"', 'string.quoted.single.ybasic']],
  ["REM don't PRINT this", ['REM', 'keyword.other.rem.ybasic'], [" don't PRINT this", 'comment.line.rem.ybasic']],
  ['X = 1 REM the rest', ['REM', 'keyword.other.rem.ybasic'], [' the rest', 'comment.line.rem.ybasic']],
  ['REMARK = 1 PRINTER = 2 print = 3', ['REMARK', 'variable.other.float.ybasic'], ['PRINTER', 'variable.other.float.ybasic'],
    ['print', 'variable.other.float.ybasic']],
  ['OPEN \'data.txt\' FOR OUTPUT AS UTF8 FILE #2', ['OPEN', 'keyword.other.ybasic'], ['FOR', 'keyword.other.ybasic'],
    ['OUTPUT', 'keyword.other.ybasic'], ['AS', 'keyword.other.ybasic'], ['UTF8', 'keyword.other.ybasic'], ['FILE', 'keyword.other.ybasic'],
    ['#', 'punctuation.definition.file-number.ybasic'], ['2', 'constant.numeric.file-number.ybasic']],
  ['AS = 1 FILE = 2', ['AS', 'variable.other.float.ybasic'], ['FILE', 'variable.other.float.ybasic']],
  ['PRINT #1, X @', ['#', 'punctuation.definition.file-number.ybasic'], ['1', 'constant.numeric.file-number.ybasic'],
    ['@', 'keyword.control.breakpoint.ybasic']],
  ['FOR I% = 1 TO 10 STEP -1 NEXT I%', ['FOR', 'keyword.control.ybasic'], ['TO', 'keyword.control.ybasic'], ['STEP', 'keyword.control.ybasic'],
    ['NEXT', 'keyword.control.ybasic']],
  ['DATA 1, \'two\', 3.5', ['DATA', 'keyword.other.ybasic'], ["two", 'string.quoted.single.ybasic'], ['3.5', 'constant.numeric.float.ybasic']],
  ['C.D = A1 + INT%(2)', ['C', 'variable.other.float.ybasic'], ['.D', 'constant.numeric.float.ybasic'], ['A1', 'variable.other.float.ybasic']],
  ['PRINT 1 : PRINT 2', [':', 'invalid.illegal.bad-character.ybasic']],
];

test('each piece of each line gets its scope', () => {
  for (const [line, ...expected] of table) {
    const [tokens] = tokenize([line]);
    for (const [piece, scope] of expected) {
      const token = tokens.find(([text, s]) => text === piece && s === scope) ?? tokens.find(([text]) => text === piece);
      assert.ok(token, `"${piece}" is no token of: ${line} (${JSON.stringify(tokens)})`);
      assert.equal(token[1], scope, `"${piece}" in: ${line}`);
    }
  }
});

test('a string runs over a line end, and the next line goes on after it', () => {
  const [first, second] = tokenize(["S$ = 'first line", "second' + X$"]);
  assert.deepEqual(first.at(-1), ['first line', 'string.quoted.single.ybasic']);
  assert.deepEqual(second[0], ['second', 'string.quoted.single.ybasic']);
  assert.ok(second.some(([text, scope]) => text === 'X$' && scope === 'variable.other.string.ybasic'));
});

test('a comment ends with its line', () => {
  const [, next] = tokenize(['REM a comment', 'PRINT 1']);
  assert.deepEqual(next[0], ['PRINT', 'keyword.other.ybasic']);
});

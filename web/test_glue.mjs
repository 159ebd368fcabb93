// The playground's glue in Node, without a browser: running in small slices
// gives what one call gives, the debugging stops can be continued or ended,
// and the location follows the stop report over any kind of line end.
//
//   YBASIC_PLAYGROUND=build-wasm/playground node --test web/test_glue.mjs
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = path.resolve(process.env.YBASIC_PLAYGROUND || path.join(here, '..', 'build-wasm', 'playground'));
const require = createRequire(import.meta.url);
const module = await require(path.join(site, 'ybasic.js'))({
  // The loader would fetch the .wasm file, which Node refuses for a path.
  wasmBinary: fs.readFileSync(path.join(site, 'ybasic.wasm')),
});
const text = (fn) => (...args) => JSON.parse(module.UTF8ToString(fn(...args)));
const glue = {
  start: module.cwrap('yb_web_start', 'number', ['string', 'string', 'number', 'string', 'number', 'number']),
  run: module.cwrap('yb_web_run', 'number', ['number']),
  setStep: module.cwrap('yb_web_set_step', null, ['number']),
  stop: module.cwrap('yb_web_stop', null, []),
  output: text(module.cwrap('yb_web_take_output', 'number', [])),
  result: text(module.cwrap('yb_web_result', 'number', [])),
  runProgram: text(module.cwrap('yb_web_run_program', 'number',
                                ['string', 'string', 'number', 'string', 'number', 'number'])),
};

// Starts a program and runs it in slices of `budget` statements to its first
// stop; the output of every slice, joined, and the stop's state.
function runSliced(program, { input = '', budget = 3, step = 0, breakName = '', before = 0, after = 0 } = {}) {
  let output = '';
  let state = glue.start(program, input, step, breakName, before, after) === 1 ? 0 : 2;
  let slices = 0;
  while (state === 0) {
    state = glue.run(budget);
    output += glue.output();
    slices++;
  }
  return { output, state, slices, result: glue.result() };
}

const examples = path.join(here, '..', 'examples');

test('every example gives the same output and report in slices of 3 statements as in one call', () => {
  for (const file of fs.readdirSync(examples).filter((f) => f.endsWith('.bas')).sort()) {
    const stem = file.replace(/\.bas$/, '');
    if (!fs.existsSync(path.join(examples, stem + '.expected'))) continue;
    if (fs.existsSync(path.join(examples, stem + '.args'))) continue;
    const program = fs.readFileSync(path.join(examples, file), 'utf8');
    const inputFile = path.join(examples, stem + '.in');
    const input = fs.existsSync(inputFile) ? fs.readFileSync(inputFile, 'utf8') : '';
    const whole = glue.runProgram(program, input, 0, '', 0, 0);
    const sliced = runSliced(program, { input });
    assert.ok(sliced.slices > 1, file + ' ran in one slice');
    assert.equal(sliced.output, whole.output, file);
    assert.equal(sliced.result.report, whole.report, file);
    assert.equal(sliced.state, whole.can_continue ? 1 : 2, file);
  }
});

test('INPUT reads one word of the input text per statement, as the console does', () => {
  const run = glue.runProgram("INPUT A\nINPUT B$\nPRINT A * 2; B$\n", "21\n 'xyz' ignored", 0, '', 0, 0);
  assert.equal(run.output, '42xyz\n');
  assert.equal(run.stop_name, 'ENDFILEEND');
});

test('a break before GOTO stops there each time and Run goes on', () => {
  const program = "I% = 0\nL: I% = I% + 1\nIF I% < 3 THEN GOTO L\nPRINT I%\n";
  const first = runSliced(program, { breakName: 'GOTO', before: 1 });
  assert.equal(first.state, 1);
  assert.deepEqual([first.result.stop_name, first.result.line, first.result.current],
                   ['BREAKBEFOREOPERATOR', 3, 'IF I% < 3 THEN GOTO L']);
  assert.equal(first.result.can_continue, true);
  let stops = 1;
  let state = 1;
  while (state === 1) {
    state = glue.run(0);
    if (state === 1) stops++;
  }
  assert.equal(stops, 2);
  assert.equal(glue.output(), '3\n');
  assert.equal(glue.result().stop_name, 'ENDFILEEND');
});

test('step mode stops at every line end; Stop then ends the program with INTERRUPTEND', () => {
  const first = runSliced("PRINT 1\nPRINT 2\nPRINT 3\n", { step: 1 });
  assert.deepEqual([first.output, first.result.stop_name, first.result.line], ['1\n', 'EOLEND', 2]);
  glue.run(0);
  assert.equal(glue.result().line, 3);
  glue.stop();
  assert.equal(glue.run(0), 2);
  const result = glue.result();
  assert.deepEqual([result.stop_name, result.line, result.can_continue], ['INTERRUPTEND', 3, false]);
  assert.match(result.report, /\nStop code=INTERRUPTEND\nString  before: PRINT 2\nString current: PRINT 3\n/);
  assert.equal(glue.output(), '2\n');
});

test('step mode turned off goes on to the end', () => {
  runSliced("PRINT 1\nPRINT 2\nPRINT 3\n", { step: 1 });
  glue.setStep(0);
  assert.equal(glue.run(0), 2);
  assert.equal(glue.output(), '2\n3\n');
});

test('errors give code, message, location and the console report', () => {
  const cases = [
    // program, line, column, error code
    ["PRINT 1\nGOTO NOWHERE\nPRINT 3\n", 2, 13, 12],
    ["PRINT 1\r\nX = Y$ + 1\r\nPRINT 3\r\n", 2, 7, 7],
    // on the line end that ends line 3
    ["PRINT 1\rPRINT 2\r  X = Y$\r", 3, 9, 7],
    // found only once the line end was read, and at the end of the text
    ["PRINT 1\nPRINT 1/0\nPRINT 3\n", 2, 10, 1],
    ["PRINT 1\nPRINT (2+", 2, 10, 5],
  ];
  for (const [program, line, column, code] of cases) {
    const run = glue.runProgram(program, '', 0, '', 0, 0);
    assert.deepEqual([run.error_code, run.line, run.column, run.error_kind], [code, line, column, 'YB'],
                     JSON.stringify(program));
    assert.ok(run.report.startsWith('\nStop by YB exception catch\n' + run.error_message + '\ncode error= ' + code),
              run.report);
  }
  const load = glue.runProgram("PRINT 'never\n", '', 0, '', 0, 0);
  assert.ok(load.error_code > 0 && load.output === '', JSON.stringify(load));
});

test('an unknown break statement name ends the start with the console user error 11', () => {
  assert.equal(glue.start("PRINT 1\n", '', 0, 'WHILE', 1, 0), 0);
  const result = glue.result();
  assert.deepEqual([result.error_code, result.error_kind], [11, 'USER']);
  assert.match(result.report, /^\nStop by USER exception catch\nError name operator in set break before\/after mode\n\ncode error= 11\n/);
});

test('quotes, backslashes and control bytes in the output survive the JSON', () => {
  const run = glue.runProgram("PRINT '\"\\', \"it's\"\n", '', 0, '', 0, 0);
  assert.equal(run.output, '"\\\tit\'s\n');
});

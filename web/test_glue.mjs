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
  setStandardLibrary: module.cwrap('yb_web_set_standard_library', null, ['number']),
  stop: module.cwrap('yb_web_stop', null, []),
  output: text(module.cwrap('yb_web_take_output', 'number', [])),
  result: text(module.cwrap('yb_web_result', 'number', [])),
  variables: text(module.cwrap('yb_web_variables', 'number', [])),
  setBreakpoints: module.cwrap('yb_web_set_breakpoints', null, ['string']),
  runTo: module.cwrap('yb_web_run_to', null, ['number']),
  askForAnswers: module.cwrap('yb_web_set_ask_for_answers', null, ['number']),
  answer: module.cwrap('yb_web_answer', null, ['string']),
  takeBytes: module.cwrap('yb_web_take_output_bytes', 'number', []),
  takenSize: module.cwrap('yb_web_taken_size', 'number', []),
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
// An example runs alone in the page with no arguments, or with only -x: the
// page has the standard library on.
const runsAlone = (stem) => {
  const args = path.join(examples, stem + '.args');
  return !fs.existsSync(args) || fs.readFileSync(args, 'utf8').trim() === '-x $DIR/' + stem + '.bas';
};

test('every example gives the same output and report in slices of 3 statements as in one call', () => {
  for (const file of fs.readdirSync(examples).filter((f) => f.endsWith('.bas')).sort()) {
    const stem = file.replace(/\.bas$/, '');
    if (!fs.existsSync(path.join(examples, stem + '.expected'))) continue;
    if (!runsAlone(stem)) continue;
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

test('the standard library is on until the page turns it off; then its names are variables', () => {
  const first = glue.runProgram("PRINT MID$('glue', 2, 2); MOD%(9, 4)\n", '', 0, '', 0, 0);
  assert.deepEqual([first.output, first.stop_name], ['lu1\n', 'ENDFILEEND']);
  const own = "MID$ = 'mine' EOF% = 2 PRINT MID$; EOF%\n";
  glue.setStandardLibrary(0);
  const off = glue.runProgram(own, '', 0, '', 0, 0);
  glue.setStandardLibrary(1);
  const on = glue.runProgram("PRINT MID$('glue', 2, 2); MOD%(9, 4)\n", '', 0, '', 0, 0);
  assert.deepEqual([off.output, off.stop_name, on.output, on.stop_name], ['mine2\n', 'ENDFILEEND', 'lu1\n', 'ENDFILEEND']);
});

test('INPUT reads one word of the input text per statement, as the console does', () => {
  const run = glue.runProgram("INPUT A\nINPUT B$\nPRINT A * 2; B$\n", "21\n 'xyz' ignored", 0, '', 0, 0);
  assert.equal(run.output, '42xyz\n');
  assert.equal(run.stop_name, 'ENDFILEEND');
});

test('an INPUT word is cut at 4095 characters and its rest is the next statement\'s, as in the console', () => {
  const run = glue.runProgram("INPUT A$\nINPUT B\nPRINT LEN%(A$); B\n", "'" + 'q'.repeat(4093) + "'7", 0, '', 0, 0);
  assert.deepEqual([run.output, run.stop_name], ['40937\n', 'ENDFILEEND']);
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
    ["PRINT 1\nGOTO NOWHERE\nPRINT 3\n", 2, 6, 12],
    ["PRINT 1\r\nX = Y$ + 1\r\nPRINT 3\r\n", 2, 5, 7],
    // lines ended by a carriage return alone
    ["PRINT 1\rPRINT 2\r  X = Y$\r", 3, 7, 7],
    // the operator of a failed division, and the end of the text
    ["PRINT 1\nPRINT 1/0\nPRINT 3\n", 2, 8, 1],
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

// Runs a started program to its end, noting every stop on the way as
// [stop name, line, output since the stop before]; `each` runs at each stop.
function stopsToEnd(each = () => {}) {
  const stops = [];
  for (let state = 1; state === 1;) {
    do state = glue.run(1000); while (state === 0);
    const result = glue.result();
    stops.push([result.stop_name || 'error ' + result.error_code, result.line, glue.output()]);
    if (stops.length > 20) break;
    each();
  }
  return stops;
}

test('breakpoint lines stop the run at their start, as "@" does, however the line is reached', () => {
  const cases = [
    // program, breakpoints, stops
    ['PRINT 1\nX = 3\nPRINT X\n', '2', [['BREAKPOINTEND', 2, '1\n'], ['ENDFILEEND', 0, '3\n']]],
    ['PRINT 1\r\nX = 3\r\nPRINT X\r\n', '2', [['BREAKPOINTEND', 2, '1\n'], ['ENDFILEEND', 0, '3\n']]],
    // a loop body, and the line a GOTO reaches by its label
    ['FOR I% = 1 TO 2\n  PRINT I%\nNEXT I%\n', '2',
     [['BREAKPOINTEND', 2, ''], ['BREAKPOINTEND', 2, '1\n'], ['ENDFILEEND', 0, '2\n']]],
    ['I% = 0\nL: I% = I% + 1\nIF I% < 2 THEN GOTO L\n', '2',
     [['BREAKPOINTEND', 2, ''], ['BREAKPOINTEND', 2, ''], ['ENDFILEEND', 0, '']]],
    // the first line: before anything runs, and again through a jump to its label
    ['10 I% = I% + 1\nIF I% < 2 THEN GOTO 10\nPRINT I%\n', '1',
     [['BREAKPOINTEND', 1, ''], ['BREAKPOINTEND', 1, ''], ['ENDFILEEND', 0, '2\n']]],
    // lines past the end and no breakpoints at all change nothing
    ['PRINT 1\n', '7,0', [['ENDFILEEND', 0, '1\n']]],
  ];
  for (const [program, lines, stops] of cases) {
    glue.start(program, '', 0, '', 0, 0);
    glue.setBreakpoints(lines);
    assert.deepEqual(stopsToEnd(), stops, JSON.stringify(program));
  }
});

test('run to a line stops there once; a breakpoint report is the console\'s', () => {
  glue.start('FOR I% = 1 TO 3\n  PRINT I%\nNEXT I%\n', '', 0, '', 0, 0);
  glue.runTo(2);
  assert.deepEqual(stopsToEnd(), [['BREAKPOINTEND', 2, ''], ['ENDFILEEND', 0, '1\n2\n3\n']]);
  glue.start('PRINT 1\nPRINT 2\n', '', 0, '', 0, 0);
  glue.setBreakpoints('2');
  while (glue.run(0) === 0);
  assert.match(glue.result().report, /^\nStop by stop code\nStop code=BREAKPOINTEND\nString  before: PRINT 1\nString current: PRINT 2\n/);
});

test('step over runs a GOSUB to its RETURN and stops at the next line; inside the subroutine, at its next line', () => {
  const program = "GOSUB S\nPRINT 'back'\nEND\nS: PRINT 'in'\nPRINT 'sub'\nRETURN\n";
  glue.start(program, '', 2, '', 0, 0);
  assert.deepEqual(stopsToEnd(() => glue.setStep(2)),
                   [['EOLEND', 2, 'in\nsub\n'], ['EOLEND', 3, 'back\n'], ['ENDOPERATORDETECT', 3, '']]);
  glue.start(program, '', 2, '', 0, 0);
  glue.setBreakpoints('5');
  assert.deepEqual(stopsToEnd(() => glue.setStep(2)).slice(0, 2),
                   [['BREAKPOINTEND', 5, 'in\n'], ['EOLEND', 6, 'sub\n']]);
});

test('the variables: scalars and arrays by name, numbers as PRINT writes them, arrays in linear order', () => {
  glue.start("DIM A%(3,2)\nA%(2,1) = 7\nS$ = \"it's\"\nX = 1.0 / 3\nL$ = '" + 'y'.repeat(300) + "'\n@\nEND\n", '', 0, '', 0, 0);
  while (glue.run(0) === 0);
  const at = glue.variables();
  assert.deepEqual(at.scalars.map((v) => [v.name, v.type, v.value.length > 20 ? v.value.length : v.value, v.length]),
                   [['L$', 2, 200, 300], ['S$', 2, "it's", 4], ['X', 0, '0.333333', undefined]]);
  assert.deepEqual(at.arrays, [{ name: 'A%', type: 1, dims: [3, 2], total: 6, values: ['0', '7', '0', '0', '0', '0'] }]);
  // END discards them; the panel still gets them as they stood.
  glue.run(0);
  assert.equal(glue.result().stop_name, 'ENDOPERATORDETECT');
  assert.deepEqual(glue.variables(), at);
});

test('output comes in batches of 256 KiB; the bytes and the JSON give the same text', () => {
  glue.start("FOR I% = 1 TO 60000\nPRINT I%; ' é'\nNEXT I%\n", '', 0, '', 0, 0);
  let batches = 0;
  let bytes = [];
  let state;
  do {
    state = glue.run(0);
    const at = glue.takeBytes();
    const size = glue.takenSize();
    assert.ok(size <= 256 * 1024 + 64, 'a batch of ' + size);
    bytes.push(Buffer.from(module.HEAPU8.subarray(at, at + size)));
    batches++;
  } while (state === 0);
  const text = Buffer.concat(bytes).toString('utf8');
  assert.ok(batches > 2);
  assert.equal(text, glue.runProgram("FOR I% = 1 TO 60000\nPRINT I%; ' é'\nNEXT I%\n", '', 0, '', 0, 0).output);
  assert.ok(text.endsWith('60000 é\n'));
});

test('one PRINT longer than a batch ends its slice when it is done and is written once', () => {
  const program = "A$ = '" + 'x'.repeat(4000) + "'\nPRINT " + Array(100).fill('A$').join('; ') + "\nPRINT 'end'\n";
  const { output, state } = runSliced(program, { budget: 0 });
  assert.equal(state, 2);
  assert.equal(output, 'x'.repeat(400000) + '\nend\n');
});

test('asking for answers: an INPUT with none left waits (3) for one, the input text first, INPUT # never', () => {
  glue.askForAnswers(1);
  try {
    const program = "INPUT N$\nOPEN 'f' FOR OUTPUT AS FILE #1\nPRINT #1, 7\nCLOSE #1\n" +
                    "OPEN 'f' FOR INPUT AS FILE #1\nINPUT #1, F\nINPUT A, B\nPRINT N$; F; A + B\n";
    glue.start(program, "'Bo'", 0, '', 0, 0);
    assert.equal(glue.run(0), 3);
    assert.deepEqual(glue.result(), { waiting_input: true, line: 7, column: 1, statement: 'INPUT A, B' });
    // Without an answer it goes on waiting; with one the run goes on.
    assert.equal(glue.run(0), 3);
    glue.answer('3, 4');
    assert.equal(glue.run(0), 2);
    assert.equal(glue.output(), 'Bo77\n');
    // An answer that cannot be read: the error names the answer and where it came from.
    glue.start("INPUT N$\nINPUT M$\n", 'Ann', 0, '', 0, 0);
    assert.equal(glue.run(0), 2);
    const result = glue.result();
    assert.deepEqual([result.error_code, result.line, result.answer, result.answer_from], [7, 1, 'Ann', 'input']);
    // The user's own break before INPUT still stops, and then waits.
    glue.start('INPUT X\nPRINT X\n', '', 0, 'INPUT', 1, 0);
    assert.equal(glue.run(0), 1);
    assert.equal(glue.result().stop_name, 'BREAKBEFOREOPERATOR');
    assert.equal(glue.run(0), 3);
    glue.stop();
    assert.equal(glue.run(0), 2);
    assert.equal(glue.result().stop_name, 'INTERRUPTEND');
  } finally {
    glue.askForAnswers(0);
  }
  // Off, the end of the input fails as in the console.
  assert.equal(glue.runProgram('INPUT X\n', '', 0, '', 0, 0).error_code, 9);
});

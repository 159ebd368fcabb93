// ybasic-dap under the protocol's own test client: launch, breakpoints,
// steps over and into GOSUBs, variables, evaluate, pause, errors, the end,
// and messages that are no requests. YBASIC_DAP names the adapter.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import testsupport from '@vscode/debugadapter-testsupport';

const { DebugClient } = testsupport;
const adapter = process.env.YBASIC_DAP || path.resolve('../../build/ybasic-dap');
let scratch;

// Programs written to a scratch folder; the line numbers the tests name are in the comments.
const programs = {
  subroutines: [
    "REM GOSUBs, a loop and an array",    // 1
    "DIM GRID%(3, 2)",                   // 2
    "TOTAL% = 0",                        // 3
    "FOR I% = 1 TO 3",                   // 4
    "  GRID%(I%, 1) = I% * 10",          // 5
    "  GOSUB ADD",                       // 6
    "NEXT I%",                           // 7
    "",                                  // 8
    "NAME$ = 'done'",                    // 9
    "PRINT 'total '; TOTAL%",            // 10
    "END",                               // 11
    "ADD: TOTAL% = TOTAL% + I%",         // 12
    "GOSUB TWICE",                       // 13
    "RETURN",                            // 14
    "TWICE: X = TOTAL% * 2",             // 15
    "RETURN",                            // 16
  ],
  forever: ["COUNT = 0", "AGAIN: COUNT = COUNT + 1", "GOTO AGAIN"],
  fault: ["X = 1", "PRINT 'before'", "Y = X / 0", "PRINT 'never'"],
  marked: ["A% = 1", "@", "A% = 2", "PRINT A%"],
  asks: ["PRINT 'number?'", "INPUT N%", "PRINT N% * 2"],
  args: ["PRINT ARGC%(); ' '; ARG$(1); ' '; ARG$(2)"],
  inline: ["GOSUB S PRINT 'after'", "END", "S: X = 1", "RETURN"],
  loop: ["TOP: N% = N% + 1", "IF N% < 3 THEN GOTO TOP", "PRINT N%"],
};
const file = name => path.join(scratch, `${name}.bas`);

before(() => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'ybasic-dap-'));
  for (const [name, lines] of Object.entries(programs)) fs.writeFileSync(file(name), lines.join('\n') + '\n');
});
after(() => fs.rmSync(scratch, { recursive: true, force: true }));

// A client on a fresh adapter; the test's function gets it and it is stopped afterwards.
async function session(body) {
  const dc = new DebugClient(adapter, '--stdio', 'ybasic');
  await dc.start();
  try {
    await body(dc);
  } finally {
    await dc.stop();
  }
}

// Launches `name` with breakpoints on `lines` (line or {line, condition}) and waits for the first stop.
async function launchTo(dc, name, lines, reason = 'breakpoint', extra = {}) {
  const stopped = dc.waitForEvent('stopped');
  await Promise.all([
    dc.waitForEvent('initialized').then(() =>
      dc.setBreakpointsRequest({
        source: { path: file(name) },
        breakpoints: lines.map(l => (typeof l === 'number' ? { line: l } : l)),
      })).then(() => dc.configurationDoneRequest()),
    dc.launch({ program: file(name), ...extra }),
  ]);
  const event = await stopped;
  assert.equal(event.body.reason, reason);
  return event;
}

async function top(dc) {
  const trace = await dc.stackTraceRequest({ threadId: 1 });
  return trace.body.stackFrames;
}

async function variables(dc, reference) {
  return (await dc.variablesRequest({ variablesReference: reference })).body.variables;
}

async function step(dc, request) {
  const stopped = dc.waitForEvent('stopped');
  await request({ threadId: 1 });
  const event = await stopped;
  assert.equal(event.body.reason, 'step');
  return top(dc);
}

test('a breakpoint stops at its line, and the program runs on to its end', () =>
  session(async dc => {
    await dc.hitBreakpoint({ program: file('subroutines') }, { path: file('subroutines'), line: 5 });
    const output = dc.assertOutput('stdout', 'total 6\n');
    const exited = dc.waitForEvent('exited');
    const ended = dc.waitForEvent('terminated');
    await dc.setBreakpointsRequest({ source: { path: file('subroutines') }, breakpoints: [] });
    await dc.continueRequest({ threadId: 1 });
    await output;
    assert.equal((await exited).body.exitCode, 0);
    await ended;
  }));

test('a breakpoint on a blank line moves to the next statement', () =>
  session(async dc => {
    await dc.hitBreakpoint({ program: file('subroutines') }, { path: file('subroutines'), line: 8 },
      { path: file('subroutines'), line: 9 }, { path: file('subroutines'), line: 9 });
  }));

test('next, step in and step out follow the GOSUBs, and the stack shows them', () =>
  session(async dc => {
    await launchTo(dc, 'subroutines', [6]);
    let frames = await step(dc, a => dc.stepInRequest(a));
    assert.deepEqual(frames.map(f => [f.name, f.line]), [['ADD', 12], ['main program', 6]]);
    frames = await step(dc, a => dc.nextRequest(a));
    assert.equal(frames[0].line, 13);
    frames = await step(dc, a => dc.stepInRequest(a));
    assert.deepEqual(frames.map(f => [f.name, f.line]), [['TWICE', 15], ['ADD', 13], ['main program', 6]]);
    // Out of TWICE: before the statement after its GOSUB, here the next line.
    frames = await step(dc, a => dc.stepOutRequest(a));
    assert.deepEqual(frames.map(f => [f.name, f.line]), [['ADD', 14], ['main program', 6]]);
    // Over the RETURN: back in the loop, past the GOSUB's line.
    frames = await step(dc, a => dc.nextRequest(a));
    assert.deepEqual(frames.map(f => [f.name, f.line]), [['main program', 7]]);
    frames = await step(dc, a => dc.nextRequest(a));
    assert.equal(frames[0].line, 5);
    frames = await step(dc, a => dc.nextRequest(a));
    assert.equal(frames[0].line, 6);
    // Over a GOSUB: the subroutines run in between.
    frames = await step(dc, a => dc.nextRequest(a));
    assert.deepEqual(frames.map(f => [f.name, f.line]), [['main program', 7]]);
    assert.equal((await dc.evaluateRequest({ expression: 'TOTAL%', context: 'watch' })).body.result, '3');
  }));

test('step out stops before the statement after the GOSUB on the same line', () =>
  session(async dc => {
    await launchTo(dc, 'inline', [], 'entry', { stopOnEntry: true });
    let frames = await step(dc, a => dc.stepInRequest(a));
    assert.deepEqual(frames.map(f => [f.name, f.line]), [['S', 3], ['main program', 1]]);
    const printed = dc.assertOutput('stdout', 'after\n');
    frames = await step(dc, a => dc.stepOutRequest(a));
    assert.deepEqual(frames.map(f => [f.name, f.line, f.column]), [['main program', 1, 8]]);
    await step(dc, a => dc.nextRequest(a));
    await printed;
  }));

test('a condition holds the breakpoint back until its relation is true', () =>
  session(async dc => {
    await launchTo(dc, 'subroutines', [{ line: 5, condition: 'I% > 2' }]);
    const value = await dc.evaluateRequest({ expression: 'I%', context: 'watch' });
    assert.equal(value.body.result, '3');
  }));

test('a logpoint writes its message with values and does not stop', () =>
  session(async dc => {
    const logged = dc.assertOutput('console', 'I% is 1, NAME$ {x}\nI% is 2, NAME$ {x}\nI% is 3, NAME$ {x}\n');
    const ended = dc.waitForEvent('terminated');
    await Promise.all([
      dc.waitForEvent('initialized').then(() => dc.setBreakpointsRequest({
        source: { path: file('subroutines') },
        breakpoints: [{ line: 5, logMessage: "I% is {I%}, NAME$ {{x}" }],
      })).then(() => dc.configurationDoneRequest()),
      dc.launch({ program: file('subroutines') }),
    ]);
    await logged;
    await ended;
  }));

test('a breakpoint on the first line stops there at the start and after each jump back', () =>
  session(async dc => {
    await launchTo(dc, 'loop', [1]);
    for (const count of ['1', '2']) {
      const stopped = dc.waitForEvent('stopped');
      await dc.continueRequest({ threadId: 1 });
      assert.equal((await stopped).body.reason, 'breakpoint');
      assert.equal((await top(dc))[0].line, 1);
      assert.equal((await dc.evaluateRequest({ expression: 'N%', context: 'watch' })).body.result, count);
    }
    const ended = dc.waitForEvent('terminated');
    await dc.continueRequest({ threadId: 1 });
    await ended;
  }));

test('scopes list the scalars and the arrays with their elements, and values can be set', () =>
  session(async dc => {
    await launchTo(dc, 'subroutines', [{ line: 7, condition: 'I% = 2' }]);
    const [frame] = await top(dc);
    const scopes = (await dc.scopesRequest({ frameId: frame.id })).body.scopes;
    assert.deepEqual(scopes.map(s => s.name), ['Scalars', 'Arrays']);
    const scalars = await variables(dc, scopes[0].variablesReference);
    assert.deepEqual(scalars.map(v => [v.name, v.value, v.type]),
      [['I%', '2', 'int'], ['TOTAL%', '3', 'int'], ['X', '6', 'float']]);
    const arrays = await variables(dc, scopes[1].variablesReference);
    assert.equal(arrays.length, 1);
    assert.equal(arrays[0].name, 'GRID%');
    assert.equal(arrays[0].value, 'int(3, 2)');
    assert.equal(arrays[0].indexedVariables, 6);
    const elements = await variables(dc, arrays[0].variablesReference);
    assert.deepEqual(elements.map(v => [v.name, v.value]),
      [['(1, 1)', '10'], ['(2, 1)', '20'], ['(3, 1)', '0'], ['(1, 2)', '0'], ['(2, 2)', '0'], ['(3, 2)', '0']]);
    const paged = (await dc.variablesRequest({ variablesReference: arrays[0].variablesReference, start: 4, count: 2 })).body.variables;
    assert.deepEqual(paged.map(v => v.name), ['(2, 2)', '(3, 2)']);

    const set = await dc.setVariableRequest({ variablesReference: scopes[0].variablesReference, name: 'TOTAL%', value: '40.9' });
    assert.equal(set.body.value, '40');
    const element = await dc.setVariableRequest({ variablesReference: arrays[0].variablesReference, name: '(3, 2)', value: 'I% * 7' });
    assert.equal(element.body.value, '14');
    await assert.rejects(dc.setVariableRequest({ variablesReference: scopes[0].variablesReference, name: 'TOTAL%', value: "'text'" }));
  }));

test('evaluate reads variables, elements and expressions, and runs statements in the console', () =>
  session(async dc => {
    await launchTo(dc, 'subroutines', [{ line: 7, condition: 'I% = 2' }]);
    const value = async (expression, context = 'watch') =>
      (await dc.evaluateRequest({ expression, context })).body.result;
    assert.equal(await value('TOTAL%'), '3');
    assert.equal(await value('GRID%(2, 1)'), '20');
    assert.equal(await value('TOTAL% / 2.0 + 0.25'), '1.75');
    assert.equal(await value("'a' + 'b'", 'hover'), '"ab"');
    await assert.rejects(dc.evaluateRequest({ expression: 'NOSUCH', context: 'watch' }), /before definition/);
    await assert.rejects(dc.evaluateRequest({ expression: 'GRID%(9, 1)', context: 'watch' }));
    const printed = dc.assertOutput('stdout', 'from the console 3\n');
    assert.equal(await value("PRINT 'from the console '; TOTAL%", 'repl'), '');
    await printed;
    await value('TOTAL% = 100', 'repl');
    assert.equal(await value('TOTAL%'), '100');
    await assert.rejects(dc.evaluateRequest({ expression: 'GOTO NOWHERE', context: 'repl' }), /12|label/i);
  }));

test('pause stops a program that never ends within half a second', () =>
  session(async dc => {
    await Promise.all([dc.configurationSequence(), dc.launch({ program: file('forever') })]);
    await new Promise(resolve => setTimeout(resolve, 300));
    const stopped = dc.waitForEvent('stopped');
    const asked = Date.now();
    await dc.pauseRequest({ threadId: 1 });
    const event = await stopped;
    const took = Date.now() - asked;
    assert.equal(event.body.reason, 'pause');
    assert.ok(took < 500, `the pause took ${took} ms`);
    const frames = await top(dc);
    assert.ok(frames[0].line === 2 || frames[0].line === 3);
    const count = Number((await dc.evaluateRequest({ expression: 'COUNT', context: 'watch' })).body.result);
    assert.ok(count > 0);
    // It goes on after the pause, and a second pause stops it again.
    await dc.continueRequest({ threadId: 1 });
    const again = dc.waitForEvent('stopped');
    await dc.pauseRequest({ threadId: 1 });
    assert.equal((await again).body.reason, 'pause');
    // Terminate ends a running program; the adapter then waits for the disconnect.
    await dc.continueRequest({ threadId: 1 });
    const ended = dc.waitForEvent('terminated');
    await dc.terminateRequest({});
    await ended;
    assert.ok((await dc.threadsRequest()).success);
  }));

test('terminate ends a program that waits for INPUT', () =>
  session(async dc => {
    const asked = dc.assertOutput('console', 'INPUT');
    await Promise.all([dc.configurationSequence(), dc.launch({ program: file('asks') })]);
    await asked;
    const ended = dc.waitForEvent('terminated');
    await dc.terminateRequest({});
    await ended;
  }));

test('an error stops the program with its message and place, and continuing ends it', () =>
  session(async dc => {
    const before = dc.assertOutput('stdout', 'before\n');
    const event = await launchTo(dc, 'fault', [], 'exception');
    await before;
    assert.equal(event.body.description, 'Divide by zero');
    assert.match(event.body.text, /fault\.bas:3:\d+: Divide by zero/);
    const [frame] = await top(dc);
    assert.equal(frame.line, 3);
    const info = await dc.exceptionInfoRequest({ threadId: 1 });
    assert.equal(info.body.exceptionId, 'error 1');
    const exited = dc.waitForEvent('exited');
    await dc.continueRequest({ threadId: 1 });
    assert.equal((await exited).body.exitCode, 1);
  }));

test('the breakpoint character stops the run with its own reason, and the end can stop too', () =>
  session(async dc => {
    const event = await launchTo(dc, 'marked', [], 'breakpoint', { stopAtEnd: true });
    assert.match(event.body.description, /@/);
    assert.equal((await top(dc))[0].line, 2);
    const atEnd = dc.waitForEvent('stopped');
    await dc.continueRequest({ threadId: 1 });
    assert.equal((await atEnd).body.reason, 'end');
    assert.equal((await dc.evaluateRequest({ expression: 'A%', context: 'watch' })).body.result, '2');
    const ended = dc.waitForEvent('terminated');
    await dc.continueRequest({ threadId: 1 });
    await ended;
  }));

test('stop on entry, then INPUT takes its answer from the debug console', () =>
  session(async dc => {
    await launchTo(dc, 'asks', [], 'entry', { stopOnEntry: true });
    assert.equal((await top(dc))[0].line, 1);
    const asked = dc.assertOutput('console', 'INPUT');
    const doubled = dc.assertOutput('stdout', 'number?\n42\n');
    await dc.continueRequest({ threadId: 1 });
    await asked;
    await dc.evaluateRequest({ expression: '21', context: 'repl' });
    await doubled;
  }));

test('launch gives the program its arguments, and a missing file fails the launch', () =>
  session(async dc => {
    const printed = dc.assertOutput('stdout', '2 one two\n');
    await Promise.all([dc.configurationSequence(), dc.launch({ program: file('args'), args: ['one', 'two'] })]);
    await printed;
  }).then(() => session(async dc => {
    await dc.initializeRequest();
    await assert.rejects(dc.launchRequest({ program: file('missing') }), /cannot open/);
  })));

// Raw bytes to the adapter: every message that is no request gets an error response.
test('malformed messages and unknown commands give error responses, never a crash', async () => {
  const child = spawn(adapter, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  let received = Buffer.alloc(0);
  child.stdout.on('data', chunk => { received = Buffer.concat([received, chunk]); });
  const frame = body => `Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`;
  const inputs = [
    frame('{not json'),
    frame('[1, 2, 3]'),
    frame('{"seq": 1, "type": "request"}'),
    frame('{"seq": 2, "type": "request", "command": "frobnicate"}'),
    frame('{"seq": 3, "type": "event", "event": "x"}'),
    frame('{"seq": 4, "type": "request", "command": "variables", "arguments": {"variablesReference": "x"}}'),
    frame('{"seq": 5, "type": "request", "command": "launch", "arguments": 7}'),
    frame('{"seq": 6, "type": "request", "command": "continue"}'),
    'Content-Length: banana\r\n\r\n',
    'Content-Length: 99999999999999999999\r\n\r\n',
    frame('{"seq": 7, "type": "request", "command": "stackTrace", "arguments": {"threadId": 1}}'),
  ];
  // Random bytes inside frames of their own.
  let seed = 12345;
  for (let k = 0; k < 20; ++k) {
    const bytes = [];
    for (let i = 0; i < 40; ++i) { seed = (seed * 1103515245 + 12345) % 2147483648; bytes.push(seed % 256); }
    inputs.push(`Content-Length: ${bytes.length}\r\n\r\n`, Buffer.from(bytes));
  }
  // Every command with arguments of the wrong shapes, before and after a launch.
  const commands = ['initialize', 'launch', 'setBreakpoints', 'configurationDone', 'threads', 'stackTrace',
    'scopes', 'variables', 'setVariable', 'evaluate', 'continue', 'next', 'stepIn', 'stepOut', 'pause',
    'exceptionInfo', 'setExceptionBreakpoints'];
  const shapes = [null, 7, 'x', [], {}, { program: 7, args: 'x', breakpoints: 'x', lines: [1, 'x'], source: [] },
    { variablesReference: 1e300, start: -5, count: 9007199254740991, name: {}, value: [], expression: 5 },
    { breakpoints: [{ line: -3 }, { line: 2147483648 }, 'x', { line: 1, condition: 7 }], source: { path: 9 } }];
  let seq = 100;
  const fuzzed = [];
  for (const command of commands) {
    for (const shape of shapes) fuzzed.push(frame(JSON.stringify({ seq: seq++, type: 'request', command, arguments: shape })));
  }
  inputs.push(...fuzzed);
  inputs.push(frame(JSON.stringify({ seq: seq++, type: 'request', command: 'launch', arguments: { program: '/' } })));
  inputs.push(...fuzzed);
  inputs.push(frame('{"seq": 8, "type": "request", "command": "initialize", "arguments": {}}'));
  for (const input of inputs) child.stdin.write(input);
  // The messages received so far, each cut out by its Content-Length.
  const messages = () => {
    const found = [];
    let at = 0;
    for (;;) {
      const end = received.indexOf('\r\n\r\n', at);
      if (end < 0) return found;
      const length = Number(/Content-Length: (\d+)/.exec(received.subarray(at, end).toString())[1]);
      if (received.length < end + 4 + length) return found;
      found.push(JSON.parse(received.subarray(end + 4, end + 4 + length).toString('utf8')));
      at = end + 4 + length;
    }
  };
  const responses = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no initialized event')), 5000);
    child.stdout.on('data', () => {
      const found = messages();
      if (!found.some(m => m.request_seq === 8 && m.command === 'initialize')) return;
      clearTimeout(timer);
      resolve(found);
    });
  });
  const failures = responses.filter(m => m.type === 'response' && m.success === false && m.request_seq < 100);
  // Every fuzzed request got one response, and the adapter still answers.
  assert.equal(responses.filter(m => m.type === 'response' && m.request_seq >= 100).length, 2 * fuzzed.length + 1);
  assert.equal(failures.length, 11 + 20, JSON.stringify(failures.map(f => f.message)));
  assert.ok(failures.some(f => /unknown command: frobnicate/.test(f.message)));
  assert.ok(failures.some(f => /not JSON/.test(f.message)));
  assert.ok(responses.some(m => m.command === 'initialize' && m.success === true));
  child.stdin.end();
  const [code] = await new Promise(resolve => child.on('exit', (...a) => resolve(a)));
  assert.equal(code, 0);
});

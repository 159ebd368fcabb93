// The playground's worker: holds the engine module and runs a program in
// slices of statements, so the page stays responsive and a stop request is
// seen between two slices. Messages from the page:
//   {type: 'start', run, program, input, step, breakName, before, after, breakpoints, runTo, library}
//   {type: 'continue', run, step, breakpoints, runTo}   go on after a stop
//   {type: 'breakpoints', lines}   new breakpoint lines for the session
//   {type: 'ack'}                  the page has taken an output batch
//   {type: 'stop'}                 end the program (INTERRUPTEND)
//   {type: 'answer', run, text}    the answer for the INPUT the program waits at
//   {type: 'check', id, program, library}   the checker's findings, as {type: 'diagnostics', id, list}
// step is 0 (none), 1 (stop at the next line) or 2 (step over a GOSUB).
// Messages to the page: 'ready', {type: 'output', run, text},
// {type: 'stopped', run, result, finished, variables}, {type: 'input', run,
// result} when the program waits before an INPUT with no answer left, {type: 'failed',
// message} when the module cannot be loaded and {type: 'crashed', message}
// when it broke.
//
// Flow control: output goes to the page in batches (a slice ends early once
// it has printed 64 KiB), and no slice runs while `window` batches are still
// untaken, so a printing loop runs no faster than the page takes its output.
'use strict';
importScripts('ybasic.js');

let api = null;
let run = 0;          // the page's number for the current run; messages carry it
let running = false;  // a run is between two slices (not at a stop)
let stopAsked = false;
let unacked = 0;      // output batches sent and not yet taken
let waiting = false;  // a slice is due once a batch is taken
const window_ = 3;
// Statements per slice, adapted so that one slice takes 10 to 40 ms.
const firstBudget = 20000;
let budget = firstBudget;
// How often (ms) a slice is scheduled by a timer rather than a channel message.
const yieldEvery = 100;
let lastYield = 0;
// Each scheduled slice carries the generation it was scheduled in: one
// scheduled for an earlier run, or before a stop, does nothing.
let generation = 0;
const channel = new MessageChannel();

createYbasic().then((module) => {
  const wrap = (name, result, args) => module.cwrap(name, result, args);
  const text = (fn) => (...args) => module.UTF8ToString(fn(...args));
  api = {
    start: wrap('yb_web_start', 'number', ['string', 'string', 'number', 'string', 'number', 'number']),
    run: wrap('yb_web_run', 'number', ['number']),
    setStep: wrap('yb_web_set_step', null, ['number']),
    setStandardLibrary: wrap('yb_web_set_standard_library', null, ['number']),
    setBreakpoints: wrap('yb_web_set_breakpoints', null, ['string']),
    runTo: wrap('yb_web_run_to', null, ['number']),
    answer: wrap('yb_web_answer', null, ['string']),
    check: text(wrap('yb_web_check', 'number', ['string', 'number'])),
    stop: wrap('yb_web_stop', null, []),
    takeOutputBytes: wrap('yb_web_take_output_bytes', 'number', []),
    takenSize: wrap('yb_web_taken_size', 'number', []),
    heap: () => module.HEAPU8,
    result: text(wrap('yb_web_result', 'number', [])),
    variables: text(wrap('yb_web_variables', 'number', [])),
  };
  // An INPUT with no answer left waits for the page to ask for one.
  wrap('yb_web_set_ask_for_answers', null, ['number'])(1);
  postMessage({ type: 'ready' });
}, (error) => postMessage({ type: 'failed', message: String(error) }));

// Streaming, so a character whose bytes two batches share comes out whole.
let decoder = new TextDecoder();

function flushOutput() {
  const at = api.takeOutputBytes();
  const size = api.takenSize();
  if (size === 0) return;
  // The memory may have grown during the run: the view is taken afresh.
  const text = decoder.decode(api.heap().subarray(at, at + size), { stream: true });
  if (text === '') return;
  unacked++;
  postMessage({ type: 'output', run, text });
}

function schedule() {
  if (unacked >= window_ && !stopAsked) {
    waiting = true;
    return;
  }
  waiting = false;
  // A channel message runs the next slice at once; every so often a timer
  // runs it instead, after every message already waiting, so a stop
  // request is let in whatever order the browser takes its queues in.
  const now = performance.now();
  const due = generation;
  if (now - lastYield > yieldEvery) {
    lastYield = now;
    setTimeout(() => scheduled(due), 0);
  } else {
    channel.port2.postMessage(due);
  }
}

function scheduled(due) {
  if (due === generation && running) slice();
}

function slice() {
  if (stopAsked) api.stop();
  const started = performance.now();
  const state = api.run(budget);
  const took = performance.now() - started;
  flushOutput();
  if (state === 0) {
    // A slice that used its whole budget tells how fast statements run.
    if (took < 10 && budget < 1e8) budget *= 2;
    else if (took > 40 && budget > 1000) budget = Math.floor(budget / 2);
    schedule();
    return;
  }
  if (state === 3) {
    running = false;
    generation++;
    postMessage({ type: 'input', run, result: JSON.parse(api.result()) });
    return;
  }
  finish(state !== 1);
}

function finish(finished) {
  running = false;
  waiting = false;
  stopAsked = false;
  generation++;
  postMessage({ type: 'stopped', run, result: JSON.parse(api.result()), finished,
                variables: JSON.parse(api.variables()) });
}

function go() {
  running = true;
  generation++;
  slice();
}

// A failure the glue does not report (the module trapped or threw to
// JavaScript) leaves the module unusable: the page replaces this worker.
function guarded(work) {
  return (...args) => {
    try {
      work(...args);
    } catch (error) {
      running = false;
      postMessage({ type: 'crashed', message: String(error) });
    }
  };
}
channel.port1.onmessage = guarded((event) => scheduled(event.data));

const lines = (list) => (list || []).join(',');

onmessage = guarded((event) => {
  const message = event.data;
  if (api === null) return;
  if (message.type === 'start') {
    run = message.run;
    decoder = new TextDecoder();
    stopAsked = false;
    unacked = 0;
    budget = firstBudget;
    generation++;
    api.setStandardLibrary(message.library === false ? 0 : 1);
    const ready = api.start(message.program, message.input, message.step || 0,
                            message.breakName || '', message.before ? 1 : 0, message.after ? 1 : 0);
    if (ready !== 1) {
      flushOutput();
      finish(true);
      return;
    }
    api.setBreakpoints(lines(message.breakpoints));
    api.runTo(message.runTo || 0);
    go();
  } else if (message.type === 'continue') {
    if (running) return;
    api.setStep(message.step || 0);
    api.setBreakpoints(lines(message.breakpoints));
    api.runTo(message.runTo || 0);
    go();
  } else if (message.type === 'check') {
    // Between two slices of a run too: the checker reads the text alone.
    postMessage({ type: 'diagnostics', id: message.id, list: JSON.parse(api.check(message.program, message.library ? 1 : 0)) });
  } else if (message.type === 'answer') {
    if (running) return;
    api.answer(message.text);
    go();
  } else if (message.type === 'breakpoints') {
    api.setBreakpoints(lines(message.lines));
  } else if (message.type === 'ack') {
    if (unacked > 0) unacked--;
    if (waiting && running && unacked < window_) schedule();
  } else if (message.type === 'stop') {
    stopAsked = true;
    // A stopped program (a step or break stop) ends at once, and so does one
    // that waits for the page to take its output.
    if (!running) go();
    else if (waiting) schedule();
  }
});

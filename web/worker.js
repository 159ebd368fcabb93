// The playground's worker: holds the engine module and runs a program in
// slices of statements, so the page stays responsive and a stop request is
// seen between two slices. Messages from the page:
//   {type: 'start', program, input, step, breakName, before, after}
//   {type: 'continue', step}   go on after a step or break stop
//   {type: 'stop'}             end the program (INTERRUPTEND)
// Messages to the page: 'ready', {type: 'output', text},
// {type: 'stopped', result, finished}, {type: 'failed', message} when the
// module cannot be loaded and {type: 'crashed', message} when it broke.
'use strict';
importScripts('ybasic.js');

let api = null;
let running = false;
let stopAsked = false;
// Statements per slice, adapted so that one slice takes 10 to 40 ms.
const firstBudget = 20000;
let budget = firstBudget;
// How often (ms) a slice is scheduled by a timer rather than a channel message.
const yieldEvery = 100;
let lastYield = 0;
const channel = new MessageChannel();

createYbasic().then((module) => {
  const wrap = (name, result, args) => module.cwrap(name, result, args);
  const text = (fn) => (...args) => module.UTF8ToString(fn(...args));
  api = {
    start: wrap('yb_web_start', 'number', ['string', 'string', 'number', 'string', 'number', 'number']),
    run: wrap('yb_web_run', 'number', ['number']),
    setStep: wrap('yb_web_set_step', null, ['number']),
    stop: wrap('yb_web_stop', null, []),
    takeOutput: text(wrap('yb_web_take_output', 'number', [])),
    result: text(wrap('yb_web_result', 'number', [])),
  };
  postMessage({ type: 'ready' });
}, (error) => postMessage({ type: 'failed', message: String(error) }));

function flushOutput() {
  const text = JSON.parse(api.takeOutput());
  if (text !== '') postMessage({ type: 'output', text });
}

function slice() {
  if (stopAsked) api.stop();
  const started = performance.now();
  const state = api.run(budget);
  const took = performance.now() - started;
  flushOutput();
  if (state === 0) {
    // Only a slice that used its whole budget tells how fast statements run.
    if (took < 10 && budget < 1e8) budget *= 2;
    else if (took > 40 && budget > 1000) budget = Math.floor(budget / 2);
    // A channel message runs the next slice at once; every so often a timer
    // runs it instead, after every message already waiting, so a stop
    // request is let in whatever order the browser takes its queues in.
    const now = performance.now();
    if (now - lastYield > yieldEvery) {
      lastYield = now;
      setTimeout(channel.port1.onmessage, 0);
    } else {
      channel.port2.postMessage(null);
    }
    return;
  }
  running = false;
  stopAsked = false;
  postMessage({ type: 'stopped', result: JSON.parse(api.result()), finished: state !== 1 });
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
channel.port1.onmessage = guarded(slice);

onmessage = guarded((event) => {
  const message = event.data;
  if (api === null) return;
  if (message.type === 'start') {
    stopAsked = false;
    budget = firstBudget;
    const ready = api.start(message.program, message.input, message.step ? 1 : 0,
                            message.breakName || '', message.before ? 1 : 0, message.after ? 1 : 0);
    if (ready !== 1) {
      flushOutput();
      postMessage({ type: 'stopped', result: JSON.parse(api.result()), finished: true });
      return;
    }
    running = true;
    slice();
  } else if (message.type === 'continue') {
    api.setStep(message.step ? 1 : 0);
    running = true;
    slice();
  } else if (message.type === 'stop') {
    stopAsked = true;
    // A stopped program (a step or break stop) ends at once.
    if (!running) {
      running = true;
      slice();
    }
  }
});

// The playground page: the editor with its line numbers and highlighted
// line, the buttons, the example list, and the output and stop report that
// the engine's worker sends back.
'use strict';

const $ = (id) => document.getElementById(id);
const programBox = $('program');
const gutter = $('gutter');
const highlight = $('highlight');
const output = $('output');
const report = $('report');
const status = $('status');
const buttons = { run: $('run'), step: $('step'), stop: $('stop') };

// Output kept in the pane; an endless PRINT loop drops its oldest text.
const outputLimit = 1 << 20;
// How long Stop waits for the worker before it is replaced by a new one.
const stopGrace = 400;

let worker = null;
let workerReady = false;
let engineLoaded = false;  // a first worker has been ready
// 'idle' (nothing to go on with), 'running', or 'paused' (a step or break stop).
let state = 'idle';
let stopTimer = null;
// When the current run (or the slice of it since the last stop) started.
let runStarted = 0;

function startWorker() {
  workerReady = false;
  worker = new Worker('worker.js');
  worker.onmessage = onWorkerMessage;
  worker.onerror = (event) => {
    showStatus('The engine failed: ' + (event.message || 'unknown error'), 'error');
  };
}

function onWorkerMessage(event) {
  const message = event.data;
  if (message.type === 'ready') {
    workerReady = true;
    // A replacement worker leaves the status of what replaced it alone.
    if (!engineLoaded) showStatus('Ready.');
    engineLoaded = true;
    setState(state);
  } else if (message.type === 'failed') {
    showStatus('The engine could not be loaded: ' + message.message, 'error');
  } else if (message.type === 'crashed') {
    clearTimeout(stopTimer);
    worker.terminate();
    startWorker();
    report.textContent = '\nThe engine failed (' + message.message + ') and was restarted.';
    markLine(0);
    showStatus('The engine failed and was restarted.', 'error');
    setState('idle');
  } else if (message.type === 'output') {
    appendOutput(message.text);
  } else if (message.type === 'stopped') {
    clearTimeout(stopTimer);
    showStop(message.result, message.finished);
  }
}

function appendOutput(text) {
  let all = output.textContent + text;
  if (all.length > outputLimit) all = all.slice(all.length - outputLimit);
  output.textContent = all;
  output.scrollTop = output.scrollHeight;
}

function showStatus(text, kind) {
  status.textContent = text;
  status.className = 'status' + (kind ? ' ' + kind : '');
}

function setState(next) {
  state = next;
  buttons.run.disabled = !workerReady || state === 'running';
  buttons.step.disabled = !workerReady || state === 'running';
  buttons.stop.disabled = state === 'idle';
  buttons.run.textContent = state === 'paused' ? 'Continue' : 'Run';
  document.body.dataset.state = state;
}

// --- the editor -----------------------------------------------------------------

function lineCount() {
  return programBox.value.split(/\r\n|\r|\n/).length;
}

function updateGutter() {
  const count = lineCount();
  const marked = Number(highlight.dataset.line || 0);
  let html = '';
  for (let n = 1; n <= count; n++) {
    html += n === marked ? '<span class="marked">' + n + '</span>\n' : n + '\n';
  }
  gutter.innerHTML = html;
  syncScroll();
}

function syncScroll() {
  gutter.scrollTop = programBox.scrollTop;
  placeHighlight();
}

function placeHighlight() {
  const line = Number(highlight.dataset.line || 0);
  if (line <= 0) return;
  const style = getComputedStyle(programBox);
  const lineHeight = parseFloat(style.lineHeight);
  const top = parseFloat(style.paddingTop) + (line - 1) * lineHeight - programBox.scrollTop;
  highlight.style.top = top + 'px';
  highlight.style.height = lineHeight + 'px';
}

// Marks one line (from 1) as the stop's or error's line; 0 clears the mark.
function markLine(line, kind) {
  highlight.dataset.line = String(line);
  highlight.className = 'highlight ' + (kind || '');
  highlight.hidden = line <= 0;
  programBox.dataset.highlightLine = String(line);
  updateGutter();
  if (line > 0) {
    const lineHeight = parseFloat(getComputedStyle(programBox).lineHeight);
    const top = (line - 1) * lineHeight;
    if (top < programBox.scrollTop || top + lineHeight > programBox.scrollTop + programBox.clientHeight) {
      programBox.scrollTop = Math.max(0, top - programBox.clientHeight / 2);
    }
    placeHighlight();
  }
}

programBox.addEventListener('input', () => {
  if (state !== 'idle') endSession();
  markLine(0);
});
programBox.addEventListener('scroll', syncScroll);
programBox.addEventListener('keydown', (event) => {
  // Tab indents instead of leaving the editor.
  if (event.key === 'Tab' && !event.shiftKey && !event.ctrlKey && !event.altKey) {
    event.preventDefault();
    const { selectionStart: start, selectionEnd: end } = programBox;
    programBox.setRangeText('  ', start, end, 'end');
    updateGutter();
  }
});

// --- running ----------------------------------------------------------------------

function startRun(step) {
  output.textContent = '';
  report.textContent = '';
  markLine(0);
  setState('running');
  showStatus(step ? 'Stepping…' : 'Running…');
  runStarted = performance.now();
  worker.postMessage({
    type: 'start',
    program: programBox.value,
    input: $('input').value,
    step,
    breakName: $('break-name').value.trim(),
    before: $('break-before').checked,
    after: $('break-after').checked,
  });
}

function goOn(step) {
  setState('running');
  showStatus(step ? 'Stepping…' : 'Running…');
  markLine(0);
  runStarted = performance.now();
  worker.postMessage({ type: 'continue', step });
}

function showStop(result, finished) {
  const line = result.line || 0;
  const took = performance.now() - runStarted;
  document.body.dataset.runMs = took.toFixed(1);
  const time = ' (' + (took < 1000 ? took.toFixed(0) + ' ms' : (took / 1000).toFixed(2) + ' s') + ')';
  if (result.error_code) {
    report.textContent = result.report;
    markLine(line, 'error');
    showStatus('Error ' + result.error_code + ': ' + result.error_message +
               (line ? ' (line ' + line + ')' : ''), 'error');
  } else if (!finished && result.stop_name === 'EOLEND') {
    // A step: the current line is the next one to run.
    report.textContent = '\nString current: ' + result.current;
    markLine(line, 'next');
    showStatus(line ? 'Next line to run: ' + line : 'The program has no more lines.', 'paused');
  } else {
    report.textContent = result.report || '';
    markLine(line, finished ? 'stop' : 'next');
    const where = line ? ' at line ' + line : '';
    showStatus((finished ? 'Stopped: ' : 'Paused: ') + result.stop_name + where +
               (finished ? time : '. Continue or Step goes on.'), finished ? '' : 'paused');
  }
  setState(finished ? 'idle' : 'paused');
}

function endSession() {
  setState('idle');
}

buttons.run.addEventListener('click', () => (state === 'paused' ? goOn(false) : startRun(false)));
buttons.step.addEventListener('click', () => (state === 'paused' ? goOn(true) : startRun(true)));
buttons.stop.addEventListener('click', () => {
  if (state === 'idle') return;
  worker.postMessage({ type: 'stop' });
  // A worker that does not answer in time is replaced: the program ends either way.
  clearTimeout(stopTimer);
  stopTimer = setTimeout(() => {
    worker.terminate();
    startWorker();
    report.textContent = '\nStopped: the engine did not answer and was restarted.';
    markLine(0);
    showStatus('Stopped.');
    setState('idle');
  }, stopGrace);
});

// --- examples ---------------------------------------------------------------------

async function loadExampleList() {
  const select = $('examples');
  try {
    const response = await fetch('examples/index.json');
    const list = await response.json();
    for (const entry of list) {
      const option = document.createElement('option');
      option.value = entry.file;
      option.textContent = entry.file.replace(/\.bas$/, '') + ' — ' + entry.title;
      select.appendChild(option);
    }
  } catch (error) {
    showStatus('The example list could not be loaded: ' + error, 'error');
  }
  select.addEventListener('change', async () => {
    if (!select.value) return;
    const response = await fetch('examples/' + select.value);
    programBox.value = await response.text();
    programBox.scrollTop = 0;
    output.textContent = '';
    report.textContent = '';
    if (state !== 'idle') endSession();
    markLine(0);
    select.dataset.loaded = select.value;
  });
}

startWorker();
setState('idle');
updateGutter();
loadExampleList();

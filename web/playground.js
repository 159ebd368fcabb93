// The playground page: the editor with its line numbers, breakpoints and
// marked line, the buttons, the example list, the saved work and share
// links, and the output, variables and stop report that the engine's worker
// sends back.
'use strict';

const $ = (id) => document.getElementById(id);
const programBox = $('program');
const inputBox = $('input');
const gutter = $('gutter');
const highlight = $('highlight');
const columnMark = $('column-mark');
const output = $('output');
const report = $('report');
const status = $('status');
const select = $('examples');
const libraryBox = $('library');
const buttons = {
  run: $('run'), step: $('step'), stepOver: $('step-over'), runTo: $('run-to'), stop: $('stop'),
};

// The output pane keeps this many characters of the tail; Download gives
// everything up to fullLimit characters.
const paneLimit = 64 * 1024;
const fullLimit = 16 * 1024 * 1024;
// How long Stop waits for the worker before it is replaced by a new one.
const stopGrace = 400;
// How long the engine may take to load before the page says so.
const loadPatience = 15000;
// Embedded in a lesson page (?embed): a compact page without the example
// list. Each copy keeps its work under its own key: the address's name
// (?name=...), else, in a frame or embedded, the address it was opened at;
// the page opened alone keeps the one key it always had.
const params = new URLSearchParams(location.search);
const embedded = params.has('embed');
const inFrame = (() => {
  try {
    return window.self !== window.top;
  } catch (error) {
    return true;
  }
})();
const storageKey = params.get('name') ? 'ybasic.playground.' + params.get('name')
  : embedded || inFrame ? 'ybasic.playground@' + location.pathname + location.search + location.hash
    : 'ybasic.playground';
document.documentElement.classList.toggle('embed', embedded);

let worker = null;
let workerReady = false;
let engineLoaded = false;  // a first worker has been ready
// 'idle' (nothing to go on with), 'running', 'paused' (a step or break stop),
// 'input' (the program waits at an INPUT for an answer typed under the
// output) or 'stopping' (Stop was asked, the worker has not answered yet).
let state = 'idle';
let stopTimer = null;
let runId = 0;
// When the current run (or the part of it since the last stop) started.
let runStarted = 0;
// Why the page ended the run, for the status: null for the user's Stop.
let stopReason = null;

// --- the worker -----------------------------------------------------------------

function startWorker() {
  workerReady = false;
  try {
    worker = new Worker('worker.js');
  } catch (error) {
    showStatus('The engine could not be started: ' + error.message, 'error');
    return;
  }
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
    requestCheck();
  } else if (message.type === 'failed') {
    showStatus('The engine could not be loaded: ' + message.message, 'error');
  } else if (message.type === 'crashed') {
    clearTimeout(stopTimer);
    replaceWorker();
    report.textContent = '\nThe engine failed (' + message.message + ') and was restarted.';
    markLine(0);
    showStatus('The engine failed and was restarted.', 'error');
    setState('idle');
  } else if (message.type === 'diagnostics') {
    takeFindings(message.id, message.list);
  } else if (message.run !== runId) {
    // From a run that has been given up.
  } else if (message.type === 'output') {
    worker.postMessage({ type: 'ack' });
    takeOutput(message.text);
  } else if (message.type === 'input') {
    drawOutput(true);
    askForAnswer(message.result);
  } else if (message.type === 'stopped') {
    clearTimeout(stopTimer);
    hideAsk();
    // The run's time ends as its stop arrives, before the pane's last drawing.
    const took = performance.now() - runStarted;
    drawOutput(true);
    showStop(message.result, message.finished, message.variables, took);
  }
}

function replaceWorker() {
  worker.terminate();
  startWorker();
}

// --- output -----------------------------------------------------------------------
// Batches are kept as they come and drawn at most once a frame; the pane
// holds the last paneLimit characters.

const out = {
  pane: '',        // what the pane shows
  pending: '',     // taken, not drawn yet (at most paneLimit)
  dropped: 0,      // characters no longer in the pane
  full: [],        // everything, up to fullLimit characters, for Download
  fullSize: 0,
  fullCut: false,  // Download lacks the output after fullLimit
  frame: 0,
};

function takeOutput(text) {
  if (out.fullSize < fullLimit) {
    const room = fullLimit - out.fullSize;
    out.full.push(text.length > room ? text.slice(0, room) : text);
    out.fullSize += Math.min(room, text.length);
    if (text.length > room) out.fullCut = true;
  } else {
    out.fullCut = true;
  }
  out.pending += text;
  if (out.pending.length > paneLimit) {
    const cut = lineCut(out.pending, paneLimit);
    out.dropped += cut + out.pane.length;
    out.pending = out.pending.slice(cut);
    out.pane = '';
  }
  if (!out.frame) out.frame = requestAnimationFrame(() => drawOutput(false));
}

// Where to cut a text so that at most `limit` characters are left and they
// begin at a line start (the first line shows whole); a line longer than
// half the limit is cut inside.
function lineCut(text, limit) {
  const cut = text.length - limit;
  if (cut <= 0) return 0;
  const newline = text.indexOf('\n', cut - 1);
  return newline >= 0 && newline < text.length - 1 && newline - cut < limit / 2 ? newline + 1 : cut;
}

// While the program runs the pane shows only the last liveLimit characters
// of the tail: laying out the whole tail every frame would cost more than
// the program's printing. At a stop it shows the whole tail.
const liveLimit = 4096;

function drawOutput(whole) {
  cancelAnimationFrame(out.frame);
  out.frame = 0;
  let text = out.pane + out.pending;
  out.pending = '';
  if (text.length > paneLimit) {
    const cut = lineCut(text, paneLimit);
    out.dropped += cut;
    text = text.slice(cut);
  }
  out.pane = text;
  let shown = text;
  if (whole !== true && text.length > liveLimit) {
    shown = text.slice(lineCut(text, liveLimit));
  }
  if (output.textContent.length !== shown.length || output.textContent !== shown) output.textContent = shown;
  output.scrollTop = output.scrollHeight;
  const hidden = out.dropped + text.length - shown.length;
  $('output-dropped').textContent = hidden
    ? hidden.toLocaleString('en') + ' earlier characters are not shown' +
      (whole === true ? '.' : ' while the program runs.') : '';
  $('download').disabled = $('copy').disabled = out.fullSize === 0;
}

function clearOutput() {
  cancelAnimationFrame(out.frame);
  Object.assign(out, { pane: '', pending: '', dropped: 0, full: [], fullSize: 0, fullCut: false, frame: 0 });
  output.textContent = '';
  $('output-dropped').textContent = '';
  $('download').disabled = $('copy').disabled = true;
}

// Copy puts everything kept for Download on the clipboard.
$('copy').addEventListener('click', async () => {
  try {
    await navigator.clipboard.writeText(out.full.join(''));
    showStatus('The output is copied.');
  } catch (error) {
    selectOutput();
    showStatus('The output is selected: copy it with the browser (Ctrl+C).');
  }
});

// Ctrl+A in the output selects the output alone, not the page.
function selectOutput() {
  const range = document.createRange();
  range.selectNodeContents(output);
  const selection = getSelection();
  selection.removeAllRanges();
  selection.addRange(range);
}
output.addEventListener('keydown', (event) => {
  if ((event.key === 'a' || event.key === 'A') && (event.ctrlKey || event.metaKey) && !event.altKey) {
    event.preventDefault();
    selectOutput();
  }
});

$('download').addEventListener('click', () => {
  const parts = out.fullCut ? [...out.full, '\n[the output went on; only its first 16,777,216 characters were kept]\n'] : out.full;
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob(parts, { type: 'text/plain' }));
  link.download = 'output.txt';
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
});

// --- touch screens and the phone layout ----------------------------------------------

// A touch screen shows touch hints in place of the key hints.
const hasTouch = matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;
document.documentElement.classList.toggle('touch', hasTouch);

// Scrolls the page (not a pane) as little as needed to show the status line
// and the given element's end below the sticky run bar: on a phone, Run and
// Step then show what they did.
function bringIntoView(last) {
  const top = $('runbar').getBoundingClientRect().bottom + 4;
  const first = status.getBoundingClientRect();
  const end = (last || output).getBoundingClientRect();
  let by = 0;
  if (end.bottom > innerHeight) by = end.bottom - innerHeight + 8;
  if (first.top - by < top) by = first.top - top;
  if (Math.abs(by) >= 1) scrollBy(0, by);
}

// --- status and buttons -----------------------------------------------------------

// The status line; code: an error's code (a number) or a finding's ("W3"),
// for a link to its entry in the Help panel beside it.
function showStatus(text, kind, code) {
  status.textContent = text;
  status.className = 'status' + (kind ? ' ' + kind : '');
  const box = $('status-help');
  box.textContent = '';
  const link = code !== undefined ? helpLink(code) : null;
  if (link) box.append(link);
}

function setState(next) {
  state = next;
  const busy = !workerReady || state === 'running' || state === 'stopping';
  buttons.run.disabled = busy;
  buttons.step.disabled = busy;
  buttons.stepOver.disabled = busy;
  buttons.runTo.disabled = busy;
  buttons.stop.disabled = state === 'idle';
  buttons.run.textContent = state === 'paused' ? 'Continue' : 'Run';
  if (state === 'input') buttons.run.disabled = buttons.step.disabled = buttons.stepOver.disabled =
    buttons.runTo.disabled = true;
  document.body.dataset.state = state;
}

// --- the editor: line numbers, breakpoints, marks ------------------------------------

const breakpoints = new Set();
let shownLines = 0;

function lineCount(text) {
  let count = 1;
  for (let i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1)) count++;
  return count;
}

function lineOf(text, offset) {
  return lineCount(text.slice(0, offset));
}

// The gutter shows only the numbers of the lines in view (and a few more),
// so neither typing nor a new line costs more with the length of the program.
const gutterLines = $('gutter-lines');
const metrics = { height: 0, top: 0, rows: 0 };

function measureEditor() {
  const style = getComputedStyle(programBox);
  metrics.height = parseFloat(style.lineHeight);
  metrics.top = parseFloat(style.paddingTop);
  metrics.rows = Math.ceil(programBox.clientHeight / metrics.height) + 2;
}

function updateGutter(force) {
  const count = lineCount(programBox.value);
  if (count === shownLines && !force) return;
  shownLines = count;
  for (const line of breakpoints) if (line > count) breakpoints.delete(line);
  drawGutter();
}

function drawGutter() {
  if (!metrics.height) measureEditor();
  const scroll = programBox.scrollTop;
  const first = Math.max(1, Math.floor(scroll / metrics.height));
  const last = Math.min(shownLines, first + metrics.rows);
  const marked = Number(highlight.dataset.line || 0);
  const parts = [];
  for (let n = first; n <= last; n++) {
    const classes = (n === marked ? 'marked' : '') + (breakpoints.has(n) ? ' bp' : '');
    parts.push(classes ? '<span class="' + classes.trim() + '">' + n + '</span>' : String(n));
  }
  gutterLines.innerHTML = parts.join('\n') + '\n';
  gutterLines.style.transform = 'translateY(' + ((first - 1) * metrics.height - scroll) + 'px)';
  gutter.dataset.lines = String(shownLines);
}

function syncScroll() {
  drawGutter();
  drawColours();
  placeMarks();
}

// --- colours and the checker's findings ---------------------------------------------------
// The lines in view are drawn coloured in a layer under the textarea; the
// grammar's state at each line's start is kept with the line's text, so an
// edit costs the lines from the first changed one to the last in view.

const coloursBox = $('colours');
const colourCache = { texts: [], starts: [], ends: [], spans: [] };
let findings = [];       // the checker's, for the text as last checked, with columns in characters
let colourFrame = 0;

function sameStack(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i].rule !== b[i].rule) return false;
  return true;
}

function escapeHtml(text) {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

// One line's HTML: the grammar's colours, and a wavy line under the findings' text.
function lineHtml(text, spans, marks) {
  if (!text) return '';
  const classes = new Array(text.length).fill('');
  const ordered = spans.slice().sort((a, b) => (b[1] - b[0]) - (a[1] - a[0]));
  for (const [from, to, scope] of ordered) {
    const name = colourClass(scope);
    if (!name) continue;
    for (let i = Math.max(0, from); i < Math.min(to, text.length); i++) classes[i] = name;
  }
  for (const mark of marks) {
    for (let i = Math.max(0, mark.from); i < Math.min(mark.to, text.length); i++) classes[i] += ' ' + mark.kind;
  }
  let html = '';
  for (let i = 0; i < text.length;) {
    let j = i + 1;
    while (j < text.length && classes[j] === classes[i]) j++;
    const part = escapeHtml(text.slice(i, j));
    html += classes[i] ? '<span class="' + classes[i].trim() + '">' + part + '</span>' : part;
    i = j;
  }
  return html;
}

function drawColours() {
  cancelAnimationFrame(colourFrame);
  colourFrame = 0;
  if (!grammar.ready()) return;
  if (!metrics.height) measureEditor();
  const lines = programBox.value.split('\n');
  const first = Math.max(1, Math.floor(programBox.scrollTop / metrics.height));
  const last = Math.min(lines.length, first + metrics.rows);
  const cache = colourCache;
  let stack = [];
  for (let i = 0; i < last; i++) {
    if (cache.texts[i] !== lines[i] || !cache.starts[i] || !sameStack(cache.starts[i], stack)) {
      const result = grammar.line(lines[i], stack);
      cache.texts[i] = lines[i];
      cache.starts[i] = stack;
      cache.spans[i] = result.spans;
      cache.ends[i] = result.stack;
    }
    stack = cache.ends[i];
  }
  const rows = [];
  for (let n = first; n <= last; n++) {
    const marks = findings.filter((f) => f.line === n)
      .map((f) => ({ from: f.from, to: f.to, kind: f.error ? 'd-error' : 'd-warn' }));
    rows.push(lineHtml(lines[n - 1], cache.spans[n - 1] || [], marks));
  }
  coloursBox.innerHTML = '<span class="rows">' + rows.join('\n') + '\n</span>';
  coloursBox.firstChild.style.transform = 'translate(' + -programBox.scrollLeft + 'px,' +
    ((first - 1) * metrics.height - programBox.scrollTop) + 'px)';
}

function colourSoon() {
  if (!colourFrame) colourFrame = requestAnimationFrame(drawColours);
}

async function loadGrammar() {
  try {
    const response = await fetch('ybasic.tmLanguage.json');
    if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
    grammar.load(await response.json());
    $('editor').classList.add('coloured');
    drawColours();
  } catch (error) {
    // Without the grammar the editor stays plain text.
  }
}

// The character index (from 0) of a byte column (from 1) within a line.
function charIndex(lineText, byteColumn) {
  return walkBytes(lineText, byteColumn).index;
}

let checkId = 0;
let checkTimer = 0;

function checkSoon() {
  clearTimeout(checkTimer);
  checkTimer = setTimeout(requestCheck, 250);
}

function requestCheck() {
  if (!worker || !workerReady) return;
  checkId++;
  worker.postMessage({ type: 'check', id: checkId, program: programBox.value, library: libraryBox.checked });
}

// The text the findings are about.
let checkedText = null;

function takeFindings(id, list) {
  if (id !== checkId) return;
  checkedText = programBox.value;
  const lines = programBox.value.split('\n');
  findings = list.map((f) => {
    const text = lines[f.line - 1] || '';
    const from = charIndex(text, f.column);
    const to = Math.max(from + 1, charIndex(text, f.column + f.length));
    return { ...f, from, to };
  });
  drawColours();
  showFindings();
}

const problemList = $('problems');

function findingText(f) {
  const colon = f.code === 'E94' && (checkedText || '').split('\n')[f.line - 1]?.[f.from] === ':';
  return 'Line ' + f.line + ', column ' + (f.from + 1) + ': ' + f.message + (colon ? '. ' + colonAdvice : '') +
    ' (' + f.code + ')';
}

function showFindings() {
  problemList.textContent = '';
  const errors = findings.filter((f) => f.error).length;
  const warnings = findings.length - errors;
  $('problems-title').textContent = findings.length === 0 ? 'Checker: no findings'
    : 'Checker: ' + [errors ? errors + (errors === 1 ? ' error' : ' errors') : '',
                     warnings ? warnings + (warnings === 1 ? ' warning' : ' warnings') : ''].filter(Boolean).join(', ');
  for (const f of findings.slice(0, 100)) {
    const item = element('li');
    const go = element('button', 'small', '');
    go.append(element('span', f.error ? 'error-mark' : 'warn-mark', f.error ? 'Error ' : 'Warning '),
              document.createTextNode(findingText(f)));
    go.addEventListener('click', () => {
      const lines = programBox.value.split('\n');
      const at = lines.slice(0, f.line - 1).join('\n').length + (f.line > 1 ? 1 : 0) + f.from;
      programBox.focus();
      programBox.setSelectionRange(at, at);
      showFindingAtCaret();
    });
    item.append(go);
    const link = helpLink(f.code);
    if (link) item.append(link);
    problemList.append(item);
  }
}

// The finding under the caret (a tap or the keys put it there) shows under the editor.
function findingAt(line, index) {
  return findings.find((f) => f.line === line && index >= f.from && index <= f.to);
}

function showFindingAtCaret() {
  const text = programBox.value;
  const start = programBox.selectionStart;
  const line = lineOf(text, start);
  const index = start - (text.lastIndexOf('\n', start - 1) + 1);
  const f = findingAt(line, index);
  const box = $('problem-at');
  box.textContent = f ? (f.error ? 'Error: ' : 'Warning: ') + findingText(f) : '';
  if (f) {
    const link = helpLink(f.code);
    if (link) box.append(' ', link);
  }
}

programBox.addEventListener('click', showFindingAtCaret);
programBox.addEventListener('keyup', (event) => {
  if (event.key.startsWith('Arrow') || event.key === 'Home' || event.key === 'End') showFindingAtCaret();
});
// The message of the finding under the mouse, as the textarea's tooltip.
programBox.addEventListener('mousemove', (event) => {
  if (!findings.length) return;
  const box = programBox.getBoundingClientRect();
  const style = getComputedStyle(programBox);
  const line = Math.floor((event.clientY - box.top - metrics.top + programBox.scrollTop) / metrics.height) + 1;
  const screen = Math.floor((event.clientX - box.left - parseFloat(style.paddingLeft) + programBox.scrollLeft) /
                            charWidth(style));
  const text = programBox.value.split('\n')[line - 1] || '';
  let index = 0;
  for (let column = 0; index < text.length && column < screen; index++) {
    column = text[index] === '\t' ? column + 2 - (column % 2) : column + 1;
  }
  const f = findingAt(line, index);
  programBox.title = f ? findingText(f) : '';
});

new ResizeObserver(() => {
  measureEditor();
  syncScroll();
}).observe(programBox);

function lineHeight() {
  return parseFloat(getComputedStyle(programBox).lineHeight);
}

function placeMarks() {
  const line = Number(highlight.dataset.line || 0);
  if (line <= 0) return;
  const style = getComputedStyle(programBox);
  const height = parseFloat(style.lineHeight);
  const top = parseFloat(style.paddingTop) + (line - 1) * height - programBox.scrollTop;
  highlight.style.top = top + 'px';
  highlight.style.height = height + 'px';
  const column = Number(columnMark.dataset.column || 0);
  if (column > 0) {
    const width = charWidth(style);
    columnMark.style.top = top + 'px';
    columnMark.style.height = height + 'px';
    columnMark.style.width = width + 'px';
    columnMark.style.left = parseFloat(style.paddingLeft) + (column - 1) * width - programBox.scrollLeft + 'px';
  }
}

let measured = null;
function charWidth(style) {
  const font = style.fontSize + ' ' + style.fontFamily;
  if (!measured || measured.font !== font) {
    const context = document.createElement('canvas').getContext('2d');
    context.font = font;
    measured = { font, width: context.measureText('0000000000').width / 10 };
  }
  return measured.width;
}

// Walks a line up to a byte column (from 1): the character index reached
// (from 0) and the screen column (from 1), where tabs go to the next
// multiple of 2, as the editor shows them, and a character of several UTF-8
// bytes takes one column.
function walkBytes(lineText, byteColumn) {
  let bytes = 0;
  let column = 0;
  let index = 0;
  for (const char of lineText) {
    if (bytes >= byteColumn - 1) break;
    bytes += new TextEncoder().encode(char).length;
    column = char === '\t' ? column + 2 - (column % 2) : column + 1;
    index += char.length;
  }
  return { index, column: column + 1 };
}

function screenColumn(lineText, byteColumn) {
  return walkBytes(lineText, byteColumn).column;
}

// Marks one line (from 1) as the stop's or error's line, and for an error
// its column; line 0 clears the marks.
function markLine(line, kind, column) {
  highlight.dataset.line = String(line);
  highlight.className = 'highlight ' + (kind || '');
  highlight.hidden = line <= 0;
  programBox.dataset.highlightLine = String(line);
  const lines = programBox.value.split('\n');
  const shown = line > 0 && column > 0 && line <= lines.length ? screenColumn(lines[line - 1], column) : 0;
  columnMark.dataset.column = String(shown);
  columnMark.hidden = shown === 0;
  programBox.dataset.errorColumn = String(shown ? column : 0);
  updateGutter(true);
  if (line > 0) {
    const height = lineHeight();
    const top = (line - 1) * height;
    if (top < programBox.scrollTop || top + height > programBox.scrollTop + programBox.clientHeight) {
      programBox.scrollTop = Math.max(0, top - programBox.clientHeight / 2);
    }
    placeMarks();
  }
}

function toggleBreakpoint(line) {
  if (line < 1 || line > lineCount(programBox.value)) return;
  if (breakpoints.has(line)) breakpoints.delete(line);
  else breakpoints.add(line);
  updateGutter(true);
  saveSoon();
  // A run going on or stopped takes the new set at once.
  if (state !== 'idle') worker.postMessage({ type: 'breakpoints', lines: [...breakpoints] });
  showStatus(breakpoints.has(line) ? 'Breakpoint set at line ' + line + '.' : 'Breakpoint at line ' + line + ' cleared.');
}

gutter.addEventListener('click', (event) => {
  const y = event.clientY - gutter.getBoundingClientRect().top - metrics.top + programBox.scrollTop;
  toggleBreakpoint(Math.floor(y / metrics.height) + 1);
});

function caretLine() {
  return lineOf(programBox.value, programBox.selectionStart);
}

// Breakpoints keep to their lines when lines are added or taken away above
// them; lines joined into one keep theirs on the joined line. The edit spans
// the selection's lines, and the line end a Backspace or Delete takes.
let editStart = null;
programBox.addEventListener('beforeinput', (event) => {
  const text = programBox.value;
  const start = programBox.selectionStart;
  const end = programBox.selectionEnd;
  let first = lineOf(text, start);
  let last = lineOf(text, end);
  if (start === end && event.inputType === 'deleteContentBackward' && text[start - 1] === '\n') first--;
  if (start === end && event.inputType === 'deleteContentForward' && text[start] === '\n') last++;
  editStart = { first, last, count: lineCount(text) };
  if (event.inputType === 'insertFromPaste' || event.inputType === 'insertFromDrop') {
    // Pasted lines are new lines: the breakpoints of the lines they replace go
    // (the first line's too when the paste starts at its beginning), all of
    // them when the paste replaces the whole text.
    const whole = start === 0 && end === text.length;
    const from = start === 0 || text[start - 1] === '\n' ? first : first + 1;
    for (const line of [...breakpoints]) {
      if (whole || (end > start && line >= from && line <= last)) breakpoints.delete(line);
    }
    if (whole) editStart = null;
  }
});

programBox.addEventListener('input', () => {
  if (editStart && breakpoints.size) {
    const delta = lineCount(programBox.value) - editStart.count;
    if (delta !== 0) {
      const moved = [];
      for (const line of breakpoints) {
        if (line > editStart.last) moved.push(line + delta);
        else if (line > editStart.first && delta < 0) moved.push(editStart.first);
        else moved.push(line);
      }
      breakpoints.clear();
      for (const line of moved) if (line >= 1) breakpoints.add(line);
    }
  }
  editStart = null;
  edited();
});
programBox.addEventListener('scroll', syncScroll);

// Something changed the program text: a program running or stopped ends,
// since its lines no longer match the editor's.
function edited() {
  if (state === 'running' || state === 'paused' || state === 'input') stopProgram('edited');
  if (Number(highlight.dataset.line || 0) > 0) markLine(0);
  else updateGutter();
  if (select.value && programBox.value !== work.baseline) select.value = '';
  if (location.hash) history.replaceState(null, '', location.pathname + location.search);
  $('share-box').hidden = true;
  colourSoon();
  checkSoon();
  saveSoon();
}

// --- Tab, Shift+Tab and the other keys ------------------------------------------------

let tabIndents = true;

// Replaces the selection with text as typing does, so Ctrl+Z undoes it.
function typeText(text) {
  if (!document.execCommand('insertText', false, text)) {
    programBox.setRangeText(text, programBox.selectionStart, programBox.selectionEnd, 'end');
    programBox.dispatchEvent(new Event('input'));
  }
}

// Indents (two blanks) or outdents the lines the selection touches; a caret
// alone gets two blanks where it stands.
function indent(outdent) {
  const text = programBox.value;
  const start = programBox.selectionStart;
  const end = programBox.selectionEnd;
  if (!outdent && start === end) {
    typeText('  ');
    return;
  }
  const first = text.lastIndexOf('\n', start - 1) + 1;
  // A selection that ends at a line start leaves that line alone.
  const last = end > start && text[end - 1] === '\n' ? end - 1 : end;
  let stop = text.indexOf('\n', last);
  if (stop < 0) stop = text.length;
  const block = text.slice(first, stop);
  const lines = block.split('\n');
  const changed = lines.map((line) => {
    if (outdent) return line.startsWith('  ') ? line.slice(2) : line.replace(/^[ \t]/, '');
    return line === '' ? line : '  ' + line;
  }).join('\n');
  if (changed === block) return;
  programBox.setSelectionRange(first, stop);
  typeText(changed);
  programBox.setSelectionRange(first, first + changed.length);
}

programBox.addEventListener('keydown', (event) => {
  if (event.key === 'Tab' && tabIndents && !event.ctrlKey && !event.altKey && !event.metaKey) {
    event.preventDefault();
    indent(event.shiftKey);
  } else if ((event.key === 'm' || event.key === 'M') && event.ctrlKey && !event.altKey) {
    event.preventDefault();
    tabIndents = !tabIndents;
    $('tab-mode').textContent = tabIndents ? 'Tab indents the selected lines, Shift+Tab outdents'
      : 'Tab moves the focus out of the editor';
    showStatus(tabIndents ? 'Tab now indents.' : 'Tab now moves the focus.');
  } else if (event.key === 'F9') {
    event.preventDefault();
    toggleBreakpoint(caretLine());
  }
});

document.addEventListener('keydown', (event) => {
  if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
    event.preventDefault();
    if (!buttons.run.disabled) buttons.run.click();
  } else if (event.key === 'Escape' && state !== 'idle') {
    event.preventDefault();
    buttons.stop.click();
  }
});

// --- running ----------------------------------------------------------------------

$('break-name').addEventListener('input', () => $('break-name').removeAttribute('aria-invalid'));

const breakOptions = () => ({
  breakName: $('break-name').value.trim(),
  before: $('break-before').checked,
  after: $('break-after').checked,
});

let lastVariables = null;  // the variables at the previous stop of this run

// The line Run to cursor runs to, and whether the stop is a first Step's:
// their stops are told as such rather than as breakpoints.
let runningTo = 0;
let firstStep = false;

// step: 0 run, 1 one line, 2 one line over a GOSUB; runTo: a line to stop at (0: none).
// A first Step stops before line 1 runs: the run goes to line 1's start.
function startRun(step, runTo) {
  firstStep = step !== 0;
  if (firstStep) {
    step = 0;
    runTo = 1;
  }
  runningTo = runTo || 0;
  clearOutput();
  report.textContent = '';
  markLine(0);
  lastVariables = null;
  showVariables(null);
  stopReason = null;
  runId++;
  setState('running');
  showStatus(step ? 'Stepping…' : 'Running…');
  bringIntoView();
  runStarted = performance.now();
  worker.postMessage({
    type: 'start', run: runId, program: programBox.value, input: inputBox.value, step,
    breakpoints: [...breakpoints], runTo: runTo || 0, library: libraryBox.checked, ...breakOptions(),
  });
}

function goOn(step, runTo) {
  runningTo = runTo || 0;
  firstStep = false;
  setState('running');
  showStatus(step ? 'Stepping…' : 'Running…');
  markLine(0);
  bringIntoView();
  runStarted = performance.now();
  worker.postMessage({ type: 'continue', run: runId, step, breakpoints: [...breakpoints], runTo: runTo || 0 });
}

function runOrGoOn(step, runTo) {
  if (state === 'paused') goOn(step, runTo);
  else startRun(step, runTo);
}

// Ends the program; why: null for the Stop button, 'edited' when the text changed.
function stopProgram(why) {
  if (state === 'idle' || state === 'stopping') return;
  stopReason = why;
  hideAsk();
  worker.postMessage({ type: 'stop' });
  setState('stopping');
  showStatus(why === 'edited' ? 'Stopping: the program was edited…' : 'Stopping…');
  // A worker that does not answer in time is replaced: the program ends either way.
  clearTimeout(stopTimer);
  stopTimer = setTimeout(() => {
    replaceWorker();
    runId++;
    drawOutput(true);
    report.textContent = '\nStopped: the engine did not answer and was restarted.';
    markLine(0);
    showStatus('Stopped.');
    setState('idle');
  }, stopGrace);
}

const keywords = ['PRINT', 'INPUT', 'IF', 'THEN', 'ELSE', 'ENDIF', 'FOR', 'NEXT', 'GOTO', 'GOSUB', 'RETURN', 'LET',
                  'DIM', 'STOP', 'END', 'REM', 'OPEN', 'CLOSE', 'KILL', 'READ', 'DATA', 'RESTORE', 'RANDOMIZE'];

// A word of the faulty line that is a keyword in the wrong case, as in
// print 'hello': the engine takes it for a variable.
function caseHint(lineText) {
  const words = (lineText || '').match(/[A-Za-z]+/g) || [];
  const word = words.find((w) => w !== w.toUpperCase() && keywords.includes(w.toUpperCase()));
  return word ? 'Keywords are written in capitals: ' + word.toUpperCase() + ', not ' + word + '.' : '';
}

// Error 57 (a string without its closing quote) from a REM line that holds
// a lone quote: REM is read as tokens, so the quote starts a string.
function remHint(result) {
  if (result.error_code !== 57) return '';
  const lines = programBox.value.split('\n');
  const index = lines.findIndex((line) => /^\s*(\S+:\s*|\d+\s+)?REM\b/.test(line) &&
    ((line.match(/'/g) || []).length % 2 === 1 || (line.match(/"/g) || []).length % 2 === 1));
  return index < 0 ? '' : 'Line ' + (index + 1) + ' is a REM with a lone quote: REM lines are read as words too, ' +
    'so the quote starts a string.';
}

// A colon between statements, which the dialect does not have.
const colonAdvice = 'A colon does not separate statements here: put each statement on a line of its own';

function colonHint(result) {
  if (result.error_code !== 94 || !result.column) return '';
  const text = programBox.value.split('\n')[(result.line || 0) - 1] || '';
  return text[charIndex(text, result.column)] === ':' ? colonAdvice + '.' : '';
}

function showStop(result, finished, variables, took) {
  const line = result.line || 0;
  document.body.dataset.runMs = took.toFixed(1);
  const time = ' (' + (took < 1000 ? took.toFixed(0) + ' ms' : (took / 1000).toFixed(2) + ' s') + ')';
  const at = line ? ' at line ' + line : '';
  report.textContent = result.report || '';
  if (result.error_code && result.answer !== undefined) {
    // The answer is at fault, not the program: no mark on the statement's variable.
    markLine(line, 'error');
    const problem = answerProblem(result.answer, inputVariables(result.current));
    const from = result.answer_from === 'input' ? ' from the Input box' : '';
    showStatus('Error at line ' + line + ': the answer ' + result.answer + from + ' cannot be read (' +
               result.error_message + ')' + (problem ? ': ' + problem : '.'), 'error', result.error_code);
  } else if (result.error_kind === 'USER') {
    // A Break name that is no statement: the fault is the Break field's, not line 1's.
    markLine(0);
    const field = $('break-name');
    $('breaks').open = true;
    field.setAttribute('aria-invalid', 'true');
    field.focus();
    showStatus('Error: ' + result.error_message + ': Break names no statement "' + field.value.trim() +
               '" (GOTO, PRINT, INPUT, ...).', 'error');
  } else if (result.error_code) {
    // A string without its closing quote fails where the text ends; the
    // checker places it at its opening quote, where the fault is.
    const opened = result.error_code === 57 && checkedText === programBox.value &&
      findings.find((f) => f.code === 'E57');
    const at = opened ? { line: opened.line, column: opened.column } : { line, column: result.column };
    markLine(at.line, 'error', at.column);
    const where = at.line ? ' at line ' + at.line + ', column ' + at.column : '';
    const hint = (opened ? 'The string opened here has no closing quote on its line.' : '') ||
      caseHint(result.current) || remHint(result) || colonHint(result);
    showStatus('Error' + where + ': ' + result.error_message + (hint ? '. ' + hint : ''), 'error', result.error_code);
  } else if (finished) {
    markLine(line, 'stop');
    const name = result.stop_name;
    if (name === 'ENDFILEEND' || name === 'ENDOPERATORDETECT') {
      showStatus('Finished' + time);
    } else {
      const why = stopReason === 'edited' ? ': the program was edited' : '';
      showStatus('Stopped' + at + why + time);
    }
  } else {
    markLine(line, 'next');
    const reasons = {
      EOLEND: 'the next line to run',
      BREAKPOINTEND: 'breakpoint',
      BREAKBEFOREOPERATOR: 'before ' + ($('break-name').value.trim() || 'the statement'),
      BREAKAFTEROPERATOR: 'after ' + ($('break-name').value.trim() || 'the statement'),
    };
    let reason = reasons[result.stop_name] || result.stop_name;
    if (result.stop_name === 'BREAKPOINTEND' && firstStep && line === 1) reason = reasons.EOLEND;
    const reached = result.stop_name === 'BREAKPOINTEND' && runningTo && line === runningTo && !firstStep;
    const goesOn = '. Continue, Step or Step over goes on.';
    showStatus(!line ? 'The program has no more lines.'
      : reached ? 'Reached line ' + line + goesOn : 'Stopped' + at + ': ' + reason + goesOn, 'paused');
  }
  showVariables(variables);
  setState(finished ? 'idle' : 'paused');
  bringIntoView();
}

// A link to the language reference's entry for a finding's or an error's code
// ("E57", "W3"), or null.
function helpLink(code) {
  return typeof helpFor === 'function' ? helpFor(code) : null;
}

// --- INPUT while the program runs ------------------------------------------------------
// An INPUT statement with no answer left in the Input box waits: the page
// asks under the output and checks the answer against the statement's
// variables before sending it, so that a wrong answer is explained and asked
// again rather than ending the run.

const ask = $('ask');
const answerBox = $('answer');
const answerHint = $('answer-hint');
let askedFor = [];  // the variables of the INPUT statement waiting

// The variables an INPUT statement reads ('INPUT A, B$' gives A and B$).
function inputVariables(statement) {
  const match = /^\s*(?:[A-Za-z_]\w*:\s*|\d+\s+)?INPUT\s+(.*)$/.exec(statement || '');
  return match ? match[1].split(',').map((name) => name.trim()).filter((name) => name) : [];
}

// Answers separated by commas, a comma inside quotes kept.
function splitAnswers(text) {
  const parts = [];
  let current = '';
  let quote = '';
  for (const char of text) {
    if (quote) {
      if (char === quote) quote = '';
    } else if (char === "'" || char === '"') {
      quote = char;
    } else if (char === ',') {
      parts.push(current.trim());
      current = '';
      continue;
    }
    current += char;
  }
  parts.push(current.trim());
  return parts;
}

const numberPattern = /^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$/;
const quotedPattern = /^('[^']*'|"[^"]*")$/;

// What is wrong with an answer for these variables, or '' when the engine can read it.
function answerProblem(text, names) {
  const answers = splitAnswers(text);
  if (names.length > 1 && answers.length !== names.length) {
    return 'INPUT reads ' + names.length + ' answers here (' + names.join(', ') +
      '): type them separated by commas.';
  }
  for (let k = 0; k < answers.length && k < names.length; k++) {
    const answer = answers[k];
    const name = names[k];
    const what = names.length > 1 ? name + ': ' : '';
    const bare = answer.replace(/^['"]|['"]$/g, '');
    if (/\$\s*(\(|$)/.test(name)) {
      if (!quotedPattern.test(answer)) return what + "put text in quotes: '" + (bare || 'Ann') + "'.";
    } else if (!numberPattern.test(answer)) {
      return what + (quotedPattern.test(answer) ? 'type a number, without quotes.' : 'type a number.');
    }
  }
  return '';
}

function askForAnswer(result) {
  askedFor = inputVariables(result.statement);
  const line = result.line || 0;
  if (line) markLine(line, 'next');
  $('ask-label').textContent = 'Line ' + line + ' asks for ' + (askedFor.join(', ') || 'an answer') + ':';
  answerHint.textContent = hasTouch ? '' : 'Enter sends it.';
  answerBox.removeAttribute('aria-invalid');
  answerBox.value = '';
  ask.hidden = false;
  setState('input');
  showStatus('Line ' + line + ' waits for an answer: type it under the output.', 'paused');
  answerBox.focus({ preventScroll: true });
  bringIntoView(ask);
}

function hideAsk() {
  ask.hidden = true;
}

ask.addEventListener('submit', (event) => {
  event.preventDefault();
  if (state !== 'input') return;
  const text = answerBox.value.trim();
  const problem = answerProblem(text, askedFor);
  if (problem) {
    answerHint.textContent = problem;
    answerBox.setAttribute('aria-invalid', 'true');
    showStatus('The answer ' + (text || '(empty)') + ' cannot be read: ' + problem, 'error');
    answerBox.focus();
    return;
  }
  hideAsk();
  answerBox.value = '';
  // The answer shows in the pane as a console shows what was typed; Download keeps the program's output alone.
  drawOutput(true);
  out.pane += text + '\n';
  output.textContent = out.pane;
  output.scrollTop = output.scrollHeight;
  setState('running');
  showStatus('Running…');
  markLine(0);
  worker.postMessage({ type: 'answer', run: runId, text });
});

// --- the variables panel ---------------------------------------------------------------

const panel = $('variables');

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function valueText(type, value) {
  return type === 2 ? "'" + value + "'" : value;
}

// The linear index's indices, the first varying fastest, as the engine lays arrays out.
function indicesOf(k, dims) {
  const indices = [];
  for (const size of dims) {
    indices.push((k % size) + 1);
    k = Math.floor(k / size);
  }
  return indices;
}

function showVariables(variables) {
  panel.textContent = '';
  if (!variables) {
    panel.append(element('p', 'hint', 'The variables appear when the program stops.'));
    return;
  }
  const before = lastVariables;
  lastVariables = new Map();
  const changed = (key, value) => {
    lastVariables.set(key, value);
    return before !== null && before.get(key) !== value;
  };
  if (!variables.scalars.length && !variables.arrays.length) {
    panel.append(element('p', 'hint', 'The program has no variables.'));
    return;
  }
  if (variables.scalars.length) {
    const table = element('table', 'scalars');
    table.append(element('caption', 'sr-only', 'Scalars'));
    for (const v of variables.scalars) {
      const row = element('tr');
      const value = valueText(v.type, v.value) + (v.type === 2 && v.length > v.value.length ? '…' : '');
      row.append(element('th', '', v.name), element('td', '', value));
      if (changed(v.name, value)) markChanged(row);
      table.append(row);
    }
    panel.append(table);
  }
  for (const a of variables.arrays) {
    const box = element('div', 'array');
    box.append(element('h3', '', a.name + '(' + a.dims.join(', ') + ')'));
    const table = element('table', 'elements');
    if (a.dims.length === 2 && a.dims[0] <= 50 && a.dims[1] <= 20) {
      // A grid: the first index down, the second across.
      const head = element('tr');
      head.append(element('th', ''));
      for (let j = 1; j <= a.dims[1]; j++) head.append(element('th', '', String(j)));
      table.append(head);
      for (let i = 1; i <= a.dims[0]; i++) {
        const row = element('tr');
        row.append(element('th', '', String(i)));
        for (let j = 1; j <= a.dims[1]; j++) {
          const k = (i - 1) + (j - 1) * a.dims[0];
          const cell = element('td', '', k < a.values.length ? valueText(a.type, a.values[k]) : '');
          if (changed(a.name + '(' + i + ',' + j + ')', cell.textContent)) markChanged(cell);
          row.append(cell);
        }
        table.append(row);
      }
    } else {
      // Index above value, as many pairs to a row as fit.
      const row = element('tr', 'pairs');
      a.values.forEach((value, k) => {
        const cell = element('td');
        const key = indicesOf(k, a.dims).join(',');
        cell.append(element('span', 'index', key), element('span', 'value', valueText(a.type, value)));
        if (changed(a.name + '(' + key + ')', value)) markChanged(cell);
        row.append(cell);
      });
      table.append(row);
    }
    box.append(table);
    if (a.total > a.values.length) {
      box.append(element('p', 'hint', 'The first ' + a.values.length + ' of ' + a.total + ' elements.'));
    }
    panel.append(box);
  }
}

function markChanged(node) {
  node.classList.add('changed');
  node.title = 'changed since the last stop';
}

// --- buttons ----------------------------------------------------------------------

buttons.run.addEventListener('click', () => runOrGoOn(0));
buttons.step.addEventListener('click', () => runOrGoOn(1));
buttons.stepOver.addEventListener('click', () => runOrGoOn(2));
buttons.runTo.addEventListener('click', () => runOrGoOn(0, caretLine()));
buttons.stop.addEventListener('click', () => stopProgram(null));
// The gutter's numbers are small to touch: this does what a click on one does, for the cursor's line.
$('breakpoint').addEventListener('click', () => toggleBreakpoint(caretLine()));

// --- saved work, share links and examples -------------------------------------------------

// The text last put into the editor from an example or a link: the editor
// holds unsaved changes when its text differs.
const work = { baseline: programBox.value, example: '' };
let saveTimer = 0;

function save() {
  clearTimeout(saveTimer);
  saveTimer = 0;
  try {
    localStorage.setItem(storageKey, JSON.stringify({
      program: programBox.value, input: inputBox.value, breakpoints: [...breakpoints],
      example: select.value, baseline: programBox.value === work.baseline, library: libraryBox.checked,
    }));
  } catch (error) {
    // Storage may be full or refused (a private window): the work stays in the page.
  }
}

function saveSoon() {
  if (!saveTimer) saveTimer = setTimeout(save, 300);
}

inputBox.addEventListener('input', saveSoon);
libraryBox.addEventListener('change', () => {
  saveSoon();
  checkSoon();
});

// The standard library toggle as a link or the saved work gives it; on when
// they say nothing (links made before the toggle existed).
function putLibrary(on) {
  libraryBox.checked = on !== false;
}
addEventListener('pagehide', save);
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'hidden') save();
});

function putProgram(text, input, lines) {
  programBox.value = text;
  inputBox.value = input || '';
  breakpoints.clear();
  for (const line of lines || []) breakpoints.add(line);
  programBox.scrollTop = 0;
  work.baseline = text;
  clearOutput();
  report.textContent = '';
  showVariables(null);
  if (state === 'running' || state === 'paused' || state === 'input') stopProgram('edited');
  markLine(0);
  colourSoon();
  checkSoon();
}

function restoreSaved() {
  let saved = null;
  try {
    saved = JSON.parse(localStorage.getItem(storageKey) || 'null');
  } catch (error) {
    saved = null;
  }
  if (!saved || typeof saved.program !== 'string') return false;
  putProgram(saved.program, saved.input, saved.breakpoints);
  putLibrary(saved.library);
  work.example = saved.baseline ? saved.example || '' : '';
  if (!saved.baseline) work.baseline = null;
  return true;
}

// A share address holds the program, its input, its breakpoints and the
// standard library toggle as JSON, compressed (deflate) in "#z=" or plain in
// "#j=", in base64url: the fragment never leaves the browser.
function toBase64Url(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64Url(text) {
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

async function through(stream, bytes) {
  return new Uint8Array(await new Response(new Blob([bytes]).stream().pipeThrough(stream)).arrayBuffer());
}

async function shareAddress() {
  const json = new TextEncoder().encode(JSON.stringify({
    program: programBox.value, input: inputBox.value, breakpoints: [...breakpoints], library: libraryBox.checked,
  }));
  if (typeof CompressionStream === 'function') {
    return '#z=' + toBase64Url(await through(new CompressionStream('deflate-raw'), json));
  }
  return '#j=' + toBase64Url(json);
}

async function readShareAddress(hash) {
  const match = /^#([zj])=([A-Za-z0-9_-]*)$/.exec(hash);
  if (!match) return null;
  let bytes = fromBase64Url(match[2]);
  if (match[1] === 'z') bytes = await through(new DecompressionStream('deflate-raw'), bytes);
  const shared = JSON.parse(new TextDecoder().decode(bytes));
  return typeof shared.program === 'string' ? shared : null;
}

async function openShareAddress() {
  if (!location.hash) return false;
  let shared = null;
  try {
    shared = await readShareAddress(location.hash);
  } catch (error) {
    shared = null;
  }
  if (!shared) {
    showStatus('The address holds no program the page can read.', 'error');
    return false;
  }
  if (shared.program !== programBox.value && !mayReplace('the program from the address')) return false;
  putProgram(shared.program, shared.input, shared.breakpoints);
  putLibrary(shared.library);
  select.value = '';
  work.example = '';
  save();
  // The address is kept until the next edit, so a reload shows the same.
  document.body.dataset.shared = 'loaded';
  return true;
}

$('share').addEventListener('click', async () => {
  const hash = await shareAddress();
  history.replaceState(null, '', location.pathname + location.search + hash);
  const box = $('share-link');
  box.value = location.href;
  $('share-box').hidden = false;
  let copied = false;
  try {
    await navigator.clipboard.writeText(location.href);
    copied = true;
  } catch (error) {
    box.select();
  }
  showStatus('The address now holds the program' + (copied ? ' and is copied.' : '; copy it from the box.'));
});

addEventListener('hashchange', () => openShareAddress());

function mayReplace(what) {
  const unsaved = work.baseline === null || programBox.value !== work.baseline;
  return !unsaved || confirm('The editor holds changes of your own. Replace them with ' + what + '?');
}

async function loadExampleList() {
  try {
    const response = await fetch('examples/index.json');
    const list = await response.json();
    for (const entry of list) {
      const option = document.createElement('option');
      option.value = entry.file;
      option.textContent = entry.file.replace(/\.bas$/, '') + ' — ' + entry.title;
      if (entry.input) option.dataset.input = entry.input;
      select.appendChild(option);
    }
    if (work.example) select.value = work.example;
  } catch (error) {
    showStatus('The example list could not be loaded: ' + error, 'error');
  }
  select.addEventListener('change', async () => {
    const name = select.value;
    if (!name) return;
    if (!mayReplace('the example')) {
      select.value = '';
      return;
    }
    const option = select.selectedOptions[0];
    const fetchText = async (file) => {
      const response = await fetch('examples/' + file);
      if (!response.ok) throw new Error(file + ': ' + response.status + ' ' + response.statusText);
      return response.text();
    };
    let text, input;
    try {
      [text, input] = await Promise.all([fetchText(name), option.dataset.input ? fetchText(option.dataset.input) : '']);
    } catch (error) {
      // The editor keeps its text: a server's error page is no program.
      select.value = work.example && programBox.value === work.baseline ? work.example : '';
      showStatus('The example could not be loaded (' + error.message + ').', 'error');
      select.dataset.loaded = 'failed';
      return;
    }
    putProgram(text, input);
    select.value = name;
    save();
    select.dataset.loaded = name;
  });
}

// --- start --------------------------------------------------------------------------

async function start() {
  if (location.protocol === 'file:') {
    showStatus('This page needs a web server: browsers start no engine for a page opened from a file. ' +
               'In its folder run  python3 -m http.server 8000  and open http://localhost:8000/', 'error');
    return;
  }
  startWorker();
  setState('idle');
  setTimeout(() => {
    if (!engineLoaded && status.className.indexOf('error') < 0) {
      showStatus('The engine has not loaded after ' + loadPatience / 1000 + ' s; the browser console may say why.',
                 'error');
    }
  }, loadPatience);
  const restored = restoreSaved();
  // An embedded copy's address holds the lesson's program: once the student
  // has work of their own, the work comes back instead.
  if (location.hash && !((embedded || inFrame) && restored)) await openShareAddress();
  // A hosted copy opened once works offline: the service worker keeps its files.
  if ('serviceWorker' in navigator && location.protocol.startsWith('http')) {
    navigator.serviceWorker.register('sw.js').catch(() => {});
  }
  updateGutter(true);
  await loadGrammar();
  await loadExampleList();
}

start();

// Colouring by the editors' TextMate grammar (ybasic.tmLanguage.json, the
// one the editor tooling uses): a small reader of its rules (match with
// captures, begin and end with their captures and content, patterns and
// includes), line by line, with the rules a line leaves open (a string
// running over its line end) carried to the next. Loaded by the page and
// used by the editor's colour layer.
'use strict';

const grammar = (() => {
  let root = null;
  const compiled = new Map();

  function regex(source) {
    let re = compiled.get(source);
    if (!re) {
      re = new RegExp(source, 'g');
      compiled.set(source, re);
    }
    return re;
  }

  // The rules of a pattern list with the includes resolved.
  function expand(patterns, repository, into = []) {
    for (const rule of patterns || []) {
      if (rule.include) {
        const name = rule.include.slice(1);
        const target = repository[name];
        if (target) {
          if (target.patterns && !target.match && !target.begin) expand(target.patterns, repository, into);
          else into.push(target);
        }
      } else if (rule.patterns && !rule.match && !rule.begin) {
        expand(rule.patterns, repository, into);
      } else {
        into.push(rule);
      }
    }
    return into;
  }

  function load(json) {
    const cache = new Map();
    const repository = json.repository || {};
    const rulesOf = (rule) => {
      let list = cache.get(rule);
      if (!list) {
        list = expand(rule.patterns, repository);
        cache.set(rule, list);
      }
      return list;
    };
    root = { patterns: json.patterns, rulesOf };
  }

  // Scopes of the captured groups of one match, as [start, end, scope].
  function captured(match, captures, base, out) {
    if (!captures) return;
    const text = match[0];
    for (const key of Object.keys(captures)) {
      const group = Number(key);
      const value = match[group];
      if (value === undefined || !captures[key].name) continue;
      // The group's place: the first occurrence within the match at or after
      // the earlier groups' (exact for the grammar's patterns, whose groups
      // follow one another).
      const at = group === 0 ? 0 : text.indexOf(value, out.lastGroup || 0);
      if (at < 0) continue;
      out.push([base + at, base + at + value.length, captures[key].name]);
      out.lastGroup = at + value.length;
    }
  }

  // The tokens of one line as [start, end, scope] (scopes of open rules
  // spanning their whole range), and the stack of open begin rules after it.
  function line(text, stack) {
    const spans = [];
    stack = stack.slice();
    let pos = 0;
    let guard = 0;
    while (pos <= text.length && guard++ < 10000) {
      const open = stack.length ? stack[stack.length - 1] : null;
      const rules = open ? root.rulesOf(open.rule) : root.rulesOf(root);
      let best = null;
      if (open) {
        const re = regex(open.rule.end);
        re.lastIndex = pos;
        const m = re.exec(text);
        if (m) best = { m, end: true };
      }
      for (const rule of rules) {
        const source = rule.match || rule.begin;
        if (!source) continue;
        const re = regex(source);
        re.lastIndex = pos;
        const m = re.exec(text);
        if (m && (!best || m.index < best.m.index)) best = { m, rule };
      }
      if (!best) break;
      const { m } = best;
      const start = m.index;
      const stop = start + m[0].length;
      if (best.end) {
        const captures = [];
        captured(m, open.rule.endCaptures, start, captures);
        spans.push(...captures);
        if (open.rule.name) spans.push([open.from, stop, open.rule.name]);
        if (open.rule.contentName) spans.push([open.content, start, open.rule.contentName]);
        stack.pop();
      } else if (best.rule.match) {
        if (best.rule.name) spans.push([start, stop, best.rule.name]);
        const captures = [];
        captured(m, best.rule.captures, start, captures);
        spans.push(...captures);
      } else {
        const captures = [];
        captured(m, best.rule.beginCaptures, start, captures);
        spans.push(...captures);
        stack.push({ rule: best.rule, from: start, content: stop });
      }
      // An empty match moves on by one character; an empty begin or end
      // changed the open rules (the guard stops a grammar that loops).
      if (stop > pos) pos = stop;
      else if (best.rule && best.rule.match) pos += 1;
    }
    // Rules still open cover the rest of the line, and start the next line at 0.
    for (const open of stack) {
      if (open.rule.name) spans.push([open.from, text.length, open.rule.name]);
      if (open.rule.contentName) spans.push([open.content, text.length, open.rule.contentName]);
    }
    return { spans, stack: stack.map((open) => ({ rule: open.rule, from: 0, content: 0 })) };
  }

  return { load, line, ready: () => root !== null };
})();

// The class a scope is drawn with, by the scope's first matching part.
function colourClass(scope) {
  if (scope.startsWith('comment') || scope.startsWith('keyword.other.rem')) return 'c-rem';
  if (scope.startsWith('string') || scope.startsWith('punctuation.definition.string')) return 'c-str';
  if (scope.startsWith('constant.numeric')) return 'c-num';
  if (scope.startsWith('entity.name.label') || scope.startsWith('punctuation.definition.label')) return 'c-label';
  if (scope.startsWith('support.function')) return 'c-fn';
  if (scope.startsWith('invalid')) return 'c-bad';
  if (scope.startsWith('keyword.control') || scope.startsWith('keyword.other')) return 'c-kw';
  return '';
}

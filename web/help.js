// The Help panel: the language reference (help.json, made from
// docs/language.md at build time), searchable, and the links from an error
// or a checker's finding to its entry.
'use strict';

const help = {
  panel: document.getElementById('help-panel'),
  body: document.getElementById('help-body'),
  search: document.getElementById('help-search'),
  count: document.getElementById('help-count'),
  button: document.getElementById('help'),
  sections: null,
  loading: null,
};

function loadHelp() {
  if (!help.loading) {
    help.loading = fetch('help.json').then((response) => {
      if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
      return response.json();
    }).then((sections) => {
      help.sections = sections;
      help.body.textContent = '';
      for (const section of sections) {
        const box = document.createElement('section');
        box.id = 'help-' + section.id;
        box.className = 'help-section level-' + section.level;
        box.dataset.text = (section.title + ' ' + section.text).toLowerCase();
        // One heading level throughout: a search shows subsections without their parents.
        const heading = document.createElement('h3');
        heading.textContent = section.title;
        box.append(heading);
        const content = document.createElement('div');
        // The reference is the project's own text, converted at build time.
        content.innerHTML = section.html;
        // Blocks that scroll sideways take the focus, so keys scroll them.
        for (const block of content.querySelectorAll('pre')) block.tabIndex = 0;
        box.append(content);
        help.body.append(box);
      }
      filterHelp();
    }, (error) => {
      help.body.textContent = 'The language reference could not be loaded (' + error.message + ').';
      help.loading = null;
    });
  }
  return help.loading;
}

// Shows the sections holding every word of the search.
function filterHelp() {
  const words = help.search.value.toLowerCase().split(/\s+/).filter(Boolean);
  let shown = 0;
  for (const box of help.body.children) {
    const match = words.every((word) => box.dataset.text.includes(word));
    box.hidden = !match;
    if (match) shown++;
  }
  help.count.textContent = words.length ? shown + (shown === 1 ? ' section' : ' sections') + ' found' : '';
}

function openHelp(open) {
  help.panel.hidden = !open;
  help.button.setAttribute('aria-expanded', String(open));
  document.body.classList.toggle('help-open', open);
  if (open) return loadHelp();
  return Promise.resolve();
}

// Opens the panel at an entry: a section's anchor or a table row's id
// ("error-57", "warning-W3").
async function showHelpEntry(id) {
  await openHelp(true);
  help.search.value = '';
  filterHelp();
  const target = document.getElementById(id) || help.body.querySelector('[data-ids~="' + id + '"]') ||
    document.getElementById('help-' + id);
  if (!target) return;
  for (const marked of help.body.querySelectorAll('.help-target')) marked.classList.remove('help-target');
  target.classList.add('help-target');
  target.scrollIntoView({ block: 'start' });
  target.tabIndex = -1;
  target.focus({ preventScroll: true });
}

// A link to the entry of an error ("E57", or a number) or a warning ("W3").
function helpFor(code) {
  const match = /^(E?)(\d+)$|^(W\d+)$/.exec(String(code));
  if (!match) return null;
  const id = match[3] ? 'warning-' + match[3] : 'error-' + match[2];
  const link = document.createElement('a');
  link.href = '#' + id;
  link.className = 'help-link';
  link.textContent = 'Help on ' + (match[3] || 'error ' + match[2]);
  link.addEventListener('click', (event) => {
    event.preventDefault();
    showHelpEntry(id);
  });
  return link;
}

help.button.addEventListener('click', () => {
  const open = help.panel.hidden;
  openHelp(open).then(() => {
    if (open) help.search.focus();
  });
});
document.getElementById('help-close').addEventListener('click', () => {
  openHelp(false);
  help.button.focus();
});
help.search.addEventListener('input', filterHelp);
// Links inside the reference go to their section in the panel.
help.body.addEventListener('click', (event) => {
  const link = event.target.closest('a[data-help]');
  if (!link) return;
  event.preventDefault();
  showHelpEntry(link.dataset.help);
});
help.panel.addEventListener('keydown', (event) => {
  if (event.key === 'Escape') {
    event.stopPropagation();
    openHelp(false);
    help.button.focus();
  }
});

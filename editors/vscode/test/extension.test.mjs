// The extension's client against a stand-in for VS Code's API: it starts
// ybasic-lsp for BASIC files and gives ybasic-dap to debug sessions, found
// on the PATH unless the settings name other paths.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import Module from 'node:module';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);

// Loads extension.js with `settings` and returns what it registered.
function activate(settings = {}) {
  const seen = { factories: {}, providers: {}, clients: [], messages: [] };
  const vscode = {
    workspace: { getConfiguration: () => ({ get: name => settings[name] }) },
    window: {
      activeTextEditor: { document: { languageId: 'ybasic' } },
      showInformationMessage: async text => { seen.messages.push(text); },
      showWarningMessage: text => { seen.messages.push(text); },
    },
    debug: {
      registerDebugAdapterDescriptorFactory: (type, factory) => { seen.factories[type] = factory; return { dispose() {} }; },
      registerDebugConfigurationProvider: (type, provider) => { seen.providers[type] = provider; return { dispose() {} }; },
    },
    DebugAdapterExecutable: class { constructor(command, args) { this.command = command; this.args = args; } },
  };
  class LanguageClient {
    constructor(id, name, server, options) { Object.assign(this, { id, name, server, options }); seen.clients.push(this); }
    start() { return Promise.resolve(); }
    stop() { this.stopped = true; return Promise.resolve(); }
  }
  const load = Module._load;
  Module._load = function (request, ...rest) {
    if (request === 'vscode') return vscode;
    if (request === 'vscode-languageclient/node') return { LanguageClient };
    return load.call(this, request, ...rest);
  };
  try {
    const path = require.resolve('../extension.js');
    delete require.cache[path];
    const extension = require(path);
    extension.activate({ subscriptions: [] });
    seen.extension = extension;
  } finally {
    Module._load = load;
  }
  return seen;
}

test('the client finds ybasic-lsp and ybasic-dap on the PATH by default', async () => {
  const seen = activate();
  assert.equal(seen.clients.length, 1);
  assert.equal(seen.clients[0].server.command, 'ybasic-lsp');
  assert.deepEqual(seen.clients[0].options.documentSelector, [{ language: 'ybasic' }]);
  assert.equal(seen.factories.ybasic.createDebugAdapterDescriptor().command, 'ybasic-dap');
  await seen.extension.deactivate();
  assert.equal(seen.clients[0].stopped, true);
});

test('settings name other programs, and an empty server path starts none', () => {
  const seen = activate({ 'languageServer.path': '', 'debugAdapter.path': '/opt/ybasic/bin/ybasic-dap' });
  assert.equal(seen.clients.length, 0);
  assert.equal(seen.factories.ybasic.createDebugAdapterDescriptor().command, '/opt/ybasic/bin/ybasic-dap');
});

test('F5 without launch.json debugs the BASIC file in the editor', async () => {
  const seen = activate();
  const config = await seen.providers.ybasic.resolveDebugConfiguration(undefined, {});
  assert.deepEqual(config, { type: 'ybasic', request: 'launch', name: 'Debug the BASIC file', program: '${file}' });
  const without = await seen.providers.ybasic.resolveDebugConfiguration(undefined, { type: 'ybasic', request: 'launch', name: 'x' });
  assert.equal(without, undefined);
  assert.match(seen.messages[0], /program/);
});

test('the manifest contributes the language, the grammar, breakpoints and the debugger', () => {
  const manifest = require('../package.json');
  const { languages, grammars, breakpoints, debuggers } = manifest.contributes;
  assert.deepEqual(languages[0].extensions, ['.bas']);
  assert.equal(grammars[0].scopeName, 'source.ybasic');
  assert.equal(grammars[0].path, './syntaxes/ybasic.tmLanguage.json');
  assert.deepEqual(breakpoints, [{ language: 'ybasic' }]);
  assert.equal(debuggers[0].type, 'ybasic');
  assert.deepEqual(debuggers[0].configurationAttributes.launch.required, ['program']);
  const config = require('../language-configuration.json');
  assert.equal(config.comments.lineComment, 'REM');
  assert.ok(new RegExp(config.wordPattern).test('TOTAL%'));
});

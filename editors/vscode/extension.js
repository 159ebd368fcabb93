// The ybasic extension: the language server ybasic-lsp for BASIC files and
// the debug adapter ybasic-dap for debug sessions, each found on the PATH
// unless a setting names another path.
'use strict';
const vscode = require('vscode');

let client;

function setting(name, fallback) {
  const value = vscode.workspace.getConfiguration('ybasic').get(name);
  return typeof value === 'string' ? value : fallback;
}

function activate(context) {
  context.subscriptions.push(vscode.debug.registerDebugAdapterDescriptorFactory('ybasic', {
    createDebugAdapterDescriptor() {
      return new vscode.DebugAdapterExecutable(setting('debugAdapter.path', 'ybasic-dap') || 'ybasic-dap', []);
    },
  }));
  context.subscriptions.push(vscode.debug.registerDebugConfigurationProvider('ybasic', {
    // F5 without a launch.json debugs the BASIC file in the editor.
    resolveDebugConfiguration(folder, config) {
      if (!config.type && !config.request && !config.name) {
        const editor = vscode.window.activeTextEditor;
        if (editor && editor.document.languageId === 'ybasic') {
          Object.assign(config, { type: 'ybasic', request: 'launch', name: 'Debug the BASIC file', program: '${file}' });
        }
      }
      if (!config.program) {
        return vscode.window.showInformationMessage('ybasic: open a BASIC file, or name one as "program" in launch.json')
          .then(() => undefined);
      }
      return config;
    },
  }));

  const server = setting('languageServer.path', 'ybasic-lsp');
  if (server) {
    const { LanguageClient } = require('vscode-languageclient/node');
    client = new LanguageClient('ybasic', 'ybasic language server', { command: server, args: [] },
      { documentSelector: [{ language: 'ybasic' }] });
    client.start().catch(error => {
      vscode.window.showWarningMessage(`ybasic: the language server "${server}" did not start (${error.message}); ` +
        'install ybasic-lsp on the PATH or set ybasic.languageServer.path');
    });
  }
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };

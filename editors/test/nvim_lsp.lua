-- ybasic-lsp in Neovim's own LSP client, run headless:
--   YBASIC_LSP=build/ybasic-lsp YBASIC_TRAPS=FILE YBASIC_LABELS=FILE \
--     nvim --headless -u NONE -i NONE -c 'luafile editors/test/nvim_lsp.lua'
-- An error in the script itself ends Neovim with a failure too.
-- The traps file must get a warning of each code below; in the labels file
-- (examples/subroutine.bas), go to definition from the GOSUB on line 3 must
-- land on the line of GREET, and completion must offer GREET.
local lsp_path = os.getenv('YBASIC_LSP')
local traps = os.getenv('YBASIC_TRAPS')
local labels = os.getenv('YBASIC_LABELS')
local passed, failed = 0, 0

local function expect(ok, what)
  if ok then
    passed = passed + 1
  else
    failed = failed + 1
    io.stderr:write('FAILED: ' .. what .. '\n')
  end
end

local function finish()
  io.stdout:write(string.format('%d passed, %d failed\n', passed, failed))
  vim.cmd(failed == 0 and 'qall!' or 'cquit! 1')
end

local function open(path)
  vim.cmd('edit ' .. vim.fn.fnameescape(path))
  local buffer = vim.api.nvim_get_current_buf()
  local client = vim.lsp.start_client({ name = 'ybasic-lsp', cmd = { lsp_path }, root_dir = vim.fn.getcwd() })
  expect(client ~= nil, 'the client starts ' .. lsp_path)
  vim.lsp.buf_attach_client(buffer, client)
  return buffer
end

local function code_of(diagnostic)
  if diagnostic.code then return diagnostic.code end
  local lsp = diagnostic.user_data and diagnostic.user_data.lsp
  return lsp and lsp.code
end

local function run()
  -- Diagnostics for a file with each trap.
  local buffer = open(traps)
  local wanted = { 'W1', 'W2', 'W3', 'W4', 'W5', 'W6', 'W7', 'W8', 'W10' }
  local function codes()
    local found = {}
    for _, d in ipairs(vim.diagnostic.get(buffer)) do found[code_of(d) or '?'] = d end
    return found
  end
  vim.wait(10000, function() return vim.tbl_count(codes()) >= #wanted end, 50)
  local found = codes()
  for _, code in ipairs(wanted) do
    expect(found[code] ~= nil, 'a diagnostic ' .. code .. ' for ' .. traps)
  end
  expect(found['W1'] ~= nil and found['W1'].lnum == 3, 'W1 is on line 4 (0-based 3)')
  expect(found['W1'] ~= nil and found['W1'].severity == vim.diagnostic.severity.WARN, 'W1 is a warning')

  -- Go to definition from the label of a GOSUB, and completion of a label.
  buffer = open(labels)
  local uri = vim.uri_from_bufnr(buffer)
  vim.wait(10000, function()
    for _, client in pairs(vim.lsp.buf_get_clients(buffer)) do
      if client.initialized then return true end
    end
    return false
  end, 50)
  local function request(method, line, character)
    local params = { textDocument = { uri = uri }, position = { line = line, character = character } }
    local replies = vim.lsp.buf_request_sync(buffer, method, params, 10000) or {}
    for _, reply in pairs(replies) do
      if reply.result then return reply.result end
    end
    return nil
  end
  local target = request('textDocument/definition', 2, 7)
  if target and target[1] then target = target[1] end
  expect(target ~= nil and target.range ~= nil and target.range.start.line == 7,
    'definition of GREET lands on line 8 (0-based 7)')

  local completion = request('textDocument/completion', 5, 0)
  local offered = false
  for _, item in ipairs((completion and (completion.items or completion)) or {}) do
    if item.label == 'GREET' then offered = true end
  end
  expect(offered, 'completion offers the label GREET')

  -- The editor's own command moves the cursor to the label's line.
  vim.api.nvim_win_set_cursor(0, { 3, 8 })
  vim.lsp.buf.definition()
  vim.wait(10000, function() return vim.api.nvim_win_get_cursor(0)[1] == 8 end, 50)
  expect(vim.api.nvim_win_get_cursor(0)[1] == 8, 'go to definition puts the cursor on line 8')
end

local ok, problem = pcall(run)
expect(ok, 'the script runs: ' .. tostring(problem))
finish()

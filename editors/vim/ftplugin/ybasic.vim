" ybasic: comments begin with REM; names hold every byte but the separators.
if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1
setlocal commentstring=REM\ %s
setlocal comments=:REM
setlocal iskeyword=33,36-38,48-57,63,65-91,93,95-126,128-255
let b:undo_ftplugin = 'setlocal commentstring< comments< iskeyword<'

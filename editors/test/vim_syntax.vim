" The Vim syntax of ybasic under `vim -es`: a table of lines and, for chosen
" pieces of each, the syntax group at the piece's first byte. Writes one line
" per failure and a closing count to the file named by g:result, and leaves
" Vim with an error status when a piece has the wrong group.
let s:table = [
      \ ["S$ = MID$(A$, 2, 1) + CHR$(65)", [['MID$', 'ybasicLibraryFunction'], ['CHR$', 'ybasicLibraryFunction']]],
      \ ['PRINT ABS(-2); LEN%(S$)', [['PRINT', 'ybasicStatement'], ['ABS', 'ybasicFunction'], ['LEN%', 'ybasicFunction'], ['-', 'ybasicOperator'], [';', 'ybasicSeparator']]],
      \ ['IF N% >= 10 THEN GOTO FINISH ELSE', [['IF', 'ybasicConditional'], ['10', 'ybasicNumber'], ['THEN', 'ybasicConditional'], ['GOTO', 'ybasicJump'], ['FINISH', 'ybasicJumpLabel'], ['ELSE', 'ybasicConditional']]],
      \ ['10 GOSUB 200', [['10', 'ybasicLabel'], ['GOSUB', 'ybasicJump'], ['200', 'ybasicJumpLabel']]],
      \ ['  LOOP: X = 0x1F + 1.5 + .5 + 1e5', [['LOOP', 'ybasicLabel'], ['0x1F', 'ybasicNumber'], ['1.5', 'ybasicFloat'], ['.5', 'ybasicFloat'], ['1e5', 'ybasicNumber']]],
      \ ['X = 1e-5', [['1e', 'ybasicNumber'], ['-', 'ybasicOperator']]],
      \ ["PRINT \"It's\"; ' said \"hi\"'", [["\"It", 'ybasicString'], [' said', 'ybasicString']]],
      \ ["REM don't PRINT this", [['REM', 'ybasicRem'], ["don't", 'ybasicComment'], ['PRINT', 'ybasicComment']]],
      \ ['X = 1 REM the rest', [['X', ''], ['REM', 'ybasicRem'], ['rest', 'ybasicComment']]],
      \ ['REMARK = 1 PRINTER = 2 print = 3 INT%X = 1', [['REMARK', ''], ['PRINTER', ''], ['print', ''], ['INT%X', '']]],
      \ ["OPEN 'f.txt' FOR OUTPUT AS UTF8 FILE #2", [['OPEN', 'ybasicStatement'], ['FOR', 'ybasicRepeat'], ['OUTPUT', 'ybasicOpenWord'], ['AS', 'ybasicOpenWord'], ['FILE', 'ybasicOpenWord'], ['#', 'ybasicFileNumber']]],
      \ ['AS = 1 FILE = 2', [['AS', ''], ['FILE', '']]],
      \ ['PRINT #1, X @', [['#', 'ybasicFileNumber'], ['@', 'ybasicBreakpoint']]],
      \ ['FOR I% = 1 TO 10 STEP -1', [['FOR', 'ybasicRepeat'], ['TO', 'ybasicRepeat'], ['STEP', 'ybasicRepeat']]],
      \ ['PRINT 1 : PRINT 2', [[':', 'ybasicError']]],
      \ ]

let s:failures = []
let s:passed = 0
for [s:line, s:pieces] in s:table
  call setline(1, s:line)
  syntax sync fromstart
  for [s:piece, s:group] in s:pieces
    let s:column = stridx(s:line, s:piece) + 1
    let s:found = synIDattr(synID(1, s:column, 1), 'name')
    if s:column == 0 || s:found !=# s:group
      call add(s:failures, printf('%s: "%s" at column %d is "%s", not "%s"', s:line, s:piece, s:column, s:found, s:group))
    else
      let s:passed += 1
    endif
  endfor
endfor

" A string runs on over a line end.
call setline(1, ["S$ = 'first", "second' + X$"])
syntax sync fromstart
if synIDattr(synID(2, 1, 1), 'name') ==# 'ybasicString' && synIDattr(synID(2, 12, 1), 'name') ==# ''
  let s:passed += 1
else
  call add(s:failures, 'a string over two lines: line 2 is not highlighted as its rest')
endif
if &filetype !=# 'ybasic'
  call add(s:failures, 'the filetype of a .bas file is "' . &filetype . '", not "ybasic"')
endif

call writefile(s:failures + [printf('%d passed, %d failed', s:passed, len(s:failures))], g:result)
if empty(s:failures)
  qall!
else
  cquit!
endif

" Vim syntax file for ybasic, the dialect of the ybasic interpreter.
" Keywords and function names count only in upper case; a name runs over every
" byte but the separators, so PRINTX and INT%X are names, not keywords.
if exists('b:current_syntax')
  finish
endif

syntax case match
" The bytes of a name: everything but blanks, line ends and " # ' ( ) * + , - . / : ; < = > @ \ ^
syntax iskeyword 33,36-38,48-57,63,65-91,93,95-126,128-255

syntax keyword ybasicConditional IF THEN ELSE ENDIF
syntax keyword ybasicRepeat FOR TO STEP NEXT
syntax keyword ybasicJump GOTO GOSUB nextgroup=ybasicJumpLabel skipwhite
syntax keyword ybasicJump RETURN STOP END
syntax keyword ybasicStatement PRINT INPUT LET DIM DATA READ RESTORE RANDOMIZE CLOSE KILL
syntax keyword ybasicFunction RND ABS SIN COS ATN SQR EXP LOG LOG10 STR2FLOAT STR2INT% INT% SGN% LEN% DAT$ CLK$ D2STR$ D2HEXSTR$
" The functions the standard library adds (the console's -x, enable_standard_library).
syntax keyword ybasicLibraryFunction ASC% CHR$ EOF% FIX% FORMAT$ INSTR% LCASE$ LEFT$ MAX MID$ MIN MOD% REPEAT$ RIGHT$ ROUND STR$ TRIM$ UCASE$ VAL

" The label after GOTO or GOSUB.
syntax match ybasicJumpLabel contained "[^ \t\"#'()*+,\-./:;<=>@\\^]\+"

" Numbers as the dialect reads them: the letters a to f belong to the token, so 1e5 and
" 12AB are single integers, a point makes a float, 0x a hexadecimal integer.
syntax match ybasicNumber "\<[0-9][0-9A-Fa-f]*"
syntax match ybasicFloat "\<[0-9][0-9A-Fa-f]*\.[0-9A-Fa-f.]*"
syntax match ybasicFloat "\.[0-9A-Fa-f.]*"
syntax match ybasicNumber "\<0[xX][0-9A-Fa-f]*"

syntax region ybasicString start=+"+ end=+"+
syntax region ybasicString start=+'+ end=+'+

syntax match ybasicOperator "[-+*/^=<>]"
syntax match ybasicSeparator "[(),;]"
syntax match ybasicFileNumber "#\s*[0-9]*"
syntax match ybasicBreakpoint "@"
" A colon or a backslash where a token should begin stops loading (error 94).
syntax match ybasicError "[:\\]"

" Labels: an integer or a name directly before a colon at a line's start.
syntax match ybasicLabel "^\s*\zs[0-9][0-9A-Fa-f]*\ze\%([^0-9A-Fa-fxX.]\|$\)"
syntax match ybasicLabel "^\s*\zs[^ \t\"#'()*+,\-./:;<=>@\\^0-9][^ \t\"#'()*+,\-./:;<=>@\\^]*:"

" OPEN's own words count within its statement.
syntax region ybasicOpen matchgroup=ybasicStatement start="\<OPEN\>" end="$" keepend
      \ contains=ybasicOpenWord,ybasicStatement,ybasicRepeat,ybasicString,ybasicNumber,ybasicFileNumber,ybasicOperator,ybasicSeparator,ybasicComment
syntax keyword ybasicOpenWord contained OUTPUT AS FILE UNICODE UNICODE_REVERSE UTF8 CHAR

" REM makes the rest of the line a comment, wherever it stands as a word.
syntax region ybasicComment matchgroup=ybasicRem start="\<REM\>" end="$" keepend
syntax keyword ybasicTodo contained TODO FIXME XXX containedin=ybasicComment

highlight default link ybasicConditional Conditional
highlight default link ybasicRepeat Repeat
highlight default link ybasicJump Statement
highlight default link ybasicJumpLabel Label
highlight default link ybasicStatement Statement
highlight default link ybasicOpenWord Statement
highlight default link ybasicFunction Function
highlight default link ybasicLibraryFunction Function
highlight default link ybasicNumber Number
highlight default link ybasicFloat Float
highlight default link ybasicString String
highlight default link ybasicOperator Operator
highlight default link ybasicSeparator Delimiter
highlight default link ybasicFileNumber Special
highlight default link ybasicBreakpoint Debug
highlight default link ybasicError Error
highlight default link ybasicLabel Label
highlight default link ybasicRem Comment
highlight default link ybasicComment Comment
highlight default link ybasicTodo Todo

let b:current_syntax = 'ybasic'

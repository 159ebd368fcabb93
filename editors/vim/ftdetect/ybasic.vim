" ybasic programs: files ending in .bas, in place of Vim's own BASIC filetypes
" (remove this file, or set the filetype by hand, to keep those for other BASICs).
autocmd BufRead,BufNewFile *.bas set filetype=ybasic

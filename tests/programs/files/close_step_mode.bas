OPEN 'x.txt' FOR OUTPUT AS FILE #1
CLOSE
PRINT 'after close'

OPEN 'missing.txt' FOR INPUT AS FILE #1
INPUT #1, A

OPEN 'a.txt' for INPUT AS FILE #1

DATA 'text'
READ N

REM Loaded after the -e program: its label is called from it
TWICE: PRINT 'twice '; ARG$(1); ARG$(1)
RETURN

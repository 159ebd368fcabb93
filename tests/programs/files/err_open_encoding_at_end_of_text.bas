REM An encoding word as the last word of the text ends OPEN with its error
OPEN 'fza' FOR INPUT AS UTF8
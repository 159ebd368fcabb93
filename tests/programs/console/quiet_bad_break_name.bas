REM Not run: the -n name is no statement, a console error named by the console

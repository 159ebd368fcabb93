REM Not run: the program comes from the standard input

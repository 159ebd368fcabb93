REM Not run: the -e lines are the program

REM a file that does not exist is named as the program

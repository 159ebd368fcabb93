REM the support folder is named as the program

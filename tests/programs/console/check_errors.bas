REM The console checks a program that does not load, one with a duplicate label, and a missing file

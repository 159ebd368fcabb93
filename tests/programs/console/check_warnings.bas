REM The console checks check_warnings.seed.traps.bas, a program with each trap the checker names

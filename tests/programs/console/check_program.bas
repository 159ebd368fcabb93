REM The console checks two files as one program: labels and DATA are shared

REM Loaded second: its items follow those of the first file
DATA 3, 4
REM this file would fail to load: it is the 31st and must be ignored
X = "open

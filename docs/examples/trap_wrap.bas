REM Integer arithmetic wraps at 32 bits without a word
CENTS% = 3395035
PRINT CENTS% * 1000 / 1000; ' '; CENTS% * 1000.0 / 1000

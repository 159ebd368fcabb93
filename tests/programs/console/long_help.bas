REM Not run: --help prints the usage text alone

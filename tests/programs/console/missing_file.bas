REM Not run: the command line names a file that does not exist

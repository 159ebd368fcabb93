PRINT "not run: the switch file replaces the command line"

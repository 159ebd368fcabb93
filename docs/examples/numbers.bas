REM How number tokens are read
PRINT 12; ' '; 0.5; ' '; .5; ' '; 5.
PRINT 0x1F; ' '; 0xff; ' '; 0xFFFFFFFF; ' '; 0x123456789
PRINT 1e5; ' '; 12AB; ' '; 1.5e3; ' '; 2.5E-1
PRINT 1e-5

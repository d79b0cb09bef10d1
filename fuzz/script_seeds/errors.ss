VARSET X
GOTO 'nowhere'

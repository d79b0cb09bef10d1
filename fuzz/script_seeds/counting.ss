# counts to ten with a loop and a subroutine
VARSET I 0
:loop
COMPUTE I = I + 1
GOSUB 'show'
IF I < 10 GOTO 'loop'
END
:show
VARSET X I; STRLENGTH L X
RETURN

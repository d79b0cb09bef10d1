SCREENGRAPHICS R 64 48
TEXTBEGIN
any text here, not commands
FOO BAR %X%
TEXTEND
:a
:b
GOTO 'c'
:c

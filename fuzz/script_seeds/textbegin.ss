TEXTBEGIN
any text here, not commands
FOO BAR
TEXTEND
:a
:b
GOTO 'b'

# an empty name among repeated names must be reported, not read forever
VARPUSH A B _ C

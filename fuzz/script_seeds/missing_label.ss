VARSET L 'nowhere'
GOTO L

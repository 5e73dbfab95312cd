// Language: INI file
State=snormal
Token=tnone
Token=tstring
Token=tcomment
Token=tident
Token=tinteger
Token=tresword
Token=turl
Delimiters=[]=;,"
snormal \[[^\]]*\] snormal tresword
snormal ;.* snormal tcomment
snormal ^\#.* snormal tcomment
snormal ^[a-zA-Z0-9_.$]+ snormal tident
snormal [0-9]+ snormal tinteger
snormal \"[^"]*\" snormal tstring

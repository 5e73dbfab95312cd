// Language: C
State=snormal,CaseSensitive
State=sstring,CaseSensitive
State=schar,CaseSensitive
State=scomment,CaseSensitive
Token=tnone
Token=tstring
Token=tcomment
Token=tinteger
Token=tfloat
Token=tresword
Token=tresword1
Token=tresword2
Token=turl
Token=tdirective
Delimiters=~!@%^&*()-+=|\/{}[]:;"<>,.?
CollapseStartAtPriorLine={
CollapseEnd=}
// numbers: the last rule added is tried first
snormal [0-9]+[uUlL]* snormal tinteger
snormal [0-9]+[eE][+\-]|[0-9]+[fFlL]| snormal tfloat
snormal [0-9]+\.[0-9]*[fFlL]| snormal tfloat
snormal [0-9]+\.[0-9]+[eE][+\-]|[0-9]+[fFlL]| snormal tfloat
snormal \.[0-9]+[fFlL]| snormal tfloat
snormal 0[xX][0-9a-fA-F]+[uUlL]* snormal tinteger
// comments
snormal //.* snormal tcomment
snormal /\* scomment tcomment
scomment [^*]+ scomment tcomment
scomment \* scomment tcomment
scomment \*/ snormal tcomment
// strings and characters with escapes; an unclosed one ends with its line
snormal \" sstring tstring
sstring [^"\\]+ sstring tstring
sstring \\. sstring tstring
sstring \" snormal tstring
sstring $ snormal tstring
snormal \' schar tstring
schar [^'\\]+ schar tstring
schar \\. schar tstring
schar \' snormal tstring
schar $ snormal tstring
// blocks
snormal \{ snormal tnone
snormal \} snormal tnone
// preprocessor
snormal \#[#9#32]*[a-zA-Z]+ snormal tdirective
// reserved words
snormal 'auto' snormal tresword
snormal 'break' snormal tresword
snormal 'case' snormal tresword
snormal 'const' snormal tresword
snormal 'continue' snormal tresword
snormal 'default' snormal tresword
snormal 'do' snormal tresword
snormal 'else' snormal tresword
snormal 'enum' snormal tresword
snormal 'extern' snormal tresword
snormal 'for' snormal tresword
snormal 'goto' snormal tresword
snormal 'if' snormal tresword
snormal 'inline' snormal tresword
snormal 'register' snormal tresword
snormal 'restrict' snormal tresword
snormal 'return' snormal tresword
snormal 'sizeof' snormal tresword
snormal 'static' snormal tresword
snormal 'struct' snormal tresword
snormal 'switch' snormal tresword
snormal 'typedef' snormal tresword
snormal 'union' snormal tresword
snormal 'volatile' snormal tresword
snormal 'while' snormal tresword
// types
snormal 'char' snormal tresword1
snormal 'double' snormal tresword1
snormal 'float' snormal tresword1
snormal 'int' snormal tresword1
snormal 'long' snormal tresword1
snormal 'short' snormal tresword1
snormal 'signed' snormal tresword1
snormal 'unsigned' snormal tresword1
snormal 'void' snormal tresword1
snormal '_Bool' snormal tresword1
snormal '_Complex' snormal tresword1
snormal 'size_t' snormal tresword1
snormal 'FILE' snormal tresword1
// constants and built-ins
snormal 'NULL' snormal tresword2
snormal 'true' snormal tresword2
snormal 'false' snormal tresword2
snormal 'EOF' snormal tresword2
snormal 'stdin' snormal tresword2
snormal 'stdout' snormal tresword2
snormal 'stderr' snormal tresword2

// Language: Java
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
// annotations
snormal @[a-zA-Z_][a-zA-Z0-9_]* snormal tdirective
// reserved words
snormal 'abstract' snormal tresword
snormal 'assert' snormal tresword
snormal 'break' snormal tresword
snormal 'case' snormal tresword
snormal 'catch' snormal tresword
snormal 'class' snormal tresword
snormal 'const' snormal tresword
snormal 'continue' snormal tresword
snormal 'default' snormal tresword
snormal 'do' snormal tresword
snormal 'else' snormal tresword
snormal 'enum' snormal tresword
snormal 'extends' snormal tresword
snormal 'final' snormal tresword
snormal 'finally' snormal tresword
snormal 'for' snormal tresword
snormal 'goto' snormal tresword
snormal 'if' snormal tresword
snormal 'implements' snormal tresword
snormal 'import' snormal tresword
snormal 'instanceof' snormal tresword
snormal 'interface' snormal tresword
snormal 'native' snormal tresword
snormal 'new' snormal tresword
snormal 'package' snormal tresword
snormal 'private' snormal tresword
snormal 'protected' snormal tresword
snormal 'public' snormal tresword
snormal 'return' snormal tresword
snormal 'static' snormal tresword
snormal 'strictfp' snormal tresword
snormal 'super' snormal tresword
snormal 'switch' snormal tresword
snormal 'synchronized' snormal tresword
snormal 'this' snormal tresword
snormal 'throw' snormal tresword
snormal 'throws' snormal tresword
snormal 'transient' snormal tresword
snormal 'try' snormal tresword
snormal 'volatile' snormal tresword
snormal 'while' snormal tresword
snormal 'var' snormal tresword
snormal 'record' snormal tresword
snormal 'yield' snormal tresword
// types
snormal 'boolean' snormal tresword1
snormal 'byte' snormal tresword1
snormal 'char' snormal tresword1
snormal 'double' snormal tresword1
snormal 'float' snormal tresword1
snormal 'int' snormal tresword1
snormal 'long' snormal tresword1
snormal 'short' snormal tresword1
snormal 'void' snormal tresword1
snormal 'String' snormal tresword1
snormal 'Object' snormal tresword1
snormal 'Integer' snormal tresword1
snormal 'Long' snormal tresword1
snormal 'Double' snormal tresword1
snormal 'List' snormal tresword1
snormal 'Map' snormal tresword1
// constants and built-ins
snormal 'null' snormal tresword2
snormal 'true' snormal tresword2
snormal 'false' snormal tresword2
snormal 'System' snormal tresword2

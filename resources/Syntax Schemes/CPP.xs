// Language: C++ (Builder)
State=snormal,CaseSensitive
State=sstring,CaseSensitive
State=schar,CaseSensitive
State=scomment,CaseSensitive
State=sasmstart,CaseSensitive
State=sasm,CaseSensitive
State=sasmline,CaseSensitive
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
Token=tassembler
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
// assembler blocks: asm { ... } or asm and one statement
snormal 'asm' sasmstart tresword
snormal '__asm' sasmstart tresword
snormal '_asm' sasmstart tresword
sasmstart \{ sasm tnone
sasmstart [^{#9#32]+ sasmline tassembler
sasm [^}]+ sasm tassembler
sasm \} snormal tnone
sasmline [^;]+ sasmline tassembler
sasmline ; snormal tnone
sasmline $ snormal tassembler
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
snormal 'alignas' snormal tresword
snormal 'alignof' snormal tresword
snormal 'and' snormal tresword
snormal 'break' snormal tresword
snormal 'catch' snormal tresword
snormal 'class' snormal tresword
snormal 'concept' snormal tresword
snormal 'constexpr' snormal tresword
snormal 'consteval' snormal tresword
snormal 'const_cast' snormal tresword
snormal 'decltype' snormal tresword
snormal 'delete' snormal tresword
snormal 'dynamic_cast' snormal tresword
snormal 'explicit' snormal tresword
snormal 'export' snormal tresword
snormal 'final' snormal tresword
snormal 'friend' snormal tresword
snormal 'mutable' snormal tresword
snormal 'namespace' snormal tresword
snormal 'new' snormal tresword
snormal 'noexcept' snormal tresword
snormal 'not' snormal tresword
snormal 'operator' snormal tresword
snormal 'or' snormal tresword
snormal 'override' snormal tresword
snormal 'private' snormal tresword
snormal 'protected' snormal tresword
snormal 'public' snormal tresword
snormal 'reinterpret_cast' snormal tresword
snormal 'requires' snormal tresword
snormal 'static_assert' snormal tresword
snormal 'static_cast' snormal tresword
snormal 'template' snormal tresword
snormal 'this' snormal tresword
snormal 'throw' snormal tresword
snormal 'try' snormal tresword
snormal 'typeid' snormal tresword
snormal 'typename' snormal tresword
snormal 'using' snormal tresword
snormal 'virtual' snormal tresword
snormal 'xor' snormal tresword
snormal '__published' snormal tresword
snormal '__property' snormal tresword
snormal '__closure' snormal tresword
snormal '__fastcall' snormal tresword
snormal '__stdcall' snormal tresword
snormal '__declspec' snormal tresword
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
snormal 'bool' snormal tresword1
snormal 'wchar_t' snormal tresword1
snormal 'char8_t' snormal tresword1
snormal 'char16_t' snormal tresword1
snormal 'char32_t' snormal tresword1
snormal 'string' snormal tresword1
snormal 'vector' snormal tresword1
snormal 'map' snormal tresword1
snormal 'AnsiString' snormal tresword1
snormal 'String' snormal tresword1
snormal 'TObject' snormal tresword1
snormal 'TComponent' snormal tresword1
// constants and built-ins
snormal 'nullptr' snormal tresword2
snormal 'NULL' snormal tresword2
snormal 'true' snormal tresword2
snormal 'false' snormal tresword2
snormal 'std' snormal tresword2
snormal 'cout' snormal tresword2
snormal 'cin' snormal tresword2
snormal 'endl' snormal tresword2

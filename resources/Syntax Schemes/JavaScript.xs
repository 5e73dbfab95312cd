// Language: Java Script in HTML
State=sscript,CaseSensitive
State=sjsstr1,CaseSensitive
State=sjsstr2,CaseSensitive
State=sjstmpl,CaseSensitive
State=sjscomment,CaseSensitive
State=shtml
State=shtag
State=shstr1
State=shstr2
State=shcomment
State=shdecl
State=shscripttag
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
Delimiters=~!@%^&*()-+=|\/{}[]:;"<>,.?`
CollapseStartAtPriorLine={
CollapseEnd=}
sscript [0-9]+ sscript tinteger
sscript [0-9]+[eE][+\-]|[0-9]+ sscript tfloat
sscript [0-9]+\.[0-9]*{[eE][+\-]|[0-9]+}| sscript tfloat
sscript \.[0-9]+ sscript tfloat
sscript 0[xX][0-9a-fA-F]+ sscript tinteger
sscript //.* sscript tcomment
sscript /\* sjscomment tcomment
sjscomment [^*]+ sjscomment tcomment
sjscomment \* sjscomment tcomment
sjscomment \*/ sscript tcomment
sscript \' sjsstr1 tstring
sjsstr1 [^'\\]+ sjsstr1 tstring
sjsstr1 \\. sjsstr1 tstring
sjsstr1 \' sscript tstring
sjsstr1 $ sscript tstring
sscript \" sjsstr2 tstring
sjsstr2 [^"\\]+ sjsstr2 tstring
sjsstr2 \\. sjsstr2 tstring
sjsstr2 \" sscript tstring
sjsstr2 $ sscript tstring
sscript \` sjstmpl tstring
sjstmpl [^`\\]+ sjstmpl tstring
sjstmpl \\. sjstmpl tstring
sjstmpl \` sscript tstring
sscript \{ sscript tnone
sscript \} sscript tnone
// markup only where a line starts with a tag
sscript ^<[a-zA-Z_][a-zA-Z_0-9:\-]* shtag tresword
sscript ^</[a-zA-Z_][a-zA-Z_0-9:\-]* shtag tresword
sscript ^<\! shdecl tdirective
sscript ^<\!-- shcomment tcomment
sscript ^[#9#32]+<[a-zA-Z_/][a-zA-Z_0-9:\-]* shtag tresword
sscript ^[#9#32]+<\!-- shcomment tcomment
shtml <[a-zA-Z_][a-zA-Z_0-9:\-]* shtag tresword
shtml </[a-zA-Z_][a-zA-Z_0-9:\-]* shtag tresword
shtml <\! shdecl tdirective
shtml <\!-- shcomment tcomment
shtml &[a-zA-Z0-9#35]+; shtml tresword2
shdecl [^>]+ shdecl tdirective
shdecl > shtml tdirective
shcomment [^\-]+ shcomment tcomment
shcomment \- shcomment tcomment
shcomment --> shtml tcomment
shtag [a-zA-Z_][a-zA-Z_0-9:\-]* shtag tresword1
shtag [0-9]+ shtag tinteger
shtag \#[0-9a-fA-F]+ shtag tinteger
shtag \' shstr1 tstring
shstr1 [^']+ shstr1 tstring
shstr1 \' shtag tstring
shstr1 $ shtag tstring
shtag \" shstr2 tstring
shstr2 [^"]+ shstr2 tstring
shstr2 \" shtag tstring
shstr2 $ shtag tstring
shtag > shtml tresword
shtag /> shtml tresword
shtml <script shscripttag tresword
shscripttag [a-zA-Z_][a-zA-Z_0-9\-]* shscripttag tresword1
shscripttag \"[^"]*\" shscripttag tstring
shscripttag \'[^']*\' shscripttag tstring
shscripttag > sscript tresword
sscript 'async' sscript tresword
sscript 'await' sscript tresword
sscript 'break' sscript tresword
sscript 'case' sscript tresword
sscript 'catch' sscript tresword
sscript 'class' sscript tresword
sscript 'const' sscript tresword
sscript 'continue' sscript tresword
sscript 'debugger' sscript tresword
sscript 'default' sscript tresword
sscript 'delete' sscript tresword
sscript 'do' sscript tresword
sscript 'else' sscript tresword
sscript 'export' sscript tresword
sscript 'extends' sscript tresword
sscript 'finally' sscript tresword
sscript 'for' sscript tresword
sscript 'function' sscript tresword
sscript 'if' sscript tresword
sscript 'import' sscript tresword
sscript 'in' sscript tresword
sscript 'instanceof' sscript tresword
sscript 'let' sscript tresword
sscript 'new' sscript tresword
sscript 'of' sscript tresword
sscript 'return' sscript tresword
sscript 'static' sscript tresword
sscript 'super' sscript tresword
sscript 'switch' sscript tresword
sscript 'this' sscript tresword
sscript 'throw' sscript tresword
sscript 'try' sscript tresword
sscript 'typeof' sscript tresword
sscript 'var' sscript tresword
sscript 'void' sscript tresword
sscript 'while' sscript tresword
sscript 'with' sscript tresword
sscript 'yield' sscript tresword
sscript 'Array' sscript tresword1
sscript 'Boolean' sscript tresword1
sscript 'Date' sscript tresword1
sscript 'Error' sscript tresword1
sscript 'Function' sscript tresword1
sscript 'JSON' sscript tresword1
sscript 'Map' sscript tresword1
sscript 'Math' sscript tresword1
sscript 'Number' sscript tresword1
sscript 'Object' sscript tresword1
sscript 'Promise' sscript tresword1
sscript 'RegExp' sscript tresword1
sscript 'Set' sscript tresword1
sscript 'String' sscript tresword1
sscript 'Symbol' sscript tresword1
sscript 'null' sscript tresword2
sscript 'undefined' sscript tresword2
sscript 'true' sscript tresword2
sscript 'false' sscript tresword2
sscript 'NaN' sscript tresword2
sscript 'Infinity' sscript tresword2
sscript 'window' sscript tresword2
sscript 'document' sscript tresword2
sscript 'console' sscript tresword2

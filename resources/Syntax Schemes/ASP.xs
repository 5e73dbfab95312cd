// Language: ASP in HTML
State=shtml
State=shtag
State=shstr1
State=shstr2
State=shcomment
State=shdecl
State=sasp
State=saspstr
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
shtml <% sasp tresword1
shtml <%= sasp tresword1
shtag <% sasp tresword1
shtag <%= sasp tresword1
sasp [0-9]+ sasp tinteger
sasp [0-9]+\.[0-9]+ sasp tfloat
sasp &[hH][0-9a-fA-F]+ sasp tinteger
sasp \'[^%]* sasp tcomment
sasp \" saspstr tstring
saspstr [^"]+ saspstr tstring
saspstr \" sasp tstring
saspstr \"\" saspstr tstring
saspstr $ sasp tstring
sasp %> shtml tresword1
sasp 'and' sasp tresword
sasp 'as' sasp tresword
sasp 'byval' sasp tresword
sasp 'byref' sasp tresword
sasp 'call' sasp tresword
sasp 'case' sasp tresword
sasp 'class' sasp tresword
sasp 'const' sasp tresword
sasp 'dim' sasp tresword
sasp 'do' sasp tresword
sasp 'each' sasp tresword
sasp 'else' sasp tresword
sasp 'elseif' sasp tresword
sasp 'empty' sasp tresword
sasp 'end' sasp tresword
sasp 'erase' sasp tresword
sasp 'error' sasp tresword
sasp 'exit' sasp tresword
sasp 'explicit' sasp tresword
sasp 'false' sasp tresword
sasp 'for' sasp tresword
sasp 'function' sasp tresword
sasp 'get' sasp tresword
sasp 'if' sasp tresword
sasp 'in' sasp tresword
sasp 'is' sasp tresword
sasp 'let' sasp tresword
sasp 'loop' sasp tresword
sasp 'mod' sasp tresword
sasp 'new' sasp tresword
sasp 'next' sasp tresword
sasp 'not' sasp tresword
sasp 'nothing' sasp tresword
sasp 'null' sasp tresword
sasp 'on' sasp tresword
sasp 'option' sasp tresword
sasp 'or' sasp tresword
sasp 'preserve' sasp tresword
sasp 'private' sasp tresword
sasp 'property' sasp tresword
sasp 'public' sasp tresword
sasp 'redim' sasp tresword
sasp 'resume' sasp tresword
sasp 'select' sasp tresword
sasp 'set' sasp tresword
sasp 'step' sasp tresword
sasp 'sub' sasp tresword
sasp 'then' sasp tresword
sasp 'to' sasp tresword
sasp 'true' sasp tresword
sasp 'until' sasp tresword
sasp 'wend' sasp tresword
sasp 'while' sasp tresword
sasp 'with' sasp tresword
sasp 'xor' sasp tresword
sasp 'response' sasp tresword2
sasp 'request' sasp tresword2
sasp 'server' sasp tresword2
sasp 'session' sasp tresword2
sasp 'application' sasp tresword2
sasp 'len' sasp tresword2
sasp 'mid' sasp tresword2
sasp 'left' sasp tresword2
sasp 'right' sasp tresword2
sasp 'trim' sasp tresword2
sasp 'ucase' sasp tresword2
sasp 'lcase' sasp tresword2
sasp 'cstr' sasp tresword2
sasp 'cint' sasp tresword2

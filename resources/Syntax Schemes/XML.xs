// Language: XML
State=shtml
State=shtag
State=shstr1
State=shstr2
State=shcomment
State=shdecl
State=scdata,CaseSensitive
State=spi
Token=tnone
Token=tstring
Token=tcomment
Token=tinteger
Token=tresword
Token=tresword1
Token=tresword2
Token=turl
Token=tdirective
Delimiters=<>="'/&;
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
shtml <\?[a-zA-Z_]* spi tdirective
spi [^?]+ spi tdirective
spi \? spi tdirective
spi \?> shtml tdirective
shtml <\!\[CDATA\[ scdata tstring
scdata [^\]]+ scdata tstring
scdata \] scdata tstring
scdata \]\]> shtml tstring

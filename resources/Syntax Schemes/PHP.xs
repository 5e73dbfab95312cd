// Language: PHP in HTML
State=shtml
State=shtag
State=shstr1
State=shstr2
State=shcomment
State=shdecl
State=sphp
State=sphpstr1
State=sphpstr2
State=sphpcomment
Token=tnone
Token=tstring
Token=tcomment
Token=tident
Token=tinteger
Token=tfloat
Token=tresword
Token=tresword1
Token=tresword2
Token=turl
Token=tdirective
Delimiters=~!@%^&*()-+=|\/{}[]:;"<>,.?$
CollapseStartAtPriorLine={
CollapseEnd=}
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
shtml <\? sphp tresword
shtml <\?php sphp tresword
shtml <\?= sphp tresword
shtag <\? sphp tresword
shtag <\?php sphp tresword
shtag <\?= sphp tresword
sphp [0-9]+ sphp tinteger
sphp [0-9]+[eE][+\-]|[0-9]+ sphp tfloat
sphp [0-9]+\.[0-9]*{[eE][+\-]|[0-9]+}| sphp tfloat
sphp \.[0-9]+ sphp tfloat
sphp 0[xX][0-9a-fA-F]+ sphp tinteger
sphp //[^?]* sphp tcomment
sphp /\* sphpcomment tcomment
sphpcomment [^*]+ sphpcomment tcomment
sphpcomment \* sphpcomment tcomment
sphpcomment \*/ sphp tcomment
sphp \' sphpstr1 tstring
sphpstr1 [^'\\]+ sphpstr1 tstring
sphpstr1 \\. sphpstr1 tstring
sphpstr1 \' sphp tstring
sphpstr1 $ sphp tstring
sphp \" sphpstr2 tstring
sphpstr2 [^"\\]+ sphpstr2 tstring
sphpstr2 \\. sphpstr2 tstring
sphpstr2 \" sphp tstring
sphpstr2 $ sphp tstring
sphp \{ sphp tnone
sphp \} sphp tnone
sphp \#[^?]* sphp tcomment
sphp \$[a-zA-Z_][a-zA-Z_0-9]* sphp tident
sphp \?> shtml tresword
sphp 'abstract' sphp tresword
sphp 'and' sphp tresword
sphp 'array' sphp tresword
sphp 'as' sphp tresword
sphp 'break' sphp tresword
sphp 'case' sphp tresword
sphp 'catch' sphp tresword
sphp 'class' sphp tresword
sphp 'clone' sphp tresword
sphp 'const' sphp tresword
sphp 'continue' sphp tresword
sphp 'declare' sphp tresword
sphp 'default' sphp tresword
sphp 'do' sphp tresword
sphp 'echo' sphp tresword
sphp 'else' sphp tresword
sphp 'elseif' sphp tresword
sphp 'empty' sphp tresword
sphp 'enddeclare' sphp tresword
sphp 'endfor' sphp tresword
sphp 'endforeach' sphp tresword
sphp 'endif' sphp tresword
sphp 'endswitch' sphp tresword
sphp 'endwhile' sphp tresword
sphp 'extends' sphp tresword
sphp 'final' sphp tresword
sphp 'finally' sphp tresword
sphp 'fn' sphp tresword
sphp 'for' sphp tresword
sphp 'foreach' sphp tresword
sphp 'function' sphp tresword
sphp 'global' sphp tresword
sphp 'goto' sphp tresword
sphp 'if' sphp tresword
sphp 'implements' sphp tresword
sphp 'include' sphp tresword
sphp 'include_once' sphp tresword
sphp 'instanceof' sphp tresword
sphp 'insteadof' sphp tresword
sphp 'interface' sphp tresword
sphp 'isset' sphp tresword
sphp 'list' sphp tresword
sphp 'match' sphp tresword
sphp 'namespace' sphp tresword
sphp 'new' sphp tresword
sphp 'or' sphp tresword
sphp 'print' sphp tresword
sphp 'private' sphp tresword
sphp 'protected' sphp tresword
sphp 'public' sphp tresword
sphp 'require' sphp tresword
sphp 'require_once' sphp tresword
sphp 'return' sphp tresword
sphp 'static' sphp tresword
sphp 'switch' sphp tresword
sphp 'throw' sphp tresword
sphp 'trait' sphp tresword
sphp 'try' sphp tresword
sphp 'unset' sphp tresword
sphp 'use' sphp tresword
sphp 'var' sphp tresword
sphp 'while' sphp tresword
sphp 'xor' sphp tresword
sphp 'yield' sphp tresword
sphp 'bool' sphp tresword1
sphp 'int' sphp tresword1
sphp 'float' sphp tresword1
sphp 'string' sphp tresword1
sphp 'object' sphp tresword1
sphp 'mixed' sphp tresword1
sphp 'void' sphp tresword1
sphp 'iterable' sphp tresword1
sphp 'callable' sphp tresword1
sphp 'self' sphp tresword1
sphp 'parent' sphp tresword1
sphp 'null' sphp tresword2
sphp 'true' sphp tresword2
sphp 'false' sphp tresword2
sphp '__FILE__' sphp tresword2
sphp '__LINE__' sphp tresword2
sphp '__DIR__' sphp tresword2
sphp '__CLASS__' sphp tresword2
sphp '__FUNCTION__' sphp tresword2
sphp 'strlen' sphp tresword2
sphp 'count' sphp tresword2

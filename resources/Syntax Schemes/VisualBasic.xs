// Language: Visual Basic
State=snormal
State=sstring
State=sremark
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
CollapseStartAtCurrentLine=sub,function,property
CollapseEnd=end sub,end function,end property
snormal [0-9]+[%&!#35@]| snormal tinteger
snormal [0-9]+\.[0-9]+{[eE][+\-]|[0-9]+}| snormal tfloat
snormal &[hH][0-9a-fA-F]+&| snormal tinteger
snormal \'.* snormal tcomment
snormal 'rem' sremark tcomment
sremark .+ snormal tcomment
sremark $ snormal tcomment
snormal \" sstring tstring
sstring [^"]+ sstring tstring
sstring \" snormal tstring
sstring \"\" sstring tstring
sstring $ snormal tstring
snormal \#[a-z]+ snormal tdirective
snormal 'end sub' snormal tresword
snormal 'end function' snormal tresword
snormal 'end property' snormal tresword
snormal 'exit sub' snormal tresword
snormal 'exit function' snormal tresword
snormal 'exit property' snormal tresword
snormal 'declare sub' snormal tresword
snormal 'declare function' snormal tresword
snormal 'end if' snormal tresword
snormal 'end select' snormal tresword
snormal 'end with' snormal tresword
snormal 'end type' snormal tresword
snormal 'end enum' snormal tresword
snormal 'and' snormal tresword
snormal 'as' snormal tresword
snormal 'byref' snormal tresword
snormal 'byval' snormal tresword
snormal 'call' snormal tresword
snormal 'case' snormal tresword
snormal 'class' snormal tresword
snormal 'const' snormal tresword
snormal 'declare' snormal tresword
snormal 'dim' snormal tresword
snormal 'do' snormal tresword
snormal 'each' snormal tresword
snormal 'else' snormal tresword
snormal 'elseif' snormal tresword
snormal 'end' snormal tresword
snormal 'enum' snormal tresword
snormal 'erase' snormal tresword
snormal 'error' snormal tresword
snormal 'event' snormal tresword
snormal 'exit' snormal tresword
snormal 'for' snormal tresword
snormal 'friend' snormal tresword
snormal 'function' snormal tresword
snormal 'get' snormal tresword
snormal 'global' snormal tresword
snormal 'gosub' snormal tresword
snormal 'goto' snormal tresword
snormal 'if' snormal tresword
snormal 'implements' snormal tresword
snormal 'in' snormal tresword
snormal 'is' snormal tresword
snormal 'let' snormal tresword
snormal 'lib' snormal tresword
snormal 'like' snormal tresword
snormal 'loop' snormal tresword
snormal 'me' snormal tresword
snormal 'mod' snormal tresword
snormal 'new' snormal tresword
snormal 'next' snormal tresword
snormal 'not' snormal tresword
snormal 'nothing' snormal tresword
snormal 'on' snormal tresword
snormal 'option' snormal tresword
snormal 'optional' snormal tresword
snormal 'or' snormal tresword
snormal 'paramarray' snormal tresword
snormal 'preserve' snormal tresword
snormal 'private' snormal tresword
snormal 'property' snormal tresword
snormal 'public' snormal tresword
snormal 'raiseevent' snormal tresword
snormal 'redim' snormal tresword
snormal 'resume' snormal tresword
snormal 'return' snormal tresword
snormal 'select' snormal tresword
snormal 'set' snormal tresword
snormal 'static' snormal tresword
snormal 'step' snormal tresword
snormal 'stop' snormal tresword
snormal 'sub' snormal tresword
snormal 'then' snormal tresword
snormal 'to' snormal tresword
snormal 'type' snormal tresword
snormal 'until' snormal tresword
snormal 'wend' snormal tresword
snormal 'while' snormal tresword
snormal 'with' snormal tresword
snormal 'withevents' snormal tresword
snormal 'xor' snormal tresword
snormal 'boolean' snormal tresword1
snormal 'byte' snormal tresword1
snormal 'currency' snormal tresword1
snormal 'date' snormal tresword1
snormal 'double' snormal tresword1
snormal 'integer' snormal tresword1
snormal 'long' snormal tresword1
snormal 'object' snormal tresword1
snormal 'single' snormal tresword1
snormal 'string' snormal tresword1
snormal 'variant' snormal tresword1
snormal 'true' snormal tresword2
snormal 'false' snormal tresword2
snormal 'empty' snormal tresword2
snormal 'null' snormal tresword2
snormal 'len' snormal tresword2
snormal 'mid' snormal tresword2
snormal 'left' snormal tresword2
snormal 'right' snormal tresword2
snormal 'trim' snormal tresword2
snormal 'ucase' snormal tresword2
snormal 'lcase' snormal tresword2
snormal 'cstr' snormal tresword2
snormal 'cint' snormal tresword2
snormal 'clng' snormal tresword2
snormal 'msgbox' snormal tresword2
snormal 'inputbox' snormal tresword2

// Language: Delphi
State=snormal
State=sbrace
State=sparen
State=sasm
Token=tnone
Token=tstring
Token=tcomment
Token=tinteger
Token=tfloat
Token=tresword
Token=tresword1
Token=tresword2
Token=tassembler
Token=turl
Token=tdirective
Delimiters=~!@%^&*()-+=|\/{}[]:;"<>,.?
CollapseStartAtPriorLine=begin,asm
CollapseStartAtCurrentLine=case,try,record
CollapseEnd=end
snormal [0-9]+ snormal tinteger
snormal [0-9]+[eE][+\-]|[0-9]+ snormal tfloat
snormal [0-9]+\.[0-9]+ snormal tfloat
snormal [0-9]+\.[0-9]+[eE][+\-]|[0-9]+ snormal tfloat
snormal \$[0-9a-f]+ snormal tinteger
snormal \'[^']* snormal tstring
snormal \'[^']*\' snormal tstring
snormal \#[0-9]+ snormal tstring
snormal \#\$[0-9a-f]+ snormal tstring
snormal //.* snormal tcomment
snormal \{ sbrace tcomment
sbrace [^}]+ sbrace tcomment
sbrace \} snormal tcomment
snormal \{\$[^}]*\} snormal tdirective
snormal \(\* sparen tcomment
sparen [^*]+ sparen tcomment
sparen \* sparen tcomment
sparen \*\) snormal tcomment
snormal 'asm' sasm tresword
sasm 'end' snormal tresword
sasm [a-z_@0-9\[\]\+,:\$]+ sasm tassembler
sasm //.* sasm tcomment
sasm \{[^}]*\} sasm tcomment
snormal 'and' snormal tresword
snormal 'array' snormal tresword
snormal 'as' snormal tresword
snormal 'begin' snormal tresword
snormal 'case' snormal tresword
snormal 'class' snormal tresword
snormal 'const' snormal tresword
snormal 'constructor' snormal tresword
snormal 'destructor' snormal tresword
snormal 'dispinterface' snormal tresword
snormal 'div' snormal tresword
snormal 'do' snormal tresword
snormal 'downto' snormal tresword
snormal 'else' snormal tresword
snormal 'end' snormal tresword
snormal 'except' snormal tresword
snormal 'exports' snormal tresword
snormal 'file' snormal tresword
snormal 'finalization' snormal tresword
snormal 'finally' snormal tresword
snormal 'for' snormal tresword
snormal 'function' snormal tresword
snormal 'goto' snormal tresword
snormal 'if' snormal tresword
snormal 'implementation' snormal tresword
snormal 'in' snormal tresword
snormal 'inherited' snormal tresword
snormal 'initialization' snormal tresword
snormal 'inline' snormal tresword
snormal 'interface' snormal tresword
snormal 'is' snormal tresword
snormal 'label' snormal tresword
snormal 'library' snormal tresword
snormal 'mod' snormal tresword
snormal 'nil' snormal tresword
snormal 'not' snormal tresword
snormal 'object' snormal tresword
snormal 'of' snormal tresword
snormal 'or' snormal tresword
snormal 'out' snormal tresword
snormal 'packed' snormal tresword
snormal 'procedure' snormal tresword
snormal 'program' snormal tresword
snormal 'property' snormal tresword
snormal 'raise' snormal tresword
snormal 'record' snormal tresword
snormal 'repeat' snormal tresword
snormal 'resourcestring' snormal tresword
snormal 'set' snormal tresword
snormal 'shl' snormal tresword
snormal 'shr' snormal tresword
snormal 'string' snormal tresword
snormal 'then' snormal tresword
snormal 'threadvar' snormal tresword
snormal 'to' snormal tresword
snormal 'try' snormal tresword
snormal 'type' snormal tresword
snormal 'unit' snormal tresword
snormal 'until' snormal tresword
snormal 'uses' snormal tresword
snormal 'var' snormal tresword
snormal 'while' snormal tresword
snormal 'with' snormal tresword
snormal 'xor' snormal tresword
snormal 'Integer' snormal tresword1
snormal 'Cardinal' snormal tresword1
snormal 'Byte' snormal tresword1
snormal 'Word' snormal tresword1
snormal 'LongInt' snormal tresword1
snormal 'Int64' snormal tresword1
snormal 'Boolean' snormal tresword1
snormal 'Char' snormal tresword1
snormal 'AnsiChar' snormal tresword1
snormal 'WideChar' snormal tresword1
snormal 'Real' snormal tresword1
snormal 'Double' snormal tresword1
snormal 'Single' snormal tresword1
snormal 'Extended' snormal tresword1
snormal 'Currency' snormal tresword1
snormal 'Pointer' snormal tresword1
snormal 'Variant' snormal tresword1
snormal 'TObject' snormal tresword1
snormal 'TComponent' snormal tresword1
snormal 'TStringList' snormal tresword1
snormal 'True' snormal tresword2
snormal 'False' snormal tresword2
snormal 'Self' snormal tresword2
snormal 'Result' snormal tresword2
snormal 'Exit' snormal tresword2
snormal 'Inc' snormal tresword2
snormal 'Dec' snormal tresword2
snormal 'Length' snormal tresword2
snormal 'SetLength' snormal tresword2
snormal 'Assigned' snormal tresword2
snormal 'FreeAndNil' snormal tresword2
snormal 'WriteLn' snormal tresword2
snormal 'ReadLn' snormal tresword2
snormal 'private' snormal tresword2
snormal 'protected' snormal tresword2
snormal 'public' snormal tresword2
snormal 'published' snormal tresword2
snormal 'virtual' snormal tresword2
snormal 'override' snormal tresword2
snormal 'abstract' snormal tresword2
snormal 'overload' snormal tresword2
snormal 'reintroduce' snormal tresword2
snormal 'dynamic' snormal tresword2
snormal 'message' snormal tresword2
snormal 'stdcall' snormal tresword2
snormal 'cdecl' snormal tresword2
snormal 'register' snormal tresword2
snormal 'forward' snormal tresword2
snormal 'read' snormal tresword2
snormal 'write' snormal tresword2
snormal 'default' snormal tresword2
snormal 'stored' snormal tresword2

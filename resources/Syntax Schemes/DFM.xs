// Language: DFM File
State=snormal
Token=tnone
Token=tstring
Token=tinteger
Token=tfloat
Token=tresword
Token=tresword2
Token=turl
Delimiters=()-+=[]:;<>,.{}'
CollapseStartAtCurrentLine=object,inherited,inline,item
CollapseEnd=end
snormal [0-9]+ snormal tinteger
snormal [0-9]+\.[0-9]+{[eE][+\-]|[0-9]+}| snormal tfloat
snormal \$[0-9a-f]+ snormal tinteger
snormal \-[0-9]+ snormal tinteger
snormal \'[^']* snormal tstring
snormal \'[^']*\' snormal tstring
snormal \#[0-9]+ snormal tstring
snormal 'object' snormal tresword
snormal 'inherited' snormal tresword
snormal 'inline' snormal tresword
snormal 'item' snormal tresword
snormal 'end' snormal tresword
snormal 'True' snormal tresword2
snormal 'False' snormal tresword2
snormal 'nil' snormal tresword2

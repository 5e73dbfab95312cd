// Language: Assembler
State=snormal
State=sstring1
State=sstring2
Token=tnone
Token=tstring
Token=tcomment
Token=tinteger
Token=tresword
Token=tresword1
Token=tresword2
Token=tassembler
Token=turl
Token=tdirective
Delimiters=~!@%^&*()-+=|\/{}[]:;"<>,.?
CollapseStartAtCurrentLine=proc,macro,segment
CollapseEnd=endp,endm,ends
snormal [0-9]+ snormal tinteger
snormal [0-9][0-9a-f]*h snormal tinteger
snormal 0x[0-9a-f]+ snormal tinteger
snormal ;.* snormal tcomment
snormal \' sstring1 tstring
sstring1 [^']+ sstring1 tstring
sstring1 \' snormal tstring
sstring1 $ snormal tstring
snormal \" sstring2 tstring
sstring2 [^"]+ sstring2 tstring
sstring2 \" snormal tstring
sstring2 $ snormal tstring
snormal \.[a-z][a-z0-9]* snormal tdirective
snormal [a-z_@\?][a-z_@\?0-9]*: snormal tassembler
snormal 'proc' snormal tresword
snormal 'endp' snormal tresword
snormal 'macro' snormal tresword
snormal 'endm' snormal tresword
snormal 'segment' snormal tresword
snormal 'ends' snormal tresword
snormal 'db' snormal tresword
snormal 'dw' snormal tresword
snormal 'dd' snormal tresword
snormal 'dq' snormal tresword
snormal 'equ' snormal tresword
snormal 'org' snormal tresword
snormal 'assume' snormal tresword
snormal 'public' snormal tresword
snormal 'extrn' snormal tresword
snormal 'include' snormal tresword
snormal 'end' snormal tresword
snormal 'offset' snormal tresword
snormal 'ptr' snormal tresword
snormal 'byte' snormal tresword
snormal 'word' snormal tresword
snormal 'dword' snormal tresword
snormal 'near' snormal tresword
snormal 'far' snormal tresword
snormal 'mov' snormal tresword1
snormal 'add' snormal tresword1
snormal 'sub' snormal tresword1
snormal 'mul' snormal tresword1
snormal 'imul' snormal tresword1
snormal 'div' snormal tresword1
snormal 'idiv' snormal tresword1
snormal 'inc' snormal tresword1
snormal 'dec' snormal tresword1
snormal 'and' snormal tresword1
snormal 'or' snormal tresword1
snormal 'xor' snormal tresword1
snormal 'not' snormal tresword1
snormal 'neg' snormal tresword1
snormal 'shl' snormal tresword1
snormal 'shr' snormal tresword1
snormal 'sal' snormal tresword1
snormal 'sar' snormal tresword1
snormal 'rol' snormal tresword1
snormal 'ror' snormal tresword1
snormal 'cmp' snormal tresword1
snormal 'test' snormal tresword1
snormal 'jmp' snormal tresword1
snormal 'je' snormal tresword1
snormal 'jne' snormal tresword1
snormal 'jz' snormal tresword1
snormal 'jnz' snormal tresword1
snormal 'jg' snormal tresword1
snormal 'jge' snormal tresword1
snormal 'jl' snormal tresword1
snormal 'jle' snormal tresword1
snormal 'ja' snormal tresword1
snormal 'jae' snormal tresword1
snormal 'jb' snormal tresword1
snormal 'jbe' snormal tresword1
snormal 'call' snormal tresword1
snormal 'ret' snormal tresword1
snormal 'push' snormal tresword1
snormal 'pop' snormal tresword1
snormal 'lea' snormal tresword1
snormal 'nop' snormal tresword1
snormal 'int' snormal tresword1
snormal 'loop' snormal tresword1
snormal 'movzx' snormal tresword1
snormal 'movsx' snormal tresword1
snormal 'cdq' snormal tresword1
snormal 'cwd' snormal tresword1
snormal 'rep' snormal tresword1
snormal 'movsb' snormal tresword1
snormal 'stosb' snormal tresword1
snormal 'lodsb' snormal tresword1
snormal 'eax' snormal tresword2
snormal 'ebx' snormal tresword2
snormal 'ecx' snormal tresword2
snormal 'edx' snormal tresword2
snormal 'esi' snormal tresword2
snormal 'edi' snormal tresword2
snormal 'ebp' snormal tresword2
snormal 'esp' snormal tresword2
snormal 'ax' snormal tresword2
snormal 'bx' snormal tresword2
snormal 'cx' snormal tresword2
snormal 'dx' snormal tresword2
snormal 'si' snormal tresword2
snormal 'di' snormal tresword2
snormal 'bp' snormal tresword2
snormal 'sp' snormal tresword2
snormal 'al' snormal tresword2
snormal 'ah' snormal tresword2
snormal 'bl' snormal tresword2
snormal 'bh' snormal tresword2
snormal 'cl' snormal tresword2
snormal 'ch' snormal tresword2
snormal 'dl' snormal tresword2
snormal 'dh' snormal tresword2
snormal 'cs' snormal tresword2
snormal 'ds' snormal tresword2
snormal 'es' snormal tresword2
snormal 'fs' snormal tresword2
snormal 'gs' snormal tresword2
snormal 'ss' snormal tresword2
snormal 'rax' snormal tresword2
snormal 'rbx' snormal tresword2
snormal 'rcx' snormal tresword2
snormal 'rdx' snormal tresword2
snormal 'rsi' snormal tresword2
snormal 'rdi' snormal tresword2
snormal 'rbp' snormal tresword2
snormal 'rsp' snormal tresword2

// Language: None
State=snormal
Token=tnone
Token=turl
Delimiters=~!@%^&*()-+=|\/{}[]:;"<>,.?
snormal $ snormal tnone

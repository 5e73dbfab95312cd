// Language: SQL
State=snormal
State=scomment
State=sstring
State=squoted
Token=tnone
Token=tstring
Token=tcomment
Token=tinteger
Token=tfloat
Token=tresword
Token=tresword1
Token=tresword2
Token=turl
Delimiters=~!@%^&*()-+=|\/{}[]:;"<>,.?
CollapseStartAtCurrentLine=begin,case
CollapseEnd=end
snormal [0-9]+ snormal tinteger
snormal [0-9]+[eE][+\-]|[0-9]+ snormal tfloat
snormal [0-9]+\.[0-9]+ snormal tfloat
snormal [0-9]+\.[0-9]+[eE][+\-]|[0-9]+ snormal tfloat
snormal \.[0-9]+ snormal tfloat
snormal \-\-.* snormal tcomment
snormal /\* scomment tcomment
scomment [^*]+ scomment tcomment
scomment \* scomment tcomment
scomment \*/ snormal tcomment
snormal \' sstring tstring
sstring [^']+ sstring tstring
sstring \' snormal tstring
sstring \'\' sstring tstring
snormal \" squoted tstring
squoted [^"]+ squoted tstring
squoted \" snormal tstring
squoted \"\" squoted tstring
snormal 'add' snormal tresword
snormal 'all' snormal tresword
snormal 'alter' snormal tresword
snormal 'and' snormal tresword
snormal 'as' snormal tresword
snormal 'asc' snormal tresword
snormal 'begin' snormal tresword
snormal 'between' snormal tresword
snormal 'by' snormal tresword
snormal 'case' snormal tresword
snormal 'check' snormal tresword
snormal 'column' snormal tresword
snormal 'commit' snormal tresword
snormal 'constraint' snormal tresword
snormal 'create' snormal tresword
snormal 'cross' snormal tresword
snormal 'database' snormal tresword
snormal 'declare' snormal tresword
snormal 'default' snormal tresword
snormal 'delete' snormal tresword
snormal 'desc' snormal tresword
snormal 'distinct' snormal tresword
snormal 'drop' snormal tresword
snormal 'else' snormal tresword
snormal 'end' snormal tresword
snormal 'exec' snormal tresword
snormal 'execute' snormal tresword
snormal 'exists' snormal tresword
snormal 'foreign' snormal tresword
snormal 'from' snormal tresword
snormal 'full' snormal tresword
snormal 'function' snormal tresword
snormal 'grant' snormal tresword
snormal 'group' snormal tresword
snormal 'having' snormal tresword
snormal 'if' snormal tresword
snormal 'in' snormal tresword
snormal 'index' snormal tresword
snormal 'inner' snormal tresword
snormal 'insert' snormal tresword
snormal 'into' snormal tresword
snormal 'is' snormal tresword
snormal 'join' snormal tresword
snormal 'key' snormal tresword
snormal 'left' snormal tresword
snormal 'like' snormal tresword
snormal 'not' snormal tresword
snormal 'null' snormal tresword
snormal 'on' snormal tresword
snormal 'or' snormal tresword
snormal 'order' snormal tresword
snormal 'outer' snormal tresword
snormal 'primary' snormal tresword
snormal 'procedure' snormal tresword
snormal 'references' snormal tresword
snormal 'return' snormal tresword
snormal 'right' snormal tresword
snormal 'rollback' snormal tresword
snormal 'select' snormal tresword
snormal 'set' snormal tresword
snormal 'table' snormal tresword
snormal 'then' snormal tresword
snormal 'transaction' snormal tresword
snormal 'trigger' snormal tresword
snormal 'union' snormal tresword
snormal 'unique' snormal tresword
snormal 'update' snormal tresword
snormal 'values' snormal tresword
snormal 'view' snormal tresword
snormal 'when' snormal tresword
snormal 'where' snormal tresword
snormal 'while' snormal tresword
snormal 'with' snormal tresword
snormal 'int' snormal tresword1
snormal 'integer' snormal tresword1
snormal 'smallint' snormal tresword1
snormal 'bigint' snormal tresword1
snormal 'decimal' snormal tresword1
snormal 'numeric' snormal tresword1
snormal 'float' snormal tresword1
snormal 'real' snormal tresword1
snormal 'char' snormal tresword1
snormal 'varchar' snormal tresword1
snormal 'nchar' snormal tresword1
snormal 'nvarchar' snormal tresword1
snormal 'text' snormal tresword1
snormal 'date' snormal tresword1
snormal 'time' snormal tresword1
snormal 'datetime' snormal tresword1
snormal 'timestamp' snormal tresword1
snormal 'boolean' snormal tresword1
snormal 'blob' snormal tresword1
snormal 'count' snormal tresword2
snormal 'sum' snormal tresword2
snormal 'avg' snormal tresword2
snormal 'min' snormal tresword2
snormal 'max' snormal tresword2
snormal 'coalesce' snormal tresword2
snormal 'cast' snormal tresword2
snormal 'convert' snormal tresword2
snormal 'upper' snormal tresword2
snormal 'lower' snormal tresword2
snormal 'substring' snormal tresword2
snormal 'getdate' snormal tresword2
snormal 'current_date' snormal tresword2
snormal 'current_timestamp' snormal tresword2

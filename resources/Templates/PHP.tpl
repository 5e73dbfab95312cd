object TEasyHolder
  P = <
    item
      Name = 'for'
      Desc = 'for loop'
      Code.Strings = (
        'for (|; ; )'
        '{'
        '}')
    end
    item
      Name = 'if'
      Desc = 'if statement'
      Code.Strings = (
        'if (|)'
        '{'
        '}')
    end
    item
      Name = 'ife'
      Desc = 'if else'
      Code.Strings = (
        'if (|)'
        '{'
        '}'
        'else'
        '{'
        '}')
    end
    item
      Name = 'while'
      Desc = 'while loop'
      Code.Strings = (
        'while (|)'
        '{'
        '}')
    end
    item
      Name = 'switch'
      Desc = 'switch statement'
      Code.Strings = (
        'switch (|)'
        '{'
        '  case :'
        '    break;'
        '  default:'
        '    break;'
        '}')
    end
    item
      Name = 'func'
      Desc = 'function'
      Code.Strings = (
        'function |()'
        '{'
        '}')
    end
    item
      Name = 'echo'
      Desc = 'echo'
      Code.Strings = (
        'echo "|";')
    end>
end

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
      Name = 'class'
      Desc = 'class declaration'
      Code.Strings = (
        'class |'
        '{'
        'public:'
        '};')
    end
    item
      Name = 'try'
      Desc = 'try and catch'
      Code.Strings = (
        'try'
        '{'
        '  |'
        '}'
        'catch (...)'
        '{'
        '}')
    end>
end

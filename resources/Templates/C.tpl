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
      Name = 'main'
      Desc = 'main function'
      Code.Strings = (
        'int main(int argc, char *argv[])'
        '{'
        '  |'
        '  return 0;'
        '}')
    end>
end

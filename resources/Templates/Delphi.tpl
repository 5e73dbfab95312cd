object TEasyHolder
  P = <
    item
      Name = 'beg'
      Desc = 'begin end'
      Code.Strings = (
        'begin'
        '  |'
        'end;')
    end
    item
      Name = 'for'
      Desc = 'for loop'
      Code.Strings = (
        'for | :=  to  do'
        'begin'
        'end;')
    end
    item
      Name = 'if'
      Desc = 'if then'
      Code.Strings = (
        'if | then'
        'begin'
        'end;')
    end
    item
      Name = 'ife'
      Desc = 'if then else'
      Code.Strings = (
        'if | then'
        'begin'
        'end'
        'else'
        'begin'
        'end;')
    end
    item
      Name = 'try'
      Desc = 'try finally'
      Code.Strings = (
        'try'
        '  |'
        'finally'
        'end;')
    end
    item
      Name = 'proc'
      Desc = 'procedure'
      Code.Strings = (
        'procedure |;'
        'begin'
        'end;')
    end>
end

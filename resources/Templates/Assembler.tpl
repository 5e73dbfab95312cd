object TEasyHolder
  P = <
    item
      Name = 'proc'
      Desc = 'procedure'
      Code.Strings = (
        '| proc'
        '  ret'
        'endp')
    end
    item
      Name = 'mov'
      Desc = 'move'
      Code.Strings = (
        'mov |, ')
    end>
end

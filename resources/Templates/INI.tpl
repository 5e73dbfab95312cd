object TEasyHolder
  P = <
    item
      Name = 'sec'
      Desc = 'section'
      Code.Strings = (
        '[|]'
        'Name=Value')
    end
    item
      Name = 'key'
      Desc = 'key'
      Code.Strings = (
        '|=')
    end>
end

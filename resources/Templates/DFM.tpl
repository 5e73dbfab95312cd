object TEasyHolder
  P = <
    item
      Name = 'obj'
      Desc = 'object'
      Code.Strings = (
        'object |: T'
        'end')
    end
    item
      Name = 'item'
      Desc = 'collection item'
      Code.Strings = (
        'item'
        '  |'
        'end')
    end>
end

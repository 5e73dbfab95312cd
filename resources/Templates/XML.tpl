object TEasyHolder
  P = <
    item
      Name = 'xml'
      Desc = 'XML declaration'
      Code.Strings = (
        '<?xml version="1.0" encoding="|"?>')
    end
    item
      Name = 'el'
      Desc = 'element'
      Code.Strings = (
        '<|>'
        '</>')
    end>
end

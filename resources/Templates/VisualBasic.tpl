object TEasyHolder
  P = <
    item
      Name = 'if'
      Desc = 'If Then'
      Code.Strings = (
        'If | Then'
        'End If')
    end
    item
      Name = 'for'
      Desc = 'For Next'
      Code.Strings = (
        'For | = 1 To '
        'Next')
    end
    item
      Name = 'sub'
      Desc = 'Sub'
      Code.Strings = (
        'Sub |()'
        'End Sub')
    end
    item
      Name = 'func'
      Desc = 'Function'
      Code.Strings = (
        'Function |()'
        'End Function')
    end>
end

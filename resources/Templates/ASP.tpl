object TEasyHolder
  P = <
    item
      Name = 'html'
      Desc = 'HTML page'
      Code.Strings = (
        '<html>'
        '<body>'
        '<% | %>'
        '</body>'
        '</html>')
    end
    item
      Name = 'asp'
      Desc = 'script block'
      Code.Strings = (
        '<%'
        '|'
        '%>')
    end
    item
      Name = 'if'
      Desc = 'If Then'
      Code.Strings = (
        'If | Then'
        'End If')
    end>
end

object TEasyHolder
  P = <
    item
      Name = 'html'
      Desc = 'HTML page'
      Code.Strings = (
        '<html>'
        '<head>'
        '<title>|</title>'
        '</head>'
        '<body>'
        '</body>'
        '</html>')
    end
    item
      Name = 'table'
      Desc = 'table'
      Code.Strings = (
        '<table>'
        '<tr>'
        '<td>|</td>'
        '</tr>'
        '</table>')
    end
    item
      Name = 'a'
      Desc = 'link'
      Code.Strings = (
        '<a href="|"></a>')
    end>
end

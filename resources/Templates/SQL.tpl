object TEasyHolder
  P = <
    item
      Name = 'sel'
      Desc = 'select'
      Code.Strings = (
        'SELECT |'
        'FROM '
        'WHERE ')
    end
    item
      Name = 'ins'
      Desc = 'insert'
      Code.Strings = (
        'INSERT INTO | ()'
        'VALUES ()')
    end
    item
      Name = 'upd'
      Desc = 'update'
      Code.Strings = (
        'UPDATE |'
        'SET '
        'WHERE ')
    end
    item
      Name = 'del'
      Desc = 'delete'
      Code.Strings = (
        'DELETE FROM |'
        'WHERE ')
    end>
end

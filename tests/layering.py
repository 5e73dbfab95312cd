#!/usr/bin/env python3
"""Layering check: Qt stays out of engine headers and includes point down only.

Between layers: application -> editor, spreadsheet -> platform; the two engines never include
each other. Inside each engine, includes go down its ladder of sub-folders:
  editor:      base <- syntax <- buffer <- render <- view <- assist, rich <- convert
  spreadsheet: data <- formula <- file, view <- control
A folder may include its own folder and any folder of a lower rung; folders on one rung
(assist and rich; file and view) do not include each other. No source unit stands
directly in an engine's top folder.
"""
import os, re, sys

root = sys.argv[1] if len(sys.argv) > 1 else os.getcwd()
# What each layer may include of the project's own folders.
allowed = {
    'platform': {'platform'},
    'editor': {'editor', 'platform'},
    'spreadsheet': {'spreadsheet', 'platform'},
    'application': {'application', 'editor', 'spreadsheet', 'platform'},
}
# Each engine's sub-folders, rung by rung from the bottom.
ladders = {
    'editor': [['base'], ['syntax'], ['buffer'], ['render'], ['view'], ['assist', 'rich'], ['convert']],
    'spreadsheet': [['data'], ['formula'], ['file', 'view'], ['control']],
}


def rung(layer, sub):
    for i, folders in enumerate(ladders[layer]):
        if sub in folders:
            return i
    return None


def ladder_fault(layer, rel_dir, inc):
    """Why an include from rel_dir (inside an engine) to inc breaks the engine's ladder, or None."""
    parts = rel_dir.split('/')
    target = inc.split('/')
    if len(parts) < 2 or len(target) < 3 or target[0] != layer:
        return None
    here, there = parts[1], target[1]
    if here == there:
        return None
    r_here, r_there = rung(layer, here), rung(layer, there)
    if r_here is None or r_there is None:
        return f'{layer}/{here if r_here is None else there}/ is not on the {layer} ladder'
    if r_there >= r_here:
        return f'{layer}/{here}/ may not include {inc} (its ladder points down: ' + \
            ' <- '.join(', '.join(r) for r in ladders[layer]) + ')'
    return None


include_re = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
qt_re = re.compile(r'^(Q[A-Za-z0-9_]*|qt[A-Za-z0-9_]*/|Qt[A-Za-z0-9_]*/)')
faults = []
for layer in allowed:
    base = os.path.join(root, layer)
    for dirpath, _, files in os.walk(base):
        rel_dir = os.path.relpath(dirpath, root).replace(os.sep, '/')
        qt_side = layer == 'application' or rel_dir.startswith('platform/qt')
        for name in files:
            if not name.endswith(('.h', '.hpp', '.cpp', '.inc')):
                continue
            path = os.path.join(dirpath, name)
            if layer in ladders and rel_dir == layer:
                faults.append(f'{rel_dir}/{name}: a source unit directly in {layer}/; put it in the sub-folder of its concern')
            is_header = not name.endswith('.cpp')
            with open(path, encoding='utf-8', errors='replace') as f:
                for no, line in enumerate(f, 1):
                    m = include_re.match(line)
                    if not m:
                        continue
                    inc = m.group(1)
                    where = f'{rel_dir}/{name}:{no}'
                    if qt_re.match(inc) and is_header and not qt_side:
                        faults.append(f'{where}: Qt header {inc} in a header outside application/ and platform/qt/')
                    if qt_re.match(inc) and not qt_side and layer != 'platform':
                        faults.append(f'{where}: Qt header {inc} in an engine')
                    top = inc.split('/')[0]
                    if top in allowed and top not in allowed[layer]:
                        faults.append(f'{where}: {layer}/ may not include {inc}')
                    if layer in ladders and top == layer:
                        why = ladder_fault(layer, rel_dir, inc)
                        if why:
                            faults.append(f'{where}: {why}')
                    if layer == 'platform' and not rel_dir.startswith('platform/qt') and inc.startswith('platform/qt/') and is_header:
                        faults.append(f'{where}: a platform header may not include the Qt side ({inc})')
for f in faults:
    print(f)
print(f'layering: {len(faults)} fault(s)')
sys.exit(1 if faults else 0)

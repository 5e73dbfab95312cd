#!/usr/bin/env python3
"""Layering check: Qt stays out of engine headers and includes point down only."""
import os, re, sys

root = sys.argv[1] if len(sys.argv) > 1 else os.getcwd()
# What each layer may include of the project's own folders.
allowed = {
    'platform': {'platform'},
    'editor': {'editor', 'platform'},
    'spreadsheet': {'spreadsheet', 'platform'},
    'application': {'application', 'editor', 'spreadsheet', 'platform'},
}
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
                    if layer == 'platform' and not rel_dir.startswith('platform/qt') and inc.startswith('platform/qt/') and is_header:
                        faults.append(f'{where}: a platform header may not include the Qt side ({inc})')
for f in faults:
    print(f)
print(f'layering: {len(faults)} fault(s)')
sys.exit(1 if faults else 0)

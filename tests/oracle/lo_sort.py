#!/usr/bin/python3
# Sorts rows in LibreOffice Calc through UNO (python3-uno) and times the sort call alone.
# Usage: lo_sort.py IN.tsv OUT.tsv KEYS   (KEYS like "0a,1d": column index and a(scending)/d(escending))
# IN holds one row per line, fields by TAB; a field that reads as a number goes in as a number.
# OUT gets the sorted rows the same way (numbers in repr form); stdout one line {"sort_ms": T, "rows": N}.
import os
import shutil
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def field(text):
    try:
        return float(text)
    except ValueError:
        return text


def connect(pipe, proc):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    deadline = time.time() + 90
    while True:
        try:
            return resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
        except NoConnectException:
            if time.time() > deadline or proc.poll() is not None:
                raise
            time.sleep(0.25)


def main():
    src, dst, keys = sys.argv[1], sys.argv[2], sys.argv[3]
    with open(src, encoding="utf-8") as f:
        rows = [tuple(field(x) for x in line.rstrip("\n").split("\t")) for line in f if line.strip("\n")]
    width = max(len(r) for r in rows)
    rows = [r + ("",) * (width - len(r)) for r in rows]
    profile = tempfile.mkdtemp(prefix="pendrel_lo_sort_")
    pipe = "pendrel_sort_%d" % os.getpid()
    proc = subprocess.Popen(
        ["soffice", "--headless", "--invisible", "--nologo", "--norestore", "--nodefault", "--nolockcheck",
         "-env:UserInstallation=" + uno.systemPathToFileUrl(profile),
         "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % pipe],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    desktop = None
    try:
        ctx = connect(pipe, proc)
        desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (prop("Hidden", True),))
        sheet = doc.Sheets.getByIndex(0)
        rng = sheet.getCellRangeByPosition(0, 0, width - 1, len(rows) - 1)
        rng.setDataArray(tuple(rows))
        sort_fields = []
        for k in keys.split(","):
            f = uno.createUnoStruct("com.sun.star.table.TableSortField")
            f.Field = int(k[:-1])
            f.IsAscending = k[-1] == "a"
            f.IsCaseSensitive = False
            sort_fields.append(f)
        desc = rng.createSortDescriptor()
        for p in desc:
            if p.Name == "SortFields":
                p.Value = uno.Any("[]com.sun.star.table.TableSortField", tuple(sort_fields))
            elif p.Name == "ContainsHeader":
                p.Value = False
        t0 = time.perf_counter()
        uno.invoke(rng, "sort", (desc,))
        ms = (time.perf_counter() - t0) * 1000.0
        out = rng.getDataArray()
        with open(dst, "w", encoding="utf-8") as f:
            for r in out:
                f.write("\t".join(repr(x) if isinstance(x, float) else x for x in r) + "\n")
        doc.close(True)
        print('{"sort_ms": %.3f, "rows": %d}' % (ms, len(out)))
    finally:
        try:
            if desktop is not None:
                desktop.terminate()
        except Exception:
            pass
        try:
            proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()

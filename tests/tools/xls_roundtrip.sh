#!/bin/sh
# Round trip of XLS files through the engine: each fixture and a generated 10,000-cell workbook is read and
# saved again by xls_tool; LibreOffice's CSV of every sheet (values as stored) must equal the original's.
# Usage: xls_roundtrip.sh XLS_TOOL FIXTURE_DIR. Exits 77 (skipped) without LibreOffice or xlwt.
set -eu
TOOL=$1
FIXTURES=$2
PY=/usr/bin/python3
if ! command -v soffice >/dev/null 2>&1; then echo "skipped: soffice not installed"; exit 77; fi
if ! $PY -c "import xlwt" 2>/dev/null; then echo "skipped: python3-xlwt not installed"; exit 77; fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/in" "$WORK/out" "$WORK/csv_in" "$WORK/csv_out" "$WORK/profile"
cp "$FIXTURES"/*.xls "$WORK/in/"
$PY - "$WORK/in/generated.xls" <<'PY'
import sys, xlwt
book = xlwt.Workbook()
for s in range(2):
    sheet = book.add_sheet("Gen%d" % s)
    for r in range(2500):
        sheet.write(r, 0, r * 7 + s)
        sheet.write(r, 1, (r + 0.5) / 3.0)
        sheet.write(r, 2, "text %d" % (r % 97))
        if r % 10 == 0:
            sheet.write(r, 3, xlwt.Formula("A%d*2+B%d" % (r + 1, r + 1)))
        else:
            sheet.write(r, 3, -r)
book.save(sys.argv[1])
PY
for f in "$WORK"/in/*.xls; do
    "$TOOL" resave "$f" "$WORK/out/$(basename "$f")"
done
FILTER='csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1'
PROFILE="-env:UserInstallation=file://$WORK/profile"
soffice "$PROFILE" --headless --convert-to "$FILTER" --outdir "$WORK/csv_in" "$WORK"/in/*.xls >/dev/null 2>&1
soffice "$PROFILE" --headless --convert-to "$FILTER" --outdir "$WORK/csv_out" "$WORK"/out/*.xls >/dev/null 2>&1
count=0
for a in "$WORK"/csv_in/*.csv; do
    b="$WORK/csv_out/$(basename "$a")"
    if [ ! -f "$b" ]; then echo "missing after resave: $(basename "$a")"; exit 1; fi
    if ! cmp -s "$a" "$b"; then
        echo "differs: $(basename "$a")"
        diff "$a" "$b" | head -20
        exit 1
    fi
    count=$((count + 1))
done
if [ "$count" -lt 4 ]; then echo "too few sheets converted: $count"; exit 1; fi
echo "round trip equal: $count sheets"

#!/bin/sh
# Edits an xlwt-made workbook with xls_tool (sort A2:D200, copy A1:D3) under an X server: the copied rows
# reach another program through the system clipboard, and LibreOffice reads the saved rows sorted.
# Usage: xls_edit.sh XLS_TOOL. Exits 77 (skipped) without a display, xclip, LibreOffice or xlwt.
set -eu
TOOL=$1
PY=/usr/bin/python3
if [ -z "${DISPLAY:-}" ]; then echo "skipped: no X display (run under xvfb-run -a)"; exit 77; fi
if ! command -v xclip >/dev/null 2>&1; then echo "skipped: xclip not installed"; exit 77; fi
if ! command -v soffice >/dev/null 2>&1; then echo "skipped: soffice not installed"; exit 77; fi
if ! $PY -c "import xlwt" 2>/dev/null; then echo "skipped: python3-xlwt not installed"; exit 77; fi
WORK=$(mktemp -d)
TOOLPID=
trap '[ -n "$TOOLPID" ] && kill "$TOOLPID" 2>/dev/null; rm -rf "$WORK"' EXIT
# Header row, then 199 rows with distinct letter keys in shuffled order (numbers, texts, a second number).
$PY - "$WORK/in.xls" "$WORK/expected.csv" <<'PY'
import sys, random, xlwt
book = xlwt.Workbook()
sheet = book.add_sheet("Data")
for c, h in enumerate(["Key", "Number", "Text", "Twice"]):
    sheet.write(0, c, h)
keys = ["K%03d" % i for i in range(199)]
random.Random(7).shuffle(keys)
rows = []
for r, k in enumerate(keys, start=1):
    n = int(k[1:]) * 3 + 1
    sheet.write(r, 0, k)
    sheet.write(r, 1, n)
    sheet.write(r, 2, "t%d" % (r % 13))
    sheet.write(r, 3, n * 2)
    rows.append((k, n, "t%d" % (r % 13)))
book.save(sys.argv[1])
with open(sys.argv[2], "w") as f:
    f.write("Key,Number,Text,Twice\n")
    for k, n, t in sorted(rows):
        f.write("%s,%d,%s,%d\n" % (k, n, t, n * 2))
PY
# Whatever an earlier program left on the clipboard is replaced by plain text first.
printf 'none' | xclip -i -selection clipboard
"$TOOL" edit "$WORK/in.xls" "$WORK/out.xls" --sort A2:D200 --copy A1:D3 &
TOOLPID=$!
# The tool saves first, then takes the clipboard; wait for it to own the clipboard.
i=0
while ! xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -q x-pendrel-spreadsheet; do
    i=$((i + 1))
    if [ $i -gt 100 ]; then echo "the tool never offered the cells on the clipboard"; exit 1; fi
    sleep 0.1
done
xclip -o -selection clipboard > "$WORK/clip.txt"
wait "$TOOLPID" || { echo "xls_tool edit failed"; TOOLPID=; exit 1; }
TOOLPID=
# The three rows, tab-separated, header and the two smallest keys (line ends as the clipboard gives them).
tr -d '\r' < "$WORK/clip.txt" > "$WORK/clip_lf.txt"
printf 'Key\tNumber\tText\tTwice\n' > "$WORK/clip_expected.txt"
sed -n 2,3p "$WORK/expected.csv" | tr ',' '\t' >> "$WORK/clip_expected.txt"
if ! diff -u "$WORK/clip_expected.txt" "$WORK/clip_lf.txt"; then echo "clipboard text differs"; exit 1; fi
FILTER='csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1'
soffice "-env:UserInstallation=file://$WORK/profile" --headless --convert-to "$FILTER" --outdir "$WORK/csv" \
    "$WORK/out.xls" >/dev/null 2>&1
if ! diff -u "$WORK/expected.csv" "$WORK/csv/out-Data.csv"; then echo "saved rows are not sorted"; exit 1; fi
echo "ok: clipboard rows and sorted file"

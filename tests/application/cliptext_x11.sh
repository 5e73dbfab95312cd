#!/usr/bin/env bash
# Clip Text with a workbook, by real mouse and keys on a virtual screen: a Shift-drag of a cell
# into the Clip Text tree adds a snippet holding the cell's text; a double click on a snippet puts
# its text into the selected cell, and the saved workbook holds it (LibreOffice reads it back).
# Exit 77 when a tool is missing. PENDREL_EXE runs that program (default build/bin/pendrel);
# PENDREL_SCREENSHOTS names the output folder (default build/screenshots).
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)

for tool in xvfb-run xauth xdotool import python3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "cliptext-x11: $tool is missing (./test.sh installs xvfb, xauth, xdotool and imagemagick); skipped"
        exit 77
    fi
done
exe=${PENDREL_EXE:-$root/build/bin/pendrel}
out=${PENDREL_SCREENSHOTS:-$root/build/screenshots}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config/pendrel-editor" "$work/data" "$work/cache"
cp tests/fixtures/xls/two_sheets.xls "$work/home/book.xls"
# One snippet "Number" whose text is "42 " (the blank goes when a cell takes it).
python3 - "$work/config/pendrel-editor/TextMemory.mem" <<'PY'
import sys
S = b'\xb6'
open(sys.argv[1], 'wb').write(S + b'Number' + S + b'62' + S + b'0' + S + S + b'"{\\rtf1\\ansi 42 \\par}"\r\n')
PY

# Places on the 1280x800 screen: the program's window opens at the top left in its design size.
HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
OUT="$out" EXE="$exe" BOOK="$work/home/book.xls" timeout 180 xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    unset QT_QPA_PLATFORM
    "$EXE" "$BOOK" &
    pid=$!
    wid=$(for _ in $(seq 1 120); do w=$(xdotool search --onlyvisible --name "^Pendrel Editor" 2>/dev/null | head -n 1); [ -n "$w" ] && break; sleep 0.5; done; echo "$w")
    if [ -z "$wid" ]; then echo "cliptext-x11: the main window did not appear"; kill $pid; exit 1; fi
    sleep 2.5
    # The Clip Text tab of the left panel.
    xdotool mousemove 134 302 click 1; sleep 0.5
    # Cell A2 ("3"), then a Shift-drag from it into the tree below its snippet.
    xdotool mousemove 347 153 click 1; sleep 0.5
    xdotool keydown shift mousedown 1; sleep 0.3
    for p in "320 160" "250 180" "180 200" "120 220" "110 230"; do xdotool mousemove $p; sleep 0.2; done
    xdotool mouseup 1 keyup shift; sleep 0.5
    # The new snippet name is being edited: Return keeps "NewText".
    xdotool key Return; sleep 0.5
    # Cell C3, then a double click on the snippet "Number".
    xdotool mousemove 508 171 click 1; sleep 0.5
    xdotool mousemove 60 126 click --repeat 2 --delay 80 1; sleep 1
    import -window root "$OUT/cliptext-workbook.png" || exit 1
    # Save the workbook (Ctrl+S on the book) and leave.
    xdotool mousemove 589 240 click 1; sleep 0.3
    xdotool key ctrl+s; sleep 1.5
    xdotool key alt+x
    for i in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
    if kill -0 $pid 2>/dev/null; then echo "cliptext-x11: the program did not end on Alt+X"; kill $pid; exit 1; fi
    exit 0
' || exit 1

fail=0
mem="$work/config/pendrel-editor/TextMemory.mem"
python3 - "$mem" <<'PY' || fail=1
import sys
lines = [l.split(b'\xb6') for l in open(sys.argv[1], 'rb').read().split(b'\r\n') if l]
names = [f[1] for f in lines]
if not (len(lines) == 2 and names == [b'Number', b'NewText']):
    print('cliptext-x11: the tree holds', names, 'not Number and NewText')
    sys.exit(1)
if b'3' not in lines[1][5].replace(b'rtf1', b''):
    print('cliptext-x11: the new snippet lacks the cell text 3:', lines[1][5])
    sys.exit(1)
PY
if command -v soffice >/dev/null 2>&1; then
    mkdir -p "$work/csv"
    HOME="$work/home" timeout 120 soffice --headless --convert-to csv --outdir "$work/csv" "$work/home/book.xls" >/dev/null 2>&1
    row3=$(sed -n 3p "$work/csv/book.csv" 2>/dev/null | tr -d '\r')
    case "$row3" in
        5,*,42) ;;
        *) echo "cliptext-x11: row 3 of the saved workbook is '$row3', not 5,...,42"; fail=1 ;;
    esac
else
    echo "cliptext-x11: soffice is missing; the saved workbook was not read back"
fi
echo "cliptext-x11: screenshot in $out/cliptext-workbook.png"
exit $fail

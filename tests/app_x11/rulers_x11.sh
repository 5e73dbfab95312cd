#!/usr/bin/env bash
# Rulers in the real program on the current X display: a C file opened with both ruler options in
# the stored settings shows both rulers (its text starts right of and below where it starts without
# them); in Page Layout a drag of the left margin on the horizontal ruler with the real mouse moves
# the text right. Usage: rulers_x11.sh PROGRAM OUTPUT_DIR. Exit 77 when there is no display or a tool
# is missing (the caller skips).
set -uo pipefail

exe=${1:?the program}
out=${2:?the output folder}
for tool in xdotool import convert; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "rulers-x11: $tool is missing (./test.sh installs xdotool and imagemagick); skipped"
        exit 77
    fi
done
if [ -z "${DISPLAY:-}" ]; then
    echo "rulers-x11: no X display (run under xvfb-run -a); skipped"
    exit 77
fi
[ -x "$exe" ] || { echo "rulers-x11: the program is not built: $exe"; exit 1; }
mkdir -p "$out"
work=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
src=$(cd "$(dirname "$0")/../.." && pwd)

# The program folder: the shipped C scheme, so comments are navy.
app="$work/app"
mkdir -p "$app/Syntax Schemes"
cp "$src/resources/Syntax Schemes/C.xs" "$src/resources/Syntax Schemes/None.xs" "$app/Syntax Schemes/"
for i in 1 2 3 4 5 6; do echo "/* comment line $i: MMMMMMMM */"; done > "$work/ruler.c"

# The stored settings: both rulers, or none.
store() {
    local dir="$1/pendrel-editor"
    mkdir -p "$dir"
    {
        echo '[Software\\Pendrel Software\\Pendrel Editor\\Stored Properties\\Main\\Main]'
        echo "\"EditorSettings_RulerOptions\"=sz:\"$2\""
    } > "$dir/HKEY_CURRENT_USER.txt"
}

# Starts the program on the file with the given settings folder; sets wid.
start() {
    unset QT_QPA_PLATFORM
    PENDREL_APP_DIR="$app/" XDG_CONFIG_HOME="$1" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" \
        "$exe" "$work/ruler.c" &
    pid=$!
    wid=
    for _ in $(seq 1 240); do
        wid=$(xdotool search --onlyvisible --name "^Pendrel Editor\$" 2>/dev/null | head -n 1)
        [ -n "$wid" ] && break
        sleep 0.5
    done
    if [ -z "$wid" ]; then
        echo "rulers-x11: the main window did not appear"
        exit 1
    fi
    xdotool windowmove "$wid" 0 0 windowsize "$wid" 900 700 2>/dev/null
    sleep 2
    xdotool windowfocus --sync "$wid" 2>/dev/null
    sleep 1
}

stop() {
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=
}

shot() { import -window root "$1" 2>/dev/null; }

# The box of the navy comment pixels: "X Y W H".
navy() {
    convert "$1" -alpha off -fuzz 12% -fill black +opaque "#000080" -fill white -opaque "#000080" \
        -trim -format "%X %Y %w %h" info: | tr -d '+'
}

# Without rulers.
store "$work/plain" "[]"
start "$work/plain"
shot "$out/rulers_none.png"
stop
read -r ax ay aw ah <<<"$(navy "$out/rulers_none.png")"

# With both rulers.
store "$work/rulers" "[roVertRuler,roHorzRuler]"
start "$work/rulers"
shot "$out/rulers_both.png"
read -r bx by bw bh <<<"$(navy "$out/rulers_both.png")"
echo "rulers-x11: text at $ax,$ay without rulers, at $bx,$by with both"
fail=0
if [ $((bx - ax)) -lt 15 ] || [ $((by - ay)) -lt 15 ]; then
    echo "rulers-x11: the rulers do not show (the text must start at least 15 px further right and down)"
    fail=1
fi

# Page Layout from the View menu, then the left margin on the horizontal ruler dragged 40 px right.
xdotool key --delay 150 alt+v p l
sleep 1.5
shot "$out/rulers_page.png"
read -r cx cy cw ch <<<"$(navy "$out/rulers_page.png")"
# The horizontal ruler lies where the text started before it was shown (ay, just below the window's
# top edge). On that row the margin edge is where the white run ending at the text's left begins
# (the margin itself is shaded and carries light tick marks).
my=$((ay + 8))
convert "$out/rulers_page.png" -crop "40x1+$((cx - 30))+${my}" +repage -depth 8 txt:- \
    | sed -n 's/^\([0-9]*\),0:.*#\([0-9A-F]\{6\}\).*/\1 \2/p' > "$work/row.txt"
edge=$(awk '{ c[$1] = $2 } END { for (x = 29; x >= 0 && c[x] == "FFFFFF"; x--) e = x; print e }' "$work/row.txt")
if [ -z "$edge" ]; then
    echo "rulers-x11: no margin edge on the ruler left of the text in Page Layout"
    exit 1
fi
mx=$((cx - 30 + edge))
xdotool mousemove "$mx" "$my" sleep 0.3 mousedown 1 sleep 0.3 mousemove $((mx + 20)) "$my" sleep 0.3 \
    mousemove $((mx + 40)) "$my" sleep 0.3 mouseup 1
sleep 1
shot "$out/rulers_dragged.png"
read -r dx dy dw dh <<<"$(navy "$out/rulers_dragged.png")"
stop
echo "rulers-x11: page layout text left $cx, after dragging the margin at $mx,$my: $dx"
moved=$((dx - cx))
if [ "$moved" -lt 30 ] || [ "$moved" -gt 50 ]; then
    echo "rulers-x11: the margin drag moved the text $moved px (40 expected, within the ruler's snap)"
    fail=1
fi
exit $fail

#!/usr/bin/env bash
# Editor aids in the real program: a commented C file opened with its blocks folded and unfolded
# ("DefaultUncollapsed" False and True; build/screenshots/folded.png and unfolded.png), then in
# the unfolded run two code templates (one by Ctrl+J alone, one chosen from the list by a double
# click) and a quick-type text, saved and compared with the expected text.
# Exit 77 when a tool is missing (the caller skips). PENDREL_EXE runs that program instead of
# build/bin/pendrel; PENDREL_SCREENSHOTS names the output folder (default build/screenshots).
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)

for tool in xvfb-run xauth xdotool import convert diff; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "aids-x11: $tool is missing (./test.sh installs xvfb, xauth, xdotool and imagemagick); skipped"
        exit 77
    fi
done

exe=${PENDREL_EXE:-$root/build/bin/pendrel}
[ -x "$exe" ] || { echo "aids-x11: the program is not built: $exe"; exit 1; }
out=${PENDREL_SCREENSHOTS:-$root/build/screenshots}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The program folder: a copy of the built one with our own C templates and quick-type list.
app="$work/app"
mkdir -p "$app"
cp -r "$(dirname "$exe")/Syntax Schemes" "$app/"
mkdir -p "$app/Templates" "$app/Quick Type"
cat > "$app/Templates/C.tpl" <<'EOF'
object TEasyHolder
  P = <
    item
      Name = 'for'
      Desc = 'for loop'
      Code.Strings = (
        'for (i = 0; i < n; i++)'
        '{'
        '  |'
        '}')
    end
    item
      Name = 'forin'
      Desc = 'for each'
      Code.Strings = (
        'for (x in list)'
        '{'
        '  |'
        '}')
    end
    item
      Name = 'func'
      Desc = 'function'
      Code.Strings = (
        'int name(void)'
        '{'
        '  |'
        '}')
    end>
end
EOF
printf "1='x := 0;'\r\n" > "$app/Quick Type/C.qt"

# A 40-line file with a 30-line brace block, every line commented; the body's comments are long.
gen() {
    echo "/* a */ int a;"
    echo "/* b */ int f(void)"
    echo "{ /* c */"
    for i in $(seq -w 1 30); do
        echo "    a = $i; /* body line $i of the block, hidden while the block is folded */"
    done
    echo "} /* d */"
    for i in 1 2 3 4 5 6; do echo "/* e$i */ int b$i;"; done
}

# The store: hidden lines allowed in the global source options, and "DefaultUncollapsed".
store() {
    local dir="$1/pendrel-editor"
    mkdir -p "$dir"
    cat > "$dir/HKEY_CURRENT_USER.txt" <<EOF
[Software\\Pendrel Software\\Pendrel Editor\\EditorSettings]
"SourceOptions"=dword:00018587

[Software\\Pendrel Software\\Pendrel Editor\\Stored Properties\\Main\\Main.PDStringHolder_StringData]
"Item0_Name"=sz:"StoredValues"
"Item1_Name"=sz:"SQLQuickType"

[Software\\Pendrel Software\\Pendrel Editor\\Stored Properties\\Main\\Main.PDStringHolder_StringData.Item0_Value]
"Count"=sz:"5"
"Item0"=sz:"DefaultUncollapsed=$2"
"Item1"=sz:"MenuKey=0"
"Item2"=sz:"QuickTypeKey=1"
"Item3"=sz:"BackgroundImage="
"Item4"=sz:"DBPartSize=300"
EOF
}

# One session: the file opened and shot; with EDIT set, the aids used and the file saved.
session() {
    local name=$1 uncollapsed=$2 edit=$3
    store "$work/config-$name" "$uncollapsed"
    gen > "$work/$name.c"
    PENDREL_APP_DIR="$app" XDG_CONFIG_HOME="$work/config-$name" XDG_CACHE_HOME="$work/cache" \
    XDG_DATA_HOME="$work/data" DOC="$work/$name.c" PNG="$out/$name.png" EXE="$exe" EDIT="$edit" \
    WORK="$work" timeout 300 xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
        unset QT_QPA_PLATFORM
        "$EXE" "$DOC" &
        pid=$!
        finish() { kill $pid 2>/dev/null; wait $pid 2>/dev/null; exit $1; }
        wid=$(for _ in $(seq 1 360); do w=$(xdotool search --onlyvisible --name "^Pendrel Editor\$" 2>/dev/null | head -n 1); [ -n "$w" ] && break; sleep 0.5; done; echo "$w")
        if [ -z "$wid" ]; then echo "aids-x11: the main window did not appear"; finish 1; fi
        sleep 2
        xdotool windowfocus --sync "$wid" 2>/dev/null
        sleep 0.5
        rm -f "$PNG"
        import -window root "$PNG" 2>/dev/null
        [ "$EDIT" = 1 ] || finish 0
        keys() { xdotool key --delay 80 "$@"; sleep 0.4; }
        typed() { xdotool type --delay 80 "$1"; sleep 0.4; }
        keys ctrl+End Return
        typed "for"
        keys ctrl+j
        keys ctrl+End Return
        typed "fo"
        keys ctrl+j
        # The list takes the focus: its window is the one focused once it shows.
        pop=$wid
        for i in $(seq 1 40); do
            pop=$(xdotool getwindowfocus)
            [ "$pop" != "$wid" ] && break
            sleep 0.5
        done
        sleep 0.5
        eval "$(xdotool getwindowgeometry --shell "$pop")"
        if [ "$pop" = "$wid" ] || [ "${HEIGHT:-0}" -gt 400 ]; then
            echo "aids-x11: the template list did not appear"; import -window root "$PNG.fail.png"; finish 1
        fi
        import -window root "$WORK/list.png" 2>/dev/null
        cp "$WORK/list.png" "$(dirname "$PNG")/aids_list.png"
        # The first row is selected: its height is the run of highlight pixels from the top.
        convert "$WORK/list.png" -crop "1x${HEIGHT}+$((X + 8))+${Y}" +repage -depth 8 txt:- \
            | sed -n "s/^0,\([0-9]*\):.*#\([0-9A-F]\{6\}\).*/\1 \2/p" > "$WORK/column.txt"
        row=$(awk "NR==1 {next} { if (first == \"\") { if (\$2 != prev && NR > 2) { first = \$1; colour = \$2 } } else if (\$2 != colour) { print \$1 - first; exit } prev = \$2 }" "$WORK/column.txt")
        [ -n "$row" ] && [ "$row" -gt 4 ] || row=16
        xdotool mousemove $((X + 20)) $((Y + 2 + row + row / 2)) click --repeat 2 --delay 60 1
        sleep 0.6
        xdotool windowfocus --sync "$wid" 2>/dev/null
        sleep 0.3
        keys ctrl+End Return shift+alt+1
        keys ctrl+s
        sleep 1
        finish 0
    '
}

fail=0
session folded False 0 || { echo "aids-x11: the folded session failed"; exit 1; }
session unfolded True 1 || { echo "aids-x11: the unfolded session failed"; exit 1; }

# Navy comment pixels (near #000080) in the editor area.
navy() {
    convert "$1" -crop 480x415+300+95 +repage -alpha off -fuzz 12% -fill black +opaque "#000080" \
        -fill white -opaque "#000080" -format "%[fx:int(mean*w*h+0.5)]" info:
}
folded=$(navy "$out/folded.png")
unfolded=$(navy "$out/unfolded.png")
echo "aids-x11: navy comment pixels folded $folded, unfolded $unfolded"
if [ "${unfolded:-0}" -le 0 ] || [ $((folded * 4)) -ge "$unfolded" ]; then
    echo "aids-x11: the folded block still shows (folded must be under a quarter of unfolded)"
    fail=1
fi

{
    gen
    # The caret's blanks where "|" was go with the other trailing blanks on saving.
    printf 'for (i = 0; i < n; i++)\n{\n\n}\n\n'
    printf 'for (x in list)\n{\n\n}\n\n'
    printf 'x := 0;\n'
} > "$work/expected.c"
if ! diff "$work/unfolded.c" "$work/expected.c"; then
    echo "aids-x11: the saved file differs from the expected text (above)"
    fail=1
fi
exit $fail

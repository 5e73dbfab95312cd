#!/usr/bin/env bash
# Screenshot check of the workbook window: the demo workbook on a virtual screen with B3:D6 selected,
# the screen saved, then pixel counts: red negatives, the yellow title, tinted selected cells, the
# selection's 3-px black bars, the header band, and no grid inside the merged title.
# Usage: workbook_screenshot.sh DEMO [OUT.png]. Exit 77 when a tool is missing (the caller skips).
set -uo pipefail
demo=${1:?usage: workbook_screenshot.sh DEMO [OUT.png]}
png=${2:-$(pwd)/screenshots/workbook.png}

for tool in xvfb-run xauth xdotool import convert; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "workbook_screenshot: $tool is missing (./test.sh installs xvfb, xauth, xdotool and imagemagick); skipped"
        exit 77
    fi
done
mkdir -p "$(dirname "$png")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

DEMO="$demo" PNG="$png" GEOM="$work/geometry" XDG_CONFIG_HOME="$work/config" \
timeout 120 xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    export QT_QPA_PLATFORM=xcb
    "$DEMO" --size 900x600 --select B3:D6 --rows 40 &
    pid=$!
    wid=$(for _ in $(seq 1 120); do w=$(xdotool search --onlyvisible --name "^workbook_demo" 2>/dev/null | head -n 1); [ -n "$w" ] && break; sleep 0.5; done; echo "$w")
    if [ -z "$wid" ]; then echo "workbook_screenshot: the window did not appear"; kill $pid; exit 1; fi
    sleep 1
    xdotool getwindowgeometry "$wid" | sed -n "s/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p" > "$GEOM"
    ok=1
    for _ in $(seq 1 20); do
        rm -f "$PNG"
        if import -window root "$PNG" 2>/dev/null && [ -s "$PNG" ]; then ok=0; break; fi
        sleep 0.5
    done
    kill $pid 2>/dev/null
    wait $pid 2>/dev/null
    exit $ok
' || { echo "workbook_screenshot: no screenshot"; exit 1; }
echo "workbook_screenshot: $png"

# Pixels of one colour (within FUZZ, default exact), in the whole picture or a crop (WxH+X+Y).
count() {
    local crop=${3:-} fuzz=${4:-0%}
    # The colour becomes a marker first, so that counting black works too.
    convert "$1" ${crop:+-crop "$crop" +repage} -alpha off -fuzz "$fuzz" -fill "#123457" -opaque "$2" -fuzz 0 \
        -fill black +opaque "#123457" -fill white -opaque "#123457" -format "%[fx:int(mean*w*h+0.5)]" info:
}
# The bounding box (WxH+X+Y) of one colour, in the whole picture or below and right of a point (X Y).
bbox() {
    local x=${3:-0} y=${4:-0}
    convert "$1" -crop "+$x+$y" +repage -alpha off -fill "#123457" -opaque "$2" -fill black +opaque "#123457" \
        -fill white -opaque "#123457" -format "%@" info: |
        { IFS='x+' read -r w h bx by; echo "${w}x${h}+$((bx + x))+$((by + y))"; }
}
read -r px py < "$work/geometry" || { px=0; py=0; }

fail=0
check() {  # name value op limit
    if [ "$3" = ge ] && [ "$2" -ge "$4" ]; then echo "workbook_screenshot: $1: $2 (>= $4)"; return; fi
    if [ "$3" = eq ] && [ "$2" -eq "$4" ]; then echo "workbook_screenshot: $1: $2 (= $4)"; return; fi
    echo "workbook_screenshot: FAILED $1: $2, wanted $3 $4"
    fail=1
}

check "red negatives (near #FF0000)" "$(count "$png" "#FF0000" "" 25%)" ge 20
check "yellow title (#FFFF00)" "$(count "$png" "#FFFF00")" ge 2000
check "selected white cells (#A7B0C9)" "$(count "$png" "#A7B0C9")" ge 5000
check "header band (#D4D0C8)" "$(count "$png" "#D4D0C8")" ge 5000
# The merged title: no grid line inside its yellow.
title=$(bbox "$png" "#FFFF00")
check "grid pixels inside the title ($title)" "$(count "$png" "#D4D0C8" "$title")" eq 0
# The selection's left bar: the three columns left of the tinted cells are black down their height
# (the cells only: the selected headers are tinted too).
sel=$(bbox "$png" "#A7B0C9" $((px + 90)) $((py + 24)))
IFS='x+' read -r sw sh sx sy <<<"$sel"
if [ -n "${sh:-}" ] && [ "$sh" -gt 20 ]; then
    bar="3x$((sh - 10))+$((sx - 3))+$((sy + 5))"
    check "black left bar ($bar)" "$(count "$png" "#000000" "$bar")" eq $((3 * (sh - 10)))
    beyond="1x$((sh - 10))+$((sx - 4))+$((sy + 5))"
    check "no fourth black column ($beyond)" "$(count "$png" "#000000" "$beyond")" eq 0
else
    echo "workbook_screenshot: FAILED no selected cells found"
    fail=1
fi
exit $fail

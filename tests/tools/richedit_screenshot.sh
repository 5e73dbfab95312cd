#!/bin/sh
# The rich editor in a real window under Xvfb: the sample document with both rulers, a word typed, selected and
# made bold through real key events, then the left ruler slider dragged 40 pixels with the mouse; the shots are
# checked for the red run, the picture at its size, the centred title and the dragged paragraph 40 pixels further right.
# usage: richedit_screenshot.sh DEMO OUT.png     (run under xvfb-run -a; exits 77 when a tool is missing)
set -eu
demo=$1
out=$2
for tool in xdotool import convert; do
    command -v "$tool" >/dev/null 2>&1 || { echo "richedit_screenshot: $tool not installed, skipped"; exit 77; }
done
[ -n "${DISPLAY:-}" ] || { echo "richedit_screenshot: no X display (run under xvfb-run -a), skipped"; exit 77; }

# A real window: the offscreen platform the other tests use would never show one.
QT_QPA_PLATFORM=xcb "$demo" --sample --ruler --size 1000x600 --quit-after 20000 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
win=""
for _ in $(seq 1 100); do
    win=$(xdotool search --name '^richedit_demo' 2>/dev/null | head -n 1) && [ -n "$win" ] && break
    sleep 0.1
done
[ -n "$win" ] || { echo "richedit_screenshot: the demo window did not appear"; exit 1; }
xdotool windowfocus --sync "$win" 2>/dev/null || true
sleep 0.5
# Type a word at the end, select it and make it bold.
xdotool key --window "$win" ctrl+End
xdotool type --window "$win" --delay 20 " typed"
xdotool key --window "$win" ctrl+shift+Left ctrl+b
sleep 0.5
import -window "$win" "$out"

# The rulers: 26 pixels each, the horizontal one on top, the vertical one at the left (no gutter here), so
# the text starts at (26, 26) and the crops below skip the rulers. The left-indent box under the left slider
# of the caret's paragraph (18 to 26 pixels down the horizontal ruler, at the text's left edge) moves left
# slider and first line together: dragged 40 pixels right, the whole one-row paragraph follows.
picture_x() {
    convert "$1" -crop 960x560+30+30 +repage -fuzz 10% -fill black +opaque yellow -fill white -opaque yellow -trim \
        -format '%X' info: | tr -d '+'
}
before=$(picture_x "$out")
xdotool mousemove --window "$win" 26 22 mousedown 1
for dx in 10 20 30 40; do
    xdotool mousemove --window "$win" $((26 + dx)) 22
    sleep 0.1
done
xdotool mouseup 1
sleep 0.5
dragged="${out%.png}_dragged.png"
import -window "$win" "$dragged"
after=$(picture_x "$dragged")
echo "picture left before/after the slider drag: $before $after"
[ $((after - before)) -eq 40 ] || { echo "richedit_screenshot: the dragged paragraph moved $((after - before)) pixels, not 40"; exit 1; }

# The red run.
red=$(convert "$out" -fuzz 25% -fill black +opaque red -fill white -opaque red -format '%[fx:mean*w*h]' info:)
# The picture's yellow field (64x48 with a 4-pixel frame): 56x40.
yellow=$(convert "$out" -fuzz 10% -fill black +opaque yellow -fill white -opaque yellow -trim -format '%w %h' info:)
# The centred title (navy) and the centred paragraph below it: their ink centres agree within 2 pixels.
title=$(convert "$out" -crop 960x30+30+26 +repage -fuzz 20% -fill black +opaque navy -fill white -opaque navy -trim \
        -format '%X %w' info: | tr -d '+')
line=$(convert "$out" -crop 960x14+30+76 +repage -threshold 50% -negate -trim -format '%X %w' info: | tr -d '+')
# The typed word is bold and still selected: selection-coloured pixels in the last paragraph's row.
selected=$(convert "$out" -crop 960x40+30+256 +repage -fuzz 15% -fill black +opaque "rgb(10,36,106)" -fill white \
        -opaque "rgb(10,36,106)" -format '%[fx:mean*w*h]' info:)
echo "red pixels: $red; yellow field: $yellow; title left/width: $title; centred line left/width: $line; selected: $selected"
[ "${red%.*}" -gt 10 ] || { echo "richedit_screenshot: no red run"; exit 1; }
[ "$yellow" = "56 40" ] || { echo "richedit_screenshot: picture not at its size"; exit 1; }
[ "${selected%.*}" -gt 100 ] || { echo "richedit_screenshot: the formatted word is no longer selected"; exit 1; }
set -- $title
c1=$(( $1 * 2 + $2 ))
set -- $line
c2=$(( $1 * 2 + $2 ))
d=$(( c1 > c2 ? c1 - c2 : c2 - c1 ))
[ "$d" -le 4 ] || { echo "richedit_screenshot: centred lines differ by $d half-pixels"; exit 1; }
kill $pid 2>/dev/null || true
exit 0

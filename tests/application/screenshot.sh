#!/usr/bin/env bash
# Screenshot check: starts the program on a virtual screen with hello.c and hello.txt, saves the
# screen and checks the window's size and the colours of the highlighted comment and string.
# Exit 77 when a tool is missing (the caller skips). PENDREL_EXE runs that program instead of ./run.sh;
# PENDREL_SCREENSHOTS names the output folder (default build/screenshots).
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)

for tool in xvfb-run xauth xdotool import convert; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "screenshot: $tool is missing (./test.sh installs xvfb, xauth, xdotool and imagemagick); skipped"
        exit 77
    fi
done

out=${PENDREL_SCREENSHOTS:-$root/build/screenshots}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One session on its own virtual screen: shot of the main window with File open.
shoot() {
    local file=$1 png=$2
    XDG_CONFIG_HOME="$work/config-$(basename "$png" .png)" PNG="$png" FILE="$file" ROOT="$root" GEOM="$work/geometry" \
    timeout 240 xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
        unset QT_QPA_PLATFORM
        cd "$ROOT"
        if [ -n "${PENDREL_EXE:-}" ]; then "$PENDREL_EXE" "$ROOT/$FILE" & else ./run.sh "$FILE" & fi
        pid=$!
        wid=$(for _ in $(seq 1 360); do w=$(xdotool search --onlyvisible --name "^Pendrel Editor\$" 2>/dev/null | head -n 1); [ -n "$w" ] && break; sleep 0.5; done; echo "$w")
        if [ -z "$wid" ]; then echo "screenshot: the main window did not appear"; kill $pid; exit 1; fi
        sleep 1
        xdotool getwindowgeometry "$wid" | sed -n "s/.*Geometry: //p" > "$GEOM"
        ok=1
        for i in $(seq 1 20); do
            rm -f "$PNG"
            if import -window root "$PNG" 2>/dev/null && [ -s "$PNG" ]; then ok=0; break; fi
            sleep 0.5
        done
        kill $pid 2>/dev/null
        wait $pid 2>/dev/null
        exit $ok
    '
}

# Pixels within 10% of a colour.
count() {
    convert "$1" -alpha off -fuzz 10% -fill black +opaque "$2" -fill white -opaque "$2" \
        -format "%[fx:int(mean*w*h+0.5)]" info:
}

fail=0
shoot tests/fixtures/hello.c "$out/main.png" || { echo "screenshot: no screenshot of hello.c"; exit 1; }
geometry=$(cat "$work/geometry")
w=${geometry%x*}
h=${geometry#*x}
echo "screenshot: window ${w}x${h}"
if [ "${w:-0}" -lt 792 ] || [ "${h:-0}" -lt 614 ]; then
    echo "screenshot: the window is smaller than 792x614"
    fail=1
fi
navy=$(count "$out/main.png" "#000080")
maroon=$(count "$out/main.png" "#800000")
echo "screenshot: hello.c: $navy pixels near #000080, $maroon near #800000"
[ "$navy" -gt 50 ] || { echo "screenshot: the comment is not highlighted"; fail=1; }
[ "$maroon" -gt 50 ] || { echo "screenshot: the string is not highlighted"; fail=1; }

shoot tests/fixtures/hello.txt "$out/plain.png" || { echo "screenshot: no screenshot of hello.txt"; exit 1; }
navy=$(count "$out/plain.png" "#000080")
maroon=$(count "$out/plain.png" "#800000")
echo "screenshot: hello.txt: $navy pixels near #000080, $maroon near #800000"
[ "$navy" -eq 0 ] || { echo "screenshot: plain text shows comment colours"; fail=1; }
[ "$maroon" -eq 0 ] || { echo "screenshot: plain text shows string colours"; fail=1; }
exit $fail

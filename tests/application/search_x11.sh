#!/usr/bin/env bash
# Search from the keyboard in the real program: find, find next, replace all, go to line and
# incremental search on a small file, saved and compared with the same edits made by sed; the
# find dialog's size is checked and build/screenshots/find.png saved while it is open.
# Exit 77 when a tool is missing (the caller skips). PENDREL_EXE runs that program instead of ./run.sh;
# PENDREL_SCREENSHOTS names the output folder (default build/screenshots).
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)

for tool in xvfb-run xauth xdotool import sed cmp; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "search-x11: $tool is missing (./test.sh installs xvfb, xauth, xdotool and imagemagick); skipped"
        exit 77
    fi
done

out=${PENDREL_SCREENSHOTS:-$root/build/screenshots}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'one needle\ntwo\nthree needle\nfour\n' > "$work/input.txt"
cp "$work/input.txt" "$work/doc.txt"
sed -e '1s/needle/piZn!/' -e '3s/needle/pin?/' -e '4s/^/# /' "$work/input.txt" > "$work/expected.txt"

XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" DOC="$work/doc.txt" \
PNG="$out/find.png" ROOT="$root" GEOM="$work/geometry" \
timeout 300 xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    unset QT_QPA_PLATFORM
    cd "$ROOT"
    if [ -n "${PENDREL_EXE:-}" ]; then "$PENDREL_EXE" "$DOC" & else ./run.sh "$DOC" & fi
    pid=$!
    finish() { kill $pid 2>/dev/null; wait $pid 2>/dev/null; exit $1; }
    wid=$(for _ in $(seq 1 360); do w=$(xdotool search --onlyvisible --name "^Pendrel Editor\$" 2>/dev/null | head -n 1); [ -n "$w" ] && break; sleep 0.5; done; echo "$w")
    if [ -z "$wid" ]; then echo "search-x11: the main window did not appear"; finish 1; fi
    sleep 1.5
    # No window manager runs here: the main window is given the focus (and so becomes the
    # active window whose shortcuts work) at the start and after each dialog.
    refocus() { xdotool windowfocus --sync "$wid" 2>/dev/null; sleep 0.3; }
    refocus
    keys() { xdotool key --delay 80 "$@"; sleep 0.3; }
    typed() { xdotool type --delay 80 "$1"; sleep 0.3; }
    dialog() {
        local d
        d=$(for _ in $(seq 1 40); do w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1); [ -n "$w" ] && break; sleep 0.5; done; echo "$w")
        if [ -z "$d" ]; then echo "search-x11: the dialog $1 did not appear" >&2; import -window root "$PNG.fail.png"; finish 1; fi
        sleep 0.5
        echo "$d"
    }
    keys ctrl+f
    d=$(dialog "^Find Text\$") || exit 1
    xdotool getwindowgeometry "$d" | sed -n "s/.*Geometry: //p" > "$GEOM"
    rm -f "$PNG"
    import -window root "$PNG" 2>/dev/null
    typed "needle"
    keys Return
    refocus
    typed "!"
    keys F3
    typed "?"
    keys ctrl+r
    dialog "^Replace With\$" >/dev/null || exit 1
    keys Tab
    typed "pin"
    keys alt+p alt+a
    refocus
    keys ctrl+g
    dialog "^Goto Line\$" >/dev/null || exit 1
    keys ctrl+a
    typed "4"
    keys Return
    refocus
    keys Home
    typed "# "
    keys ctrl+Home ctrl+q
    typed "pi"
    keys Escape
    typed "Z"
    keys ctrl+s
    sleep 1
    finish 0
'
status=$?
[ $status -eq 0 ] || { echo "search-x11: the session failed ($status)"; exit 1; }
fail=0
geometry=$(cat "$work/geometry" 2>/dev/null)
echo "search-x11: find dialog ${geometry:-missing}"
[ "$geometry" = "373x236" ] || { echo "search-x11: the find dialog is not 373x236"; fail=1; }
[ -s "$out/find.png" ] || { echo "search-x11: no screenshot of the find dialog"; fail=1; }
if ! cmp "$work/doc.txt" "$work/expected.txt"; then
    echo "search-x11: the saved file differs from sed's:"
    diff "$work/doc.txt" "$work/expected.txt"
    fail=1
fi
exit $fail

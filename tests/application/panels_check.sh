#!/usr/bin/env bash
# Panels check: starts the program on a virtual screen with a generated Clip Text file and a filled
# home folder; screenshots of the File Explorer, the Clip Text tree and Preferences (Ctrl+Shift+O,
# then Return and Alt+X); the store then holds "DefaultUncollapsed=0" and the "User Tools" key.
# Exit 77 when a tool is missing. PENDREL_EXE runs that program instead of ./run.sh;
# PENDREL_SCREENSHOTS names the output folder (default build/screenshots).
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)

for tool in xvfb-run xauth xdotool import; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "panels: $tool is missing (./test.sh installs xvfb, xauth, xdotool and imagemagick); skipped"
        exit 77
    fi
done

out=${PENDREL_SCREENSHOTS:-$root/build/screenshots}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/Documents" "$work/config/pendrel-editor" "$work/data" "$work/cache"
for n in notes.txt main.c report.rtf; do echo "sample" > "$work/home/$n"; done
# Clip Text: a group "Loops" with two snippets, and a snippet at the top level.
python3 - "$work/config/pendrel-editor/TextMemory.mem" <<'PY'
import sys
S = b'\xb6'
def line(parent, name, image, content=b''):
    return parent + S + name + S + image + S + b'0' + S + S + content + b'\r\n'
rtf = b'"{\\rtf1\\ansi for (;;)",\\par}'
data = line(b'', b'Loops', b'122') + line(b'0', b'For', b'62', rtf) + line(b'0', b'While', b'62', rtf) + \
       line(b'', b'Header comment', b'62', rtf)
open(sys.argv[1], 'wb').write(data)
PY

HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
OUT="$out" ROOT="$root" timeout 240 xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    unset QT_QPA_PLATFORM
    cd "$ROOT"
    if [ -n "${PENDREL_EXE:-}" ]; then "$PENDREL_EXE" & else ./run.sh & fi
    pid=$!
    wid=$(for _ in $(seq 1 360); do w=$(xdotool search --onlyvisible --name "^Pendrel Editor\$" 2>/dev/null | head -n 1); [ -n "$w" ] && break; sleep 0.5; done; echo "$w")
    if [ -z "$wid" ]; then echo "panels: the main window did not appear"; kill $pid; exit 1; fi
    sleep 2
    xdotool windowfocus --sync "$wid"
    sleep 0.5
    import -window root "$OUT/panels-explorer.png" || exit 1
    # View > Windows > File Explorer hides the explorer; the Clip Text tab beside it shows.
    xdotool key alt+v; sleep 0.5; xdotool key w; sleep 0.5; xdotool key f; sleep 1
    import -window root "$OUT/panels-cliptext.png" || exit 1
    xdotool windowfocus --sync "$wid"
    xdotool key ctrl+shift+o
    pref=$(for _ in $(seq 1 60); do w=$(xdotool search --onlyvisible --name "^Preferences\$" 2>/dev/null | head -n 1); [ -n "$w" ] && break; sleep 0.5; done; echo "$w")
    if [ -z "$pref" ]; then echo "panels: Preferences did not appear"; kill $pid; exit 1; fi
    sleep 1
    import -window root "$OUT/panels-preferences.png" || exit 1
    xdotool windowfocus --sync "$pref"
    xdotool key Return
    sleep 1
    xdotool windowfocus --sync "$wid"
    xdotool key alt+x
    for i in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
    if kill -0 $pid 2>/dev/null; then echo "panels: the program did not end on Alt+X"; kill $pid; exit 1; fi
    exit 0
' || exit 1

store="$work/config/pendrel-editor/HKEY_CURRENT_USER.txt"
fail=0
grep -q "DefaultUncollapsed=0" "$store" || { echo "panels: the store lacks DefaultUncollapsed=0"; fail=1; }
grep -q "User Tools\]" "$store" || { echo "panels: the store lacks the User Tools key"; fail=1; }
grep -q "Loops" "$work/config/pendrel-editor/TextMemory.mem" || { echo "panels: Clip Text file lost"; fail=1; }
echo "panels: screenshots in $out (panels-explorer.png, panels-cliptext.png, panels-preferences.png)"
exit $fail

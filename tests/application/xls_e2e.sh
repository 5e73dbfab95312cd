#!/usr/bin/env bash
# Workbook end to end: starts the program on a virtual screen with a copy of the two-sheet fixture,
# saves a screenshot, types a sum under A1:A3, gives it the "0.00" format through Format cells,
# saves with Ctrl+S and quits; LibreOffice's CSV of the saved file must then start row 4 with "10.00".
# Exit 77 when a tool is missing (the caller skips). PENDREL_EXE runs that program instead of ./run.sh;
# PENDREL_SCREENSHOTS names the output folder (default build/screenshots).
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)

for tool in xvfb-run xauth xdotool import convert soffice; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "xls_e2e: $tool is missing (./test.sh installs xvfb, xauth, xdotool, imagemagick and LibreOffice); skipped"
        exit 77
    fi
done

out=${PENDREL_SCREENSHOTS:-$root/build/screenshots}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp tests/fixtures/xls/two_sheets.xls "$work/two.xls"
before=$(md5sum < "$work/two.xls")

XDG_CONFIG_HOME="$work/config" BOOK="$work/two.xls" ROOT="$root" PNG="$out/xls_open.png" DIALOG="$out/xls_format.png" \
timeout 240 xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    unset QT_QPA_PLATFORM
    cd "$ROOT"
    if [ -n "${PENDREL_EXE:-}" ]; then "$PENDREL_EXE" "$BOOK" & else ./run.sh "$BOOK" & fi
    pid=$!
    find_window() {
        for _ in $(seq 1 360); do
            w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
            [ -n "$w" ] && { echo "$w"; return 0; }
            sleep 0.5
        done
        return 1
    }
    wid=$(find_window "^Pendrel Editor\$") || { echo "xls_e2e: the main window did not appear"; kill $pid; exit 1; }
    sleep 2
    import -window root "$PNG" 2>/dev/null
    xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    sleep 0.5
    xdotool key --delay 120 ctrl+Home Down Down Down
    xdotool type --delay 60 "=SUM(A1:A3)"
    xdotool key --delay 120 Return Up
    sleep 0.5
    # X&LS Edit by its letter, then down the menu to "Format Cells".
    xdotool key --delay 200 alt+l Down Down Down Down Down Return
    dlg=$(find_window "^Format cells\$") || { echo "xls_e2e: Format cells did not open"; kill $pid; exit 1; }
    sleep 1
    import -window root "$DIALOG" 2>/dev/null
    xdotool windowfocus --sync "$dlg" 2>/dev/null
    xdotool key --delay 250 alt+n Tab Down Return
    sleep 1
    xdotool windowfocus --sync "$wid" 2>/dev/null
    xdotool key --delay 200 ctrl+s
    sleep 2
    xdotool key --delay 200 alt+x
    for _ in $(seq 1 40); do kill -0 $pid 2>/dev/null || break; sleep 0.5; done
    if kill -0 $pid 2>/dev/null; then
        echo "xls_e2e: the program did not exit"
        import -window root "${PNG%.png}_stuck.png" 2>/dev/null
        kill $pid
        exit 1
    fi
    exit 0
' || exit 1

if [ "$(md5sum < "$work/two.xls")" = "$before" ]; then
    echo "xls_e2e: the workbook was not saved"
    exit 1
fi
# The CSV filter's last option writes the cells as they are shown.
soffice --headless -env:UserInstallation=file://"$work/lo" \
    --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true' --outdir "$work/csv" "$work/two.xls" \
    >/dev/null 2>&1
row4=$(sed -n 4p "$work/csv/two.csv")
echo "xls_e2e: row 4 is \"$row4\""
case "$row4" in
    10.00*) exit 0 ;;
    *) echo "xls_e2e: row 4 does not start with 10.00"; exit 1 ;;
esac

#!/usr/bin/env bash
# Print check on a virtual screen: a generated rich letter (bold heading, a red word, bullets) opens
# as rich text, Ctrl+P and Return print it to the proposed PDF in the home folder, and Help > About shows the About box.
# Then a two-sheet workbook opens, prints the same way (one page a sheet) and shows its print preview. Temporary HOME and
# XDG folders. Exit 77 when a tool is missing (the caller skips). PENDREL_EXE runs that program
# instead of ./run.sh; PENDREL_SCREENSHOTS names the output folder (default build/screenshots).
set -uo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)

for tool in xvfb-run xauth xdotool import convert pdftotext; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "print_check: $tool is missing (./test.sh installs xvfb, xauth, xdotool, imagemagick and poppler-utils); skipped"
        exit 77
    fi
done

out=${PENDREL_SCREENSHOTS:-$root/build/screenshots}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
cat > "$work/letter.rtf" <<'LETTER'
{\rtf1\ansi{\fonttbl{\f0 Arial;}}{\colortbl;\red255\green0\blue0;}\f0\fs32
{\b Letter heading}\par
\fs24 This letter has one \fs48{\cf1 RED WORD}\fs24  in it.\par
{\pntext\'b7\tab}{\*\pn\pnlvlblt{\pntxtb\'b7}}\fi-360\li720 first bullet\par
{\pntext\'b7\tab}second bullet\par
\pard The end.\par}
LETTER
cp tests/fixtures/xls/two_sheets.xls "$work/book.xls"

HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache" \
OUT="$out" WORK="$work" ROOT="$root" \
timeout 300 xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    unset QT_QPA_PLATFORM
    cd "$ROOT"
    if [ -n "${PENDREL_EXE:-}" ]; then "$PENDREL_EXE" "$WORK/letter.rtf" & else ./run.sh "$WORK/letter.rtf" & fi
    pid=$!
    trap "kill $pid 2>/dev/null" EXIT
    wid=$(for _ in $(seq 1 360); do w=$(xdotool search --onlyvisible --name "^Pendrel Editor\$" 2>/dev/null | head -n 1); [ -n "$w" ] && break; sleep 0.5; done; echo "$w")
    [ -n "$wid" ] || { echo "print_check: the main window did not appear"; exit 1; }
    # The document may paint a while after the window shows (slow under sanitizers): shoot until
    # the red word is there, or give the last shot to the checks below.
    for _ in $(seq 1 40); do
        sleep 0.5
        import -window root "$OUT/letter.png" || continue
        n=$(convert "$OUT/letter.png" -alpha off -fuzz 10% -fill black +opaque "#FF0000" -fill white -opaque "#FF0000" \
            -format "%[fx:int(mean*w*h+0.5)]" info: 2>/dev/null)
        [ "${n:-0}" -gt 0 ] && break
    done
    [ -s "$OUT/letter.png" ] || { echo "print_check: no screenshot of the letter"; exit 1; }
    # No window manager runs here: the main window is given the focus first.
    xdotool windowfocus --sync "$wid" 2>/dev/null
    sleep 0.5
    xdotool key --delay 80 ctrl+p
    dlg=$(for _ in $(seq 1 60); do w=$(xdotool search --onlyvisible --name "^Print" 2>/dev/null | head -n 1); [ -n "$w" ] && break; sleep 0.5; done; echo "$w")
    [ -n "$dlg" ] || { echo "print_check: the print dialog did not appear"; import -window root "$OUT/print-fail.png"; exit 1; }
    sleep 1
    import -window root "$OUT/print-dialog.png" 2>/dev/null
    xdotool windowfocus --sync "$dlg" 2>/dev/null
    xdotool key Return
    for i in $(seq 1 60); do [ -s "$HOME/letter.pdf" ] && break; sleep 0.5; done
    [ -s "$HOME/letter.pdf" ] || { echo "print_check: $HOME/letter.pdf was not written"; exit 1; }
    sleep 1
    cp "$HOME/letter.pdf" "$OUT/letter.pdf"
    xdotool windowfocus --sync "$wid" 2>/dev/null
    sleep 0.5
    xdotool key --delay 80 alt+h
    sleep 0.5
    xdotool key --delay 80 a
    about=$(for _ in $(seq 1 60); do w=$(xdotool search --onlyvisible --name "^About program\$" 2>/dev/null | head -n 1); [ -n "$w" ] && break; sleep 0.5; done; echo "$w")
    [ -n "$about" ] || { echo "print_check: the About box did not appear"; import -window root "$OUT/about-fail.png"; exit 1; }
    sleep 1
    import -window root "$OUT/about.png" || { echo "print_check: no screenshot of the About box"; exit 1; }
    xdotool windowfocus --sync "$about" 2>/dev/null
    xdotool key Return
    sleep 0.5
    kill $pid 2>/dev/null
    wait $pid 2>/dev/null

    # The workbook: printed through the dialog, then previewed from File > Print Preview.
    if [ -n "${PENDREL_EXE:-}" ]; then "$PENDREL_EXE" "$WORK/book.xls" & else ./run.sh "$WORK/book.xls" & fi
    pid=$!
    wid=$(for _ in $(seq 1 360); do w=$(xdotool search --onlyvisible --name "^Pendrel Editor\$" 2>/dev/null | head -n 1); [ -n "$w" ] && break; sleep 0.5; done; echo "$w")
    [ -n "$wid" ] || { echo "print_check: the main window did not appear for the workbook"; exit 1; }
    sleep 2
    import -window root "$OUT/workbook.png" 2>/dev/null
    xdotool windowfocus --sync "$wid" 2>/dev/null
    sleep 0.5
    xdotool key --delay 80 ctrl+p
    dlg=$(for _ in $(seq 1 60); do w=$(xdotool search --onlyvisible --name "^Print" 2>/dev/null | head -n 1); [ -n "$w" ] && break; sleep 0.5; done; echo "$w")
    [ -n "$dlg" ] || { echo "print_check: the print dialog did not appear for the workbook"; import -window root "$OUT/print-fail.png"; exit 1; }
    sleep 1
    xdotool windowfocus --sync "$dlg" 2>/dev/null
    xdotool key Return
    for i in $(seq 1 60); do [ -s "$HOME/book.pdf" ] && break; sleep 0.5; done
    [ -s "$HOME/book.pdf" ] || { echo "print_check: $HOME/book.pdf was not written"; exit 1; }
    sleep 1
    cp "$HOME/book.pdf" "$OUT/book.pdf"
    xdotool windowfocus --sync "$wid" 2>/dev/null
    sleep 0.5
    xdotool key --delay 80 alt+f
    sleep 0.5
    xdotool key --delay 80 w
    prev=$(for _ in $(seq 1 60); do w=$(xdotool search --onlyvisible --name "Print Preview" 2>/dev/null | head -n 1); [ -n "$w" ] && break; sleep 0.5; done; echo "$w")
    [ -n "$prev" ] || { echo "print_check: the print preview did not appear"; import -window root "$OUT/preview-fail.png"; exit 1; }
    sleep 2
    import -window root "$OUT/print-preview.png" || { echo "print_check: no screenshot of the preview"; exit 1; }
    xdotool windowfocus --sync "$prev" 2>/dev/null
    xdotool key Escape
    exit 0
'
status=$?
[ $status -eq 0 ] || exit $status

fail=0
# Pixels within 10% of a colour.
count() {
    convert "$1" -alpha off -fuzz ${3:-10}% -fill black +opaque "$2" -fill white -opaque "$2" \
        -format "%[fx:int(mean*w*h+0.5)]" info:
}
red=$(count "$out/letter.png" "#FF0000")
echo "print_check: letter.png: $red pixels near #FF0000"
[ "$red" -gt 50 ] || { echo "print_check: the red word is not red on screen"; fail=1; }
text=$(pdftotext -layout "$out/letter.pdf" -)
echo "$text" | grep -q "Letter heading" || { echo "print_check: the PDF lacks the heading"; fail=1; }
echo "$text" | grep -q "first bullet" || { echo "print_check: the PDF lacks the bullets"; fail=1; }
echo "$text" | grep -q "letter.rtf" || { echo "print_check: the PDF lacks the caption"; fail=1; }
echo "$text" | grep -q "Page 1 of 1" || { echo "print_check: the PDF lacks the footer"; fail=1; }
red=$(pdftoppm -r 200 -png -f 1 -l 1 "$out/letter.pdf" "$work/page" >/dev/null 2>&1 && count "$work/page-1.png" "#FF0000" 20 || echo 0)
echo "print_check: printed page: $red pixels near #FF0000"
[ "$red" -gt 5 ] || { echo "print_check: the printout lost the red word"; fail=1; }
book=$(pdftotext -layout "$out/book.pdf" -)
pages=$(pdfinfo "$out/book.pdf" 2>/dev/null | sed -n 's/^Pages: *//p')
[ "$pages" = "2" ] || { echo "print_check: the workbook printed $pages pages, not one a sheet"; fail=1; }
echo "$book" | grep -q "book.xls - Numbers" || { echo "print_check: the workbook PDF lacks its first sheet's header"; fail=1; }
echo "$book" | grep -q "book.xls - Notes" || { echo "print_check: the workbook PDF lacks its second sheet's header"; fail=1; }
echo "$book" | grep -q "three" || { echo "print_check: the workbook PDF lacks a cell's text"; fail=1; }
# The cells' texts are drawn where the rows are: dark pixels below the column headers, at 96 dpi
# (body from 72 px, column headers 20 px high, three rows).
dark=$(pdftoppm -r 96 -gray -singlefile -f 1 -l 1 -x 48 -y 93 -W 300 -H 52 "$out/book.pdf" "$work/cells" >/dev/null 2>&1 &&
       convert "$work/cells.pgm" -threshold 37% -negate -format "%[fx:int(mean*w*h+0.5)]" info: 2>/dev/null || echo 0)
echo "print_check: printed cells: $dark dark pixels"
[ "${dark:-0}" -gt 40 ] || { echo "print_check: the workbook's cell texts are not visible on the page"; fail=1; }
[ -s "$out/print-preview.png" ] || { echo "print_check: no preview screenshot"; fail=1; }
[ $fail -eq 0 ] && echo "print_check: passed ($out/letter.png, $out/about.png, $out/letter.pdf, $out/workbook.png, $out/book.pdf, $out/print-preview.png)"
exit $fail

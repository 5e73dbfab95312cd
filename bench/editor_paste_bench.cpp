// Paste benchmark: 10,000 lines pasted into the middle of a 200,000-line C file, then one Undo;
// the same paste and undo in the peer editor component.
#include "BenchApplication.h"
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>

#include <chrono>
#include <string>
#include <vector>

#ifdef PENDREL_HAVE_QSCINTILLA
#include <Qsci/qscilexercpp.h>
#include <Qsci/qsciscintilla.h>
#endif

#include "CppSourceGenerator.h"
#include "editor/view/EasyEditor.h"
#include "editor/syntax/EasyParser.h"
#include "platform/Clipboard.h"
#include "platform/qt/QtEditorHost.h"

namespace pendrel {
namespace {

// Column 0 of row DocumentLines / 2 (row 100,000) is where each paste lands; after Undo the editor
// must be back to exactly this many lines.
constexpr int DocumentLines = 200'000;
constexpr int PastedLines = 10'000;
constexpr int ClientW = 1280;
constexpr int ClientH = 960;

// The first Count lines of generated C source.
std::vector<std::string> CppLines(int Count, uint32_t Seed)
{
    std::vector<std::string> lines;
    // The first guess is 40 bytes a line: 10,000 lines ask the generator for 400,000 bytes, then
    // 800,000, and so on until the text holds enough lines.
    size_t bytes = static_cast<size_t>(Count) * 40;
    for (;;) {
        const std::string text = bench::GenerateCppSource(bytes, Seed);
        // Each pass starts over from a fresh text of the new size with the same seed, so partial
        // results from a short pass are thrown away.
        lines.clear();
        size_t start = 0;
        // A final piece with no newline is kept as a line, and splitting stops at Count, so any
        // extra generated text is dropped.
        while (start < text.size() && static_cast<int>(lines.size()) < Count) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        // The loop ends only by returning; otherwise the byte budget doubles and the generator
        // runs again.
        if (static_cast<int>(lines.size()) >= Count)
            return lines;
        bytes *= 2;
    }
}

// The separator goes only between lines, never after the last one: {"a","b"} with "\r\n" gives
// "a\r\nb", and an empty list gives an empty string.
std::string Join(const std::vector<std::string>& Lines, const char* Break)
{
    std::string out;
    for (size_t i = 0; i < Lines.size(); ++i) {
        if (i > 0)
            out += Break;
        out += Lines[i];
    }
    return out;
}

const std::vector<std::string>& Document()
{
    // A function-local static, built on first use and shared by both benchmarks, so both editors
    // load identical text.
    static const std::vector<std::string> lines = CppLines(DocumentLines, 20240613);
    return lines;
}

const std::string& Pasted()
{
    // The pasted block uses CRLF breaks, while the peer's document is joined with LF below; 10,000
    // lines give 9,999 breaks.
    static const std::string text = Join(CppLines(PastedLines, 77), "\r\n");
    return text;
}

// Written by BM_PasteMiddle and read by the peer benchmark to form ratios; they stay 0 when our
// benchmark did not run or ran no iterations.
double gOursPasteMs = 0;
double gOursUndoMs = 0;

double MsSince(std::chrono::steady_clock::time_point Start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
}

void BM_PasteMiddle(benchmark::State& state)
{
    bench::EnsureWidgetsApplication();
    const std::string scheme = bench::CppSchemeText();
    TEasyEditorParser parser;
    if (!scheme.empty())
        parser.SetRulesText(scheme);
    TQtEditorHost window;
    window.resize(ClientW, ClientH);
    window.show();
    // Handles the events queued by show() before the editor is attached, so that work falls
    // outside the timed loop.
    QCoreApplication::processEvents();
    TEasyEdit edit;
    edit.SetScrollBars(TScrollStyle::ssBoth);
    edit.SetHost(&window);
    if (!scheme.empty())
        edit.SetParser(&parser);
    TStringList lines;
    for (const std::string& s : Document())
        lines.Add(s);
    edit.SetLines(lines);
    edit.SetCaretPos({0, DocumentLines / 2});
    // Paints once before the loop so the first iteration does not also pay for the initial full
    // paint.
    window.repaint();
    // The clipboard is set once; every iteration pastes the same text.
    Clipboard().SetText(Pasted());

    double pasteMs = 0, undoMs = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        edit.PasteFromClipboard();
        window.repaint();
        const double paste = MsSince(t0);
        // Overwritten on each iteration, so only the last paste's line count is reported.
        state.counters["lines_after_paste"] = edit.GetLineCount();
        t0 = std::chrono::steady_clock::now();
        edit.EditSource().Undo();
        window.repaint();
        const double undo = MsSince(t0);
        // SetIterationTime takes seconds, so the millisecond sum is divided by 1000.
        state.SetIterationTime((paste + undo) / 1000.0);
        pasteMs += paste;
        undoMs += undo;
        // Without a full undo, the next iteration would paste into a grown document and its
        // timings would not be comparable, so the run stops.
        if (edit.GetLineCount() != DocumentLines) {
            state.SkipWithError("Undo did not restore the line count");
            break;
        }
    }
    // Detaches the editor from the window before either goes out of scope.
    edit.SetHost(nullptr);
    if (state.iterations() > 0) {
        gOursPasteMs = pasteMs / static_cast<double>(state.iterations());
        gOursUndoMs = undoMs / static_cast<double>(state.iterations());
        state.counters["paste_ms"] = gOursPasteMs;
        state.counters["undo_ms"] = gOursUndoMs;
    }
}
// Five fixed iterations, each timed manually as paste plus undo, including their repaints.
BENCHMARK(BM_PasteMiddle)->Name("EditorInput/PasteMiddle")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The peer with its C++ lexer: the same file, the same clipboard text, paste and one undo.
void BM_PasteMiddlePeer(benchmark::State& state)
{
#ifdef PENDREL_HAVE_QSCINTILLA
    bench::EnsureWidgetsApplication();
    QsciScintilla editor;
    QsciLexerCPP lexer;
    editor.setLexer(&lexer);
    editor.resize(ClientW, ClientH);
    editor.show();
    const std::string text = Join(Document(), "\n");
    // fromLatin1 maps each byte to one character, so the peer gets the same bytes our editor
    // loaded.
    editor.setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    // Row 100,000, column 0: the same spot as our caret.
    editor.setCursorPosition(DocumentLines / 2, 0);
    editor.repaint();
    QCoreApplication::processEvents();
    // The same CRLF text that our editor pastes.
    QGuiApplication::clipboard()->setText(
        QString::fromLatin1(Pasted().data(), static_cast<qsizetype>(Pasted().size())));

    double pasteMs = 0, undoMs = 0;
    // Same timing shape as ours, but without the line-count check after the undo.
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        editor.paste();
        editor.repaint();
        const double paste = MsSince(t0);
        t0 = std::chrono::steady_clock::now();
        editor.undo();
        editor.repaint();
        const double undo = MsSince(t0);
        state.SetIterationTime((paste + undo) / 1000.0);
        pasteMs += paste;
        undoMs += undo;
    }
    if (state.iterations() > 0) {
        const double paste = pasteMs / static_cast<double>(state.iterations());
        const double undo = undoMs / static_cast<double>(state.iterations());
        state.counters["paste_ms"] = paste;
        state.counters["undo_ms"] = undo;
        // Ratios need BM_PasteMiddle to have run earlier in this process; with our paste at 120 ms
        // and the peer at 60 ms, the ratio is 2.0.
        if (gOursPasteMs > 0 && paste > 0)
            state.counters["ours_over_peer_paste"] = gOursPasteMs / paste;
        if (gOursUndoMs > 0 && undo > 0)
            state.counters["ours_over_peer_undo"] = gOursUndoMs / undo;
    }
#else
    // When the peer is not compiled in, this benchmark reports as skipped instead of timing
    // nothing.
    state.SkipWithError("peer component not installed (Debian libqscintilla2-qt6-dev)");
#endif
}
BENCHMARK(BM_PasteMiddlePeer)
    ->Name("EditorInput/PasteMiddle/Peer/QScintilla")
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pendrel

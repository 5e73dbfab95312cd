// Rich editor benchmarks on a generated 10,000-paragraph document in an off-screen 1280x960 window: typing with
// a repaint per key, and re-laying every row after a resize; the same work in the toolkit's rich text editor.
#include "BenchApplication.h"
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextImageFormat>
#include <QTextList>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "RichTextGenerator.h"
#include "editor/rich/EasyRichEdit.h"
#include "platform/qt/QtEditorHost.h"

namespace pendrel {
namespace {

// Document size, the paragraph the caret types into, the keys per pass, and the host window's size
// in pixels.
constexpr int Paragraphs = 10'000;
constexpr int CaretParagraph = 5'000;
constexpr int TypedKeys = 1'000;
constexpr int ClientW = 1280;
constexpr int ClientH = 960;

// Generated once and shared, so every benchmark here works on the same paragraphs.
const std::vector<bench::TRichParaSpec>& Document()
{
    static const std::vector<bench::TRichParaSpec> d = bench::GenerateRichParagraphs(Paragraphs);
    return d;
}

char TypedChar(int I) { return I % 6 == 5 ? ' ' : static_cast<char>('a' + I % 26); }
// Qt's letter key codes run consecutively from Key_A, so 'c' maps to Key_A + 2.
int KeyOf(char C) { return C == ' ' ? Qt::Key_Space : Qt::Key_A + (C - 'a'); }

struct TTimes {
    double Median = 0;
    double P99 = 0;
};

// Sorts its own copy. The median is the element at n / 2, the upper one for even n; P99 is at n *
// 99 / 100 capped at n - 1, so 1 000 samples give index 990. An empty list gives zeros.
TTimes Summarize(std::vector<double> Ms)
{
    TTimes t;
    if (Ms.empty())
        return t;
    std::sort(Ms.begin(), Ms.end());
    t.Median = Ms[Ms.size() / 2];
    t.P99 = Ms[std::min(Ms.size() - 1, Ms.size() * 99 / 100)];
    return t;
}

// The calling thread's CPU time in milliseconds: per-key figures that the machine's load does not inflate.
double ThreadCpuMs()
{
    // CLOCK_THREAD_CPUTIME_ID counts only this thread's CPU time, in seconds plus nanoseconds.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Set by our two benchmarks and read by the QTextEdit peers for ours_over_peer; 0 means ours has
// not run.
double gOursTypingMs = 0;
double gOursRelayoutMs = 0;

// ---- ours ----

void BM_RichTyping(benchmark::State& state)
{
    bench::EnsureWidgetsApplication();
    // The host window is sized, shown and given an event-loop pass before the editor is attached
    // to it.
    TQtEditorHost host;
    host.resize(ClientW, ClientH);
    host.show();
    QCoreApplication::processEvents();
    TEasyRichEdit edit;
    edit.SetScrollBars(TScrollStyle::ssVertical);
    edit.SetHost(&host);
    bench::BuildRichDocument(edit, Document());
    std::vector<double> ms, cpu;
    // Length of the target line before typing, for the typed_ok check.
    const int before = edit.EditSource().LineLength(CaretParagraph);
    for (auto _ : state) {
        // Each pass starts with the caret at the start of paragraph 5 000, scrolled into view and
        // painted, before any key is timed.
        edit.SetCaretPos({0, CaretParagraph});
        edit.ScrollCaretIntoView();
        host.repaint();
        // Cleared each pass, so the summaries describe the last pass only; with Iterations(1)
        // there is just one.
        ms.clear();
        cpu.clear();
        const auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < TypedKeys; ++i) {
            const char c = TypedChar(i);
            const double c0 = ThreadCpuMs();
            const auto t0 = std::chrono::steady_clock::now();
            // sendEvent delivers press and release synchronously and repaint paints at once, so
            // each sample covers one key's edit and its paint.
            QKeyEvent press(QEvent::KeyPress, KeyOf(c), Qt::NoModifier, QString(QChar(c)));
            QApplication::sendEvent(&host, &press);
            QKeyEvent release(QEvent::KeyRelease, KeyOf(c), Qt::NoModifier, QString(QChar(c)));
            QApplication::sendEvent(&host, &release);
            host.repaint();
            const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - t0;
            ms.push_back(spent.count());
            // This thread's CPU time for the same key, beside the wall time.
            cpu.push_back(ThreadCpuMs() - c0);
        }
        const std::chrono::duration<double> total = std::chrono::steady_clock::now() - started;
        // Manual time is the whole 1 000-key pass, set-up excluded.
        state.SetIterationTime(total.count());
    }
    const TTimes t = Summarize(ms);
    gOursTypingMs = t.Median;
    state.counters["median_ms"] = t.Median;
    state.counters["p99_ms"] = t.P99;
    const TTimes c = Summarize(cpu);
    state.counters["cpu_median_ms"] = c.Median;
    state.counters["cpu_p99_ms"] = c.P99;
    // 1 when the line grew by at least TypedKeys characters.
    state.counters["typed_ok"] = edit.EditSource().LineLength(CaretParagraph) >= before + TypedKeys ? 1 : 0;
    // The editor is detached from the host before either is destroyed.
    edit.SetHost(nullptr);
}
BENCHMARK(BM_RichTyping)->Name("RichEdit/Typing")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RichRelayoutToEnd(benchmark::State& state)
{
    bench::EnsureWidgetsApplication();
    TQtEditorHost host;
    host.resize(ClientW, ClientH);
    host.show();
    QCoreApplication::processEvents();
    TEasyRichEdit edit;
    edit.SetScrollBars(TScrollStyle::ssVertical);
    edit.SetHost(&host);
    bench::BuildRichDocument(edit, Document());
    int rows = 0;
    for (auto _ : state) {
        // Set-up is untimed: back to 1280 wide, caret at the top, events handled and a paint done.
        state.PauseTiming();
        host.resize(ClientW, ClientH);
        edit.SetCaretPos({0, 0});
        edit.ScrollCaretIntoView();
        QCoreApplication::processEvents();
        host.repaint();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        // Timed part: narrowing to 1000 pixels, processing the resize, Ctrl+End to the last line,
        // and a paint there.
        host.resize(1000, ClientH);
        QCoreApplication::processEvents();
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QApplication::sendEvent(&host, &end);
        host.repaint();
        const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - t0;
        // Each iteration overwrites the figure, so the peer compares against the last one.
        gOursRelayoutMs = spent.count();
        rows = edit.WrapList()->Count();
    }
    state.counters["rows"] = rows;
    // 1 when the caret is on the last line.
    state.counters["at_end"] = edit.GetCaretPos().Y == edit.GetLineCount() - 1 ? 1 : 0;
    edit.SetHost(nullptr);
}
BENCHMARK(BM_RichRelayoutToEnd)->Name("RichEdit/RelayoutToEnd")->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- the toolkit's rich text editor on the same document ----

void BuildPeerDocument(QTextDocument& Doc)
{
    // One 64 by 48 yellow image registered under the name "picture"; every image paragraph refers
    // to it by that name and sizes it from its spec.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    Doc.addResource(QTextDocument::ImageResource, QUrl("picture"), picture);
    QTextCursor c(&Doc);
    c.beginEditBlock();
    bool first = true;
    for (const bench::TRichParaSpec& p : Document()) {
        QTextBlockFormat bf;
        switch (p.Alignment) {
        case paCenter: bf.setAlignment(Qt::AlignHCenter); break;
        case paRight: bf.setAlignment(Qt::AlignRight); break;
        case paJustify: bf.setAlignment(Qt::AlignJustify); break;
        default: bf.setAlignment(Qt::AlignLeft); break;
        }
        // The first paragraph takes over the document's existing empty block and later ones start
        // a new block, so no blank block is left at the top.
        if (first)
            c.setBlockFormat(bf);
        else
            c.insertBlock(bf);
        first = false;
        // createList makes the current block the first item of a new disc list.
        if (p.Numbering == pnBullets) {
            QTextListFormat lf;
            lf.setStyle(QTextListFormat::ListDisc);
            c.createList(lf);
        }
        if (p.PictureWidth > 0) {
            QTextImageFormat img;
            img.setName("picture");
            img.setWidth(p.PictureWidth);
            img.setHeight(p.PictureHeight);
            c.insertImage(img);
        }
        for (const bench::TRichRunSpec& r : p.Runs) {
            QTextCharFormat f;
            f.setFontFamilies({"Times New Roman"});
            f.setFontPointSize(r.Size);
            f.setFontWeight(r.Style.Contains(fsBold) ? QFont::Bold : QFont::Normal);
            f.setFontItalic(r.Style.Contains(fsItalic));
            // Color holds red in the low byte, then green, then blue: 0xC00000 gives QColor(0, 0,
            // 192).
            f.setForeground(QColor(r.Color & 0xFF, (r.Color >> 8) & 0xFF, (r.Color >> 16) & 0xFF));
            c.insertText(QString::fromLatin1(r.Text.data(), static_cast<int>(r.Text.size())), f);
        }
    }
    c.endEditBlock();
}

void BM_PeerTyping(benchmark::State& state)
{
    bench::EnsureWidgetsApplication();
    QTextEdit editor;
    editor.resize(ClientW, ClientH);
    BuildPeerDocument(*editor.document());
    editor.show();
    QCoreApplication::processEvents();
    std::vector<double> ms;
    for (auto _ : state) {
        // Cursor at the start of block 5 000, the same place as ours.
        QTextCursor c(editor.document()->findBlockByNumber(CaretParagraph));
        editor.setTextCursor(c);
        editor.ensureCursorVisible();
        editor.repaint();
        ms.clear();
        const auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < TypedKeys; ++i) {
            const char ch = TypedChar(i);
            const auto t0 = std::chrono::steady_clock::now();
            QKeyEvent press(QEvent::KeyPress, KeyOf(ch), Qt::NoModifier, QString(QChar(ch)));
            // Keys go to the viewport, and the viewport is repainted synchronously after each key.
            QApplication::sendEvent(editor.viewport(), &press);
            QKeyEvent release(QEvent::KeyRelease, KeyOf(ch), Qt::NoModifier, QString(QChar(ch)));
            QApplication::sendEvent(editor.viewport(), &release);
            editor.viewport()->repaint();
            const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - t0;
            ms.push_back(spent.count());
        }
        const std::chrono::duration<double> total = std::chrono::steady_clock::now() - started;
        state.SetIterationTime(total.count());
    }
    const TTimes t = Summarize(ms);
    state.counters["median_ms"] = t.Median;
    state.counters["p99_ms"] = t.P99;
    // Above 1 means ours took longer per key at the median.
    if (t.Median > 0 && gOursTypingMs > 0)
        state.counters["ours_over_peer"] = gOursTypingMs / t.Median;
}
BENCHMARK(BM_PeerTyping)->Name("RichEdit/Typing/QTextEdit")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PeerRelayoutToEnd(benchmark::State& state)
{
    bench::EnsureWidgetsApplication();
    QTextEdit editor;
    editor.resize(ClientW, ClientH);
    BuildPeerDocument(*editor.document());
    editor.show();
    QCoreApplication::processEvents();
    double last = 0;
    for (auto _ : state) {
        state.PauseTiming();
        editor.resize(ClientW, ClientH);
        // Untimed reset: full width, cursor at the start, events handled and a paint done.
        editor.moveCursor(QTextCursor::Start);
        QCoreApplication::processEvents();
        editor.repaint();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        editor.resize(1000, ClientH);
        QCoreApplication::processEvents();
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QApplication::sendEvent(editor.viewport(), &end);
        editor.viewport()->repaint();
        const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - t0;
        last = spent.count();
    }
    // 1 when the cursor ended at the end of the document.
    state.counters["at_end"] = editor.textCursor().atEnd() ? 1 : 0;
    if (last > 0 && gOursRelayoutMs > 0)
        state.counters["ours_over_peer"] = gOursRelayoutMs / last;
}
BENCHMARK(BM_PeerRelayoutToEnd)->Name("RichEdit/RelayoutToEnd/QTextEdit")->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pendrel

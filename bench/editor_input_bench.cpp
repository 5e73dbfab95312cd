// Typing benchmark: key events typed at the end of a 1,000,000-line C file on the Qt window, each
// followed by the repaint of what it invalidated; the same keys typed into the peer editor component.
#include "BenchApplication.h"
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef PENDREL_HAVE_QSCINTILLA
#include <Qsci/qscilexercpp.h>
#include <Qsci/qsciscintilla.h>
#endif

#include "CppSourceGenerator.h"
#include "editor/view/EasyEditor.h"
#include "editor/syntax/EasyParser.h"
#include "platform/qt/QtEditorHost.h"

namespace pendrel {
namespace {

// DocumentLines is the size of the document each editor holds; the peer gets the same text.
constexpr int DocumentLines = 1'000'000;
constexpr int TypedKeys = 1'000;
// Both editors use this client size, so they paint the same area.
constexpr int ClientW = 1280;
constexpr int ClientH = 960;

// The generated C source cut or repeated to exactly DocumentLines lines.
const std::string& Document()
{
    // The chunk is walked line by line and restarted from its beginning until DocumentLines lines
    // are taken. Each line keeps its newline; a chunk with no final newline has its last line
    // taken up to the last character.
    static const std::string text = [] {
        const std::string chunk = bench::GenerateCppSource(8'000'000);
        std::string out;
        int lines = 0;
        while (lines < DocumentLines) {
            size_t from = 0;
            while (lines < DocumentLines && from < chunk.size()) {
                size_t nl = chunk.find('\n', from);
                if (nl == std::string::npos)
                    nl = chunk.size() - 1;
                out.append(chunk, from, nl - from + 1);
                from = nl + 1;
                ++lines;
            }
        }
        return out;
    }();
    return text;
}

// The characters typed: printable, a blank every sixth.
char TypedChar(int I) { return I % 6 == 5 ? ' ' : static_cast<char>('a' + I % 26); }

int KeyOf(char C) { return C == ' ' ? Qt::Key_Space : Qt::Key_A + (C - 'a'); }

struct TTimes {
    double Median = 0;
    double P99 = 0;
};

// The vector is taken by value, so sorting leaves the caller's order by key intact. With 1,000
// samples, the median is element 500 and the 99th percentile element 990 of the sorted copy. An
// empty vector gives zeros.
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

// BM_TypingBurst sets this for the peer's ratio. It stays 0 unless that benchmark ran first in the
// same process.
double gOursMedianMs = 0;

// The peer takes a quarter of a second and more per key on this document: by default it types the
// first 100 of the same keys; PENDREL_PEER_KEYS=1000 runs all of them (about eight minutes).
int PeerKeys()
{
    // An unset, zero, negative or non-numeric value gives 100. A value above TypedKeys is capped,
    // so "5000" gives 1000.
    const char* v = std::getenv("PENDREL_PEER_KEYS");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? std::min(n, TypedKeys) : 100;
}

void BM_TypingBurst(benchmark::State& state)
{
    bench::EnsureWidgetsApplication();
    const std::string scheme = bench::CppSchemeText();
    if (scheme.empty()) {
        state.SkipWithError("CPP.xs not found");
        return;
    }
    TEasyEditorParser parser;
    parser.SetRulesText(scheme);
    TQtEditorHost host;
    host.resize(ClientW, ClientH);
    // The window is shown and pending events are processed, so it is mapped before any key is
    // timed.
    host.show();
    QCoreApplication::processEvents();
    TEasyEdit edit;
    edit.SetScrollBars(TScrollStyle::ssBoth);
    edit.SetHost(&host);
    edit.SetParser(&parser);
    edit.Lines().SetText(Document());
    std::vector<double> ms;
    for (auto _ : state) {
        // The caret goes to the end of the last line and the view is repainted once before the
        // clock starts, so the scroll to the end is not charged to the first key.
        const int last = edit.GetLineCount() - 1;
        edit.SetCaretPos({edit.EditSource().LineLength(last), last});
        edit.ScrollCaretIntoView();
        host.repaint();
        // The samples are cleared each iteration, so the summary describes the last one.
        ms.clear();
        const auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < TypedKeys; ++i) {
            const char c = TypedChar(i);
            const auto t0 = std::chrono::steady_clock::now();
            QKeyEvent press(QEvent::KeyPress, KeyOf(c), Qt::NoModifier, QString(QChar(c)));
            // sendEvent delivers synchronously, so the edit has handled the key by the time it
            // returns.
            QApplication::sendEvent(&host, &press);
            QKeyEvent release(QEvent::KeyRelease, KeyOf(c), Qt::NoModifier, QString(QChar(c)));
            QApplication::sendEvent(&host, &release);
            // Update paints what the key invalidated, so each sample covers key handling plus
            // repaint.
            host.Update();
            const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - t0;
            ms.push_back(spent.count());
        }
        const std::chrono::duration<double> total = std::chrono::steady_clock::now() - started;
        state.SetIterationTime(total.count());
    }
    const TTimes t = Summarize(ms);
    // With PENDREL_BENCH_TRACE set, every key that took over 2 ms is listed by index on standard
    // error.
    if (std::getenv("PENDREL_BENCH_TRACE"))
        for (size_t i = 0; i < ms.size(); ++i)
            if (ms[i] > 2)
                std::fprintf(stderr, "key %zu: %.2f ms\n", i, ms[i]);
    gOursMedianMs = t.Median;
    state.counters["median_ms"] = t.Median;
    state.counters["p99_ms"] = t.P99;
    state.counters["lines"] = edit.GetLineCount();
    // The value is 1 when the last line ends up at least TypedKeys characters long, which shows
    // that every key reached the document.
    state.counters["typed_ok"] = edit.Lines().Get(edit.GetLineCount() - 1).size() >= TypedKeys ? 1 : 0;
    // Detaches the host from the edit before the locals are destroyed.
    edit.SetHost(nullptr);
}
BENCHMARK(BM_TypingBurst)->Name("EditorInput/TypingBurst")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The same document and keys in the peer component with its C++ lexer.
void BM_TypingBurstPeer(benchmark::State& state)
{
#ifdef PENDREL_HAVE_QSCINTILLA
    bench::EnsureWidgetsApplication();
    QsciScintilla editor;
    QsciLexerCPP lexer;
    editor.setLexer(&lexer);
    editor.resize(ClientW, ClientH);
    editor.show();
    const std::string& text = Document();
    // Latin-1 maps each byte to one character, so the peer holds the same characters as our
    // editor.
    editor.setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    QCoreApplication::processEvents();
    QWidget* window = editor.window();
    std::vector<double> ms;
    double sendMs = 0;
    for (auto _ : state) {
        const int last = editor.lines() - 1;
        // Same preparation as ours: caret at the end, made visible, repainted and flushed before
        // the clock starts.
        editor.setCursorPosition(last, editor.text(last).size());
        editor.ensureCursorVisible();
        editor.repaint();
        QCoreApplication::processEvents();
        ms.clear();
        const auto started = std::chrono::steady_clock::now();
        // The peer types the first PeerKeys() of our keys, in the same order.
        for (int i = 0; i < PeerKeys(); ++i) {
            const char c = TypedChar(i);
            const auto t0 = std::chrono::steady_clock::now();
            QKeyEvent press(QEvent::KeyPress, KeyOf(c), Qt::NoModifier, QString(QChar(c)));
            QApplication::sendEvent(&editor, &press);
            QKeyEvent release(QEvent::KeyRelease, KeyOf(c), Qt::NoModifier, QString(QChar(c)));
            QApplication::sendEvent(&editor, &release);
            // sendMs covers only key handling, while each sample in ms also includes the painting
            // that follows.
            sendMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            // The peer paints through the window's pending update requests.
            QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
            QCoreApplication::sendPostedEvents(editor.viewport(), QEvent::UpdateRequest);
            const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - t0;
            ms.push_back(spent.count());
        }
        const std::chrono::duration<double> total = std::chrono::steady_clock::now() - started;
        state.SetIterationTime(total.count());
    }
    const TTimes t = Summarize(ms);
    state.counters["median_ms"] = t.Median;
    state.counters["p99_ms"] = t.P99;
    state.counters["keys"] = static_cast<double>(ms.size());
    // The average key-handling time per key, or 0 when no key was typed.
    state.counters["key_handling_ms"] = ms.empty() ? 0 : sendMs / static_cast<double>(ms.size());
    // The ratio appears only when both medians are positive, that is, after our typing benchmark
    // ran in the same process.
    if (t.Median > 0 && gOursMedianMs > 0)
        state.counters["ours_over_peer"] = gOursMedianMs / t.Median;
#else
    // Without the peer component in the build, the benchmark is skipped.
    state.SkipWithError("peer component not installed (Debian libqscintilla2-qt6-dev)");
#endif
}
BENCHMARK(BM_TypingBurstPeer)->Name("EditorInput/TypingBurst/Peer")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pendrel

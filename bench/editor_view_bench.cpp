// Editor view benchmark: a 50 MB C file opened, jumped to its end and painted; paging down through it;
// typing at the end of a 10 MB line; the KDE syntax highlighter on the same file as the peer.
#include "BenchApplication.h"
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#if defined(QT_WIDGETS_LIB)
#include <QApplication>

#include "platform/qt/QtEditorHost.h"
#endif

#include "CppSourceGenerator.h"
#include "editor/view/EasyEditor.h"
#include "editor/syntax/EasyParser.h"
#include "platform/EditorHost.h"
#include "platform/Graphics.h"

// Passed to posix_spawn so the child inherits this process's environment.
extern char** environ;

namespace pendrel {
namespace {

constexpr size_t SourceBytes = 50'000'000;
constexpr int ClientW = 1280;
constexpr int ClientH = 960;

// The generated C++ with its indentation as tabs, as much C code is kept.
const std::string& Source()
{
    // Built once on first use: at the start of a line, each run of four spaces becomes one tab. "
    // x" becomes "\t\tx", while two or three leading spaces stay as spaces and end the conversion
    // for that line.
    static const std::string text = [] {
        const std::string spaces = bench::GenerateCppSource(SourceBytes);
        std::string out;
        // The output is never longer than the input, so one reservation is enough.
        out.reserve(spaces.size());
        bool lineStart = true;
        for (size_t i = 0; i < spaces.size(); ++i) {
            if (lineStart && spaces.compare(i, 4, "    ") == 0) {
                out += '\t';
                // Together with the loop's ++i this skips all four spaces; the continue leaves
                // lineStart true so the next four can also turn into a tab.
                i += 3;
                continue;
            }
            // Only a newline turns conversion back on, so spaces after any other character are
            // copied unchanged.
            lineStart = spaces[i] == '\n';
            out += spaces[i];
        }
        return out;
    }();
    return text;
}

const std::string& SourceFile()
{
    // Written once per process on first call, to a fixed name in the temp directory that is
    // overwritten on each run.
    static const std::string path = [] {
        std::string p = (std::filesystem::temp_directory_path() / "pendrel_bench_view.c").string();
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(p, std::ios::binary) << Source();
        return p;
    }();
    return path;
}

// The window the editor paints into: the Qt widget when widgets are available, else an
// off-screen bitmap behind a headless window of the same size.
class TBenchWindow {
public:
    TBenchWindow()
    {
#if defined(QT_WIDGETS_LIB)
        pendrel::bench::EnsureWidgetsApplication();
        // The widget host is created only when the running application is a QApplication;
        // otherwise even a widgets build falls through to the headless host.
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            FQt = std::make_unique<TQtEditorHost>();
            FQt->resize(ClientW, ClientH);
            FQt->show();
            QCoreApplication::processEvents();
            return;
        }
#endif
        FHeadless = std::make_unique<THeadlessHost>(ClientW, ClientH);
        FBitmap = std::make_unique<TBitmap>(ClientW, ClientH);
    }
    // Exactly one of the two hosts exists after construction, and this returns that one.
    IEditorHost& Host()
    {
#if defined(QT_WIDGETS_LIB)
        if (FQt)
            return *FQt;
#endif
        return *FHeadless;
    }
    // Reported as the qt_host counter so results show which host painted.
    bool Qt() const
    {
#if defined(QT_WIDGETS_LIB)
        return FQt != nullptr;
#else
        return false;
#endif
    }
    // Paints what is invalid now (the whole client area after a load).
    void PaintNow(TCustomEasyEdit& Edit)
    {
#if defined(QT_WIDGETS_LIB)
        if (FQt) {
            // repaint() paints synchronously, so the time is counted by the caller's clock.
            FQt->repaint();
            return;
        }
#endif
        Edit.Paint(FBitmap->Canvas(), FHeadless->ClientRect());
        FHeadless->ClearRecord();
    }
    // Paints what the last step invalidated, as the program's event loop does after a key: the
    // editor's pending region, then whatever else of the window asked for a repaint (the scroll
    // bars when they moved).
    void PaintPending(TCustomEasyEdit& Edit)
    {
#if defined(QT_WIDGETS_LIB)
        if (FQt) {
            // Sending the posted UpdateRequest at once makes the queued paint happen now, inside
            // the timed key, rather than on a later event loop pass.
            FQt->Update();
            QCoreApplication::sendPostedEvents(FQt.get(), QEvent::UpdateRequest);
            return;
        }
#endif
        // The headless host has no pending-region path here, so it repaints the whole client area.
        PaintNow(Edit);
    }

private:
#if defined(QT_WIDGETS_LIB)
    std::unique_ptr<TQtEditorHost> FQt;
#endif
    std::unique_ptr<THeadlessHost> FHeadless;
    std::unique_ptr<TBitmap> FBitmap;
};

// An editor on the window with the C/C++ scheme.
struct TBenchEditor {
    // One editor per iteration, so each load starts from an empty editor while the window and
    // parser are reused.
    TBenchEditor(TBenchWindow& Window, TCustomEasyParser& Parser, bool Wrap)
    {
        Edit.SetWordWrap(Wrap);
        Edit.SetScrollBars(TScrollStyle::ssBoth);
        Edit.SetHost(&Window.Host());
        Edit.SetParser(&Parser);
    }
    // Detaches from the window, which outlives this editor across iterations.
    ~TBenchEditor() { Edit.SetHost(nullptr); }
    TEasyEdit Edit;
};

// Mean seconds of the non-wrapped run, read by BM_EditorViewPeer; 0 means that run has not
// happened.
double OpenJumpEndSeconds = 0;

void OpenJumpEnd(benchmark::State& state, bool Wrap)
{
    const std::string scheme = bench::CppSchemeText();
    if (scheme.empty()) {
        state.SkipWithError("CPP.xs not found");
        return;
    }
    const std::string& text = Source();
    TBenchWindow window;
    TEasyEditorParser parser;
    parser.SetRulesText(scheme);
    double total = 0;
    // The timed span covers constructing the editor, loading 50 MB, moving to the end, scrolling
    // and the full paint.
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        TBenchEditor e(window, parser, Wrap);
        e.Edit.Lines().SetText(text);
        const int last = e.Edit.GetLineCount() - 1;
        // The caret goes to the end of the last line, with X as the column (the line length) and Y
        // as the row.
        e.Edit.SetCaretPos({e.Edit.EditSource().LineLength(last), last});
        e.Edit.ScrollCaretIntoView();
        window.PaintNow(e.Edit);
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - t0;
        state.SetIterationTime(spent.count());
        total += spent.count();
        state.counters["lines"] = e.Edit.GetLineCount();
        // Shows that the view actually scrolled to the end of the file.
        state.counters["top_row"] = e.Edit.TopRow();
    }
    state.counters["qt_host"] = window.Qt() ? 1 : 0;
    // The byte count of each iteration lets the library report throughput.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    // Only the unwrapped run is compared with the peer.
    if (!Wrap && state.iterations() > 0)
        OpenJumpEndSeconds = total / static_cast<double>(state.iterations());
}

void BM_EditorViewOpenJumpEnd(benchmark::State& state) { OpenJumpEnd(state, false); }
BENCHMARK(BM_EditorViewOpenJumpEnd)->Name("EditorView/OpenJumpEnd")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_EditorViewOpenJumpEndWrap(benchmark::State& state) { OpenJumpEnd(state, true); }
BENCHMARK(BM_EditorViewOpenJumpEndWrap)->Name("EditorView/OpenJumpEnd/WordWrap")->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_EditorViewPageDown(benchmark::State& state)
{
    const std::string scheme = bench::CppSchemeText();
    if (scheme.empty()) {
        state.SkipWithError("CPP.xs not found");
        return;
    }
    TBenchWindow window;
    TEasyEditorParser parser;
    parser.SetRulesText(scheme);
    std::vector<double> steps;
    for (auto _ : state) {
        // Building the editor, loading the file and the first paint are all kept out of the
        // measurement.
        state.PauseTiming();
        TBenchEditor e(window, parser, false);
        e.Edit.Lines().SetText(Source());
        window.PaintNow(e.Edit);
        state.ResumeTiming();
        // Cleared each iteration, so the statistics describe the last iteration's 500 steps.
        steps.clear();
        for (int i = 0; i < 500; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            // Each of the 500 steps is timed together with its full repaint.
            e.Edit.VertScroll(3, 0);
            window.PaintNow(e.Edit);
            const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - t0;
            steps.push_back(ms.count());
        }
        state.counters["top_row"] = e.Edit.TopRow();
    }
    std::vector<double> sorted = steps;
    std::sort(sorted.begin(), sorted.end());
    if (!sorted.empty()) {
        // Upper median: with 500 steps this is sorted[250].
        state.counters["median_ms"] = sorted[sorted.size() / 2];
        state.counters["max_ms"] = sorted.back();
    }
    state.counters["qt_host"] = window.Qt() ? 1 : 0;
}
BENCHMARK(BM_EditorViewPageDown)->Name("EditorView/PageDown")->Iterations(1)->Unit(benchmark::kMillisecond);

// A 10 MB file of one line: End, then 100 typed characters, each followed by the repaint of what
// it invalidated; the time per key.
void BM_EditorViewLongLine(benchmark::State& state)
{
    const std::string scheme = bench::CppSchemeText();
    if (scheme.empty()) {
        state.SkipWithError("CPP.xs not found");
        return;
    }
    std::string line;
    // The 23-byte pattern repeats and is then cut to exactly 10,000,000 bytes, which may end
    // mid-pattern.
    line.reserve(10'000'000);
    while (line.size() < 10'000'000)
        line += "int value = count + 1; ";
    line.resize(10'000'000);
    TBenchWindow window;
    TEasyEditorParser parser;
    parser.SetRulesText(scheme);
    std::vector<double> keys;
    for (auto _ : state) {
        state.PauseTiming();
        TBenchEditor e(window, parser, false);
        e.Edit.Lines().SetText(line + "\n");
        window.PaintNow(e.Edit);
        state.ResumeTiming();
        keys.clear();
        // Times one action together with painting whatever it invalidated, and records the result
        // in milliseconds.
        auto key = [&](auto Press) {
            const auto t0 = std::chrono::steady_clock::now();
            Press();
            window.PaintPending(e.Edit);
            const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - t0;
            keys.push_back(ms.count());
        };
        // End comes first and is timed like a key, so there are 101 samples in all.
        key([&] {
            uint16_t k = vk::VK_END;
            e.Edit.KeyDown(k, {});
        });
        for (int i = 0; i < 100; ++i)
            key([&] {
                // The letters cycle through the alphabet: i = 27 types 'b'.
                char c = static_cast<char>('a' + i % 26);
                e.Edit.KeyPress(c);
            });
        // Recorded to show how long the line is after typing and where the caret ended up.
        state.counters["line_length"] = static_cast<double>(e.Edit.EditSource().Strings().RawView(0).size());
        state.counters["caret_x"] = e.Edit.EditSource().Caret().X;
    }
    std::vector<double> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    if (!sorted.empty()) {
        state.counters["median_ms_per_key"] = sorted[sorted.size() / 2];
        state.counters["max_ms"] = sorted.back();
        // The target: at most 2 ms per key.
        state.counters["target_ms"] = 2;
        // The median divided by the 2 ms target: a 3 ms median gives 1.5, and anything above 1
        // misses the target.
        state.counters["median_to_target"] = sorted[sorted.size() / 2] / 2;
    }
    state.counters["qt_host"] = window.Qt() ? 1 : 0;
}
BENCHMARK(BM_EditorViewLongLine)->Name("EditorView/LongLine")->Iterations(1)->Unit(benchmark::kMillisecond);

// Wall seconds a program runs with an argument list (no shell), output discarded; -1 on failure.
double RunWall(const std::vector<std::string>& Args)
{
    std::vector<char*> argv;
    for (const std::string& a : Args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout and stderr both go to /dev/null.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // posix_spawn does not search PATH, so argv[0] must be a full path.
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - t0;
    // A non-zero exit or a death by signal both count as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? spent.count() : -1;
}

void BM_EditorViewPeer(benchmark::State& state)
{
    const char* tool = "/usr/bin/kate-syntax-highlighter";
    if (access(tool, X_OK) != 0) {
        state.SkipWithError("kate-syntax-highlighter is not installed (Debian libkf5syntaxhighlighting-tools)");
        return;
    }
    // An empty input measures the tool's startup cost alone.
    const std::string empty = (std::filesystem::temp_directory_path() / "pendrel_bench_view_empty.c").string();
    // Creates the empty file, or truncates it if it already exists.
    std::ofstream(empty, std::ios::binary).flush();
    const std::string& file = SourceFile();
    for (auto _ : state) {
        const double startup = RunWall({tool, "-s", "C", "-f", "ansi", empty});
        const double full = RunWall({tool, "-s", "C", "-f", "ansi", file});
        if (startup < 0 || full < 0) {
            state.SkipWithError("kate-syntax-highlighter run failed");
            return;
        }
        // Subtracting startup leaves the highlighting time (12.4 s full minus 0.4 s startup gives
        // 12.0 s); the floor keeps the iteration time and the ratio positive.
        const double peer = std::max(full - startup, 1e-6);
        state.SetIterationTime(peer);
        state.counters["peer_s"] = peer;
        // The ratio needs EditorView/OpenJumpEnd to have run earlier in this process.
        if (OpenJumpEndSeconds > 0) {
            state.counters["ours_over_peer"] = OpenJumpEndSeconds / peer;
            std::printf("  kate-syntax-highlighter: %.2f s, OpenJumpEnd %.2f s, ratio ours/peer %.3f\n", peer,
                        OpenJumpEndSeconds, OpenJumpEndSeconds / peer);
        }
    }
}
BENCHMARK(BM_EditorViewPeer)->Name("EditorView/Peer/kate-syntax-highlighter")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pendrel

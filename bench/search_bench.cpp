// Replace All benchmark: a 1,000,000-line text holding "alpha" 100,000 times, replaced on a headless
// editor (and undone), by the peer editor component and by GNU sed.
#include "BenchApplication.h"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#ifdef PENDREL_HAVE_QSCINTILLA
#include <Qsci/qsciscintilla.h>
#endif

#include "editor/view/EasyEditor.h"
#include "platform/EditorHost.h"
#include "platform/ScriptedDialogs.h"

namespace pendrel {
namespace {

constexpr int DocumentLines = 1'000'000;
// Iteration count of our benchmarks and the sed benchmarks, and runs in OursOnFirstLines; the
// median of 3 is the middle value.
constexpr int Repetitions = 3;
// The peer component's replace loop grows with the square of the text (about 9 s for 10,000
// lines, 136 s for 40,000 on the reference machine; the whole text did not end within 900 s):
// it and our editor are compared on the text's first lines.
constexpr int PeerLines = 10'000;

// One replace case: the text our editor and the peer component search for, whether it is a regular
// expression, and the sed arguments that make the same replacement.
struct TPattern {
    const char* Name;
    const char* Find;
    bool Regex;
    const char* SedArgs;
};
constexpr TPattern Literal{"Literal", "alpha", false, "'s/alpha/beta_gamma/g'"};
// Filler has no 'a' and [lp]+ admits only l and p, so this pattern matches exactly the inserted
// "alpha"s, and both patterns replace the same 100,000 occurrences.
constexpr TPattern Regex{"Regex", "a[lp]+ha", true, "-E 's/a[lp]+ha/beta_gamma/g'"};
constexpr const char* ReplaceWith = "beta_gamma";

// The same bytes every run: filler without the letter "a", "alpha" at a line start, at a line end
// and twice in a line once every 40 lines (100,000 in all).
const std::vector<std::string>& DocumentLinesList()
{
    // Built on first use and shared by every benchmark.
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> out;
        out.reserve(DocumentLines);
        // 36 characters: the 25 letters b to z, ten digits and the underscore; sizeof also counts
        // the terminating NUL, hence the - 1 below.
        const char filler[] = "bcdefghijklmnopqrstuvwxyz0123456789_";
        uint32_t seed = 20261213;
        // Captures seed by reference, so each word continues one sequence across all lines.
        auto word = [&](int n) {
            std::string w;
            for (int i = 0; i < n; ++i) {
                seed = seed * 1664525u + 1013904223u;
                w += filler[(seed >> 16) % (sizeof filler - 1)];
            }
            return w;
        };
        for (int i = 0; i < DocumentLines; ++i) {
            std::string line;
            // Within every 40 lines, cases 0, 13 and 26 hold one, one and two "alpha"s, 4 in all:
            // 1,000,000 / 40 * 4 = 100,000.
            switch (i % 40) {
            case 0: line = "alpha " + word(8) + " " + word(12) + " " + word(10); break;
            case 13: line = word(9) + " " + word(12) + " " + word(9) + " alpha"; break;
            case 26: line = word(7) + " alpha " + word(11) + " alpha " + word(6); break;
            // Filler lines are 10 + 1 + 12 + 1 + 14 = 38 characters.
            default: line = word(10) + " " + word(12) + " " + word(14); break;
            }
            out.push_back(std::move(line));
        }
        return out;
    }();
    return lines;
}

// Each line is followed by '\n', the last one included, the same layout that RunOurs rebuilds and
// that sed writes; a Lines value above the list size is clamped.
std::string DocumentText(int Lines = DocumentLines)
{
    std::string text;
    const std::vector<std::string>& all = DocumentLinesList();
    for (int i = 0; i < Lines && i < static_cast<int>(all.size()); ++i) {
        text += all[static_cast<size_t>(i)];
        text += '\n';
    }
    return text;
}

double Median(std::vector<double> V)
{
    if (V.empty())
        return 0;
    std::sort(V.begin(), V.end());
    // For an even count this takes the upper of the two middle values; an empty list gives 0,
    // which the > 0 checks treat as no result.
    return V[V.size() / 2];
}

using Clock = std::chrono::steady_clock;
double MsSince(Clock::time_point T) { return std::chrono::duration<double, std::milli>(Clock::now() - T).count(); }

// This thread's processor time in milliseconds: what the run costs whatever else the machine does.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct TMedians {
    double Ours = 0;
    double Undo = 0;
};
// Per-pattern statics shared across benchmark functions in this process; RunSed reads what RunOurs
// left for the same pattern, so its ratio exists only if RunOurs ran first, as the registration
// order below has it.
TMedians& Medians(const TPattern& P)
{
    static TMedians literal, regex;
    return P.Regex ? regex : literal;
}

// Our result of the last run, for the check against sed.
std::string& OurResult(const TPattern& P)
{
    static std::string literal, regex;
    return P.Regex ? regex : literal;
}

// Sets Replace All from the text's start for P, without a prompt.
void ReplaceSettings(const TPattern& P)
{
    TEasySearchSettings& s = GlobalSearchSettings();
    // Reset to defaults first, because the settings are global and would otherwise carry over from
    // an earlier pattern or run.
    s.SetDefaults();
    s.SetTextToFind(P.Find);
    s.SetReplaceWith(ReplaceWith);
    s.SetCaseSensitive(true);
    s.SetRegularExpr(P.Regex);
    s.SetPromptOnReplace(false);
    s.SetReplaceAll(true);
    s.SetFirstSearch(true);
    s.SetInReplace(true);
}

// Our median Replace All time on the first Lines lines of the text, in milliseconds.
double OursOnFirstLines(const TPattern& P, int Lines)
{
    // The scripted dialogs are held for the whole function, as in RunOurs.
    auto dialogs = TScriptedDialogs::Install();
    THeadlessHost host(1280, 960);
    TEasyEdit edit;
    edit.SetHost(&host);
    TStringList list;
    for (int i = 0; i < Lines; ++i)
        list.Add(DocumentLinesList()[static_cast<size_t>(i)]);
    std::vector<double> ms;
    for (int r = 0; r < Repetitions; ++r) {
        // Each repetition restores the original lines, empties the undo list and puts the caret at
        // the start, so every replace starts from the same state; only DoReplace is timed.
        edit.SetLines(list);
        edit.EditSource().UndoList().Clear();
        edit.SetCaretPos({0, 0});
        ReplaceSettings(P);
        int count = 0;
        const auto t0 = Clock::now();
        edit.DoReplace(count);
        ms.push_back(MsSince(t0));
    }
    edit.SetHost(nullptr);
    return Median(ms);
}

void RunOurs(benchmark::State& state, const TPattern& P)
{
    auto dialogs = TScriptedDialogs::Install();
    THeadlessHost host(1280, 960);
    TEasyEdit edit;
    edit.SetHost(&host);
    TStringList list;
    for (const std::string& l : DocumentLinesList())
        list.Add(l);
    std::vector<double> replaceMs, undoMs, replaceCpu, undoCpu;
    int count = 0;
    for (auto _ : state) {
        edit.SetLines(list);
        edit.EditSource().UndoList().Clear();
        edit.SetCaretPos({0, 0});
        host.ClearRecord();
        ReplaceSettings(P);
        const auto t0 = Clock::now();
        const double c0 = ThreadCpuMs();
        edit.DoReplace(count);
        replaceCpu.push_back(ThreadCpuMs() - c0);
        const double ms = MsSince(t0);
        replaceMs.push_back(ms);
        // Manual time: only DoReplace counts as iteration time; reading the text back and the undo
        // below are measured separately.
        state.SetIterationTime(ms / 1000.0);
        state.PauseTiming();
        std::string text;
        // Rebuilt with '\n' after each line so that it can be compared with sed's output byte for
        // byte.
        for (int i = 0; i < edit.GetLineCount(); ++i) {
            text += edit.EditSource().GetRawText(i);
            text += '\n';
        }
        OurResult(P) = std::move(text);
        const auto t1 = Clock::now();
        const double c1 = ThreadCpuMs();
        // Reverts the whole Replace All; timed by wall clock and by thread CPU.
        edit.Undo();
        undoCpu.push_back(ThreadCpuMs() - c1);
        undoMs.push_back(MsSince(t1));
        state.ResumeTiming();
    }
    Medians(P).Ours = Median(replaceMs);
    Medians(P).Undo = Median(undoMs);
    // The count left by the last DoReplace.
    state.counters["replaced"] = count;
    state.counters["median_ms"] = Medians(P).Ours;
    state.counters["undo_median_ms"] = Medians(P).Undo;
    state.counters["cpu_median_ms"] = Median(replaceCpu);
    state.counters["undo_cpu_median_ms"] = Median(undoCpu);
    state.counters["undone"] = edit.EditSource().GetRawText(0) == DocumentLinesList()[0] ? 1 : 0;
    edit.SetHost(nullptr);
}

void RunPeer(benchmark::State& state, const TPattern& P)
{
#ifdef PENDREL_HAVE_QSCINTILLA
    bench::EnsureWidgetsApplication();
    QsciScintilla editor;
    const std::string text = DocumentText(PeerLines);
    std::vector<double> ms;
    int count = 0;
    for (auto _ : state) {
        // The same first PeerLines lines that OursOnFirstLines uses, reloaded on each iteration.
        editor.setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
        const auto t0 = Clock::now();
        // Groups all the replacements into one undo action.
        editor.beginUndoAction();
        count = 0;
        bool found = editor.findFirst(QString::fromLatin1(P.Find), P.Regex, true, false, false, true, 0, 0, false);
        // Replaces each match, then searches on from there; count restarts at 0 on each iteration.
        while (found) {
            editor.replace(QString::fromLatin1(ReplaceWith));
            ++count;
            found = editor.findNext();
        }
        editor.endUndoAction();
        const double spent = MsSince(t0);
        ms.push_back(spent);
        state.SetIterationTime(spent / 1000.0);
    }
    const double peer = Median(ms);
    // Ours is timed on the same lines after the peer's runs, for the ratio below.
    const double ours = OursOnFirstLines(P, PeerLines);
    state.counters["lines"] = PeerLines;
    state.counters["replaced"] = count;
    state.counters["median_ms"] = peer;
    state.counters["ours_same_lines_ms"] = ours;
    if (peer > 0 && ours > 0)
        state.counters["ours_over_peer"] = ours / peer;
#else
    state.SkipWithError("peer component not installed (Debian libqscintilla2-qt6-dev)");
#endif
}

void RunSed(benchmark::State& state, const TPattern& P)
{
    if (std::system("command -v sed >/dev/null 2>&1") != 0) {
        state.SkipWithError("GNU sed is not installed");
        return;
    }
    // mkdtemp replaces the XXXXXX in place with a unique name and creates the folder.
    char dir[] = "/tmp/pendrel-search-bench-XXXXXX";
    if (!::mkdtemp(dir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string in = std::string(dir) + "/in.txt", out = std::string(dir) + "/out.txt";
    {
        std::ofstream f(in, std::ios::binary);
        f << DocumentText();
    }
    // LC_ALL=C makes sed match byte by byte; both paths are quoted, and the result goes to out.
    const std::string command = std::string("LC_ALL=C sed ") + P.SedArgs + " '" + in + "' > '" + out + "'";
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const int rc = std::system(command.c_str());
        const double spent = MsSince(t0);
        // A nonzero status stops the runs and marks the benchmark as skipped; the counters below
        // still use the earlier runs.
        if (rc != 0) {
            state.SkipWithError("sed failed");
            break;
        }
        ms.push_back(spent);
        state.SetIterationTime(spent / 1000.0);
    }
    // Holds the output of the last sed run.
    std::ifstream f(out, std::ios::binary);
    std::stringstream sedResult;
    sedResult << f.rdbuf();
    const double sed = Median(ms);
    state.counters["median_ms"] = sed;
    if (sed > 0 && Medians(P).Ours > 0)
        state.counters["ours_over_sed"] = Medians(P).Ours / sed;
    // Checked once: our bytes equal sed's (when ours ran first in this process).
    if (!OurResult(P).empty())
        state.counters["same_as_sed"] = OurResult(P) == sedResult.str() ? 1 : 0;
    // Removes the folder with both files.
    std::system(("rm -rf '" + std::string(dir) + "'").c_str());
}

void BM_Literal(benchmark::State& S) { RunOurs(S, Literal); }
void BM_LiteralPeer(benchmark::State& S) { RunPeer(S, Literal); }
void BM_LiteralSed(benchmark::State& S) { RunSed(S, Literal); }
void BM_Regex(benchmark::State& S) { RunOurs(S, Regex); }
void BM_RegexPeer(benchmark::State& S) { RunPeer(S, Regex); }
void BM_RegexSed(benchmark::State& S) { RunSed(S, Regex); }

// Each pattern registers our benchmark before its sed benchmark, which is the order RunSed's ratio
// and comparison depend on.
BENCHMARK(BM_Literal)->Name("Search/ReplaceAll/Literal")->UseManualTime()->Iterations(Repetitions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiteralPeer)->Name("Search/ReplaceAll/Literal/Peer")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiteralSed)->Name("Search/ReplaceAll/Literal/Sed")->UseManualTime()->Iterations(Repetitions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Regex)->Name("Search/ReplaceAll/Regex")->UseManualTime()->Iterations(Repetitions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegexPeer)->Name("Search/ReplaceAll/Regex/Peer")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegexSed)->Name("Search/ReplaceAll/Regex/Sed")->UseManualTime()->Iterations(Repetitions)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pendrel

// Benchmarks of the editor aids: the fold scan of a large C file against a peer's fold levels, and the template list.
#include <benchmark/benchmark.h>

#ifdef PENDREL_HAVE_QSCINTILLA
#include <Qsci/qscilexercpp.h>
#include <Qsci/qsciscintilla.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <QApplication>

#include "BenchApplication.h"
#include "application/UFolding.h"
#include "editor/assist/EasyPopup.h"
#include "editor/convert/EasyPopupList.h"
#include "editor/render/EasyCodeTemplates.h"
#include "editor/syntax/EasyParser.h"
#include "editor/view/EasyEditor.h"
#include "platform/qt/QtPopupWindow.h"

namespace pendrel {
namespace {

// The PENDREL_SOURCE_DIR environment variable wins when it is set and non-empty. Otherwise the
// macro of the same name is used when it is defined, and failing that the folder two levels above
// this file's path (bench/aids_bench.cpp gives bench, then the tree's root).
std::string SourceDir()
{
    if (const char* env = std::getenv("PENDREL_SOURCE_DIR"); env && *env)
        return env;
#ifdef PENDREL_SOURCE_DIR
    return PENDREL_SOURCE_DIR;
#else
    return std::filesystem::path(__FILE__).parent_path().parent_path().string();
#endif
}

// 200,000 lines of C in 20,000 brace blocks nested up to five deep, about 7 MB.
const std::string& FoldSource()
{
    // Built once, on the first call, and shared by every benchmark here. The fixed seed 16 makes
    // the text identical on every run, so timings compare across runs.
    static const std::string text = [] {
        std::mt19937 rng(16);
        std::string out;
        out.reserve(7'500'000);
        int lines = 0;
        int blocks = 0;
        // Indents two spaces per level and counts every emitted line, braces and headers included,
        // toward the 200,000.
        auto line = [&](int Depth, const std::string& S) {
            out.append(static_cast<size_t>(Depth) * 2, ' ');
            out += S;
            out += '\n';
            ++lines;
        };
        // The depth of the next line is the size of this stack.
        std::vector<int> open;  // body lines left per open block
        while (lines < 200000) {
            const int depth = static_cast<int>(open.size());
            // A block whose budget is spent is closed before anything else is written, at the
            // indentation of its parent.
            if (depth > 0 && open.back() == 0) {
                open.pop_back();
                line(depth - 1, "}");
                continue;
            }
            // Opens a block with a one-in-three chance while fewer than 20,000 blocks exist and
            // fewer than five are open. Depth 0 gets a function header and deeper levels get an if
            // header. The new block counts as one body line of its parent and gets 4 to 11 body
            // lines of its own (4 + rng() % 8).
            if (blocks < 20000 && depth < 5 && rng() % 3 == 0) {
                ++blocks;
                line(depth, depth == 0 ? "static int function_" + std::to_string(blocks) + "(int count, char *name)"
                                       : "if (count > " + std::to_string(rng() % 1000) + " && name[0] != 'x')");
                line(depth, "{");
                if (depth > 0)
                    --open.back();
                open.push_back(4 + static_cast<int>(rng() % 8));
                continue;
            }
            // At depth 0 a statement stands between functions and uses up no block's budget.
            line(depth, "n = n * " + std::to_string(rng() % 97) + " + f(s); /* " + std::to_string(lines) + " */");
            if (depth > 0)
                --open.back();
        }
        // Closes whatever is still open when the line limit is reached, so the text can end up to
        // five lines past 200,000. With three blocks open, the first brace is indented by four
        // spaces, the size after the pop times two.
        while (!open.empty()) {
            open.pop_back();
            line(static_cast<int>(open.size()), "}");
        }
        return out;
    }();
    return text;
}

// A missing scheme ends the process instead of throwing, so every benchmark that builds a
// TFoldWorld stops here.
std::string LoadCScheme()
{
    const std::string name = SourceDir() + "/resources/Syntax Schemes/C.xs";
    std::ifstream f(name, std::ios::binary);
    if (!f) {
        std::fprintf(stderr, "cannot read %s (set PENDREL_SOURCE_DIR)\n", name.c_str());
        std::exit(1);
    }
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Takes a copy, so the caller's order is kept. For an even count it returns the upper middle
// value: {1, 2, 3, 4} gives index 2, which is 3. An empty list gives 0.
double Median(std::vector<double> V)
{
    if (V.empty())
        return 0;
    std::sort(V.begin(), V.end());
    return V[V.size() / 2];
}

// Written by BM_FoldingFirstScan and read by BM_FoldingPeer for the ratio. It stays 0, and no
// ratio is reported, when the first-scan benchmark did not run before the peer.
double gFirstScanMs = 0;

// The constructor order matters: the rules are set before the parser is attached, and hidden lines
// are allowed before the text arrives, so folding may hide lines. The destructor detaches the
// parser while the editor is still alive, because Edit is destroyed before Parser.
struct TFoldWorld {
    TEasyEditorParser Parser;
    TEasyEdit Edit;
    TFoldWorld()
    {
        Parser.SetRulesText(LoadCScheme());
        Edit.EditSource().SetParser(&Parser);
        Edit.SetSourceOptions(Edit.SourceOptions() + TEasySourceOptions{TEasySourceOption::srAllowHiddenLines});
        Edit.Lines().SetText(FoldSource());
        Edit.EditSource().SetCaret(0, 0);
    }
    ~TFoldWorld() { Edit.EditSource().SetParser(nullptr); }
};

// The first scan of the document: every block collapsed, marks reset.
void BM_FoldingFirstScan(benchmark::State& state)
{
    TFoldWorld world;
    std::vector<double> times;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        // The world is built once outside the loop, so every iteration after the first scans a
        // document that has already been scanned.
        UpdateEditorCollapsing(world.Edit, false, true, true);
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - started;
        // UseManualTime makes this the reported time, in seconds. The same value is also kept in
        // milliseconds for the median.
        state.SetIterationTime(spent.count());
        times.push_back(spent.count() * 1000);
    }
    gFirstScanMs = Median(times);
    state.counters["median_ms"] = gFirstScanMs;
    state.counters["lines"] = world.Edit.Lines().Count();
    state.counters["bytes"] = static_cast<double>(FoldSource().size());
    // Counted once after the loop on the final state: a collapsed line counts as a block start and
    // an invisible line counts as hidden.
    int starts = 0, hidden = 0;
    for (int i = 0; i < world.Edit.Lines().Count(); ++i) {
        starts += world.Edit.Lines().IsLineCollapsed(i);
        hidden += !world.Edit.Lines().IsLineVisible(i);
    }
    state.counters["blocks"] = starts;
    state.counters["hidden"] = hidden;
}
BENCHMARK(BM_FoldingFirstScan)->Name("Folding/UpdateCollapsing")->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

// The fold timer's re-scan after one typed line in the middle of the text.
void BM_FoldingRescan(benchmark::State& state)
{
    TFoldWorld world;
    // This untimed scan comes first, so every timed call below is a re-scan of a document that
    // already has its folds.
    UpdateEditorCollapsing(world.Edit, false, false, true);
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        world.Edit.EditSource().SetCaret(0, 100000);
        world.Edit.SetSelText("x = 1;\n");
        state.ResumeTiming();
        const auto started = std::chrono::steady_clock::now();
        UpdateEditorCollapsing(world.Edit, true, false, false);
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - started;
        state.SetIterationTime(spent.count());
        times.push_back(spent.count() * 1000);
    }
    state.counters["median_ms"] = Median(times);
    int starts = 0;
    for (int i = 0; i < world.Edit.Lines().Count(); ++i)
        starts += world.Edit.Lines().IsLineExpanded(i);
    state.counters["blocks"] = starts;
}
BENCHMARK(BM_FoldingRescan)->Name("Folding/UpdateCollapsingRescan")->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

// The peer: its C++ lexer with folding on computes the fold levels of the whole text.
void BM_FoldingPeer(benchmark::State& state)
{
#ifdef PENDREL_HAVE_QSCINTILLA
    bench::EnsureWidgetsApplication();
    const std::string& bytes = FoldSource();
    std::vector<double> times;
    for (auto _ : state) {
        // A fresh editor and lexer in each iteration carry over no fold levels. Their setup and
        // the setText run before the clock starts.
        QsciScintilla editor;
        QsciLexerCPP lexer;
        lexer.setFoldComments(true);
        lexer.setFoldCompact(false);
        editor.setLexer(&lexer);
        editor.setFolding(QsciScintilla::BoxedTreeFoldStyle);
        editor.setText(QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())));
        const auto started = std::chrono::steady_clock::now();
        // Lexing from 0 to -1 covers the whole document. The fold levels are then read line by
        // line and the header flags counted, so reading them is inside the timed span too.
        editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0L, -1L);
        const long lines = editor.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
        long headers = 0;
        for (long i = 0; i < lines; ++i)
            if (editor.SendScintilla(QsciScintillaBase::SCI_GETFOLDLEVEL, i) & QsciScintillaBase::SC_FOLDLEVELHEADERFLAG)
                ++headers;
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - started;
        benchmark::DoNotOptimize(headers);
        state.SetIterationTime(spent.count());
        times.push_back(spent.count() * 1000);
        // The lexer is declared after the editor, so it is destroyed first at the end of the
        // iteration. Detaching it here keeps the editor from pointing at a destroyed lexer.
        editor.setLexer(nullptr);
    }
    const double peer = Median(times);
    state.counters["median_ms"] = peer;
    // The ratio is given only when both medians exist; a peer time of 0 would otherwise divide by
    // zero.
    if (peer > 0 && gFirstScanMs > 0)
        state.counters["ours_over_peer"] = gFirstScanMs / peer;
#else
    state.SkipWithError("peer component not installed (Debian libqscintilla2-qt6-dev)");
#endif
}
BENCHMARK(BM_FoldingPeer)->Name("Folding/UpdateCollapsingPeer")->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Ctrl+J with an empty prefix over 1,000 templates: the list filled, aligned, shown and painted
// once on the Qt host.
void BM_TemplatePopup(benchmark::State& state)
{
    bench::EnsureWidgetsApplication();
    InstallQtPopupWindows();
    // Swaps the aids factory for the popup-list one and keeps the previous factory. The previous
    // factory is put back only after the inner scope, once the TEasyEdit and its list are gone.
    TEasyAidsFactory previous = SetEasyAidsFactory(EasyPopupListFactory());
    std::vector<double> times;
    {
        TEasyEdit edit;
        // 1,000 templates named tpl0 to tpl999, each with a single code line such as call_7(|);.
        for (int i = 0; i < 1000; ++i) {
            TEasyCodeTemplate* t = edit.CodeTemplates().Add();
            t->SetName("tpl" + std::to_string(i));
            t->SetDesc("template number " + std::to_string(i));
            t->Code().Add("call_" + std::to_string(i) + "(|);");
        }
        int painted = 0;
        for (auto _ : state) {
            edit.EditSource().SetCaret(0, 0);
            const auto started = std::chrono::steady_clock::now();
            // The clock already runs, so filling and showing the list are both timed.
            edit.ShowCodeTemplates(0);
            auto* list = dynamic_cast<TEasyPopupList*>(edit.PopupList());
            if (!list || !list->Visible()) {
                state.SkipWithError("no template list shown");
                break;
            }
            painted = 0;
            // Wraps the list's draw handler to count painted rows while still calling the original
            // one, so the rows really paint. The original handler is put back before the list is
            // hidden.
            auto draw = list->Host().OnDrawItem;
            list->Host().OnDrawItem = [&](TCanvas& Canvas, int Index, const TRect& Rect, bool Selected) {
                ++painted;
                draw(Canvas, Index, Rect, Selected);
            };
            // Processes events until at least one row has painted, for at most 100 rounds. If
            // nothing paints, the time still ends after the 100 rounds and painted stays 0.
            for (int round = 0; round < 100 && painted == 0; ++round)
                QApplication::processEvents();
            const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - started;
            state.SetIterationTime(spent.count());
            times.push_back(spent.count() * 1000);
            list->Host().OnDrawItem = draw;
            HidePopup(false);
            // Lets the hide take effect before the next iteration shows the list again.
            QApplication::processEvents();
        }
        state.counters["median_ms"] = Median(times);
        // Holds the row count of the last iteration only.
        state.counters["rows_painted"] = painted;
    }
    SetEasyAidsFactory(std::move(previous));
}
BENCHMARK(BM_TemplatePopup)->Name("Aids/TemplatePopup")->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pendrel

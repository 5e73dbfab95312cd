// Text model benchmark: paste, undo and typing in a 1,000,000-line tokenized source, with a
// piece-tree text buffer under node as the peer.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CppSourceGenerator.h"
#include "editor/buffer/EasyEditSource.h"
#include "editor/syntax/EasyParser.h"
#include "tests/editor/StreamBlock.h"

// Handed to posix_spawn so the peer runs with this process's environment.
extern char** environ;

namespace pendrel {
namespace {

constexpr int TextLines = 1000000;
constexpr int PasteLines = 10000;
constexpr int PasteAt = 500000;
constexpr int TypeAt = 900000;

// Asks the generator for about 44 bytes per line. If the text holds fewer lines than Count, it
// starts over with 1.5 times the bytes: 1,000,000 lines first asks for 44,000,000 bytes, then
// 66,000,000. The result holds exactly Count lines without their newlines, and the last one may be
// cut short.
std::vector<std::string> GenerateLines(int Count, uint32_t Seed)
{
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(Count));
    size_t bytes = static_cast<size_t>(Count) * 44;
    while (static_cast<int>(lines.size()) < Count) {
        lines.clear();
        std::string text = bench::GenerateCppSource(bytes, Seed);
        for (size_t b = 0; b < text.size() && static_cast<int>(lines.size()) < Count;) {
            size_t e = text.find('\n', b);
            if (e == std::string::npos)
                e = text.size();
            lines.emplace_back(text, b, e - b);
            b = e + 1;
        }
        bytes = bytes * 3 / 2;
    }
    return lines;
}

// glibc figures: bytes in use in ordinary chunks plus bytes in mmapped blocks.
size_t HeapInUse()
{
    struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

// Counts the notifications of the source, as a view would receive them.
class TRecorder : public TObject {
public:
    int Brackets = 0;
    int Notes = 0;
    // A nonzero Param counts as a note and zero as a bracket notification.
    void Listen(TObject*, intptr_t Param)
    {
        if (Param)
            ++Notes;
        else
            ++Brackets;
    }
};

// The shared model: built once, tokenized before any timing.
struct TModel {
    // The original text, one newline after each line; it is the reference for SameAround and the
    // input of the peer.
    std::string Text;
    std::vector<std::string> Block;
    TEasyParser Parser;
    TEasyEditSource Source;
    TRecorder Recorder;
    // Heap bytes per line with the text alone, and with the text tokenized; the tokenized figure
    // includes the text.
    double BytesPerLineText = 0;
    double BytesPerLineTokenized = 0;
    double TextBytesPerLine = 0;
    // Stays false when the scheme text is empty, and then every benchmark skips.
    bool Ready = false;

    TModel()
    {
        std::string scheme = bench::CppSchemeText();
        if (scheme.empty())
            return;
        Parser.SetRulesText(scheme);
        // Fixed seeds give the same text and block on every run.
        std::vector<std::string> lines = GenerateLines(TextLines, 20240613);
        for (const std::string& l : lines)
            Text += l + "\n";
        lines.clear();
        // Frees the line copies before the heap readings, so they do not count toward the
        // baseline.
        lines.shrink_to_fit();
        Block = GenerateLines(PasteLines, 777);
        TextBytesPerLine = static_cast<double>(Text.size()) / TextLines;

        // Memory is trimmed, then the heap is read three times: before the text, after setting it,
        // and after tokenizing everything. Each difference from the first reading is divided by
        // the line count.
        malloc_trim(0);
        size_t h0 = HeapInUse();
        Source.Strings().SetText(Text);
        size_t h1 = HeapInUse();
        Source.SetParser(&Parser);
        Source.ParseUpTo(Source.LineCount() - 1);
        size_t h2 = HeapInUse();
        BytesPerLineText = static_cast<double>(h1 - h0) / TextLines;
        BytesPerLineTokenized = static_cast<double>(h2 - h0) / TextLines;
        // Attached last, so the set-up itself adds no counts.
        Source.AddListener(&TRecorder::Listen, &Recorder);
        Ready = true;
    }
    ~TModel() { Source.SetParser(nullptr); }

    // The model calls of a stream block insertion at the caret.
    void Paste() { PasteStreamBlock(Source, Block); }
    // Clears both lists and puts the caret at column 0 of Line. The undo list is cleared once more
    // after the caret move, so a later ByteSize reflects only the timed edit.
    void PrepareAt(int Line)
    {
        Source.UndoList().Clear();
        Source.RedoList().Clear();
        Source.SetCaret(0, Line);
        Source.UndoList().Clear();
    }
    // Compares lines From to To - 1 of the source with the original text; a changed line count
    // fails at once. To must not exceed TextLines. The benchmarks check 499,998 to 510,001.
    bool SameAround(int From, int To) const
    {
        if (Source.LineCount() != TextLines)
            return false;
        size_t pos = 0;
        int line = 0;
        // Walk the original text up to From once per check; cheap enough outside the timing.
        for (; line < From; ++line)
            pos = Text.find('\n', pos) + 1;
        for (; line < To; ++line) {
            size_t e = Text.find('\n', pos);
            if (Source.Strings().RawView(line) != std::string_view(Text).substr(pos, e - pos))
                return false;
            pos = e + 1;
        }
        return true;
    }
};

TModel& Model()
{
    static TModel model;
    return model;
}

// Our results, kept for the ratios printed by BM_PeerTextBuffer; each stays 0 when its benchmark
// did not run.
double OurPasteMs = 0;
double OurUndoMs = 0;
double OurTypeUs = 0;

void BM_PasteMiddle10k(benchmark::State& state)
{
    TModel& m = Model();
    if (!m.Ready) {
        state.SkipWithError("CPP.xs not found");
        return;
    }
    double seconds = 0;
    size_t undoBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        m.PrepareAt(PasteAt);
        state.ResumeTiming();
        // Timed with its own clock as well, so that ms/paste is the mean of the pastes alone: 20
        // pastes totalling 0.5 s give 25 ms.
        auto t0 = std::chrono::steady_clock::now();
        m.Paste();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        // Read after the paste and before the untimed undo that restores the text for the next
        // iteration.
        undoBytes = m.Source.UndoList().ByteSize();
        m.Source.Undo();
        state.ResumeTiming();
    }
    OurPasteMs = seconds * 1000 / static_cast<double>(state.iterations());
    state.counters["ms/paste"] = OurPasteMs;
    state.counters["undo B/line"] = static_cast<double>(undoBytes) / PasteLines;
    state.counters["heap B/line text"] = m.BytesPerLineText;
    state.counters["heap B/line tokenized"] = m.BytesPerLineTokenized;
    state.counters["text B/line"] = m.TextBytesPerLine;
    std::printf("  heap per line: %.1f B with text only (text %.1f B), %.1f B tokenized; undo %.1f B per pasted line\n",
                m.BytesPerLineText, m.TextBytesPerLine, m.BytesPerLineTokenized,
                static_cast<double>(undoBytes) / PasteLines);
}
BENCHMARK(BM_PasteMiddle10k)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_UndoPaste(benchmark::State& state)
{
    TModel& m = Model();
    if (!m.Ready) {
        state.SkipWithError("CPP.xs not found");
        return;
    }
    double seconds = 0;
    bool same = true;
    for (auto _ : state) {
        state.PauseTiming();
        m.PrepareAt(PasteAt);
        m.Paste();
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        m.Source.Undo();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        // Checked outside the timing; one mismatch makes the whole benchmark report an error after
        // the loop.
        same = same && m.SameAround(PasteAt - 2, PasteAt + PasteLines + 2);
        state.ResumeTiming();
    }
    if (!same)
        state.SkipWithError("the text differs from the original after undo");
    OurUndoMs = seconds * 1000 / static_cast<double>(state.iterations());
    state.counters["ms/undo"] = OurUndoMs;
}
BENCHMARK(BM_UndoPaste)->Unit(benchmark::kMillisecond)->Iterations(20);

// A selection of 10,000 whole lines at line 500,000 deleted as the editor deletes it, and undone.
void BM_CutMiddle10k(benchmark::State& state)
{
    TModel& m = Model();
    if (!m.Ready) {
        state.SkipWithError("CPP.xs not found");
        return;
    }
    double cutSeconds = 0;
    double undoSeconds = 0;
    size_t undoBytes = 0;
    bool same = true;
    for (auto _ : state) {
        state.PauseTiming();
        m.PrepareAt(PasteAt);
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        DeleteStreamBlock(m.Source, {0, PasteAt, 0, PasteAt + PasteLines});
        auto t1 = std::chrono::steady_clock::now();
        state.PauseTiming();
        // The undo size is read with the timing paused; t2 is taken only after the timing resumes.
        undoBytes = m.Source.UndoList().ByteSize();
        state.ResumeTiming();
        auto t2 = std::chrono::steady_clock::now();
        m.Source.Undo();
        auto t3 = std::chrono::steady_clock::now();
        cutSeconds += std::chrono::duration<double>(t1 - t0).count();
        undoSeconds += std::chrono::duration<double>(t3 - t2).count();
        state.PauseTiming();
        same = same && m.SameAround(PasteAt - 2, PasteAt + PasteLines + 2);
        state.ResumeTiming();
    }
    if (!same)
        state.SkipWithError("the text differs from the original after undo");
    const double n = static_cast<double>(state.iterations());
    state.counters["ms/cut"] = cutSeconds * 1000 / n;
    state.counters["ms/undo"] = undoSeconds * 1000 / n;
    state.counters["undo B/line"] = static_cast<double>(undoBytes) / PasteLines;
}
BENCHMARK(BM_CutMiddle10k)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_TypeCharAt900k(benchmark::State& state)
{
    TModel& m = Model();
    if (!m.Ready) {
        state.SkipWithError("CPP.xs not found");
        return;
    }
    m.PrepareAt(TypeAt);
    // Tokenizes to the end, so typing starts from a fully parsed text.
    m.Source.ParseUpTo(m.Source.LineCount() - 1);
    // 100 characters a line (a typed line, not one that grows without end), from line 900,000 on.
    constexpr int PerLine = 100;
    int64_t chars = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const int line = TypeAt + static_cast<int>(chars / PerLine);
        if (chars % PerLine == 0)
            m.Source.SetCaret(4, line);
        // The insert and the caret move form one opInsert update, as a keystroke would.
        m.Source.BeginUpdate(opInsert);
        m.Source.InsertText("x");
        m.Source.MoveCaretBy(1, 0);
        m.Source.EndUpdate();
        // Re-tokenizes only up to 40 lines past the typed line, not the whole text.
        m.Source.ParseUpTo(line + 40);
        ++chars;
    }
    // The time of the whole loop over the number of characters, benchmark overhead included; the
    // max with 1 avoids a division by zero.
    OurTypeUs = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() /
                static_cast<double>(std::max<int64_t>(chars, 1));
    state.counters["us/char"] = OurTypeUs;
    state.SetItemsProcessed(chars);
    // Take the typed characters out again for the benchmarks that follow.
    for (int64_t done = 0; done < chars; done += PerLine) {
        m.Source.SetCaret(4, TypeAt + static_cast<int>(done / PerLine));
        m.Source.DeleteText(static_cast<int>(std::min<int64_t>(PerLine, chars - done)));
    }
    // Leaves empty lists for the benchmarks that follow.
    m.Source.UndoList().Clear();
    m.Source.RedoList().Clear();
}
BENCHMARK(BM_TypeCharAt900k)->Unit(benchmark::kMicrosecond)->Iterations(4000);

void BM_PasteMiddle10kHidden(benchmark::State& state)
{
    TModel& m = Model();
    if (!m.Ready) {
        state.SkipWithError("CPP.xs not found");
        return;
    }
    m.Source.SetOptions(m.Source.Options() + TEasySourceOptions{TEasySourceOption::srAllowHiddenLines});
    m.Source.Strings().BeginUpdate();
    for (int i = PasteAt + 100; i < PasteAt + 100100; ++i)
        m.Source.Strings().SetLineVisible(i, false);
    m.Source.Strings().EndUpdate();
    for (auto _ : state) {
        state.PauseTiming();
        m.PrepareAt(PasteAt);
        state.ResumeTiming();
        // Only the paste is timed; the undo runs with the timing paused.
        m.Paste();
        state.PauseTiming();
        m.Source.Undo();
        state.ResumeTiming();
    }
    m.Source.Strings().BeginUpdate();
    for (int i = PasteAt + 100; i < PasteAt + 100100; ++i)
        m.Source.Strings().SetLineVisible(i, true);
    m.Source.Strings().EndUpdate();
    m.Source.SetOptions(m.Source.Options() - TEasySourceOptions{TEasySourceOption::srAllowHiddenLines});
}
BENCHMARK(BM_PasteMiddle10kHidden)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- the peer ----
std::string FindNode()
{
    // Only these two folders are searched, not PATH; an empty string means no node was found.
    for (const char* dir : {"/usr/bin", "/usr/local/bin"}) {
        std::string p = std::string(dir) + "/node";
        if (access(p.c_str(), X_OK) == 0)
            return p;
    }
    return "";
}

// Runs a program with an argument list (no shell), its output to OutFile; true on exit 0.
bool RunProgram(const std::vector<std::string>& Args, const std::string& OutFile)
{
    // The pointers refer into Args, which outlives the spawn; the list ends with a null pointer,
    // as execve requires.
    std::vector<char*> argv;
    for (const std::string& a : Args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output goes to OutFile, created or truncated; standard error is discarded.
    posix_spawn_file_actions_addopen(&actions, 1, OutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so the first argument must be a full path, as FindNode
    // returns.
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    // Only a normal exit with status 0 counts as success; a signal or any other status is failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Finds the quoted key followed by a colon and parses the number right after it: Key.size() + 3
// skips the two quotes and the colon. A missing key gives -1.
double JsonNumber(const std::string& Json, const std::string& Key)
{
    size_t p = Json.find("\"" + Key + "\":");
    return p == std::string::npos ? -1 : std::atof(Json.c_str() + p + Key.size() + 3);
}

void BM_PeerTextBuffer(benchmark::State& state)
{
    // The source tree's peers folder, wherever the bench is started from (__FILE__ may be relative
    // to the build folder).
#ifdef PENDREL_SOURCE_DIR
    const std::filesystem::path peers = std::filesystem::path(PENDREL_SOURCE_DIR) / "bench" / "peers";
#else
    // Without the macro the folder is found next to this file, which works only when __FILE__
    // resolves from the current folder.
    const std::filesystem::path peers = std::filesystem::path(__FILE__).parent_path() / "peers";
#endif
    const std::string node = FindNode();
    if (node.empty() || !std::filesystem::exists(peers / "node_modules" / "vscode-textbuffer")) {
        state.SkipWithError("node or vscode-textbuffer missing (npm install --prefix bench/peers)");
        return;
    }
    TModel& m = Model();
    if (!m.Ready) {
        state.SkipWithError("CPP.xs not found");
        return;
    }
    const auto tmp = std::filesystem::temp_directory_path();
    const std::string textFile = (tmp / "pendrel_bench_textmodel.txt").string();
    const std::string blockFile = (tmp / "pendrel_bench_textmodel_block.txt").string();
    const std::string outFile = (tmp / "pendrel_bench_textmodel.out").string();
    // The peer gets the same text and the same block, each line ending in a newline.
    std::ofstream(textFile, std::ios::binary) << m.Text;
    {
        std::ofstream b(blockFile, std::ios::binary);
        for (const std::string& l : m.Block)
            b << l << '\n';
    }
    std::string json;
    // Each iteration runs the whole peer once; only the first output line of the last run is kept
    // as the JSON.
    for (auto _ : state) {
        if (!RunProgram({node, (peers / "textmodel_peer.js").string(), textFile, blockFile}, outFile)) {
            state.SkipWithError("the node peer failed");
            return;
        }
        std::ifstream f(outFile);
        std::getline(f, json);
    }
    // A key missing from the JSON shows up as -1 in the counters and the printout.
    const double paste = JsonNumber(json, "paste_ms");
    const double undo = JsonNumber(json, "undo_ms");
    const double type = JsonNumber(json, "type_us");
    state.counters["peer paste ms"] = paste;
    state.counters["peer undo ms"] = undo;
    state.counters["peer type us"] = type;
    std::printf("  peer piece tree: paste %.3f ms, delete %.3f ms, type %.3f us\n", paste, undo, type);
    // The ratios need all three of our results from this same run; otherwise only a hint is
    // printed.
    if (OurPasteMs > 0 && OurUndoMs > 0 && OurTypeUs > 0)
        std::printf("  ratios ours/peer: paste %.2f, undo %.2f, type %.2f\n", OurPasteMs / paste, OurUndoMs / undo,
                    OurTypeUs / type);
    else
        std::printf("  run with the Paste, UndoPaste and TypeChar benchmarks for the ratios\n");
    // The temporary files are removed only on this path, after a run that did not fail.
    std::filesystem::remove(textFile);
    std::filesystem::remove(blockFile);
    std::filesystem::remove(outFile);
}
BENCHMARK(BM_PeerTextBuffer)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace pendrel

// Benchmarks of the workbook control: sorting a large range with its undo, and copying and pasting a million cells.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/Clipboard.h"
#include "platform/EditorHost.h"
#include "spreadsheet/control/sxSSCellObject.h"
#include "spreadsheet/control/sxSSClipboard.h"
#include "spreadsheet/control/sxSpreadSheetBook.h"

extern char** environ;

using namespace pendrel;

namespace {

namespace fs = std::filesystem;

using Clock = std::chrono::steady_clock;
// Returns the milliseconds from A to B as a double; the result is negative if B comes before A.
double Ms(Clock::time_point A, Clock::time_point B) { return std::chrono::duration<double, std::milli>(B - A).count(); }
// The thread's processor time in ms (page faults included): on a loaded machine the wall time also holds
// the time spent waiting for a processor.
double CpuMs()
{
    timespec T{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
    return static_cast<double>(T.tv_sec) * 1e3 + static_cast<double>(T.tv_nsec) / 1e6;
}
// Returns glibc's count of bytes currently allocated through malloc. The difference between two
// readings estimates what an operation kept on the heap.
size_t HeapInUse() { return mallinfo2().uordblks; }

struct ClipboardScope {
    // The constructor installs a headless clipboard and keeps the previous service in Old; the
    // destructor restores it. The copy benchmark therefore works on the headless clipboard for as
    // long as the scope lives.
    std::unique_ptr<IClipboardService> Old = SetClipboardService(std::make_unique<THeadlessClipboard>());
    ~ClipboardScope() { SetClipboardService(std::move(Old)); }
};

// Returns eight lowercase letters drawn from Rng, so a generator with the same seed yields the
// same words.
std::string Word(std::mt19937_64& Rng)
{
    std::string S(8, 'a');
    for (char& C : S)
        C = static_cast<char>('a' + Rng() % 26);
    return S;
}

// Our figures, kept for the peers' ratios.
double OurSortMs = 0, OurCopyMs = 0, OurPasteMs = 0;

// Returns the first executable found under /usr/bin, then /usr/local/bin. It returns an empty
// string when neither holds the program, which callers test for.
std::string FindProgram(const char* Name)
{
    for (const char* Dir : {"/usr/bin", "/usr/local/bin"}) {
        const std::string P = std::string(Dir) + "/" + Name;
        if (access(P.c_str(), X_OK) == 0)
            return P;
    }
    return "";
}

// Runs a program with an argument list (no shell), its output to OutFile; true on exit 0.
bool RunProgram(const std::vector<std::string>& Args, const std::string& OutFile)
{
    // Argv points into the strings of Args. posix_spawn does not search PATH, so Args[0] must be a
    // full path.
    std::vector<char*> Argv;
    for (const std::string& A : Args)
        Argv.push_back(const_cast<char*>(A.c_str()));
    Argv.push_back(nullptr);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 1, OutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t Pid = 0;
    const int Rc = posix_spawn(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    if (Rc != 0)
        return false;
    int Status = 0;
    // Only the exit status matters here. The peer scripts time themselves and write their figures
    // into OutFile.
    waitpid(Pid, &Status, 0);
    return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

double JsonNumber(const std::string& Json, const std::string& Key)
{
    // Finds "Key": and parses the number right after the colon, so no space may follow it. In
    // {"sort_ms":12.5}, P is 1 and parsing starts at 1 + 7 + 3 = 11, giving 12.5. A missing key
    // gives -1; text that is not a number gives 0.
    const size_t P = Json.find("\"" + Key + "\":");
    return P == std::string::npos ? -1 : std::atof(Json.c_str() + P + Key.size() + 3);
}

std::string FirstLine(const std::string& File)
{
    // The result is empty when the file is missing or empty, and JsonNumber then returns -1.
    std::ifstream F(File);
    std::string Line;
    std::getline(F, Line);
    return Line;
}

// The directory that holds the peer scripts and their installed modules, inside the source tree.
const fs::path OracleDir = fs::path(PENDREL_SOURCE_DIR) / "tests" / "oracle";

// The sort's rows: a text and a number key, two payload columns.
struct TSortRow {
    std::string Key;
    double Number;
    std::string Payload;
    double Id;
};

std::vector<TSortRow> SortRows(int Rows)
{
    // The fixed seed gives our sort and the peer's input file identical rows. Each key ends in its
    // row index after exactly eight letters, so no two keys are equal and the first key alone
    // fixes the order.
    std::mt19937_64 Rng(11);
    std::vector<TSortRow> Out;
    Out.reserve(static_cast<size_t>(Rows));
    for (int r = 0; r < Rows; ++r) {
        TSortRow Row;
        Row.Key = Word(Rng) + std::to_string(r);
        // The values lie in [0, 999999/7].
        Row.Number = static_cast<double>(Rng() % 1000000) / 7.0;
        Row.Payload = "payload " + std::to_string(r);
        Row.Id = r * 0.5;
        Out.push_back(std::move(Row));
    }
    return Out;
}

// The grid holds 65,536 rows: the sort runs over all of them (4 columns, a text and a number key).
void BM_Book_Sort100k(benchmark::State& State)
{
    constexpr int Rows = sxMaxRows;
    THeadlessHost Host(800, 600);
    TsxSpreadSheetBook Book(Host);
    TsxSSBookSheet& Sheet = Book.Pages(0);
    TsxSSDataStorage& S = Sheet.Storage();
    size_t TextBytes = 0;
    {
        // The row data lives only inside this block, so it is freed before the timed loop.
        const std::vector<TSortRow> Data = SortRows(Rows);
        // The cells are filled inside the history guard and a BeginUpdate/EndUpdate pair, and none
        // of this runs under the clock.
        TUpdateGuard<TsxSpreadSheetHistory> Quiet(Book.History());
        Book.BeginUpdate();
        for (int r = 0; r < Rows; ++r) {
            const TSortRow& Row = Data[static_cast<size_t>(r)];
            S.SetCellText(0, r, Row.Key, false);
            S.SetCellValue(1, r, Row.Number);
            S.SetCellText(2, r, Row.Payload, false);
            S.SetCellValue(3, r, Row.Id);
            // Sums the bytes of every stored text, to be subtracted from the heap growth of the
            // sort.
            TextBytes += Row.Key.size() + Row.Payload.size();
        }
        Book.EndUpdate();
    }
    // The history starts empty, so the record of the timed sort is the only entry.
    Book.History().Clear();
    double SortMs = 0, UndoMs = 0, SortCpu = 0, UndoCpu = 0, BytesPerCell = 0;
    for (auto _ : State) {
        const size_t Before = HeapInUse();
        const double C0 = CpuMs();
        const auto T0 = Clock::now();
        // Sorts columns 0 to 3 over every row, first by column 0 ascending, then by column 1
        // descending. The peer receives the same keys as "0a,1d".
        Sheet.Sort({0, 0, 3, Rows - 1}, {TsxSSSortDirection::sdAscending, TsxSSSortDirection::sdDescending});
        const auto T1 = Clock::now();
        const double C1 = CpuMs();
        const size_t After = HeapInUse();
        // Undo restores the generated order, so each of the three iterations sorts the same
        // unsorted data.
        Book.History().Undo(1);
        const auto T2 = Clock::now();
        SortMs = Ms(T0, T1);
        UndoMs = Ms(T1, T2);
        SortCpu = C1 - C0;
        UndoCpu = CpuMs() - C1;
        const double Cells = 4.0 * Rows;
        // The heap growth of the sort, minus the text bytes, spread over the cells. For example,
        // growth of 30,000,000 bytes with 10,000,000 text bytes over 4 × 65,536 = 262,144 cells
        // gives about 76.3 bytes per cell.
        BytesPerCell = (static_cast<double>(After) - static_cast<double>(Before) - static_cast<double>(TextBytes)) / Cells;
        // Clear drops the redo entry that Undo left, so every iteration starts from an empty
        // history.
        Book.History().Clear();
    }
    // The counters hold the figures of the last iteration only.
    OurSortMs = SortMs;
    State.counters["sort_ms"] = SortMs;
    State.counters["undo_ms"] = UndoMs;
    State.counters["sort_cpu_ms"] = SortCpu;
    State.counters["undo_cpu_ms"] = UndoCpu;
    State.counters["history_bytes_per_cell"] = BytesPerCell;
}
BENCHMARK(BM_Book_Sort100k)->Unit(benchmark::kMillisecond)->Iterations(3);

// The peer: LibreOffice Calc sorts the same rows through UNO, the sort call timed inside the script.
void BM_Book_Sort100kPeer(benchmark::State& State)
{
    const std::string Python = "/usr/bin/python3";
    // The peer needs the interpreter, the office program in a searched directory, and an
    // importable uno module.
    if (access(Python.c_str(), X_OK) != 0 || FindProgram("soffice").empty() ||
        std::system("/usr/bin/python3 -c 'import uno' >/dev/null 2>&1") != 0) {
        State.SkipWithError("LibreOffice or python3-uno missing");
        return;
    }
    // The directory name includes the process id, so runs in parallel do not collide. The
    // directory is removed after the loop.
    const fs::path Dir = fs::temp_directory_path() / ("pendrel_book_sort_" + std::to_string(getpid()));
    fs::create_directories(Dir);
    {
        std::ofstream F(Dir / "in.tsv", std::ios::binary);
        char Buf[64];
        for (const TSortRow& Row : SortRows(sxMaxRows)) {
            F << Row.Key << '\t';
            // %.17g writes enough digits for each double to read back as the same value, so the
            // peer sorts exactly our numbers.
            std::snprintf(Buf, sizeof Buf, "%.17g", Row.Number);
            F << Buf << '\t' << Row.Payload << '\t';
            std::snprintf(Buf, sizeof Buf, "%.17g", Row.Id);
            F << Buf << '\n';
        }
    }
    double PeerMs = 0;
    for (auto _ : State) {
        // The script receives the input file, the output file and the key list. The first line of
        // its output, a JSON object, lands in result.json.
        if (!RunProgram({Python, (OracleDir / "lo_sort.py").string(), (Dir / "in.tsv").string(),
                         (Dir / "out.tsv").string(), "0a,1d"},
                        (Dir / "result.json").string())) {
            State.SkipWithError("the LibreOffice sort script failed");
            // break is used instead of return, so the temporary directory is still removed.
            break;
        }
        PeerMs = JsonNumber(FirstLine((Dir / "result.json").string()), "sort_ms");
        State.SetIterationTime(PeerMs / 1000.0);
    }
    fs::remove_all(Dir);
    State.counters["peer_sort_ms"] = PeerMs;
    // The ratio is shown only when both figures exist. OurSortMs is set only when the Sort100k
    // benchmark ran earlier in this process.
    if (PeerMs > 0 && OurSortMs > 0) {
        State.counters["ours/peer"] = OurSortMs / PeerMs;
        std::printf("  LibreOffice sort %.1f ms, ours %.1f ms, ratio ours/peer %.2f\n", PeerMs, OurSortMs,
                    OurSortMs / PeerMs);
    } else
        std::printf("  LibreOffice sort %.1f ms (run with Book_Sort100k for the ratio)\n", PeerMs);
}
BENCHMARK(BM_Book_Sort100kPeer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// 250 columns x 4,000 rows (the grid has 256 columns): numbers, texts, 10 styles, 1 % formulas.
void BM_Book_CopyPaste1M(benchmark::State& State)
{
    // 250 × 4,000 gives 1,000,000 cells.
    constexpr int Cols = 250, Rows = 4000;
    // The scope lasts the whole benchmark, so the copies use the headless clipboard and the
    // previous service is back afterwards.
    ClipboardScope Clip;
    THeadlessHost Host(800, 600);
    TsxSpreadSheetBook Book(Host);
    Book.SetPageCount(2);
    TsxSSBookSheet& Sheet = Book.Pages(0);
    TsxSSDataStorage& S = Sheet.Storage();
    {
        TUpdateGuard<TsxSpreadSheetHistory> Quiet(Book.History());
        Book.BeginUpdate();
        std::vector<TsxSSStyleRecord*> Styles;
        // Builds ten style records, each with its own stored format and background colour, and
        // keeps them to assign to cells.
        for (int i = 0; i < 10; ++i) {
            TsxSSCellStyle St(Book.Styles(), 0, i, &S);
            St.SetStoredFormat(1 + i);
            St.Brush().SetBackgroundColor(static_cast<TsxSSColor>(i + 8));
            Styles.push_back(St.Record());
        }
        for (int c = 0; c < Cols; ++c)
            for (int r = 0; r < Rows; ++r) {
                // k numbers the cells column by column. A multiple of 100 gets a formula, an odd k
                // gets a number, and any other k gets a text. In column 0: row 0 "=B2+0", row 1
                // 0.25, row 2 "text 2". Over all cells that makes 10,000 formulas, 500,000 numbers
                // and 490,000 texts.
                const int k = c * Rows + r;
                if (k % 100 == 0)
                    S.SetCellText(c, r, "=B2+" + std::to_string(r % 50), false, true);
                else if (k % 2)
                    S.SetCellValue(c, r, k * 0.25);
                else
                    S.SetCellText(c, r, "text " + std::to_string(k), false);
                // Each cell gets style k % 10, so neighbouring cells in a column cycle through all
                // ten styles.
                S.SetCellStyle(c, r, Styles[static_cast<size_t>(k % 10)]);
            }
        Book.EndUpdate();
    }
    Book.History().Clear();
    // Activates the second page, which receives the paste.
    Book.SetActivePage(1);
    double CopyMs = 0, PasteMs = 0, CopyCpu = 0, PasteCpu = 0;
    for (auto _ : State) {
        const double C0 = CpuMs();
        const auto T0 = Clock::now();
        // Copies the whole filled block of the first page.
        Sheet.Copy({0, 0, Cols - 1, Rows - 1}, false);
        const auto T1 = Clock::now();
        const double C1 = CpuMs();
        // The paste target is the single cell at column 2, row 3 of the second page.
        Book.Pages(1).Paste({2, 3, 2, 3});
        const auto T2 = Clock::now();
        const double C2 = CpuMs();
        CopyMs = Ms(T0, T1);
        PasteMs = Ms(T1, T2);
        CopyCpu = C1 - C0;
        PasteCpu = C2 - C1;
    }
    OurCopyMs = CopyMs;
    OurPasteMs = PasteMs;
    State.counters["copy_ms"] = CopyMs;
    State.counters["paste_ms"] = PasteMs;
    State.counters["copy_cpu_ms"] = CopyCpu;
    State.counters["paste_cpu_ms"] = PasteCpu;
    // The size of the clipboard's own data after the last copy, in MB of 1e6 bytes.
    State.counters["block_mb"] = static_cast<double>(SSClipboard().GetOwnData().size()) / 1e6;
}
BENCHMARK(BM_Book_CopyPaste1M)->Unit(benchmark::kMillisecond)->Iterations(1);

// The peer: HyperFormula (pinned in tests/oracle) copies and pastes the same values in Node.
void BM_Book_CopyPaste1MPeer(benchmark::State& State)
{
    const std::string Node = FindProgram("node");
    if (Node.empty() || !fs::exists(OracleDir / "node_modules" / "hyperformula")) {
        State.SkipWithError("node or hyperformula missing (npm install --prefix tests/oracle)");
        return;
    }
    // The output file name includes the process id so parallel runs do not collide. The file is
    // removed after the loop.
    const std::string Out = (fs::temp_directory_path() / ("pendrel_book_hf_" + std::to_string(getpid()))).string();
    double CopyMs = 0, PasteMs = 0;
    for (auto _ : State) {
        // The script receives the column and row counts, matching Cols and Rows of our benchmark.
        if (!RunProgram({Node, (OracleDir / "hf_copy_paste.js").string(), "250", "4000"}, Out)) {
            State.SkipWithError("the HyperFormula script failed");
            break;
        }
        const std::string Json = FirstLine(Out);
        CopyMs = JsonNumber(Json, "copy_ms");
        PasteMs = JsonNumber(Json, "paste_ms");
        // The manual time is copy plus paste, converted from ms to seconds.
        State.SetIterationTime((CopyMs + PasteMs) / 1000.0);
    }
    fs::remove(Out);
    State.counters["peer_copy_ms"] = CopyMs;
    State.counters["peer_paste_ms"] = PasteMs;
    // Ratios appear only when both peer figures are positive and our copy benchmark ran earlier in
    // the same process.
    if (CopyMs > 0 && PasteMs > 0 && OurCopyMs > 0) {
        State.counters["copy ours/peer"] = OurCopyMs / CopyMs;
        State.counters["paste ours/peer"] = OurPasteMs / PasteMs;
        std::printf("  HyperFormula copy %.1f ms, paste %.1f ms; ratios ours/peer: copy %.3f, paste %.3f\n", CopyMs,
                    PasteMs, OurCopyMs / CopyMs, OurPasteMs / PasteMs);
    } else
        std::printf("  HyperFormula copy %.1f ms, paste %.1f ms (run with Book_CopyPaste1M for the ratios)\n", CopyMs,
                    PasteMs);
}
BENCHMARK(BM_Book_CopyPaste1MPeer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

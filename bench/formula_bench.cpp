// Benchmarks of formulas: recalculating long chains, and a generated sheet beside a JavaScript engine in Node.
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
#include <sstream>
#include <string>
#include <vector>

#include "tests/spreadsheet/FormulaFixture.h"

// Passed to posix_spawnp so node inherits this process's environment.
extern char** environ;

using namespace pendrel;

namespace {

constexpr int kChain = 100000;

// Single-letter columns only: (1, 0) gives "B1".
std::string CellName(int Col, int Row) { return std::string(1, char('A' + Col)) + std::to_string(Row + 1); }

// The k-th cell of the chain (0 = A1); column B continues after A65536.
std::pair<int, int> ChainCell(int k) { return k < 65536 ? std::make_pair(0, k) : std::make_pair(1, k - 65536); }

// A1 holds 1 and each chain cell is its predecessor plus 1, so cell k shows k+1; the last cell,
// ChainCell(100000) = B34465, shows 100001.
void BuildChain(test::FormulaBook& B, bool TopDown)
{
    B.Page(0).SetCellValue(0, 0, 1);
    for (int i = 1; i <= kChain; ++i) {
        // Bottom-up writes B34465 first, so each formula refers to a cell that has not been
        // written yet.
        int k = TopDown ? i : kChain + 1 - i;
        auto [c, r] = ChainCell(k);
        auto [pc, pr] = ChainCell(k - 1);
        B.Page(0).SetCellText(c, r, "=" + CellName(pc, pr) + "+1");
    }
}

void FormulaChain(benchmark::State& State, bool TopDown)
{
    test::FormulaBook B;
    BuildChain(B, TopDown);
    auto [lc, lr] = ChainCell(kChain);
    double value = 1;
    for (auto _ : State) {
        // A1 alternates between 2 and 1, so every recalculation sees a changed input.
        value = value == 1 ? 2 : 1;
        State.PauseTiming();
        B.Page(0).SetCellValue(0, 0, value);
        State.ResumeTiming();
        // Only RecalcAll is timed; changing A1 happens while timing is paused.
        B.Cache->RecalcAll();
    }
    // Restores A1 to 1 so the last cell can be checked against 100001.
    B.Page(0).SetCellValue(0, 0, 1);
    B.Cache->RecalcAll();
    std::string last = B.Cache->DisplayText(B.Cache->HandleAt(0, lc, lr), false);
    if (last != "100001")
        State.SkipWithError(("last cell shows " + last).c_str());
}

void BM_Formula_Chain100k_TopDown(benchmark::State& State) { FormulaChain(State, true); }
void BM_Formula_Chain100k_BottomUp(benchmark::State& State) { FormulaChain(State, false); }
BENCHMARK(BM_Formula_Chain100k_TopDown)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Formula_Chain100k_BottomUp)->Unit(benchmark::kMillisecond)->Iterations(10);

// ---- sheet A ------------------------------------------------------------------------------------

constexpr int kRows = 10000;

// The cell texts of the sheet, row by row (columns A to E).
std::vector<std::vector<std::string>> SheetA()
{
    // Row 1 holds 1 to 5. Row k+1 holds A = k+1, B = 3, C = A_k², D = C_{k+1}·A_k + B_k, and a
    // longer E. C10000 = A9999² = 9999² = 99980001.
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"1", "2", "3", "4", "5"});
    for (int k = 1; k < kRows; ++k) {
        std::string a = std::to_string(k), a1 = std::to_string(k + 1);
        rows.push_back({a1, "3", "=A" + a + "*A" + a, "=C" + a1 + "*A" + a + "+B" + a,
                        "=C" + a + "-D" + a + "*D" + a + "+D" + a + "*C" + a + "/7+C" + a + "*C" + a + "*3+7*2"});
    }
    return rows;
}

// Takes v by value, so sorting leaves the caller's vector alone; gives the upper median, or 0 for
// an empty vector.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The parent of the directory that holds this source file, as __FILE__ records it.
std::string SourceDir() { return std::filesystem::path(__FILE__).parent_path().parent_path().string(); }

// Runs the sheet in the JavaScript engine; its median milliseconds, or -1 when it could not run.
double PeerMilliseconds(const std::vector<std::vector<std::string>>& Rows, std::string& C10000)
{
    std::string modules = SourceDir() + "/tests/oracle/node_modules";
    if (!std::filesystem::exists(modules + "/hyperformula"))
        return -1;
    std::string dir = std::filesystem::temp_directory_path().string();
    // The process id in the names keeps concurrent runs from sharing files.
    std::string data = dir + "/pendrel-sheeta-" + std::to_string(::getpid()) + ".json";
    std::string script = dir + "/pendrel-sheeta-" + std::to_string(::getpid()) + ".js";
    std::string out = dir + "/pendrel-sheeta-" + std::to_string(::getpid()) + ".out";
    {
        std::ofstream f(data);
        f << "[";
        for (size_t r = 0; r < Rows.size(); ++r) {
            f << (r ? ",[" : "[");
            for (size_t c = 0; c < Rows[r].size(); ++c) {
                const std::string& t = Rows[r][c];
                if (c)
                    f << ",";
                // Formulas become JSON strings and numbers are written raw; no cell in SheetA is
                // empty or holds a quote.
                if (t[0] == '=')
                    f << "\"" << t << "\"";
                else
                    f << t;
            }
            f << "]";
        }
        f << "]";
    }
    {
        std::ofstream f(script);
        // The script builds 11 times, discards the first build as warm-up, and prints the upper
        // median of the other 10 followed by C10000, the same scheme as the C++ side.
        f << "const { HyperFormula } = require(" << '"' << modules << "/hyperformula" << '"' << ");\n"
          << "const data = JSON.parse(require('fs').readFileSync(process.argv[2], 'utf8'));\n"
          << "const times = []; let c = null;\n"
          << "for (let i = 0; i < 11; i++) {\n"
          << "  const t0 = process.hrtime.bigint();\n"
          << "  const hf = HyperFormula.buildFromArray(data, { licenseKey: 'gpl-v3' });\n"
          << "  const t1 = process.hrtime.bigint();\n"
          << "  c = hf.getCellValue({ sheet: 0, col: 2, row: 9999 });\n"
          << "  if (i > 0) times.push(Number(t1 - t0) / 1e6);\n"
          << "  hf.destroy();\n"
          << "}\n"
          << "times.sort((a, b) => a - b);\n"
          << "console.log(times[Math.floor(times.length / 2)] + ' ' + c);\n";
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Node's stdout goes to a file that is read back after it exits.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string a0 = "node", a1 = script, a2 = data;
    char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp searches PATH for node.
    int rc = posix_spawnp(&pid, "node", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    double ms = -1;
    if (rc == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        std::ifstream in(out);
        // Success needs exit status 0 and both fields read; anything else yields -1.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && (in >> ms >> C10000))
            ;
        else
            ms = -1;
    }
    // The temp files are removed whether or not node ran.
    std::remove(data.c_str());
    std::remove(script.c_str());
    std::remove(out.c_str());
    return ms;
}

void BM_Formula_SheetA(benchmark::State& State)
{
    const auto rows = SheetA();
    std::vector<double> total, recalc;
    std::string c10000;
    for (auto _ : State) {
        // 11 builds per iteration with the first discarded; total covers entering the text plus
        // recalculation, recalc only RecalcAll.
        for (int i = 0; i < 11; ++i) {
            test::FormulaBook B;
            auto t0 = std::chrono::steady_clock::now();
            for (int r = 0; r < kRows; ++r)
                for (int c = 0; c < 5; ++c)
                    B.Page(0).SetCellText(c, r, rows[r][c]);
            auto t1 = std::chrono::steady_clock::now();
            B.Cache->RecalcAll();
            auto t2 = std::chrono::steady_clock::now();
            if (i > 0) {
                total.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
                recalc.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
            }
            // Taken from the last build and checked after the loop.
            c10000 = B.Cache->DisplayText(B.Cache->HandleAt(0, 2, 9999), false);
        }
    }
    if (c10000 != "99980001") {
        State.SkipWithError(("C10000 shows " + c10000).c_str());
        return;
    }
    State.counters["ours_ms"] = Median(total);
    State.counters["recalc_ms"] = Median(recalc);
    std::string theirC;
    // The peer runs outside the benchmark loop, once.
    double theirs = PeerMilliseconds(rows, theirC);
    if (theirs > 0) {
        State.counters["peer_ms"] = theirs;
        // Above 1 means the peer took longer than we did.
        State.counters["peer_over_ours"] = theirs / Median(total);
        if (theirC != "99980001")
            State.SkipWithError(("the peer's C10000 is " + theirC).c_str());
    } else {
        std::fprintf(stderr, "BM_Formula_SheetA: node or hyperformula missing, no ratio\n");
    }
}
BENCHMARK(BM_Formula_SheetA)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

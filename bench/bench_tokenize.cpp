// Tokenizer benchmark: 10 MB of generated C++ through the shipped C++ scheme, with Pygments and the
// KDE syntax highlighter as peers on the same text.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CppSourceGenerator.h"
#include "editor/syntax/EasyParser.h"

extern char** environ;

namespace pendrel {
namespace {

// 10 MiB, that is 10,485,760 bytes. Every MB/s figure below divides by 1e6, so one pass counts as
// about 10.49 MB.
constexpr size_t SourceBytes = 10 * 1024 * 1024;

const std::string& Source()
{
    // The text is generated once, on first call, and shared by our benchmark and the peers, so all
    // of them lex the same bytes.
    static const std::string text = bench::GenerateCppSource(SourceBytes);
    return text;
}

// The generated text as a file, for the peers.
const std::string& SourceFile()
{
    // The lambda runs once per process. The file is written in binary mode so its bytes match
    // Source() exactly, and it is left in the temporary directory after the run.
    static const std::string path = [] {
        std::string p = (std::filesystem::temp_directory_path() / "pendrel_bench_tokenize.cpp").string();
        std::ofstream(p, std::ios::binary) << Source();
        return p;
    }();
    return path;
}

// BM_TokenizeCpp sets this and Report reads it. It stays 0 unless BM_TokenizeCpp ran earlier in
// the same process, and then the peers report no ratio counter.
double OursMBps = 0;

// CPU time of this thread: the figures stay comparable on a busy machine.
double ThreadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // For example, 2 s and 250,000,000 ns give 2.25 s.
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_TokenizeCpp(benchmark::State& state)
{
    std::string scheme = bench::CppSchemeText();
    // An empty scheme text means the scheme could not be read, so the benchmark is skipped rather
    // than timing a parser with no rules.
    if (scheme.empty()) {
        state.SkipWithError("CPP.xs not found");
        return;
    }
    TEasyParser parser;
    parser.SetRulesText(scheme);
    const std::string& text = Source();
    std::vector<std::string_view> lines;
    size_t maxLen = 0;
    // The text is split once, outside the timed loop, into views over Source(). A trailing newline
    // gives no empty last line: "ab\ncd\n" yields "ab" and "cd", with maxLen 2.
    for (size_t b = 0; b < text.size();) {
        size_t e = text.find('\n', b);
        if (e == std::string::npos)
            e = text.size();
        lines.emplace_back(text.data() + b, e - b);
        maxLen = std::max(maxLen, e - b);
        b = e + 1;
    }
    // The buffer holds one entry per column of the longest line, so it never grows inside the
    // timed loop.
    std::vector<uint16_t> kinds(maxLen + 1);
    double seconds = 0;
    for (auto _ : state) {
        const double t0 = ThreadSeconds();
        // The lexer state carries from each line into the next, so constructs that span lines keep
        // their kind. It is reset to 0 only at the start of each pass.
        int lineState = 0;
        for (std::string_view line : lines) {
            // Positions are 1-based, so a line of length 5 is scanned with pos from 1 to 5. The
            // loop relies on GetToken moving pos past the token it returns.
            int pos = 1;
            const int len = static_cast<int>(line.size());
            while (pos <= len) {
                int start = pos;
                int token = parser.GetToken(lineState, line, pos);
                // Each column the token covered gets the token's kind, with position i stored at
                // index i-1. For example, a token over positions 1..3 returns with pos 4 and fills
                // kinds[0..2].
                for (int i = start; i < pos; ++i)
                    kinds[static_cast<size_t>(i - 1)] = static_cast<uint16_t>(token);
            }
            // This keeps the compiler from dropping the kind writes as unused.
            benchmark::DoNotOptimize(kinds.data());
        }
        // Only thread CPU time is summed for the MB/s counter. The framework's own figure uses
        // process CPU time, as set at registration.
        seconds += ThreadSeconds() - t0;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    // For example, 20 passes in 4.0 s of thread time give 10,485,760 × 20 / 4.0 / 1e6 ≈ 52.4 MB/s.
    OursMBps = static_cast<double>(text.size()) * static_cast<double>(state.iterations()) / seconds / 1e6;
    state.counters["MB/s"] = OursMBps;
}
BENCHMARK(BM_TokenizeCpp)->Unit(benchmark::kMillisecond)->MinTime(2.0)->MeasureProcessCPUTime();

// Runs a program with an argument list (no shell); stdout to File (or discarded). The CPU time
// (user and system) it used, or -1.
double RunTimed(const std::vector<std::string>& Args, const std::string& OutFile = "/dev/null")
{
    // argv points into the strings of Args, so Args must outlive the spawn. posix_spawn requires
    // the terminating null.
    std::vector<char*> argv;
    for (const std::string& a : Args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output goes to OutFile, created or truncated. Its standard error is
    // discarded so it does not mix with the benchmark's output.
    posix_spawn_file_actions_addopen(&actions, 1, OutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so Args[0] must be a full path, as every caller passes.
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    rusage usage{};
    // wait4 reports the resource usage of this child alone, so the benchmark's own work does not
    // enter the figure.
    wait4(pid, &status, 0, &usage);
    // For example, user time of 1 s 500,000 µs and system time of 0 s 250,000 µs give 1.75 s.
    double s = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    // A non-zero exit or a signal also gives -1, so callers treat any negative value as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? s : -1;
}

void Report(benchmark::State& state, const char* Name, double PeerMBps)
{
    // For example, OursMBps 50 and PeerMBps 2 give a ratio of 25. Without our figure the ratio
    // counter is left out and the printed ratio is 0.
    state.counters["MB/s"] = PeerMBps;
    if (OursMBps > 0)
        state.counters["ours/peer"] = OursMBps / PeerMBps;
    std::printf("  %s: %.2f MB/s, ours %.2f MB/s, ratio ours/peer %.2f\n", Name, PeerMBps, OursMBps,
                OursMBps > 0 ? OursMBps / PeerMBps : 0.0);
}

void BM_PeerPygments(benchmark::State& state)
{
    const char* python = "/usr/bin/python3";
    // The interpreter must exist and be able to import the library. A failed import makes RunTimed
    // return -1, which skips the benchmark.
    if (access(python, X_OK) != 0 || RunTimed({python, "-c", "import pygments"}) < 0) {
        state.SkipWithError("python3-pygments is not installed");
        return;
    }
    std::string script = (std::filesystem::temp_directory_path() / "pendrel_bench_pygments.py").string();
    // The script times only the token loop with its own process CPU clock, so interpreter start-up
    // and file reading stay outside the figure. Its single output line is that time in seconds.
    std::ofstream(script) << "import sys, time\n"
                             "from pygments.lexers import CppLexer\n"
                             "text = open(sys.argv[1], encoding='latin-1').read()\n"
                             "lexer = CppLexer()\n"
                             "t0 = time.process_time()\n"
                             "for _ in lexer.get_tokens(text): pass\n"
                             "print(time.process_time() - t0)\n";
    std::string out = (std::filesystem::temp_directory_path() / "pendrel_bench_pygments.out").string();
    double total = 0;
    for (auto _ : state) {
        // The child's CPU time from RunTimed is only checked for failure. The reported time is the
        // one the script wrote into out.
        if (RunTimed({python, script, SourceFile()}, out) < 0) {
            state.SkipWithError("pygments run failed");
            return;
        }
        double s = 0;
        // If the file holds no number, s stays 0.
        std::ifstream(out) >> s;
        // The manual time replaces the wall time of the spawn. Because of Iterations(1), total
        // ends up equal to this one figure.
        state.SetIterationTime(s);
        total += s;
    }
    // For example, 5 s of lexing gives 10,485,760 / 5 / 1e6 ≈ 2.10 MB/s.
    Report(state, "Pygments", static_cast<double>(Source().size()) * static_cast<double>(state.iterations()) / total / 1e6);
}
BENCHMARK(BM_PeerPygments)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PeerKSyntax(benchmark::State& state)
{
    const char* tool = "/usr/bin/kate-syntax-highlighter";
    if (access(tool, X_OK) != 0) {
        state.SkipWithError("libkf5syntaxhighlighting-tools is not installed");
        return;
    }
    // A one-line file, so its run measures start-up and definition loading with almost no
    // highlighting.
    std::string one = (std::filesystem::temp_directory_path() / "pendrel_bench_one.cpp").string();
    std::ofstream(one) << "int main() { return 0; }\n";
    double total = 0;
    for (auto _ : state) {
        double startup = RunTimed({tool, "-s", "C++", "-f", "ansi", one});
        double full = RunTimed({tool, "-s", "C++", "-f", "ansi", SourceFile()});
        if (startup < 0 || full < 0) {
            state.SkipWithError("kate-syntax-highlighter run failed");
            return;
        }
        // Subtracting the start-up run leaves roughly the highlighting time. The floor of 1e-6 s
        // keeps the time positive, so the division in Report never sees zero or a negative value
        // when the two runs are close.
        double s = std::max(full - startup, 1e-6);
        state.SetIterationTime(s);
        total += s;
    }
    Report(state, "KSyntaxHighlighting", static_cast<double>(Source().size()) * static_cast<double>(state.iterations()) / total / 1e6);
}
BENCHMARK(BM_PeerKSyntax)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pendrel

// Benchmarks of the line store: loading and saving a large generated source file, with `wc -l` as the peer.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "editor/buffer/EasyStrings.h"
#include "platform/Classes.h"

extern char** environ;

using namespace pendrel;

namespace {

constexpr int kLines = 2000000;
// The average of 50 bytes a line includes the newline.
constexpr size_t kBytes = 100000000;  // 2,000,000 lines of 50 bytes on average

// Prefers /dev/shm when it is a writable directory, else the temp directory; only the save output
// goes here.
std::string ScratchDir()
{
    std::error_code ec;
    if (std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return GetTempDirectory();
}

// A source-like LF file of exactly kBytes bytes and kLines lines, made once per run and
// removed at exit.
struct TSourceFile {
    std::string Path;
    TSourceFile();
    // The file lives in a function-local static, so it is removed at normal exit.
    ~TSourceFile() { std::remove(Path.c_str()); }
};

TSourceFile::TSourceFile() : Path(GetTempDirectory() + "/pendrel-bench-source-" + std::to_string(::getpid()) + ".txt")
{
    std::string text;
    text.reserve(kBytes);
    uint32_t seed = 12345;
    auto next = [&seed]() {
        // A linear congruential step; next() returns 15 bits, from 0 to 32767.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    static const char* words[] = {"if", "(", "value", "!=", "nullptr", ")", "return", "count", "+=", "1;",
                                  "for", "int", "i", "=", "0;", "{", "}", "std::string", "name", "//"};
    size_t remaining = kBytes;
    for (int line = 0; line < kLines; ++line) {
        // Each line takes its share of what is left, varied by +-40%.
        size_t share = remaining / static_cast<size_t>(kLines - line);
        size_t len = share - 1;
        // The last line, and any line whose share is 10 or less, takes exactly share - 1 bytes, so
        // the file ends at exactly kBytes.
        if (line < kLines - 1 && share > 10) {
            int spread = static_cast<int>(share * 2 / 5);
            len = static_cast<size_t>(static_cast<int>(share - 1) + static_cast<int>(next() % (2 * spread + 1)) - spread);
        }
        size_t start = text.size();
        size_t indent = (next() % 4) * 4;
        // The indent never exceeds the line length.
        text.append(std::min(indent, len), ' ');
        while (text.size() - start < len) {
            text.append(words[next() % 20]);
            text.push_back(' ');
        }
        // Words are added until the line is long enough, then the line is cut to len, which may
        // split the last word.
        text.resize(start + len);
        text.push_back('\n');
        // Subtracts the line and its newline, so later shares spread what is left.
        remaining -= len + 1;
    }
    std::ofstream(Path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

const std::string& SourceFile()
{
    static const TSourceFile file;
    return file.Path;
}

size_t LiveHeap()
{
    struct mallinfo2 mi = mallinfo2();
    // glibc counters: bytes in use in the heap arenas plus bytes in separately mapped blocks.
    return mi.uordblks + mi.hblkhd;
}

// Wall time of `wc -l File`, started directly (no shell).
double PeerWcSeconds(const std::string& File)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only stdout is redirected; wc's errors still reach stderr.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string arg0 = "wc", arg1 = "-l", arg2 = File;
    char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};
    // The time includes starting the process.
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "wc", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    auto t1 = std::chrono::steady_clock::now();
    return (WIFEXITED(status) && WEXITSTATUS(status) == 0) ? std::chrono::duration<double>(t1 - t0).count() : -1;
}

void LineStoreLoad(benchmark::State& State)
{
    const std::string& file = SourceFile();
    const double size = static_cast<double>(std::filesystem::file_size(file));
    LoadFileBytes(file);  // warm the page cache
    double loadSeconds = 0, wcSeconds = 0, heapRatio = 0;
    int64_t lines = 0;
    for (auto _ : State) {
        State.PauseTiming();
        // wc runs while timing is paused and is measured by its own clock.
        double wc = PeerWcSeconds(file);
        if (wc < 0) {
            State.SkipWithError("wc -l could not run");
            break;
        }
        wcSeconds += wc;
        auto store = std::make_unique<TEasyStrings>();
        // Measured after the empty store exists, so only loading counts toward heap growth.
        size_t before = LiveHeap();
        State.ResumeTiming();

        auto t0 = std::chrono::steady_clock::now();
        store->LoadFromFile(file);
        auto t1 = std::chrono::steady_clock::now();

        State.PauseTiming();
        loadSeconds += std::chrono::duration<double>(t1 - t0).count();
        // The largest heap growth per file byte across iterations: 250 MB grown for a 100 MB file
        // gives 2.5.
        heapRatio = std::max(heapRatio, static_cast<double>(LiveHeap() - before) / size);
        lines = store->Count();
        // The store is freed outside the timed region.
        store.reset();
        State.ResumeTiming();
    }
    double n = static_cast<double>(State.iterations());
    // Counters are reported only when the load produced exactly kLines lines.
    if (n > 0 && lines == kLines) {
        State.counters["load_s"] = loadSeconds / n;
        State.counters["heap_x"] = heapRatio;
        State.counters["wc_s"] = wcSeconds / n;
        State.counters["load_per_wc"] = loadSeconds / wcSeconds;
        State.counters["MB_per_s"] = size / 1e6 / (loadSeconds / n);
    } else if (lines != kLines) {
        State.SkipWithError("wrong line count");
    }
}
BENCHMARK(LineStoreLoad)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void LineStoreSave(benchmark::State& State)
{
    const std::string& file = SourceFile();
    TEasyStrings store;
    store.LoadFromFile(file);
    // LF breaks make the output comparable byte for byte with the LF input.
    store.LineBreak = TEasyLineBreak::lbLF;
    const std::string out = ScratchDir() + "/pendrel-bench-save-" + std::to_string(::getpid()) + ".txt";
    int64_t written = 0;
    double seconds = 0;
    for (auto _ : State) {
        auto t0 = std::chrono::steady_clock::now();
        // The timed span covers opening the stream, writing and Commit.
        TSafeFileStream stream(out);
        store.SaveToStream(stream);
        stream.Commit();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Summed over all iterations to give bytes processed and MB/s.
        written += static_cast<int64_t>(std::filesystem::file_size(out));
    }
    State.SetBytesProcessed(written);
    // The saved file must be the input, byte for byte.
    if (LoadFileBytes(out) != LoadFileBytes(file)) {
        std::fprintf(stderr, "LineStoreSave: output differs from input\n");
        // A mismatch stops the whole process rather than only skipping this benchmark.
        std::abort();
    }
    std::remove(out.c_str());
    if (seconds > 0)
        State.counters["MB_per_s"] = static_cast<double>(written) / 1e6 / seconds;
}
BENCHMARK(LineStoreSave)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

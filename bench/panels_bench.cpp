// Tool panels: loading and saving a large Clip Text file into and out of the snippet tree.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchApplication.h"
#include "application/panels/ClipTextStore.h"
#include "application/panels/UClipText.h"
#include "platform/Classes.h"

namespace pendrel {
namespace {

// 5 000 snippets of about 2 KB of RTF in 50 groups.
std::string LargeClipTextFile()
{
    std::vector<TClipTextRecord> records;
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Courier New;}}\r\n";
    while (rtf.size() < 2000)
        rtf += "\\f0 for (int i = 0; i < n; ++i) sum += a[i], \"quoted\";\\par\r\n";
    rtf += "}";
    for (int g = 0; g < 50; ++g) {
        const int group = static_cast<int>(records.size());
        records.push_back({-1, "Group " + std::to_string(g), ClipTextGroupImage, 0, "", ""});
        for (int s = 0; s < 100; ++s)
            records.push_back({group, "Snippet " + std::to_string(s), ClipTextSnippetImage, 0, "", RtfToClipContent(rtf)});
    }
    return FormatClipText(records);
}

struct TTempFile {
    TTempFile()
    {
        char tmpl[] = "/tmp/pendrel-bench-mem-XXXXXX";
        const int fd = ::mkstemp(tmpl);
        if (fd >= 0)
            ::close(fd);
        Name = tmpl;
    }
    ~TTempFile()
    {
        std::error_code ec;
        std::filesystem::remove(Name, ec);
    }
    std::string Name;
};

void BM_ClipTextLoadSave(benchmark::State& State)
{
    bench::EnsureWidgetsApplication();
    TTempFile file;
    SafeSaveFile(file.Name, LargeClipTextFile());
    TClipTextTree tree;
    tree.SetFileName(file.Name);
    const bool save = State.range(0) == 1;
    if (save)
        tree.LoadFromFile();
    for (auto _ : State) {
        if (save)
            tree.SaveToFile();
        else
            tree.LoadFromFile();
    }
    State.SetLabel(save ? "save" : "load");
    State.counters["items"] = tree.topLevelItemCount() > 0 ? 5050 : 0;
}
BENCHMARK(BM_ClipTextLoadSave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
} // namespace pendrel

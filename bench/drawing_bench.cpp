// Benchmarks of text measuring: widths and fitting of a 120-byte line on cached fonts.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/render/EasyFontManager.h"

using namespace pendrel;

namespace {

const std::string& Line120()
{
    // Repeats a line of code text until it holds at least 120 bytes, then cuts it to exactly 120.
    // The string is built once, so every call measures the same bytes.
    static const std::string line = [] {
        std::string s;
        while (s.size() < 120)
            s += "for (int i = 0; i < Count; ++i) Total += Widths[i]; ";
        s.resize(120);
        return s;
    }();
    return line;
}

std::vector<std::unique_ptr<TFont>> EightFonts()
{
    std::vector<std::unique_ptr<TFont>> fonts;
    // Faces alternate while the size runs from 8 to 15, so the eight fonts all differ: i = 0 is
    // Courier New 8, i = 1 is Arial 9.
    for (int i = 0; i < 8; ++i) {
        auto f = std::make_unique<TFont>();
        f->SetName(i % 2 ? "Arial" : "Courier New");
        f->SetSize(8 + i);
        fonts.push_back(std::move(f));
    }
    return fonts;
}

} // namespace

static void BM_TextWidth(benchmark::State& State)
{
    TEasyFontManager manager;
    auto fonts = EightFonts();
    const std::string& line = Line120();
    size_t i = 0;
    for (auto _ : State) {
        // i & 7 cycles through the eight fonts in turn, so each font is measured once every eight
        // iterations.
        benchmark::DoNotOptimize(manager.TextWidth(*fonts[i & 7], line.data(), 120));
        ++i;
    }
    // MeasureCount is divided over the eight fonts, giving a per-font count to compare with the
    // iteration count.
    State.counters["measurements_per_font"] = static_cast<double>(manager.MeasureCount()) / 8;
}
BENCHMARK(BM_TextWidth);

static void BM_TextFit(benchmark::State& State)
{
    TEasyFontManager manager;
    auto fonts = EightFonts();
    const std::string& line = Line120();
    size_t i = 0;
    for (auto _ : State) {
        int width = 0;
        benchmark::DoNotOptimize(manager.TextFit(*fonts[i & 7], line.data(), 120, width, false, 100000));
        ++i;
    }
    State.counters["measurements_per_font"] = static_cast<double>(manager.MeasureCount()) / 8;
}
BENCHMARK(BM_TextFit);

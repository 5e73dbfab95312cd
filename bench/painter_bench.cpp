// Line painter benchmark: one screen of highlighted C++ (60 rows of 120 columns) into an off-screen bitmap.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifdef PENDREL_HAVE_QSCINTILLA
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <Qsci/qscilexercpp.h>
#include <Qsci/qsciscintilla.h>

#include "BenchApplication.h"
#endif

#include <chrono>
#include <memory>

#include "CppSourceGenerator.h"
#include "editor/render/EasyCompanions.h"
#include "editor/buffer/EasyEditSource.h"
#include "editor/render/EasyEditorView.h"
#include "editor/render/EasyPages.h"
#include "editor/render/EasyPainter.h"
#include "editor/syntax/EasyParser.h"

namespace pendrel {
namespace {

// The screen size both painters draw: ScreenLines keeps at most ScreenRows lines, each padded or
// cut to ScreenColumns, and BM_PaintScreen sizes its bitmap from these counts times the painter's
// character width and line height.
constexpr int ScreenRows = 60;
constexpr int ScreenColumns = 120;

// The editor as the painter sees it: fixed text with cached tokens, nothing selected.
class TBenchView : public IEasyEditorView {
public:
    // Members are built in their declaration order, FFont first and then pages, gutter, line
    // numbers and colours, whatever order this list names them in; the four helpers each receive
    // the view itself.
    TBenchView() : FPages(this), FGutter(this), FNumbers(this), FColors(this)
    {
        FFont.SetName("Liberation Mono");
        FFont.SetSize(10);
    }
    // Text the painter reads through LineCount and LineText; BM_PaintScreen fills it with the
    // generated rows before the painter is made.
    std::vector<std::string> Lines;
    // Per-line token ids keyed by zero-based line, one id per character, with EasyNoToken where
    // the parser gave none; LineTokens hands out pointers into this map.
    std::map<int, std::vector<uint16_t>> Tokens;
    // Not owned: it points at the parser on BM_PaintScreen's stack, which is declared before the
    // view and so is destroyed after it.
    TCustomEasyParser* ParserObj = nullptr;

    bool HandleAllocated() const override { return true; }
    bool Focused() const override { return true; }
    bool Destroying() const override { return false; }
    bool InRelayout() const override { return false; }
    bool CaretAtWrapEnd() const override { return false; }
    // The geometry answers are constants: a 1000 by 1000 client, identity mappings in TextToClient
    // and PainterColumnToPixel, and a line height of 1, so these queries give the same answers on
    // every run.
    int ClientWidth() const override { return 1000; }
    int ClientHeight() const override { return 1000; }
    const TFont& Font() const override { return FFont; }
    TColor Color() const override { return clWindow; }
    TEasyEditorOptions Options() const override { return TEasyEditorOptions::FromBits(0xE1F3); }
    bool HideSelection() const override { return false; }
    bool Overwrite() const override { return false; }
    // The const accessors cast const away to hand out the member objects; the members themselves
    // are not declared const.
    TEasyEditorGutter* Gutter() const override { return const_cast<TEasyEditorGutter*>(&FGutter); }
    TEasyLineNumbers* LineNumbers() const override { return const_cast<TEasyLineNumbers*>(&FNumbers); }
    TEasyEditorColors* Colors() const override { return const_cast<TEasyEditorColors*>(&FColors); }
    int LineCount() const override { return static_cast<int>(Lines.size()); }
    // at() throws std::out_of_range for a row outside the loaded lines instead of reading past
    // them.
    std::string LineText(int Line) const override { return Lines.at(static_cast<size_t>(Line)); }
    bool SourceLiveSpell() const override { return false; }
    bool SourceHighlightUrls() const override { return true; }
    bool SourceUseTab() const override { return false; }
    bool SourceUpdating() const override { return false; }
    // Characters map one to one onto display columns here, so column N is character N.
    int DisplayToChar(int, int Column) const override { return Column; }
    bool WordWrap() const override { return false; }
    TEasyPageType PageType() const override { return TEasyPageType::ptNormal; }
    TEasyPages* Pages() const override { return const_cast<TEasyPages*>(&FPages); }
    int TopRow() const override { return 0; }
    int LeftColumn() const override { return 0; }
    int TextStart() const override { return 0; }
    int HorzRulerHeight() const override { return 0; }
    int VertRulerWidth() const override { return 0; }
    int LineNumberWidth() const override { return 0; }
    TPoint TextToClient(TPoint Pos) const override { return Pos; }
    int PainterColumnToPixel(int Column) const override { return Column; }
    int PainterLineHeight() const override { return 1; }
    // Reports that no lines fit and sets EndChar to 0; the benchmark paints row by row through
    // PaintLine, not by rectangle.
    int PainterCalcLinesInRect(TPoint, const TRect&, int& EndChar) override
    {
        EndChar = 0;
        return 0;
    }
    int PainterTextHeight(int, int, int, int) override { return 0; }
    TEasyBlockMode SelectionMode() const override { return TEasyBlockMode::bmNone; }
    TPoint SelectionStart() const override { return {}; }
    TPoint SelectionEnd() const override { return {}; }
    void GetRowSelection(int, int& Start, int& End) const override { Start = End = 0; }
    std::string RowText(int) const override { return {}; }
    int TextToRow(TPoint Pos) const override { return Pos.Y; }
    void DeleteSelection() override {}
    void Invalidate() override {}
    void InvalidateRect(const TRect&, bool) override {}
    void InvalidateSelection() override {}
    void InvalidateSearchMatch() override {}
    bool SearchMatchEmpty() const override { return true; }
    void UpdateTextStart() override {}
    void UpdateLineNumberWidth() override {}
    void RelayoutPages() override {}
    void PageChanged(TEasyPage*) override {}
    void PagesUpdated() override {}
    TCustomEasyParser* Parser() const override { return ParserObj; }
    // Returns null for a line with no cached tokens; every loaded line gets an entry before
    // painting, so each lookup in this benchmark finds one.
    const std::vector<uint16_t>* LineTokens(int Line) const override
    {
        auto it = Tokens.find(Line);
        return it == Tokens.end() ? nullptr : &it->second;
    }

private:
    TFont FFont;
    TEasyPages FPages;
    TEasyEditorGutter FGutter;
    TEasyLineNumbers FNumbers;
    TEasyEditorColors FColors;
};

// Milliseconds per screen of the last BM_PaintScreen run, for the peer's ratio.
double gOursMs = 0;

// The peer paints through widgets, which need a QApplication made before anything else.
void EnsureWidgetsApplication()
{
#ifdef PENDREL_HAVE_QSCINTILLA
    // Without the peer library this function does nothing and no application object is made here.
    pendrel::bench::EnsureWidgetsApplication();
#endif
}

// The screen both painters show: generated C++ cut or padded to 120 columns.
std::vector<std::string> ScreenLines()
{
    std::vector<std::string> lines;
    // The loop below stops at ScreenRows lines or at the end of the source, whichever comes first.
    const std::string source = bench::GenerateCppSource(64 * 1024);
    size_t b = 0;
    while (static_cast<int>(lines.size()) < ScreenRows && b < source.size()) {
        // A last line without a newline runs to the end of the source; b then moves past the end
        // and the loop stops.
        size_t e = source.find('\n', b);
        if (e == std::string::npos)
            e = source.size();
        std::string line = source.substr(b, e - b);
        b = e + 1;
        // Short lines grow by a space plus a copy of themselves until they reach 120 columns: "ab"
        // becomes "ab ab" (5), then "ab ab ab ab" (11), and so on; an empty line becomes 120
        // spaces at once. resize then cuts every line, long ones included, to exactly 120.
        while (line.size() < ScreenColumns)
            line += line.empty() ? std::string(ScreenColumns, ' ') : " " + line;
        line.resize(ScreenColumns);
        lines.push_back(line);
    }
    return lines;
}

// Paints the generated rows into a bitmap through TEasyPainter with tokens computed beforehand, so
// only painting is timed, and stores milliseconds per screen in gOursMs for BM_PaintScreenPeer's
// ratio.
void BM_PaintScreen(benchmark::State& state)
{
    EnsureWidgetsApplication();
    const std::string scheme = bench::CppSchemeText();
    // Without the C++ scheme the parser has no rules, so the run is skipped rather than timing
    // unhighlighted text.
    if (scheme.empty()) {
        state.SkipWithError("CPP.xs not found");
        return;
    }
    TEasyEditorParser parser;
    parser.SetRulesText(scheme);
    TBenchView view;
    view.ParserObj = &parser;
    view.Lines = ScreenLines();
    // Tokens cached once, as the token cache keeps them.
    int lineState = 0;
    for (size_t l = 0; l < view.Lines.size(); ++l) {
        const std::string& line = view.Lines[l];
        std::vector<uint16_t> t(line.size(), EasyNoToken);
        // Positions are one-based: the character at pos is stored in t[pos - 1].
        int pos = 1;
        while (pos <= static_cast<int>(line.size())) {
            const int start = pos;
            const int token = parser.GetToken(lineState, line, pos);
            // If GetToken did not move pos forward, the loop steps one character itself so it
            // always ends; that character still takes the token just returned.
            if (pos <= start)
                pos = start + 1;
            // Each character from start up to the new pos, clipped to the line length, gets the
            // token, and a negative token is stored as EasyNoToken. Example: start 5, pos moved to
            // 9, token 3 fills t[4] to t[7] with 3.
            for (int i = start; i < pos && i <= static_cast<int>(line.size()); ++i)
                t[static_cast<size_t>(i - 1)] = static_cast<uint16_t>(token < 0 ? EasyNoToken : token);
        }
        view.Tokens[static_cast<int>(l)] = std::move(t);
    }

    TEasyPainter painter(view);
    // The bitmap covers the character grid exactly: with an 8-pixel character width and a 16-pixel
    // line height it would be 960 by 960.
    const int w = ScreenColumns * painter.GetCharWidth(), h = ScreenRows * painter.GetLineHeight();
    TBitmap bitmap(w, h);
    painter.SetCanvas(&bitmap.Canvas());
    painter.HighlightUrls = true;
    // One record covering the whole bitmap, with offset 0,0, is added once, outside the timed
    // loop.
    painter.AddRecord({0, 0, w, h}, {0, 0});
    // Wall time is taken around the whole loop beside the library's own timing, so gOursMs is the
    // mean over every iteration of this repetition.
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        TRect r{0, 0, w, h};
        // Each iteration paints all 60 rows into the same rectangle, and r is made afresh for each
        // screen.
        for (int line = 0; line < ScreenRows; ++line)
            painter.PaintLine(line, r);
        // Reading a pixel keeps the painting from counting as unused work.
        benchmark::DoNotOptimize(bitmap.Pixel(0, 0));
    }
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - started;
    // Guarded against zero iterations; each repetition overwrites gOursMs, so the peer sees the
    // figure from the last repetition.
    if (state.iterations() > 0)
        gOursMs = spent.count() / static_cast<double>(state.iterations());
}
// Registered before the peer, so in the default run order gOursMs is already set when the peer
// runs; only aggregates of the five repetitions are reported.
BENCHMARK(BM_PaintScreen)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same screen, font and size painted by the peer component with its C++ lexer into a QImage.
void BM_PaintScreenPeer(benchmark::State& state)
{
#ifdef PENDREL_HAVE_QSCINTILLA
    EnsureWidgetsApplication();
    // If the process's application object is not a QApplication, the cast gives null and the run
    // is skipped, because the editor is a widget.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        state.SkipWithError("the peer needs a QApplication; run it in a process of its own");
        return;
    }
    QFont font("Liberation Mono");
    font.setPointSize(10);
    QsciScintilla editor;
    QsciLexerCPP lexer;
    lexer.setDefaultFont(font);
    // Style -1 sets the font for every style of the lexer, so all tokens draw in the same 10-point
    // face.
    lexer.setFont(font, -1);
    editor.setLexer(&lexer);
    // Margins 0 and 1 get zero width so only text is drawn, matching the zero line-number and
    // ruler widths the view above reports.
    editor.setMarginWidth(0, 0);
    editor.setMarginWidth(1, 0);
    // With both scroll bars off, the rendered area holds only text.
    editor.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    std::string text;
    for (const std::string& line : ScreenLines())
        text += line + "\n";
    // The bytes are read as Latin-1, one character per byte.
    editor.setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    const QFontMetrics metrics(font);
    // 120 advances of 'x' and 60 line heights give the text area, and 8 extra pixels are added in
    // each direction.
    const int w = ScreenColumns * metrics.horizontalAdvance('x') + 8;
    const int h = ScreenRows * metrics.height() + 8;
    editor.resize(w, h);
    QImage image(w, h, QImage::Format_RGB32);
    editor.render(&image);  // lexes the text once, as the cached tokens on our side
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Each iteration renders the whole widget again into the same image.
        editor.render(&image);
        benchmark::DoNotOptimize(image.pixel(0, 0));
    }
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - started;
    // The ratio needs BM_PaintScreen to have run earlier in this process; a value above 1 means
    // ours took longer per screen.
    if (state.iterations() > 0 && gOursMs > 0) {
        const double peerMs = spent.count() / static_cast<double>(state.iterations());
        state.counters["ours_over_peer"] = gOursMs / peerMs;
    }
#else
    state.SkipWithError("peer component not installed (Debian libqscintilla2-qt6-dev)");
#endif
}
BENCHMARK(BM_PaintScreenPeer)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
} // namespace pendrel

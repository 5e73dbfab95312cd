// Generated rich documents: paragraphs of formatted runs, alignments, bullets and pictures, built into a rich editor.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "editor/rich/EasyRichEdit.h"
#include "platform/Graphics.h"

namespace pendrel::bench {

// One run of text in a single format; Style, Color, Size, Script and Link together pick that
// format.
struct TRichRunSpec {
    std::string Text;
    TFontStyles Style;
    TColor Color = clBlack;
    int Size = 10;
    // Script and Link keep their defaults in generated paragraphs but still take part in format
    // matching.
    uint8_t Script = ssNormal;
    std::string Link;
};

struct TRichParaSpec {
    std::vector<TRichRunSpec> Runs;
    uint8_t Alignment = paLeft;
    uint8_t Numbering = pnNone;
    // Applied only when positive.
    int LeftIndent = 0;
    // A picture of this size at the paragraph's start (0: none).
    int PictureWidth = 0;
    int PictureHeight = 0;
};

// Count paragraphs of 40-80 words in 6-10 runs of bold, italic, colours and three sizes; the four
// alignments in turn; every tenth bulleted, every fiftieth with a 64x48 picture. Same seed, same text.
inline std::vector<TRichParaSpec> GenerateRichParagraphs(int Count, uint32_t Seed = 12345)
{
    static const char* const words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing",
                                        "elit", "sed", "do", "eiusmod", "tempor", "incididunt", "ut", "labore",
                                        "et", "dolore", "magna", "aliqua", "enim", "ad", "minim", "veniam",
                                        "quis", "nostrud", "exercitation", "ullamco", "laboris", "nisi", "aliquip"};
    static const TColor colors[] = {clBlack, clRed, clBlue, TColor(0x008000), TColor(0x800080)};
    static const int sizes[] = {10, 12, 16};
    // xorshift32: a state of 0 would stay 0 forever, so a zero Seed becomes 1.
    uint32_t state = Seed ? Seed : 1;
    auto next = [&](uint32_t N) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state % N;
    };
    std::vector<TRichParaSpec> out;
    out.reserve(static_cast<size_t>(Count));
    for (int p = 0; p < Count; ++p) {
        TRichParaSpec para;
        // Alignment follows p % 4: paragraph 6 gives 2, so it is right-aligned.
        para.Alignment = static_cast<uint8_t>(p % 4 == 0 ? paLeft : p % 4 == 1 ? paCenter : p % 4 == 2 ? paRight : paJustify);
        // 0-based indexes 9, 19, 29 and so on, one paragraph in ten.
        if (p % 10 == 9)
            para.Numbering = pnBullets;
        // Indexes 49, 99 and so on get the picture.
        if (p % 50 == 49) {
            para.PictureWidth = 64;
            para.PictureHeight = 48;
        }
        // The order of next() calls fixes the text for a seed: word count, run count, then per run
        // its words, style, colour and size. Reordering them changes everything that follows.
        const int wordCount = 40 + static_cast<int>(next(41));
        // 40 to 80 words in 6 to 10 runs.
        const int runCount = 6 + static_cast<int>(next(5));
        int written = 0;
        for (int r = 0; r < runCount; ++r) {
            TRichRunSpec run;
            // Each run takes wordCount / runCount words and the last takes the rest: 47 words in 6
            // runs gives five runs of 7 and a last run of 12.
            const int n = r + 1 == runCount ? wordCount - written : std::max(1, wordCount / runCount);
            for (int w = 0; w < n; ++w)
                run.Text += std::string(words[next(30)]) + " ";
            written += n;
            // 0 gives bold, 1 italic, 2 and 3 leave the style empty, so about half the runs are
            // plain.
            switch (next(4)) {
            case 0: run.Style = TFontStyles{fsBold}; break;
            case 1: run.Style = TFontStyles{fsItalic}; break;
            default: break;
            }
            run.Color = colors[next(5)];
            run.Size = sizes[next(3)];
            para.Runs.push_back(std::move(run));
        }
        out.push_back(std::move(para));
    }
    return out;
}

// A picture of a given size: a blue frame around a yellow field.
inline std::unique_ptr<TBitmap> MakeSamplePicture(int Width, int Height)
{
    // A 4-pixel blue border stays around the yellow inner rectangle.
    auto bmp = std::make_unique<TBitmap>(Width, Height);
    TCanvas& c = bmp->Canvas();
    c.Brush().SetStyle(TBrushStyle::bsSolid);
    c.Brush().SetColor(clBlue);
    c.FillRect({0, 0, Width, Height});
    c.Brush().SetColor(clYellow);
    c.FillRect({4, 4, Width - 4, Height - 4});
    return bmp;
}

// Replaces the editor's text with the paragraphs: one line each, formats through the editor's tables.
inline void BuildRichDocument(TCustomEasyRichEdit& Edit, const std::vector<TRichParaSpec>& Paras)
{
    // Each paragraph's line is the plain concatenation of its runs, so the run lengths add up to
    // the line's length.
    TStringList lines;
    for (const TRichParaSpec& p : Paras) {
        std::string text;
        for (const TRichRunSpec& r : p.Runs)
            text += r.Text;
        lines.Add(text);
    }
    // The lines must exist before per-character format data and paragraph settings are attached to
    // them by line index.
    Edit.SetLines(lines);
    TCustomEasyRichEditSource& s = Edit.RichSource();
    // Caches one format index per distinct run format, so FindOrAddFont is called once for each
    // combination.
    std::map<std::tuple<int, TColor, int, int, std::string>, uint16_t> formats;
    for (size_t y = 0; y < Paras.size(); ++y) {
        const TRichParaSpec& p = Paras[y];
        std::vector<uint16_t> data;
        for (const TRichRunSpec& r : p.Runs) {
            int styleBits = 0;
            // Each style present sets the bit at its enumerator's value.
            for (TFontStyle f : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
                if (r.Style.Contains(f))
                    styleBits |= 1 << static_cast<int>(f);
            const auto key = std::make_tuple(styleBits, r.Color, r.Size, static_cast<int>(r.Script), r.Link);
            auto it = formats.find(key);
            if (it == formats.end()) {
                // A whole format: the editor's font and background, then the run's fields.
                TCustomEasyEditorAttributes request;
                // Starting from the editor's font and background means the format differs from the
                // defaults only in the run's own fields.
                request.Assign(&Edit.Font());
                request.SetBackColor(Edit.Color());
                request.SetStyle(r.Style);
                request.SetColor(r.Color);
                request.SetSize(r.Size);
                request.SetSubSuperScript(r.Script);
                if (!r.Link.empty())
                    request.SetLink(r.Link);
                it = formats.emplace(key, Edit.FindOrAddFont(EasyNoFormat, request)).first;
            }
            // One format index per byte of the run's text.
            data.insert(data.end(), r.Text.size(), it->second);
        }
        s.Strings().SetCharData(static_cast<int>(y), std::move(data));
        TEasyParagraph para;
        para.SetNumbering(p.Numbering);
        para.SetAlignment(p.Alignment);
        if (p.LeftIndent > 0)
            para.SetLeftIndent(p.LeftIndent);
        // Only paragraphs that differ from the defaults (left-aligned, unnumbered, no indent) are
        // sent to the editor.
        if (p.Numbering != pnNone || p.Alignment != paLeft || p.LeftIndent > 0)
            Edit.SetParagraph(para, static_cast<int>(y));
    }
    // Renumbering starts at the first paragraph of each unbroken run of numbered paragraphs.
    // GenerateRichParagraphs never asks for numbers, so this matters only for specs built
    // elsewhere.
    for (size_t y = 0; y < Paras.size(); ++y)
        if (Paras[y].Numbering == pnNumbers && (y == 0 || Paras[y - 1].Numbering != pnNumbers))
            Edit.Renumber(static_cast<int>(y), true);
    for (size_t y = 0; y < Paras.size(); ++y)
        if (Paras[y].PictureWidth > 0) {
            // The caret goes to column 0 so that the picture lands at the start of its paragraph.
            Edit.SetCaretPos({0, static_cast<int>(y)});
            Edit.InsertGraphic(*MakeSamplePicture(Paras[y].PictureWidth, Paras[y].PictureHeight), "picture");
        }
    // Clearing undo, redo and the modified flag makes the built document look unedited, so
    // benchmark edits cannot undo into its construction.
    s.UndoList().Clear();
    s.RedoList().Clear();
    s.Modified = false;
    // Caret back at the origin, pages laid out again and a repaint requested, so the document is
    // ready for the benchmark.
    Edit.SetCaretPos({0, 0});
    Edit.RelayoutPages();
    Edit.Invalidate();
}

} // namespace pendrel::bench

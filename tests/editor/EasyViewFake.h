// A scripted editor for painter and companion tests: fixed-pitch text, recorded notifications.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "editor/render/EasyCompanions.h"
#include "editor/render/EasyEditorView.h"
#include "editor/render/EasyPages.h"
#include "editor/syntax/EasyParser.h"
#include "editor/buffer/EasyTabStops.h"

namespace pendrel::testing {

// Stands in for an editor view built from public fields that a test sets before use. Each query
// returns its field, and layout is a fixed grid of CharWidthPx by LineHeightPx pixels with no tab
// expansion. Each notification method only appends its own name to Calls, so a test can check
// which notifications a painter or companion sent, and in what order.
class TFakeEditorView : public IEasyEditorView {
public:
    // The page list, gutter, line numbers and colors objects are built with a pointer to this
    // view, and the font gets the default editor font before any test can read Font().
    TFakeEditorView() : PageList(this), GutterObj(this), NumbersObj(this), ColorsObj(this) { SetDefaultEditorFont(EditorFont); }

    // Script.
    std::vector<std::string> Lines;
    TEasyPageType Type = TEasyPageType::ptNormal;
    TEasyEditorOptions Opts = TEasyEditorOptions::FromBits(0xE1F3);
    bool Handle = true, HasFocus = true, Relayout = false, WrapEnd = false, UseTab = false;
    bool LiveSpell = false, Urls = false, Wrap = false;
    int Width = 640, Height = 480, Top = 0, Left = 0, Start = 32, NumberWidth = 40;
    int LineHeightPx = 16, CharWidthPx = 8;
    TEasyBlockMode Mode = TEasyBlockMode::bmNone;
    TPoint SelStart, SelEnd;
    bool MatchEmpty = true;
    // Names of the notification methods called, in call order; only the test clears it.
    std::vector<std::string> Calls;
    TFont EditorFont;
    TEasyPages PageList;
    TEasyEditorGutter GutterObj;
    TEasyLineNumbers NumbersObj;
    TEasyEditorColors ColorsObj;

    bool HandleAllocated() const override { return Handle; }
    bool Focused() const override { return HasFocus; }
    bool Destroying() const override { return false; }
    bool InRelayout() const override { return Relayout; }
    bool CaretAtWrapEnd() const override { return WrapEnd; }
    int ClientWidth() const override { return Width; }
    int ClientHeight() const override { return Height; }
    const TFont& Font() const override { return EditorFont; }
    TColor Color() const override { return clWindow; }
    TEasyEditorOptions Options() const override { return Opts; }
    bool HideSelection() const override { return HideSel; }
    bool Overwrite() const override { return OverwriteMode; }
    TEasyEditorGutter* Gutter() const override { return const_cast<TEasyEditorGutter*>(&GutterObj); }
    TEasyLineNumbers* LineNumbers() const override { return const_cast<TEasyLineNumbers*>(&NumbersObj); }
    TEasyEditorColors* Colors() const override { return const_cast<TEasyEditorColors*>(&ColorsObj); }
    int LineCount() const override { return static_cast<int>(Lines.size()); }
    std::string LineText(int Line) const override
    {
        // A line outside 0..LineCount()-1 reads as an empty string, so RowText and GetRowSelection
        // also see empty rows past the script.
        return Line >= 0 && Line < LineCount() ? Lines[static_cast<size_t>(Line)] : std::string();
    }
    bool SourceLiveSpell() const override { return LiveSpell; }
    bool SourceHighlightUrls() const override { return Urls; }
    bool SourceUseTab() const override { return UseTab; }
    bool SourceUpdating() const override { return false; }
    // Character index and display column are the same number, so column 5 is character 5 whatever
    // the line holds.
    int DisplayToChar(int, int Column) const override { return Column; }
    bool WordWrap() const override { return Wrap; }
    TEasyPageType PageType() const override { return Type; }
    TEasyPages* Pages() const override { return const_cast<TEasyPages*>(&PageList); }
    int TopRow() const override { return Top; }
    int LeftColumn() const override { return Left; }
    int TextStart() const override { return Start; }
    int HorzRulerHeight() const override { return 0; }
    int VertRulerWidth() const override { return 0; }
    int LineNumberWidth() const override { return NumberWidth; }
    // Pixel place of a text position relative to the top row, ignoring Left and TextStart: with
    // CharWidthPx 8, LineHeightPx 16 and Top 2, position (3, 5) gives (24, 48).
    TPoint TextToClient(TPoint Pos) const override { return {Pos.X * CharWidthPx, (Pos.Y - Top) * LineHeightPx}; }
    int PainterColumnToPixel(int Column) const override { return Column * CharWidthPx; }
    int PainterLineHeight() const override { return LineHeightPx; }
    int PainterCalcLinesInRect(TPoint StartPos, const TRect& R, int& EndChar) override
    {
        EndChar = EasyMaxInt;
        const int rows = (R.Bottom - R.Top) / LineHeightPx;
        const int found = StartPos.Y + rows - 1;
        if (found >= LineCount() - 1 && LineCount() > 0)
            return LineCount() - StartPos.Y;
        return found + 1 - StartPos.Y;
    }
    int PainterTextHeight(int StartLine, int, int EndLine, int) override
    {
        EndLine = std::min(EndLine, LineCount() - 1);
        return std::max(0, EndLine - StartLine + 1) * LineHeightPx;
    }
    TEasyBlockMode SelectionMode() const override { return Mode; }
    TPoint SelectionStart() const override { return SelStart; }
    TPoint SelectionEnd() const override { return SelEnd; }
    void GetRowSelection(int Row, int& From, int& To) const override
    {
        From = std::min(SelStart.X, SelEnd.X);
        To = std::min<int>(std::max(SelStart.X, SelEnd.X), static_cast<int>(LineText(Row).size()));
    }
    std::string RowText(int Row) const override { return LineText(Row); }
    int TextToRow(TPoint Pos) const override { return Pos.Y; }
    void DeleteSelection() override { Calls.push_back("DeleteSelection"); }
    void Invalidate() override { Calls.push_back("Invalidate"); }
    void InvalidateRect(const TRect&, bool) override { Calls.push_back("InvalidateRect"); }
    void InvalidateSelection() override { Calls.push_back("InvalidateSelection"); }
    void InvalidateSearchMatch() override { Calls.push_back("InvalidateSearchMatch"); }
    bool SearchMatchEmpty() const override { return MatchEmpty; }
    void UpdateTextStart() override { Calls.push_back("UpdateTextStart"); }
    void UpdateLineNumberWidth() override { Calls.push_back("UpdateLineNumberWidth"); }
    void RelayoutPages() override { Calls.push_back("RelayoutPages"); }
    void PageChanged(TEasyPage*) override { Calls.push_back("PageChanged"); }
    void PagesUpdated() override { Calls.push_back("PagesUpdated"); }

    // Painter script.
    bool HideSel = false, OverwriteMode = false, IsReadOnly = false, IsEnabled = true;
    TCustomEasyParser* ParserObj = nullptr;
    // Token values per line; a line with no entry gives null from LineTokens.
    std::map<int, std::vector<uint16_t>> Tokens;
    TEasyWrapList* Wraps = nullptr;
    // Always built, but LineDivider hands it out only while UseDivider is set.
    TEasyLineDivider DividerObj{this};
    bool UseDivider = false;
    TPoint Caret;
    TPoint MatchStart, MatchEnd;
    bool HasBrackets = false;
    TPoint BracketA, BracketB;
    // Foreground and background per line; for a line with no entry, GetLineStyleColors returns
    // false and leaves its outputs untouched.
    std::map<int, std::pair<TColor, TColor>> LineStyleColors;
    std::vector<int> Hidden;  // hidden lines, ascending

    bool Enabled() const override { return IsEnabled; }
    bool ReadOnly() const override { return IsReadOnly; }
    TCustomEasyParser* Parser() const override { return ParserObj; }
    const std::vector<uint16_t>* LineTokens(int Line) const override
    {
        auto it = Tokens.find(Line);
        return it == Tokens.end() ? nullptr : &it->second;
    }
    TEasyWrapList* WrapList() const override { return Wraps; }
    TEasyLineDivider* LineDivider() const override
    {
        return UseDivider ? const_cast<TEasyLineDivider*>(&DividerObj) : nullptr;
    }
    TPoint CaretPos() const override { return Caret; }
    TPoint SearchMatchStart() const override { return MatchStart; }
    TPoint SearchMatchEnd() const override { return MatchEnd; }
    bool HighlightedBrackets(TPoint& A, TPoint& B) const override
    {
        A = BracketA;
        B = BracketB;
        return HasBrackets;
    }
    bool GetLineStyleColors(int Line, TColor& Fore, TColor& Back) const override
    {
        auto it = LineStyleColors.find(Line);
        if (it == LineStyleColors.end())
            return false;
        Fore = it->second.first;
        Back = it->second.second;
        return true;
    }
    bool HiddenLinesUsed() const override { return !Hidden.empty(); }
    int LineToVisible(int Line) const override
    {
        return Line - static_cast<int>(std::lower_bound(Hidden.begin(), Hidden.end(), Line) - Hidden.begin());
    }
    int VisibleToLine(int Index) const override
    {
        // Steps past each hidden line at or below the running line, in ascending order. With
        // Hidden {2, 5}, index 4 passes 2 to give 5, then passes 5 to give 6, which LineToVisible
        // maps back to 4.
        int line = Index;
        for (int h : Hidden)
            if (h <= line)
                ++line;
        return line;
    }

    void SetLines(int Count)
    {
        Lines.clear();
        for (int i = 0; i < Count; ++i)
            Lines.push_back("line " + std::to_string(i));
    }
};

} // namespace pendrel::testing

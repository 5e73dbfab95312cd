// The editor as its painter and companions see it: state, geometry, queries and change notifications.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/buffer/EasyStrings.h"
#include "platform/Graphics.h"
#include "platform/Types.h"

namespace pendrel {

class TEasyPage;
class TEasyPages;
class TCustomEasyParser;
class TEasyEditorGutter;
class TEasyEditorMargin;
class TEasyLineNumbers;
class TEasyLineStyles;
class TEasyLineDivider;
class TEasyEditorColors;
class TCustomEasyEditSource;
class TEasyWrapList;
class TEasyControlBackground;
class IEditorHost;
class TObject;

enum class TEasyEditorOption {
    eoPaintGutter, eoPaintMargin, eoPaintWrapBookmark, eoPersistentBlocks, eoOverwriteBlocks, eoEnableDragging,
    eoEnableSearchHighlight, eoEnableSelection, eoSelectBeyondEol, eoColorSelection, eoWordSelection,
    eoSelectFoundText, eoDblClickLine, eoForceCutCopy, eoLineStyleBeyondEol, eoInvertLineStyle, eoUseReadOnlyColor,
    eoUseDisabledColor, eoThumbTracking, eoOverwriteCaret, eoBreakWordsAtMargin, eoMoveOnRightClick, eoKeepColumn,
    eoCenterOnBookmark, eoShowScrollHint, eoFindTextAtCursor, eoCollapseButtonOnGutter, eoHighlightBrackets,
    eoReduceBlockSel, eoEnTabBlock, eoPaintFormattingMarks
};
using TEasyEditorOptions = TSet<TEasyEditorOption>;

enum class TEasyPageType { ptNormal, ptPageBreaks, ptPageLayout };

// Block modes: none, stream, column.
enum class TEasyBlockMode { bmNone, bmStream, bmColumn };

// Implemented by the editor control; tests use a scripted fake.
class IEasyEditorView {
public:
    virtual ~IEasyEditorView() = default;

    // ---- state ----
    virtual bool HandleAllocated() const = 0;
    virtual bool Focused() const = 0;
    virtual bool Destroying() const = 0;
    // The editor is re-laying out its rows and pages.
    virtual bool InRelayout() const = 0;
    // The caret stands at the end of a wrapped row (not at the start of the next).
    virtual bool CaretAtWrapEnd() const = 0;
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;

    // ---- appearance ----
    virtual const TFont& Font() const = 0;
    virtual TColor Color() const = 0;
    virtual TEasyEditorOptions Options() const = 0;
    virtual bool HideSelection() const = 0;
    virtual bool Overwrite() const = 0;
    virtual TEasyEditorGutter* Gutter() const = 0;
    virtual TEasyLineNumbers* LineNumbers() const = 0;
    virtual TEasyEditorColors* Colors() const = 0;

    // ---- text and layout ----
    virtual int LineCount() const = 0;
    virtual std::string LineText(int Line) const = 0;
    virtual bool SourceLiveSpell() const = 0;
    virtual bool SourceHighlightUrls() const = 0;
    // The source keeps tab characters (display columns differ from character indices).
    virtual bool SourceUseTab() const = 0;
    virtual bool SourceUpdating() const = 0;
    // The character index of a display column of a line (through the tab stops).
    virtual int DisplayToChar(int Line, int Column) const = 0;
    virtual bool WordWrap() const = 0;
    virtual TEasyPageType PageType() const = 0;
    virtual TEasyPages* Pages() const = 0;
    // TopRow and LeftColumn: rows and columns, or document pixels in page layout.
    virtual int TopRow() const = 0;
    virtual int LeftColumn() const = 0;
    // Where the text starts: the gutter's and the vertical ruler's width (Part of the paint driver).
    virtual int TextStart() const = 0;
    virtual int HorzRulerHeight() const = 0;
    virtual int VertRulerWidth() const = 0;
    virtual int LineNumberWidth() const = 0;
    // A text position (column, line) to a client point.
    virtual TPoint TextToClient(TPoint Pos) const = 0;

    // ---- painter queries ----
    virtual int PainterColumnToPixel(int Column) const = 0;
    virtual int PainterLineHeight() const = 0;
    // Display lines from StartPos that fit into R; EndChar receives the end character.
    virtual int PainterCalcLinesInRect(TPoint StartPos, const TRect& R, int& EndChar) = 0;
    // Pixel height of the text from (StartLine, StartChar) to (EndLine, EndChar).
    virtual int PainterTextHeight(int StartLine, int StartChar, int EndLine, int EndChar) = 0;

    // ---- selection ----
    virtual TEasyBlockMode SelectionMode() const = 0;
    // Block corners as (display column, line); with word wrap the lines are text lines.
    virtual TPoint SelectionStart() const = 0;
    virtual TPoint SelectionEnd() const = 0;
    // Column blocks: the block's part of display row Row as a character range [Start, End).
    virtual void GetRowSelection(int Row, int& Start, int& End) const = 0;
    // Column blocks with word wrap: the text of display row Row, and rows of text positions.
    virtual std::string RowText(int Row) const = 0;
    virtual int TextToRow(TPoint Pos) const = 0;
    virtual void DeleteSelection() = 0;

    // ---- notifications ----
    virtual void Invalidate() = 0;
    virtual void InvalidateRect(const TRect& R, bool Erase) = 0;
    virtual void InvalidateSelection() = 0;
    virtual void InvalidateSearchMatch() = 0;
    virtual bool SearchMatchEmpty() const = 0;
    virtual void UpdateTextStart() = 0;
    virtual void UpdateLineNumberWidth() = 0;
    // Re-lays the pages of a paged view from the first page.
    virtual void RelayoutPages() = 0;
    // A page's settings changed (Part of the paint driver).
    virtual void PageChanged(TEasyPage* Page) = 0;
    // The cached page position is cleared and the scroll range recomputed.
    virtual void PagesUpdated() = 0;

    // ---- what the line painter reads (neutral answers by default) ----
    virtual bool Enabled() const { return true; }
    virtual bool ReadOnly() const { return false; }
    virtual TCustomEasyEditSource* Source() const { return nullptr; }
    virtual TCustomEasyParser* Parser() const { return nullptr; }
    // The line's token values, one per character of LineText (the token cache), or null.
    virtual const std::vector<uint16_t>* LineTokens(int Line) const { return nullptr; }
    // The wrap map while WordWrap is on (null without wrapping).
    virtual TEasyWrapList* WrapList() const { return nullptr; }
    virtual TEasyLineDivider* LineDivider() const { return nullptr; }
    // The background behind transparent text (null without one).
    virtual TEasyControlBackground* Background() const { return nullptr; }
    // The caret as (display column, line).
    virtual TPoint CaretPos() const { return {}; }
    // The search match as (display column, line) corners, end exclusive.
    virtual TPoint SearchMatchStart() const { return {}; }
    virtual TPoint SearchMatchEnd() const { return {}; }
    // The two characters (column, line) of a highlighted bracket pair; false when none.
    virtual bool HighlightedBrackets(TPoint& First, TPoint& Second) const { return false; }
    // The draw-style event: may replace the token of a character.
    virtual bool HasDrawStyleHandler() const { return false; }
    virtual void GetDrawStyle(int Line, int Char, int& Style) {}
    // The colours of a line's line style, decided from the style and the options; false without one.
    virtual bool GetLineStyleColors(int Line, TColor& Fore, TColor& Back) const { return false; }
    // Formatting marks are painted on this line (with eoPaintFormattingMarks).
    virtual bool LineMarksPainted(int Line) const { return true; }
    // ---- rulers ----
    // The window the ruler controls dock on (null without one).
    virtual IEditorHost* RulerParentHost() const { return nullptr; }
    // A ruler's change event: a margin or slider was dragged.
    virtual void RulerItemChanged(TObject* Ruler, TObject* Item) {}
    // Rulers were created or freed: the client area is laid out again.
    virtual void RulersChanged() {}
    // The painter's character width (the rulers' unit in characters).
    virtual int PainterCharWidth() const { return 8; }
    // Folding: lines to visible-line indices and back.
    virtual bool HiddenLinesUsed() const { return false; }
    virtual int LineToVisible(int Line) const { return Line; }
    virtual int VisibleToLine(int Index) const { return Index; }

    // LineText without a copy where the view can give one: valid until the text changes or
    // the next call. By default a copy of LineText kept here.
    virtual std::string_view LineView(int Line) const
    {
        FLineViewBuffer = LineText(Line);
        return FLineViewBuffer;
    }
    // LineTokens as a view (empty for none), valid as LineView.
    virtual TEasyCharData LineTokenView(int Line) const
    {
        const std::vector<uint16_t>* tokens = LineTokens(Line);
        return tokens ? TEasyCharData(tokens->data(), tokens->size()) : TEasyCharData();
    }

protected:
    mutable std::string FLineViewBuffer;
};

} // namespace pendrel

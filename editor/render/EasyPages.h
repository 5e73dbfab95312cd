// Pages: page sizes and margins, and the page list that paginates the text in the paged views.
#pragma once

#include <cstdint>
#include <string>

#include "editor/render/EasyEditorView.h"
#include "platform/Collections.h"
#include "platform/Types.h"

namespace pendrel {

enum class TEasyPageSize {
    psLetter, psLegal, psExecutive, psA3, psA4, psA5, psEnvelope10, psEnvelopeDL, psEnvelopeC5, psEnvelopeMonarch, psOther
};
enum class TEasyPageOrientation { pgPortrait, pgLandscape };

constexpr int EasyMaxInt = 2147483647;

// The page sizes in millimetres and the page gutters in pixels that stored settings may hold;
// a value outside keeps the default.
constexpr int MinPageSide = 1, MaxPageSide = 2000;
constexpr int MinPageGutter = 0, MaxPageGutter = 1000;

// Width and height in millimetres, portrait.
TSize PageSizeMillimetres(TEasyPageSize Size);

class TEasyPages;

class TEasyPage : public TCollectionItem {
public:
    TEasyPage();
    std::string ClassName() const override { return "TEasyPage"; }
    const TPropertyTable* PropertyTable() const override;
    void Assign(const TPersistent* Source) override;

    int PageWidth() const { return FPageWidth; }
    void SetPageWidth(int Value);
    int PageHeight() const { return FPageHeight; }
    void SetPageHeight(int Value);
    TEasyPageSize PageSize() const { return FPageSize; }
    void SetPageSize(TEasyPageSize Value);
    TEasyPageOrientation Orientation() const { return FOrientation; }
    void SetOrientation(TEasyPageOrientation Value);
    int LeftIndent() const { return FLeftIndent; }
    void SetLeftIndent(int Value);
    int TopIndent() const { return FTopIndent; }
    void SetTopIndent(int Value);
    int RightIndent() const { return FRightIndent; }
    void SetRightIndent(int Value);
    int BottomIndent() const { return FBottomIndent; }
    void SetBottomIndent(int Value);
    int LeftGutterWidth() const { return FLeftGutterWidth; }
    void SetLeftGutterWidth(int Value);
    int TopGutterHeight() const { return FTopGutterHeight; }
    void SetTopGutterHeight(int Value);
    TAlignment NumAlignment() const { return FNumAlignment; }
    void SetNumAlignment(TAlignment Value);
    bool PaintPageNumber() const { return FPaintPageNumber; }
    void SetPaintPageNumber(bool Value);

    // Geometry in screen pixels.
    TSize GetPixelSize() const;
    int GetLeftOffset() const;
    int GetTopOffset() const;
    void GetPageRect(bool Inflate, TRect& R);
    void GetPaintRect(bool Scrolled, bool FullPage, TRect& R);
    int GetPageTop();
    // Display lines from the page's start that fit; EndChar receives the end character.
    // At least one while text remains, so that every page moves on.
    int CalcLastLine(int& EndChar);
    int CalcHeight();

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    void Changed();
    void Reset();

    // Run-time layout.
    int Top = 0;
    int Height = 0;
    int StartLine = 0;
    int StartChar = 0;
    int EndLine = EasyMaxInt;
    int EndChar = EasyMaxInt;

    TEasyPages* Pages() const;
    IEasyEditorView* Editor() const;

private:
    void SetIndent(int& Field, int Value);
    int FPageWidth = 216;
    int FPageHeight = 279;
    TEasyPageSize FPageSize = TEasyPageSize::psLetter;
    TEasyPageOrientation FOrientation = TEasyPageOrientation::pgPortrait;
    int FLeftIndent = 24;
    int FTopIndent = 24;
    int FRightIndent = 24;
    int FBottomIndent = 24;
    int FLeftGutterWidth = 64;
    int FTopGutterHeight = 24;
    TAlignment FNumAlignment = TAlignment::taLeftJustify;
    bool FPaintPageNumber = false;
    int FUpdateCount = 0;
    int FCachedTop = 0;
    int FCachedScroll = -1;
    bool FCacheFilled = false;
};

class TEasyPages : public TCollection {
public:
    explicit TEasyPages(IEasyEditorView* Editor);
    std::string ClassName() const override { return "TEasyPages"; }
    void Assign(const TPersistent* Source) override;

    IEasyEditorView* Editor() const { return FEditor; }
    TEasyPage& Page(int Index) const { return *ItemsAs<TEasyPage>(Index); }
    TEasyPage& Add();
    void UpdatePage(int Index, bool Recalc);
    void SetPageStart(int Index);
    // The page holding a text position (ByPosition: Point is (character, line)) or a document
    // pixel row (Point.Y); -1 for the origin (the caller's first page).
    int FindPage(TPoint Point, bool ByPosition);
    void TrimPages();
    void InvalidatePage(TEasyPage& Page);
    void BeginUpdate();
    void EndUpdate();
    int ValidCount() const { return FValidCount; }
    // Pages from Index on must be recomputed.
    void InvalidateFrom(int Index);

private:
    // -1 the point lies before page Index, 0 on it, 1 after it.
    int Compare(int Index, TPoint Point, bool ByPosition);
    int Search(int Last, TPoint Point, bool ByPosition);
    bool TextRemainsAfter(const TEasyPage& P) const;
    IEasyEditorView* FEditor;
    int FUpdateCount = 0;
    int FLastFound = -1;
    int FValidCount = 0;
};

} // namespace pendrel

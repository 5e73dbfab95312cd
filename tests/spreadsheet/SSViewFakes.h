// A sheet for the view over the landed storage: the book double, the engine fonts and a record of repaint requests.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "SSFakes.h"
#include "platform/Graphics.h"
#include "spreadsheet/view/sxCanvasWrapper.h"
#include "spreadsheet/view/sxSSFontService.h"
#include "spreadsheet/view/sxSSViewInfo.h"

namespace pendrel::test {

// The engine's platform fonts installed for a scope, the previous service restored after.
struct FontServiceScope {
    std::unique_ptr<IsxSSFontService> Old;
    TsxSSFontService* Service;
    FontServiceScope()
    {
        auto s = std::make_unique<TsxSSFontService>();
        Service = s.get();
        Old = SetSSFontService(std::move(s));
    }
    ~FontServiceScope() { SetSSFontService(std::move(Old)); }
};

// The book double, answering the view's top-left as the first shown cell.
struct ViewBook : FakeBook {
    const TsxSSheetViewInfo* View = nullptr;
    TPoint TopLeftCell(const TsxSSDataStorage&) override { return View ? View->TopLeft() : TPoint{}; }
};

struct TestSheet : IsxSSViewSheet {
    TsxSSDataStorage& S;
    TsxCanvasWrapper Wr;
    TFont HdrFont;
    TRect Bounds{0, 0, 640, 480};
    bool Grid = true, Headers = true, Formulas = false, Handle = true, Buffered = false, UseR1C1 = false;
    int RowHdrWidth = 30, ColHdrHeight = 20, Prec = 2;
    TColor HdrColor = clBtnFace;
    std::vector<TRect> Invalidated;
    int Repaints = 0, ScrollBarUpdates = 0;
    std::function<void(TPoint&)> OnTopLeftChanging;

    TestSheet(TsxSSDataStorage& Storage, const TsxSSPalette* Palette) : S(Storage), Wr(Palette)
    {
        HdrFont.SetName("Arial");
        HdrFont.SetSize(8);
        HdrFont.SetColor(clBlack);
    }
    TsxSSDataStorage& Storage() override { return S; }
    bool HandleAllocated() override { return Handle; }
    TRect ViewBounds() override { return Bounds; }
    bool ShowGrid() override { return Grid; }
    bool ShowHeaders() override { return Headers; }
    bool ShowFormulas() override { return Formulas; }
    int BookRowHeaderWidth() override { return RowHdrWidth; }
    int BookColHeaderHeight() override { return ColHdrHeight; }
    TColor HeaderColor() override { return HdrColor; }
    const TFont& HeaderFont() override { return HdrFont; }
    bool R1C1() override { return UseR1C1; }
    int Precision() override { return Prec; }
    bool BufferedPaint() override { return Buffered; }
    TsxCanvasWrapper& Wrapper() override { return Wr; }
    void InvalidateRect(const TRect& R) override { Invalidated.push_back(R); }
    void Repaint() override { ++Repaints; }
    void UpdateScrollBars() override { ++ScrollBarUpdates; }
    void TopLeftChanging(TPoint& P) override
    {
        if (OnTopLeftChanging)
            OnTopLeftChanging(P);
    }
};

// A laid-out view of one sheet: Arial 10 cells 64 x 17 pixels, headers 30 wide and 20 high.
struct ViewFixture {
    TLocaleScope Scope{PinnedLocale()};
    FontServiceScope Fonts;
    ViewBook Book;
    std::unique_ptr<TsxSSDataStorage> Storage = std::make_unique<TsxSSDataStorage>(Book);
    TsxSSDataStorage& S = *Storage;
    TestSheet Sheet{S, &Book.Pal};
    TsxSSheetViewInfo View{Sheet};

    ViewFixture() { Book.View = &View; }
    TsxSSViewCell& Cell(int C, int R) { return View.Data().Cell(C, R); }
    // The style object of a cell (changes go to the cache when it is destroyed or changed).
    std::unique_ptr<TsxSSCellStyle> Style(int Col, int Row)
    {
        return std::make_unique<TsxSSCellStyle>(*Book.Cache, Col, Row, &S);
    }
    // The view indices of a cell, (-1, -1) when it is not laid out.
    TPoint IndexOf(int Col, int Row)
    {
        for (int c = 1; c < View.Data().ColCount; ++c)
            for (int r = 1; r < View.Data().RowCount; ++r)
                if (Cell(c, r).Col == Col && Cell(c, r).Row == Row)
                    return {c, r};
        return {-1, -1};
    }
    TsxSSViewCell& At(int Col, int Row)
    {
        const TPoint p = IndexOf(Col, Row);
        return Cell(p.X, p.Y);
    }
};

} // namespace pendrel::test

// Sheet view benchmark: a full-height workbook laid out and painted one screen at a time, beside a table view painting the same cells.
#include "BenchApplication.h"
#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QFont>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/Graphics.h"
#include "platform/EditorHost.h"
#include "spreadsheet/control/sxSpreadSheetBook.h"
#include "spreadsheet/data/sxSSUtils.h"
#include "spreadsheet/view/sxSSPainter.h"
#include "tests/spreadsheet/SSViewFakes.h"

namespace pendrel {
namespace {

// The sheet holds 65,536 rows: the workbook fills all of them.
constexpr int Rows = sxMaxRows, Cols = 12, ClientW = 1200, ClientH = 800;

struct BenchBook : test::ViewBook {
    int DefaultColWidth() override { return 85; }
    int DefaultRowHeight() override { return 20; }
};

// The workbook: formatted numbers with red negatives, dates, texts, every 10th row filled,
// bordered blocks and a merged title every 1,000 rows.
void FillWorkbook(TsxSSDataStorage& S, TsxSSStyleCache& Cache)
{
    // Template records, made once on scratch cells and shared by reference.
    auto style = [&](auto&& Set) {
        TsxSSCellStyle st(Cache, 255, 65535, &S);
        Set(st);
        TsxSSStyleRecord* r = S.GetCellRec(255, 65535).Style;
        Cache.AddRef(r);
        S.ClearCells({255, 65535, 255, 65535}, true);
        return r;
    };
    TsxSSStyleRecord* money = style([](TsxSSCellStyle& s) { s.SetStoredFormat(4); });
    TsxSSStyleRecord* red = style([](TsxSSCellStyle& s) { s.SetStoredFormat(38); });
    TsxSSStyleRecord* date = style([](TsxSSCellStyle& s) { s.SetStoredFormat(14); });
    TsxSSStyleRecord* pct = style([](TsxSSCellStyle& s) { s.SetStoredFormat(10); });
    TsxSSStyleRecord* filled = style([](TsxSSCellStyle& s) {
        s.SetStoredFormat(4);
        s.Brush().SetBackgroundColor(26);
    });
    TsxSSStyleRecord* boxed = style([](TsxSSCellStyle& s) {
        for (int e = 0; e < 4; ++e)
            s.Borders().Edge(e).SetStyle(TsxSSEdgeLineStyle::lsThin);
    });
    TsxSSStyleRecord* title = style([](TsxSSCellStyle& s) {
        s.Font().SetStyle(sxfsBold);
        s.SetHorzTextAlign(TsxHorzTextAlign::haCENTER);
        s.Brush().SetBackgroundColor(5);
    });
    for (int r = 0; r < Rows; ++r) {
        if (r % 1000 == 0) {
            S.SetCellText(0, r, "Section " + std::to_string(r / 1000 + 1));
            for (int c = 0; c < 6; ++c)
                S.SetCellStyle(c, r, title);
            S.SetMergedState({0, r, 5, r}, true);
            continue;
        }
        S.SetCellText(0, r, "Item " + std::to_string(r));
        S.SetCellValue(1, r, r * 1.25);
        S.SetCellStyle(1, r, r % 10 == 0 ? filled : money);
        S.SetCellValue(2, r, (r % 3 == 0 ? -1 : 1) * (r % 997) * 10.0);
        S.SetCellStyle(2, r, red);
        S.SetCellValue(3, r, 40000 + r % 1500);
        S.SetCellStyle(3, r, date);
        S.SetCellValue(4, r, (r % 100) / 100.0);
        S.SetCellStyle(4, r, pct);
        S.SetCellText(5, r, r % 7 == 0 ? "a text that runs on over its neighbours" : "text");
        for (int c = 6; c < Cols; ++c) {
            S.SetCellValue(c, r, (r * 31 + c * 7) % 10000);
            if (r % 50 < 5 && c < 9)
                S.SetCellStyle(c, r, boxed);
        }
    }
}

// The sheet view over the workbook, on a test sheet.
struct Workbook {
    TLocaleScope Scope{test::PinnedLocale()};
    test::FontServiceScope Fonts;
    BenchBook Book;
    std::unique_ptr<TsxSSDataStorage> Storage;
    std::unique_ptr<test::TestSheet> Sheet;
    std::unique_ptr<TsxSSheetViewInfo> View;
    TBitmap Bitmap{ClientW, ClientH};
    TsxXPPainter Painter;

    Workbook()
    {
        Book.BookFont.Name = "Microsoft Sans Serif";
        Book.BookFont.Size = 10;
        Book.UseHistory = false;
        Book.Cache = std::make_unique<TsxSSStyleCache>(Book);
        Storage = std::make_unique<TsxSSDataStorage>(Book);
        Sheet = std::make_unique<test::TestSheet>(*Storage, &Book.Pal);
        Sheet->Bounds = {0, 0, ClientW, ClientH};
        Sheet->RowHdrWidth = 45;
        View = std::make_unique<TsxSSheetViewInfo>(*Sheet);
        Book.View = View.get();
        FillWorkbook(*Storage, *Book.Cache);
    }

    // Layout and paint of the screen whose top row is Top; the milliseconds of each.
    void Screen(int Top, double& LayoutMs, double& PaintMs)
    {
        View->Data().TopLeft = {0, Top};
        const auto t0 = std::chrono::steady_clock::now();
        View->Calculate();
        const auto t1 = std::chrono::steady_clock::now();
        TCanvas& c = Bitmap.Canvas();
        c.RemoveClip();
        Sheet->Wr.SetCanvas(&c);
        Painter.Paint(Sheet->Wr, View->Data());
        c.RemoveClip();
        const auto t2 = std::chrono::steady_clock::now();
        LayoutMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
        PaintMs = std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
};

// The peer's model: the same display texts, font, fills, red foreground and alignment.
class PeerModel : public QAbstractTableModel {
public:
    explicit PeerModel(Workbook& W) : FW(W) { FFont = QFont("Liberation Sans"); FFont.setPixelSize(13); }
    int rowCount(const QModelIndex&) const override { return Rows; }
    int columnCount(const QModelIndex&) const override { return Cols; }
    QVariant data(const QModelIndex& I, int Role) const override
    {
        TsxSSDataStorage& S = *FW.Storage;
        const TsxSSCellRec rec = S.GetCellRec(I.column(), I.row());
        const TsxSSStyleRecord& st = rec.Style ? *rec.Style : *FW.Book.Cache->Record0();
        switch (Role) {
        case Qt::DisplayRole: {
            uint16_t color = 0;
            bool num = false, boolean = false;
            return QString::fromStdString(FW.View->DisplayText(rec, color, num, boolean));
        }
        case Qt::FontRole: return FFont;
        case Qt::BackgroundRole:
            if (st.Background < 56) {
                const TColor c = FW.Book.Pal[st.Background];
                return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
            }
            return {};
        case Qt::ForegroundRole:
            if (rec.ValueType == vtNumber && st.Format == 38 && rec.Value < 0)
                return QColor(Qt::red);
            return {};
        case Qt::TextAlignmentRole:
            return rec.ValueType == vtNumber ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
        default: return {};
        }
    }

private:
    Workbook& FW;
    QFont FFont;
};

struct Peer {
    PeerModel Model;
    QTableView View;
    QImage Image{ClientW, ClientH, QImage::Format_RGB32};
    explicit Peer(Workbook& W) : Model(W)
    {
        View.setModel(&Model);
        View.resize(ClientW, ClientH);
        View.horizontalHeader()->setDefaultSectionSize(85);
        View.verticalHeader()->setDefaultSectionSize(20);
        View.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        View.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        for (int r = 0; r < Rows; r += 1000)
            View.setSpan(r, 0, 1, 6);
    }
    double Screen(int Top)
    {
        const auto t0 = std::chrono::steady_clock::now();
        View.verticalScrollBar()->setValue(Top);
        QPainter p(&Image);
        View.render(&p);
        p.end();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
};

Workbook& Book()
{
    bench::EnsureWidgetsApplication();
    static Workbook* w = new Workbook;  // kept to the end of the process, as the application is
    return *w;
}

Peer& ThePeer()
{
    static Peer* p = new Peer(Book());
    return *p;
}

void BM_SheetPaintScreen(benchmark::State& state)
{
    Workbook& w = Book();
    Peer& peer = ThePeer();
    const int top = static_cast<int>(state.range(0));
    double layout = 0, paint = 0, peerMs = 0;
    int64_t n = 0;
    for (auto _ : state) {
        double l = 0, p = 0;
        w.Screen(top, l, p);
        state.SetIterationTime((l + p) / 1000.0);
        layout += l;
        paint += p;
        peerMs += peer.Screen(top);
        ++n;
    }
    state.counters["layout_ms"] = layout / static_cast<double>(n);
    state.counters["paint_ms"] = paint / static_cast<double>(n);
    state.counters["peer_ms"] = peerMs / static_cast<double>(n);
    state.counters["ours_per_peer"] = (layout + paint) / peerMs;
}
BENCHMARK(BM_SheetPaintScreen)->Arg(10)->Arg(50'000)->Arg(65'000)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Repetitions(5)->ReportAggregatesOnly(true);

// The same workbook in a workbook control on a headless window, scrolled a page at a time.
struct ScrollingBook {
    TLocaleScope Scope{test::PinnedLocale()};
    test::FontServiceScope Fonts;
    THeadlessHost Host{ClientW, ClientH};
    TsxSpreadSheetBook Control{Host};
    TBitmap Bitmap{ClientW, ClientH};
    double ScrollMs = 0;

    ScrollingBook()
    {
        Control.SetPainterType(TsxSSPainterType::ptOfficeXPStyle);
        Control.SetShowCaptionBar(false);
        Control.SetRowHeaderWidth(45);
        Control.BeginUpdate();
        Control.History().BeginUpdate();
        TsxSSBookSheet& S = Control.Pages(0);
        FillWorkbook(S.Storage(), Control.Styles());
        Control.History().EndUpdate();
        Control.EndUpdate();
        Control.AlignSubControls();
        Host.Paint(Bitmap.Canvas(), Host.ClientRect());
    }
    // Page Down with the update, then the invalidated area painted; the milliseconds.
    double Page()
    {
        const auto t0 = std::chrono::steady_clock::now();
        TsxSSBookSheet& S = Control.Pages(0);
        int Pos = S.View().TopRow();
        S.Scroll(1, 3, Pos, true);
        const auto t1 = std::chrono::steady_clock::now();
        ScrollMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        Host.Paint(Bitmap.Canvas());
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    void Home()
    {
        Control.Pages(0).View().SetTopRow(0);
        Host.Paint(Bitmap.Canvas());
    }
};

ScrollingBook& TheScrollingBook()
{
    bench::EnsureWidgetsApplication();
    static ScrollingBook* b = new ScrollingBook;  // kept to the end of the process, as the application is
    return *b;
}

constexpr int Pages = 100;

void BM_SheetScrollPages(benchmark::State& state)
{
    ScrollingBook& b = TheScrollingBook();
    Peer& peer = ThePeer();
    double ours = 0, peerMs = 0;
    int64_t n = 0;
    for (auto _ : state) {
        b.Home();
        peer.View.verticalScrollBar()->setValue(0);
        double ms = 0;
        for (int i = 0; i < Pages; ++i)
            ms += b.Page();
        state.SetIterationTime(ms / 1000.0);
        ours += ms;
        // The peer steps its scroll bar a page and renders the view.
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < Pages; ++i) {
            peer.View.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
            QPainter p(&peer.Image);
            peer.View.render(&p);
        }
        peerMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        ++n;
    }
    state.counters["ms_per_page"] = ours / static_cast<double>(n * Pages);
    state.counters["peer_ms_per_page"] = peerMs / static_cast<double>(n * Pages);
    state.counters["ours_per_peer"] = ours / peerMs;
    state.counters["scroll_ms_per_page"] = b.ScrollMs / static_cast<double>(n * Pages);
    b.ScrollMs = 0;
}
BENCHMARK(BM_SheetScrollPages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
} // namespace pendrel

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

#include <algorithm>
#include <chrono>
#include <ctime>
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

// Rows holding a merged title (every 1,000) and the first rows of a bordered block (every 50),
// placed so that each measured screen (from rows 10, 50,000 and 65,000) shows one of each.
constexpr int TitlePhase = 20, BlockPhase = 20;
bool IsTitleRow(int r) { return r % 1000 == TitlePhase; }

// The workbook: formatted numbers with red negatives, dates, texts, every 10th row filled,
// bordered blocks and a merged title every 1,000 rows. No text grows with its row, and fills,
// negatives and overflowing texts repeat every 10 rows, so the screens measured hold the same
// kinds of text of the same lengths: their times differ by position alone.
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
    // Fixed-width numbers: the row's number as five digits ("00010", "65000").
    auto digits5 = [](int r) { return std::to_string(100000 + r).substr(1); };
    for (int r = 0; r < Rows; ++r) {
        if (IsTitleRow(r)) {
            S.SetCellText(0, r, "Section " + std::to_string(100 + r / 1000));
            for (int c = 0; c < 6; ++c)
                S.SetCellStyle(c, r, title);
            S.SetMergedState({0, r, 5, r}, true);
            continue;
        }
        S.SetCellText(0, r, "Item " + digits5(r));
        // "#,##0.00" from 10,000.00 to 99,999.75; "(#,##0_);[Red](#,##0)" from 1,000 to 9,999, 3 in 10 negative.
        S.SetCellValue(1, r, 10000 + (r * 7919) % 90000 + (r % 4) * 0.25);
        S.SetCellStyle(1, r, r % 10 == 0 ? filled : money);
        const int k = r % 10;
        S.SetCellValue(2, r, (k == 1 || k == 4 || k == 7 ? -1 : 1) * (1000 + (r * 37) % 9000));
        S.SetCellStyle(2, r, red);
        // 10/10/2009 to 10/28/2009.
        S.SetCellValue(3, r, 40096 + r % 19);
        S.SetCellStyle(3, r, date);
        S.SetCellValue(4, r, (10 + r % 90) / 100.0);
        S.SetCellStyle(4, r, pct);
        S.SetCellText(5, r, r % 10 == 5 ? "a text that runs on over its neighbours" : "text");
        const bool block = (r - BlockPhase + 1000) % 50 < 5;
        for (int c = 6; c < Cols; ++c) {
            S.SetCellValue(c, r, 1000 + (r * 31 + c * 7) % 9000);
            if (block && c < 9)
                S.SetCellStyle(c, r, boxed);
        }
    }
}

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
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

    // Layout and paint of the screen whose top row is Top; the milliseconds of each, and the
    // processor time they took on this thread.
    void Screen(int Top, double& LayoutMs, double& PaintMs, double& CpuMs)
    {
        View->Data().TopLeft = {0, Top};
        const double c0 = ThreadCpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        View->Calculate();
        const auto t1 = std::chrono::steady_clock::now();
        TCanvas& c = Bitmap.Canvas();
        c.RemoveClip();
        Sheet->Wr.SetCanvas(&c);
        Painter.Paint(Sheet->Wr, View->Data());
        c.RemoveClip();
        const auto t2 = std::chrono::steady_clock::now();
        CpuMs = ThreadCpuMs() - c0;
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
        for (int r = TitlePhase; r < Rows; r += 1000)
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
    double layout = 0, paint = 0, cpu = 0, peerMs = 0;
    int64_t n = 0;
    for (auto _ : state) {
        double l = 0, p = 0, c = 0;
        w.Screen(top, l, p, c);
        state.SetIterationTime((l + p) / 1000.0);
        layout += l;
        paint += p;
        cpu += c;
        peerMs += peer.Screen(top);
        ++n;
    }
    state.counters["layout_ms"] = layout / static_cast<double>(n);
    state.counters["paint_ms"] = paint / static_cast<double>(n);
    // The processor time of our layout and paint (the CPU column also counts the peer's).
    state.counters["cpu_ms"] = cpu / static_cast<double>(n);
    state.counters["peer_ms"] = peerMs / static_cast<double>(n);
    state.counters["ours_per_peer"] = (layout + paint) / peerMs;
}
BENCHMARK(BM_SheetPaintScreen)->Arg(10)->Arg(50'000)->Arg(65'000)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Repetitions(5)->ReportAggregatesOnly(true);

// The three screens painted in turn, so that a busy machine slows them alike: the median
// processor time of each and their spread (the largest over the smallest, less one).
void BM_SheetPaintPositions(benchmark::State& state)
{
    Workbook& w = Book();
    constexpr int Tops[] = {10, 50'000, 65'000};
    std::vector<double> cpu[3];
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k) {
            double l = 0, p = 0, c = 0;
            w.Screen(Tops[k], l, p, c);
            cpu[k].push_back(c);
        }
    }
    double lo = 0, hi = 0;
    for (int k = 0; k < 3; ++k) {
        std::sort(cpu[k].begin(), cpu[k].end());
        const double median = cpu[k][cpu[k].size() / 2];
        state.counters["cpu_ms_" + std::to_string(Tops[k])] = median;
        lo = k == 0 ? median : std::min(lo, median);
        hi = k == 0 ? median : std::max(hi, median);
    }
    state.counters["spread_pct"] = lo > 0 ? (hi / lo - 1) * 100 : 0;
}
BENCHMARK(BM_SheetPaintPositions)->Iterations(300)->Unit(benchmark::kMillisecond);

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

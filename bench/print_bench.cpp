// Printing benchmarks: a generated 1 MB RTF through the print source to a PDF, against the toolkit's own HTML path; a generated workbook to a PDF, against an office suite's conversion.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchApplication.h"
#include "application/PDRRichEdit.h"
#include "application/UPrinting.h"
#include "platform/Classes.h"
#include "platform/EditorHost.h"
#include "platform/qt/QtPrinter.h"
#include "spreadsheet/control/sxSpreadSheetBook.h"
#include "spreadsheet/view/sxSSFontService.h"

using namespace pendrel;

namespace {

// Both generated documents have this many paragraphs.
constexpr int Paragraphs = 10000;

// Fonts, bold, colours and bullet lists; every fifth paragraph a list item.
const std::string& GeneratedRtf()
{
    // Built once on first call and shared by every benchmark that asks.
    static const std::string rtf = [] {
        // Colour table entry 0 is empty, 1 is red (255,0,0) and 2 is dark blue (0,0,192); \cf1 and
        // \cf2 below pick them.
        std::string s = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier New;}}"
                        "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue192;}\n";
        for (int i = 0; i < Paragraphs; ++i) {
            // Paragraphs 0, 5, 10 and so on are bullet items indented 720 twips with a -360
            // first-line hang; the rest are plain.
            if (i % 5 == 0)
                s += "\\pard{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}\\fi-360\\li720 ";
            else
                s += "\\pard ";
            // Odd paragraphs use Courier New at \fs20 and even ones Arial at \fs22; \fs counts
            // half points, so these are 10 and 11 points.
            s += (i % 2 ? "\\f1\\fs20 " : "\\f0\\fs22 ");
            s += "Paragraph " + std::to_string(i) + ": {\\b bold words} and {\\cf1 red text}, {\\i\\cf2 blue italics}"
                 " and filler.\\par\n";
        }
        s += "}";
        return s;
    }();
    return rtf;
}

// The same content as HTML, for the toolkit's own reader.
const QString& GeneratedHtml()
{
    // Mirrors the RTF paragraph by paragraph: 10 and 11 point alternating fonts, #ff0000 and
    // #0000c0 for the two colours, and every fifth paragraph as a one-item list with no margins.
    static const QString html = [] {
        QString s = "<html><body>";
        for (int i = 0; i < Paragraphs; ++i) {
            const QString font = i % 2 ? "font-family:'Liberation Mono';font-size:10pt"
                                       : "font-family:'Liberation Sans';font-size:11pt";
            const QString body = QStringLiteral("Paragraph %1: <b>bold words</b> and <span style='color:#ff0000'>red "
                                                "text</span>, <i style='color:#0000c0'>blue italics</i> and filler.")
                                     .arg(i);
            if (i % 5 == 0)
                s += "<ul style='margin-top:0;margin-bottom:0'><li style='" + font + "'>" + body + "</li></ul>";
            else
                s += "<p style='margin:0;" + font + "'>" + body + "</p>";
        }
        s += "</body></html>";
        return s;
    }();
    return html;
}

// Times the whole path in each iteration: a new TPDRRichEdit, the RTF loaded from a memory stream,
// and the document printed to a PDF in a temporary directory with a header band.
void BM_PrintRtfToPdf(benchmark::State& State)
{
    bench::EnsureWidgetsApplication();
    QTemporaryDir dir;
    const std::string& rtf = GeneratedRtf();
    int pages = 0;
    for (auto _ : State) {
        TPDRRichEdit edit;
        TMemoryStream stream;
        stream.WriteString(rtf);
        // Rewound so LoadFromStream reads from the first byte written.
        stream.SetPosition(0);
        edit.Lines().LoadFromStream(stream);
        TPrintDialogParams params;
        params.FileName = (dir.path() + "/ours.pdf").toStdString();
        auto printer = CreatePrinter(params);
        TPageBands bands;
        bands.Header = QStringLiteral("generated.rtf");
        // pages keeps the last iteration's count for the counter.
        pages = PrintTextDocument(edit.Document(), *printer, params.Page, bands);
    }
    State.counters["pages"] = pages;
    State.counters["bytes"] = static_cast<double>(rtf.size());
}
// The two halves apart: loading into the document, and printing it.
void BM_PrintRtfToPdf_LoadOnly(benchmark::State& State)
{
    bench::EnsureWidgetsApplication();
    const std::string& rtf = GeneratedRtf();
    for (auto _ : State) {
        TPDRRichEdit edit;
        TMemoryStream stream;
        stream.WriteString(rtf);
        stream.SetPosition(0);
        edit.Lines().LoadFromStream(stream);
        // Reading the character count keeps the load from counting as unused work.
        benchmark::DoNotOptimize(edit.Document().characterCount());
    }
}
// One iteration per repetition, as each iteration builds the whole document again.
BENCHMARK(BM_PrintRtfToPdf_LoadOnly)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

BENCHMARK(BM_PrintRtfToPdf)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// The same content through QTextDocument's HTML reader and print, with the page layout taken from
// default TPageSettings.
void BM_PrintRtfToPdf_PeerHtml(benchmark::State& State)
{
    bench::EnsureWidgetsApplication();
    QTemporaryDir dir;
    const QString& html = GeneratedHtml();
    int pages = 0;
    for (auto _ : State) {
        QTextDocument doc;
        doc.setHtml(html);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.path() + "/peer.pdf");
        printer.setPageLayout(ToPageLayout(TPageSettings()));
        doc.print(&printer);
        pages = doc.pageCount();
    }
    State.counters["pages"] = pages;
}
BENCHMARK(BM_PrintRtfToPdf_PeerHtml)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// ---- workbook ----------------------------------------------------------------------------

constexpr int BookRows = 2000, BookCols = 20;
// Milliseconds that the median workbook print time is checked against for within_target.
constexpr double WorkbookTargetMs = 1500;
// Median from BM_PrintWorkbookToPdf, for the office peer's ratio; it stays 0 if that benchmark has
// not run.
double OurWorkbookMs = 0;

// A 2 000 by 20 sheet: text, numbers and a formula per row.
void FillBook(TsxSpreadSheetBook& Book)
{
    // Columns 0, 4, 8, 12 and 16 hold the text "Item r/c", and the other 15 take r * 1.5 + c, so
    // row 2 column 3 is 6; cells are addressed column first.
    TsxSSDataStorage& s = Book.Pages(0).Storage();
    TUpdateGuard<TsxSpreadSheetHistory> quiet(Book.History());  // no undo steps for the generated cells
    // BeginUpdate and EndUpdate bracket all 40 000 cell writes.
    Book.BeginUpdate();
    for (int r = 0; r < BookRows; ++r)
        for (int c = 0; c < BookCols; ++c) {
            if (c % 4 == 0)
                s.SetCellText(c, r, "Item " + std::to_string(r) + "/" + std::to_string(c), false);
            else
                s.SetCellValue(c, r, r * 1.5 + c);
        }
    Book.EndUpdate();
}

// Prints the filled book to PDF through the workbook printer link with a fresh source each
// iteration, times each pass with QElapsedTimer and stores the median in OurWorkbookMs.
void BM_PrintWorkbookToPdf(benchmark::State& State)
{
    bench::EnsureWidgetsApplication();
    // The font service is swapped for a TsxSSFontService, and the old one is restored at the end,
    // after the inner scope has destroyed the book and the host.
    std::unique_ptr<IsxSSFontService> old = SetSSFontService(std::make_unique<TsxSSFontService>());
    {
        QTemporaryDir dir;
        THeadlessHost host(800, 600);
        TsxSpreadSheetBook book(host);
        FillBook(book);
        TWorkbookPrinterLink link(nullptr, "Times New Roman");
        link.Component = &book;
        link.Caption = "generated.xls";
        int pages = 0;
        // static, so it keeps the times of earlier repetitions too: with one iteration per
        // repetition, the fifth run takes the median of five, index 2.
        static std::vector<double> times;  // over every repetition
        for (auto _ : State) {
            QElapsedTimer timer;
            timer.start();
            TPrintDialogParams params;
            params.FileName = (dir.path() + "/book.pdf").toStdString();
            auto printer = CreatePrinter(params);
            std::unique_ptr<TPagedSource> source = link.CreateSource();
            pages = PrintPages(*source, *printer, params.Page, QFont("Liberation Serif", 8));
            times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
        std::vector<double> sorted = times;
        std::sort(sorted.begin(), sorted.end());
        if (!sorted.empty())
            OurWorkbookMs = sorted[sorted.size() / 2];
        State.counters["pages"] = pages;
        State.counters["target_ms"] = WorkbookTargetMs;
        // 1 when the median is at most 1500 ms, else 0.
        State.counters["within_target"] = OurWorkbookMs <= WorkbookTargetMs ? 1 : 0;
    }
    SetSSFontService(std::move(old));
}
BENCHMARK(BM_PrintWorkbookToPdf)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

// The peer: the office suite converts the same workbook, saved as XLS, to PDF (wall time, its
// start-up included).
void BM_PrintWorkbookToPdf_PeerOffice(benchmark::State& State)
{
    // The loop does not stop at the first hit, so when both paths are executable the second one is
    // used.
    std::string soffice;
    for (const char* d : {"/usr/bin/soffice", "/usr/local/bin/soffice"})
        if (access(d, X_OK) == 0)
            soffice = d;
    if (soffice.empty()) {
        State.SkipWithError("LibreOffice (soffice) missing: no peer");
        return;
    }
    bench::EnsureWidgetsApplication();
    QTemporaryDir dir;
    // The same generated book is saved as XLS in the temporary directory for the office suite to
    // read.
    const std::string xls = (dir.path() + "/generated.xls").toStdString();
    {
        std::unique_ptr<IsxSSFontService> old = SetSSFontService(std::make_unique<TsxSSFontService>());
        THeadlessHost host(800, 600);
        TsxSpreadSheetBook book(host);
        FillBook(book);
        book.SaveToFile(xls);
        SetSSFontService(std::move(old));
    }
    // A separate user profile under the temporary directory keeps the conversion away from the
    // user's own profile.
    const std::string profile = "-env:UserInstallation=file://" + (dir.path() + "/profile").toStdString();
    const std::string out = dir.path().toStdString();
    double ms = 0;
    for (auto _ : State) {
        QElapsedTimer timer;
        timer.start();
        // The child sends its standard output and error to /dev/null and replaces itself with
        // soffice; _exit(127) ends it if exec fails, without running the parent's exit handlers.
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl(soffice.c_str(), "soffice", profile.c_str(), "--headless", "--convert-to", "pdf", "--outdir",
                  out.c_str(), xls.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        // Time runs from the fork to the child's exit, so start-up is included, and it goes to
        // SetIterationTime in seconds, as UseManualTime needs.
        waitpid(pid, &status, 0);
        ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        State.SetIterationTime(ms / 1000);
        // A killed child or a non-zero exit status skips the run.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            State.SkipWithError("the conversion failed");
            break;
        }
    }
    State.counters["peer_ms"] = ms;
    // Above 1 means ours took longer; no ratio is reported if our benchmark has not run.
    if (OurWorkbookMs > 0)
        State.counters["ours_over_peer"] = OurWorkbookMs / ms;
}
BENCHMARK(BM_PrintWorkbookToPdf_PeerOffice)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->ReportAggregatesOnly(true);

} // namespace

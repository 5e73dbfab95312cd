// Printing benchmarks: a generated 1 MB RTF through the print source to a PDF, against the toolkit's own HTML path.
#include <benchmark/benchmark.h>

#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>

#include <string>

#include "BenchApplication.h"
#include "application/PDRRichEdit.h"
#include "platform/Classes.h"
#include "platform/qt/QtPrinter.h"

using namespace pendrel;

namespace {

constexpr int Paragraphs = 10000;

// Fonts, bold, colours and bullet lists; every fifth paragraph a list item.
const std::string& GeneratedRtf()
{
    static const std::string rtf = [] {
        std::string s = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier New;}}"
                        "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue192;}\n";
        for (int i = 0; i < Paragraphs; ++i) {
            if (i % 5 == 0)
                s += "\\pard{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}\\fi-360\\li720 ";
            else
                s += "\\pard ";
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
        stream.SetPosition(0);
        edit.Lines().LoadFromStream(stream);
        TPrintDialogParams params;
        params.FileName = (dir.path() + "/ours.pdf").toStdString();
        auto printer = CreatePrinter(params);
        TPageBands bands;
        bands.Header = QStringLiteral("generated.rtf");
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
        benchmark::DoNotOptimize(edit.Document().characterCount());
    }
}
BENCHMARK(BM_PrintRtfToPdf_LoadOnly)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

BENCHMARK(BM_PrintRtfToPdf)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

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

} // namespace

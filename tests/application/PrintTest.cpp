// The print source and printing: RTF and plain text into the print document, PDFs read back by poppler, the preview's page count and page setup.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTextBlock>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextList>
#include <QTimer>

#include <cctype>
#include <functional>

#include "AppFixture.h"
#include "application/PDRRichEdit.h"
#include "application/UPrinting.h"
#include "application/UXLSEditorForm.h"
#include "editor/render/EasyPages.h"
#include "platform/ProcessRunner.h"
#include "platform/qt/QtPrinter.h"
#include "spreadsheet/control/sxSSCellObject.h"
#include "spreadsheet/control/sxSpreadSheetBook.h"
#include "spreadsheet/view/sxSSFontService.h"

using namespace pendrel;
using namespace pendrel::apptest;

namespace {

// True when the command can be found. The tests use it to skip their external-tool checks when the
// tool is not installed.
bool Have(const char* Tool)
{
    std::string resolved;
    return CheckProcessCommand({Tool, {}, ""}, resolved) == TProcessError::peNone;
}

// Returns only the captured output; the tool's exit status is not looked at.
std::string RunTool(const std::string& Tool, const std::vector<std::string>& Args)
{
    TProcessRunOptions o;
    o.CaptureOutput = true;
    return ProcessRunner().Run({Tool, Args, ""}, o).Output;
}

void Load(TPDRRichEdit& Edit, const std::string& Bytes)
{
    TMemoryStream s;
    // Two junk bytes come before the content, and the position is moved past them, so a load that
    // read from the start of the stream would show "xx".
    s.WriteString("xx" + Bytes);
    s.SetPosition(2);  // loading starts where the stream stands
    Edit.Lines().LoadFromStream(s);
}

// The document's plain text, with a newline between blocks.
std::string Plain(const TPDRRichEdit& Edit) { return Edit.Document().toPlainText().toStdString(); }

// A 2 by 2, 24-bit device-independent bitmap as RTF hex.
std::string DibHex()
{
    // The layout is a 40-byte header followed by pixel rows. The header fields are header size,
    // width 2, height 2, one plane, 24 bits, no compression, 16 bytes of image, the two resolution
    // fields and two zero colour counts.
    std::string dib;
    const auto le32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            dib += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const auto le16 = [&](uint16_t v) {
        dib += static_cast<char>(v & 0xFF);
        dib += static_cast<char>(v >> 8);
    };
    // The comma operator calls the writers left to right, so the fields land in header order.
    le32(40), le32(2), le32(2), le16(1), le16(24), le32(0), le32(16), le32(2835), le32(2835), le32(0), le32(0);
    for (int row = 0; row < 2; ++row)
        dib += std::string("\x00\x00\xff\x00\xff\x00", 6) + std::string(2, '\0');  // red, green, row padding
    static const char* hex = "0123456789abcdef";
    std::string out;
    // Each byte becomes two lowercase hex digits, high half first: 56 bytes give 112 characters.
    for (unsigned char c : dib) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

} // namespace

TEST(PrintSource, RtfThroughOurReaderAndPlainTextFallback)
{
    TPDRRichEdit edit;
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}\\f0\\fs24 "
                            "Hello {\\b bold} and {\\cf1 red}, H{\\sub 2}O\\par Second line\\par}";
    Load(edit, rtf);
    EXPECT_EQ(edit.SelStart(), 0);
    const QTextDocument& doc = edit.Document();
    ASSERT_GE(doc.blockCount(), 2);
    EXPECT_EQ(doc.firstBlock().text().toStdString(), "Hello bold and red, H2O");
    // Each flag is assigned, not accumulated, so the last fragment with that exact text decides
    // it.
    bool boldSeen = false, redSeen = false, subSeen = false;
    for (auto it = doc.firstBlock().begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (f.text() == "bold")
            boldSeen = f.charFormat().fontWeight() == QFont::Bold;
        if (f.text() == "red")
            redSeen = f.charFormat().foreground().color() == QColor(255, 0, 0);
        if (f.text() == "2")
            subSeen = f.charFormat().verticalAlignment() == QTextCharFormat::AlignSubScript;
        // "Hello" lies outside the {\b ...} group, so it must not be bold: the group's format ends
        // with the group.
        if (f.text().startsWith("Hello"))
            EXPECT_NE(f.charFormat().fontWeight(), QFont::Bold);
    }
    EXPECT_TRUE(boldSeen);
    EXPECT_TRUE(redSeen);
    EXPECT_TRUE(subSeen);
    // The unrtf check runs only when the tool is installed.
    if (Have("unrtf")) {
        // The oracle's text body is what follows its dashed line.
        QTemporaryDir dir;
        const std::string file = (dir.path() + "/a.rtf").toStdString();
        WriteAll(file, rtf);
        std::string text = RunTool("unrtf", {"--text", file});
        // unrtf's output has a dashed line before the text body. The dashed line and its newline,
        // 18 characters in all, are skipped.
        const size_t dash = text.find("-----------------\n");
        ASSERT_NE(dash, std::string::npos);
        text = text.substr(dash + 18);
        // Trailing newlines and spaces are trimmed on both sides, since the two ends differ only
        // in trailing blank lines.
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        std::string ours = Plain(edit);
        while (!ours.empty() && ours.back() == '\n')
            ours.pop_back();
        EXPECT_EQ(ours, text);
    }

    // Loading replaces; text that is not RTF is plain text, every kind of break a paragraph.
    struct Case {
        const char* Bytes;
        int Blocks;
        const char* Text;
    };
    // "\r", "\r\n" and "\n" each end a paragraph, and a final break adds no empty block. A
    // near-RTF header stays text, empty input still gives one block, and the control byte \x01 is
    // dropped while the tab is kept.
    const std::vector<Case> cases = {
        {"hello\nworld", 2, "hello\nworld"},
        {"a\rb\r\nc\n", 3, "a\nb\nc"},
        {"{\\rtx not rtf}", 1, "{\\rtx not rtf}"},
        {"", 1, ""},
        {"tab\there\x01", 1, "tab\there"},
    };
    for (const Case& c : cases) {
        Load(edit, c.Bytes);
        EXPECT_EQ(edit.Document().blockCount(), c.Blocks) << c.Bytes;
        EXPECT_EQ(Plain(edit), c.Text) << c.Bytes;
    }
    // In plain-text mode even RTF is text.
    edit.SetPlainText(true);
    Load(edit, "{\\rtf1 x}");
    EXPECT_EQ(Plain(edit), "{\\rtf1 x}");
}

TEST(PrintSource, ListsAlignmentAndPictures)
{
    TPDRRichEdit edit;
    // The document has a centred paragraph, two bulleted items given through \pn groups, and a
    // right-aligned paragraph that ends with the DIB picture.
    Load(edit, "{\\rtf1\\ansi\\pard\\qc centred\\par\\pard{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}"
               "\\fi-360\\li720 one\\par{\\pntext\\'b7\\tab}two\\par\\pard\\qr right{\\pict\\dibitmap0\\picw2\\pich2 " +
                   DibHex() + "}\\par}");
    const QTextDocument& doc = edit.Document();
    std::vector<std::string> lines;
    for (QTextBlock b = doc.firstBlock(); b.isValid(); b = b.next())
        lines.push_back(b.text().toStdString());
    ASSERT_GE(lines.size(), 4u) << Plain(edit);
    EXPECT_EQ(doc.findBlockByNumber(0).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QTextBlock one = doc.findBlockByNumber(1), two = doc.findBlockByNumber(2);
    ASSERT_NE(one.textList(), nullptr) << lines[1];
    // Both bullet items must share one list object, not start a new list each.
    EXPECT_EQ(one.textList(), two.textList());
    EXPECT_EQ(one.textList()->format().style(), QTextListFormat::ListDisc);
    const QTextBlock right = doc.findBlockByNumber(3);
    EXPECT_EQ(right.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    bool picture = false;
    for (auto it = right.begin(); !it.atEnd(); ++it)
        picture = picture || it.fragment().charFormat().isImageFormat();
    EXPECT_TRUE(picture);

    // With pdfimages installed, the document is printed to a PDF and its image list must show the
    // picture.
    if (Have("pdfimages")) {
        QTemporaryDir dir;
        TPrintDialogParams params;
        params.FileName = (dir.path() + "/p.pdf").toStdString();
        auto printer = CreatePrinter(params);
        TPageBands bands;
        // The document prints on one page; the return value is that page count.
        EXPECT_EQ(PrintTextDocument(edit.Document(), *printer, params.Page, bands), 1);
        // The printer is released first, so pdfimages reads the PDF only after the printer is
        // gone.
        printer.reset();
        const std::string list = RunTool("pdfimages", {"-list", params.FileName});
        EXPECT_NE(list.find("image"), std::string::npos) << list;
        // The listing has two header lines, so at least one more line means at least one image.
        EXPECT_GE(std::count(list.begin(), list.end(), '\n'), 3) << list;  // two header lines and the picture
    }
}

namespace {

class Printing : public AppFixture {
protected:
    void SetUp() override
    {
        // The workbook engine measures through its fonts, as the program installs them at start.
        if (!SSFontService())
            OwnFonts = true, SetSSFontService(std::make_unique<TsxSSFontService>());
        AppFixture::SetUp();
        // The skip comes after the fixture's SetUp, so TearDown still has a set-up fixture to
        // undo.
        if (!Have("pdfinfo") || !Have("pdftotext"))
            GTEST_SKIP() << "poppler-utils missing";
    }
    std::string Text(int Lines)
    {
        std::string t;
        for (int i = 1; i <= Lines; ++i)
            t += "Line number " + std::to_string(i) + " of the printed text\n";
        return t;
    }
    void TearDown() override
    {
        AppFixture::TearDown();
        if (OwnFonts)
            SetSSFontService(nullptr);
    }
    bool OwnFonts = false;
    std::string PdfInfo(const std::string& Pdf) { return RunTool("pdfinfo", {Pdf}); }
    // Dark pixels in a rectangle of a page rendered at 96 dots per inch (a sheet's pixel each).
    int DarkPixels(const std::string& Pdf, int Page, int X, int Y, int W, int H)
    {
        // Only the one page is rendered, in grey, cropped to the rectangle; -singlefile names the
        // output out + ".pgm".
        const std::string out = Dir + "/crop";
        RunTool("pdftoppm", {"-r", "96", "-gray", "-singlefile", "-f", std::to_string(Page), "-l", std::to_string(Page),
                             "-x", std::to_string(X), "-y", std::to_string(Y), "-W", std::to_string(W), "-H",
                             std::to_string(H), Pdf, out});
        const std::string pgm = ReadAll(out + ".pgm");
        // "P5\n<w> <h>\n255\n" then one byte a pixel.
        size_t at = 0;
        // The header has four tokens: magic, width, height and maxval. Each pass moves past the
        // next space or newline, so after four passes at is the first pixel byte. The result is -1
        // if the header is cut short.
        for (int fields = 0; fields < 4 && at < pgm.size(); ++fields) {
            at = pgm.find_first_of(" \n", at);
            if (at == std::string::npos)
                return -1;
            ++at;
        }
        int dark = 0;
        for (size_t i = at; i < pgm.size(); ++i)
            dark += static_cast<unsigned char>(pgm[i]) < 96;
        return dark;
    }
    int Pages(const std::string& Pdf)
    {
        const std::string info = PdfInfo(Pdf);
        const size_t at = info.find("Pages:");
        // atoi skips the spaces after "Pages:". The result is -1 when pdfinfo printed no such
        // line, as for a missing file.
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
    }
    std::string PageSize(const std::string& Pdf)
    {
        const std::string info = PdfInfo(Pdf);
        const size_t at = info.find("Page size:");
        if (at == std::string::npos)
            return "";
        // The line after "Page size:" (10 characters) up to its end, with leading spaces dropped
        // and cut before " pts". Example: "Page size:      595 x 842 pts (A4)" gives "595 x 842".
        std::string line = info.substr(at + 10, info.find('\n', at) - at - 10);
        line.erase(0, line.find_first_not_of(' '));
        return line.substr(0, line.find(" pts"));
    }
    // Word stands in Text as a whole word (not the start of a longer one).
    static bool HasWord(const std::string& Text, const std::string& Word)
    {
        // Only the end of each match is checked: "Row1" is rejected inside "Row101" because '0'
        // follows, but a match in the middle of a longer word would still count.
        for (size_t at = Text.find(Word); at != std::string::npos; at = Text.find(Word, at + 1)) {
            const size_t end = at + Word.size();
            if (end == Text.size() || !std::isalnum(static_cast<unsigned char>(Text[end])))
                return true;
        }
        return false;
    }
    // The text of one page of a PDF.
    std::string PageText(const std::string& Pdf, int Page)
    {
        const std::string n = std::to_string(Page);
        // -layout keeps the page's columns, so text on one printed line stays on one line.
        return RunTool("pdftotext", {"-f", n, "-l", n, "-layout", Pdf, "-"});
    }
    TXLSEditorForm* NewBook()
    {
        Host().Execute("NewXLSFile");
        // nullptr when the active document form is not a workbook.
        return dynamic_cast<TXLSEditorForm*>(Main->ActiveDocumentForm(true));
    }
    // Runs the preview and answers the page count its widget shows; Setup may change its printer.
    int PreviewPages(const std::function<void(QPrinter&)>& Setup = {})
    {
        // The preview is modal, so trigger() blocks; the timer fires from the dialog's event loop.
        // It waits until the widget has pages, runs Setup on the dialog's printer, then rejects.
        // The result stays -1 if no visible preview was ever found.
        int pages = -1;
        QTimer timer;
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QPrintPreviewDialog*>(w);
                if (!dialog || !dialog->isVisible())
                    continue;
                auto* widget = dialog->findChild<QPrintPreviewWidget*>();
                // Returning leaves this tick, and the next tick tries again once the preview has
                // laid out its pages.
                if (!widget || widget->pageCount() == 0)
                    return;
                pages = widget->pageCount();
                if (Setup)
                    Setup(*dialog->printer());
                dialog->reject();
                timer.stop();
            }
        });
        timer.start();
        Host().Action("PrintPreview")->trigger();
        return pages;
    }
    std::string PrintToPdf(const std::string& Name)
    {
        const std::string pdf = Dir + "/" + Name;
        // The scripted print dialog answers with the PDF path, so the Print action writes its
        // output there.
        Dialogs().AnswerPrintDialog(pdf);
        Host().Action("Print")->trigger();
        return pdf;
    }
};

} // namespace

TEST_F(Printing, LandscapeTextToPdfWithHeaderAndFooter)
{
    // Courier New at 10 points: 39 lines fill a landscape A4 body less header and footer.
    Start({File("three.txt", Text(100))});
    ASSERT_TRUE(Host().Action("Print")->isEnabled());
    Active()->EasyEdit->DefaultPage()->SetOrientation(TEasyPageOrientation::pgLandscape);
    const std::string pdf = PrintToPdf("three.pdf");
    const TDialogCall& call = Dialogs().LastCall();
    EXPECT_EQ(call.Kind, TDialogKind::dkPrintDialog);
    EXPECT_EQ(call.Print.Title, "three.txt");
    EXPECT_EQ(call.Print.FileName, TComponentPrinter::ProposedPdfFile("three.txt"));
    EXPECT_EQ(call.Print.Page.Orientation, TPrinterOrientation::poLandscape);
    // 100 lines at 39 a page give 39 + 39 + 22, so three pages.
    EXPECT_EQ(Pages(pdf), 3);
    EXPECT_EQ(PageSize(pdf), "842 x 595");
    const std::string text = RunTool("pdftotext", {"-layout", pdf, "-"});
    // The file name is the first text on the page: the header is printed above the body.
    EXPECT_EQ(text.find("three.txt"), text.find_first_not_of(" \n")) << text.substr(0, 200);
    EXPECT_NE(text.find("Page 1 of 3"), std::string::npos);
    EXPECT_NE(text.find("Page 3 of 3"), std::string::npos);
    EXPECT_NE(text.find("Line number 100 of the printed text"), std::string::npos);
    EXPECT_LT(text.find("Line number 1 of"), text.find("Page 1 of 3"));
}

TEST_F(Printing, PortraitByDefaultAndCancelPrintsNothing)
{
    Start({File("short.txt", "just one line\n")});
    const std::string pdf = PrintToPdf("short.pdf");
    EXPECT_EQ(Pages(pdf), 1);
    // A4 portrait in points; the landscape test above gets the same sides swapped.
    EXPECT_EQ(PageSize(pdf), "595 x 842");
    EXPECT_NE(RunTool("pdftotext", {pdf, "-"}).find("Page 1 of 1"), std::string::npos);
    // The second Print must use up the cancel answer, so the dialog was asked again and cancelled.
    Dialogs().Cancel(TDialogKind::dkPrintDialog);
    Host().Action("Print")->trigger();
    EXPECT_EQ(Dialogs().Pending(), 0u);
}

// Rich text prints through its own RTF: portrait by default, the formats kept.
TEST_F(Printing, RichTextPrintsPortrait)
{
    Start({File("letter.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 A \\b rich\\b0  letter\\par second line\\par}")});
    auto* rich = dynamic_cast<TRichEditorForm*>(Main->ActiveDocumentForm(true));
    ASSERT_NE(rich, nullptr);
    ASSERT_TRUE(Host().Action("Print")->isEnabled());
    const std::string pdf = PrintToPdf("letter.pdf");
    EXPECT_EQ(Dialogs().LastCall().Print.Title, "letter.rtf");
    EXPECT_EQ(Pages(pdf), 1);
    EXPECT_EQ(PageSize(pdf), "595 x 842");
    const std::string text = RunTool("pdftotext", {pdf, "-"});
    EXPECT_NE(text.find("A rich letter"), std::string::npos) << text;
    EXPECT_NE(text.find("second line"), std::string::npos) << text;
    EXPECT_NE(text.find("Page 1 of 1"), std::string::npos) << text;
    // The print source holds the rich text itself, bold kept.
    const QTextDocument& doc = Main->PDRRichEditPrint->Document();
    EXPECT_EQ(doc.findBlockByNumber(0).text().toStdString(), "A rich letter");
    bool bold = false;
    for (auto it = doc.findBlockByNumber(0).begin(); !it.atEnd(); ++it)
        bold = bold || (it.fragment().text() == "rich" && it.fragment().charFormat().fontWeight() >= QFont::Bold);
    EXPECT_TRUE(bold);
}

TEST_F(Printing, NoDocumentPrintsNothing)
{
    Start();
    // Documents are closed until none is left, so both actions below find nothing to print.
    while (Host().DocumentCount() > 0)
        ASSERT_TRUE(Main->CloseDocument(*Doc(0)));
    Host().Action("Print")->trigger();  // no dialog is asked: an unscripted one would fail
    Host().Action("PrintPreview")->trigger();
    // No call at all means neither action asked for a dialog.
    EXPECT_TRUE(Dialogs().Calls().empty());
}

TEST_F(Printing, PreviewPageCountMatchesThePdfAndItsPageSetupIsKept)
{
    Start({File("long.txt", Text(200))});
    const std::string pdf = PrintToPdf("long.pdf");
    int previewPages = -1;
    bool seen = false;
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QPrintPreviewDialog*>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            auto* widget = dialog->findChild<QPrintPreviewWidget*>();
            if (!widget || widget->pageCount() == 0)
                return;
            seen = true;
            previewPages = widget->pageCount();
            // The margins are in millimetres, in the order left, top, right, bottom.
            dialog->printer()->setPageMargins(QMarginsF(20, 21, 22, 23), QPageLayout::Millimeter);
            dialog->reject();
            timer.stop();
        }
    });
    timer.start();
    Host().Action("PrintPreview")->trigger();
    ASSERT_TRUE(seen);
    EXPECT_EQ(previewPages, Pages(pdf));
    // 200 lines take more pages than the 100 lines that filled three in landscape.
    EXPECT_GT(previewPages, 3);
    // The top margin set in the preview, 21, reaches the text printer link's page at once.
    EXPECT_NEAR(Main->uiComponentPrinterLink->PrinterPage()->MarginTop(), 21, 0.01);

    // The page set up there is a stored property of the main window.
    ASSERT_TRUE(CloseMain());
    Restart();
    // After the restart, the left margin 20 and the bottom margin 23 come back from the stored
    // property, and the paper stays 210 mm wide.
    EXPECT_NEAR(Main->uiComponentPrinterLink->PrinterPage()->MarginLeft(), 20, 0.01);
    EXPECT_NEAR(Main->uiComponentPrinterLink->PrinterPage()->MarginBottom(), 23, 0.01);
    EXPECT_NEAR(Main->uiComponentPrinterLink->PrinterPage()->PaperWidth(), 210, 0.1);
}

// A workbook prints its used range in pages across, then down: row 1 on the first page, the last
// cell on the last, the caption and sheet in every header.
TEST_F(Printing, WorkbookPrintsItsUsedRangeAcrossThenDown)
{
    Start();
    TXLSEditorForm* f = NewBook();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(Host().Action("Print")->isEnabled());
    TsxSSBookSheet& sheet = *f->Book().ActiveSheet();
    for (int r = 0; r < 300; r += 50)
        sheet.GetCellObject(0, r)->SetCellText("Row" + std::to_string(r + 1));
    // Column 30, row 300 is the bottom-right end of the used range, so it must be on the last
    // page.
    sheet.GetCellObject(29, 299)->SetCellText("LastCellText");
    const std::string pdf = PrintToPdf("book.pdf");
    EXPECT_EQ(Dialogs().LastCall().Print.Title, f->Caption());
    const int pages = Pages(pdf);
    EXPECT_GT(pages, 4);
    EXPECT_EQ(PageSize(pdf), "595 x 842");
    const std::string header = f->Caption() + " - " + sheet.Caption();
    const std::string first = PageText(pdf, 1), last = PageText(pdf, pages);
    EXPECT_EQ(first.find(header), first.find_first_not_of(" \n")) << first.substr(0, 200);
    EXPECT_TRUE(HasWord(first, "Row1")) << first;
    EXPECT_NE(first.find("Page 1 of " + std::to_string(pages)), std::string::npos);
    EXPECT_NE(last.find("LastCellText"), std::string::npos) << last;
    EXPECT_NE(last.find(header), std::string::npos);
    // The second page goes across: the columns right of the first page, still from row 1.
    const std::string second = PageText(pdf, 2);
    // No "Row1" on page 2 means the second page shows the columns to the right, not the rows
    // below.
    EXPECT_FALSE(HasWord(second, "Row1")) << second;
    EXPECT_EQ(second.find("LastCellText"), std::string::npos);
    // Printed again, the same pages; the preview shows them too.
    EXPECT_EQ(Pages(PrintToPdf("again.pdf")), pages);
    EXPECT_EQ(PreviewPages(), pages);
}

TEST_F(Printing, AnEmptyWorkbookPrintsOnePageWithItsHeader)
{
    Start();
    TXLSEditorForm* f = NewBook();
    ASSERT_NE(f, nullptr);
    const std::string pdf = PrintToPdf("empty.pdf");
    EXPECT_EQ(Pages(pdf), 1);
    const std::string text = RunTool("pdftotext", {pdf, "-"});
    EXPECT_NE(text.find(f->Caption() + " - " + f->Book().ActiveSheet()->Caption()), std::string::npos) << text;
    EXPECT_NE(text.find("Page 1 of 1"), std::string::npos) << text;
}

// Each sheet of a read workbook prints under its own name; the preview's page setup becomes the
// workbook link's page and is kept over a restart.
TEST_F(Printing, EverySheetOfAReadWorkbookPrintsUnderItsName)
{
    const std::string book = Files + "two.xls";
    std::filesystem::create_directories(Files);
    // The fixture is copied into the test's files directory, so the program opens its own copy.
    WriteAll(book, ReadAll(std::string(PENDREL_FIXTURES) + "/xls/two_sheets.xls"));
    Start({book});
    auto* f = dynamic_cast<TXLSEditorForm*>(Main->ActiveDocumentForm(true));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->Book().PageCount(), 2);
    const std::string pdf = PrintToPdf("two.pdf");
    ASSERT_EQ(Pages(pdf), 2);
    const std::string one = PageText(pdf, 1), two = PageText(pdf, 2);
    EXPECT_NE(one.find("two.xls - Numbers"), std::string::npos) << one;
    EXPECT_NE(two.find("two.xls - Notes"), std::string::npos) << two;
    EXPECT_NE(one.find("Page 1 of 2"), std::string::npos);
    // The cells' values as the sheet shows them, drawn inside their cells: at 96 dots per inch a
    // sheet pixel is a dot, and the body starts below the margin (48) and the header band (24).
    TsxSSBookSheet& numbers = f->Book().Pages(0);
    EXPECT_NE(one.find(numbers.GetCellObject(1, 1)->GetValueText()), std::string::npos) << one;
    // 48 is the margin and 72 adds the 24-dot header band. Adding the row header and column A
    // gives B2's left edge, and the column header and row 1 give its top edge.
    const int b2Left = 48 + numbers.BookRowHeaderWidth() + numbers.Cols().Size(0);
    const int b2Top = 72 + numbers.BookColHeaderHeight() + numbers.Rows().Size(0);
    // The rectangle is B2 inset by 2 dots on each side, so grid lines are left out and only the
    // drawn value counts as dark.
    EXPECT_GT(DarkPixels(pdf, 1, b2Left + 2, b2Top + 2, numbers.Cols().Size(1) - 4, numbers.Rows().Size(1) - 4), 10)
        << "B2's text is not inside its cell";
    // Row 2's number inside its header.
    EXPECT_GT(DarkPixels(pdf, 1, 50, b2Top + 2, numbers.BookRowHeaderWidth() - 4, numbers.Rows().Size(1) - 4), 3);

    // The page set up in the preview (landscape, margins 15, 16, 17, 18 mm) goes to the workbook
    // link only.
    EXPECT_EQ(PreviewPages([](QPrinter& P) {
                  P.setPageOrientation(QPageLayout::Landscape);
                  P.setPageMargins(QMarginsF(15, 16, 17, 18), QPageLayout::Millimeter);
              }),
              2);
    EXPECT_EQ(Main->uiComponentPrinterLinkXLS->PrinterPage()->Orientation(), TPrinterOrientation::poLandscape);
    // The text link keeps its own 12.7 top margin, not the 16 set for the workbook.
    EXPECT_NEAR(Main->uiComponentPrinterLink->PrinterPage()->MarginTop(), 12.7, 0.01);  // the text link's own
    EXPECT_EQ(PageSize(PrintToPdf("landscape.pdf")), "842 x 595");
    ASSERT_TRUE(CloseMain());
    Restart();
    EXPECT_EQ(Main->uiComponentPrinterLinkXLS->PrinterPage()->Orientation(), TPrinterOrientation::poLandscape);
    EXPECT_NEAR(Main->uiComponentPrinterLinkXLS->PrinterPage()->MarginLeft(), 15, 0.01);
}

// A text cut at its neighbour on screen is cut on paper too.
TEST_F(Printing, ATextCutAtItsNeighbourStaysCutOnPaper)
{
    Start();
    TXLSEditorForm* f = NewBook();
    ASSERT_NE(f, nullptr);
    TsxSSBookSheet& sheet = *f->Book().ActiveSheet();
    sheet.GetCellObject(0, 0)->SetCellText(std::string(40, 'W'));
    sheet.GetCellObject(1, 0)->SetCellText("x");
    // A1's overflow is stopped by "x" in B1, while C2 has empty neighbours to run into.
    sheet.GetCellObject(2, 1)->SetCellText(std::string(40, 'W'));  // C2 runs on over empty cells
    // "end" in E1 stretches the used range to column E, so D2 and E2 are printed.
    sheet.GetCellObject(4, 0)->SetCellText("end");
    const std::string pdf = PrintToPdf("cut.pdf");
    const int left = 48 + sheet.BookRowHeaderWidth(), top = 72 + sheet.BookColHeaderHeight();
    // Every column is taken to be as wide as A and every row as high as row 1.
    const int w = sheet.Cols().Size(0), h = sheet.Rows().Size(0);
    // B1's right half is blank: A1's text stopped at B1.
    EXPECT_EQ(DarkPixels(pdf, 1, left + w + w / 2, top + 2, w / 2 - 2, h - 4), 0);
    // C2's text runs on into D2 and E2.
    EXPECT_GT(DarkPixels(pdf, 1, left + 3 * w + 2, top + h + 2, w - 4, h - 4), 10);
}

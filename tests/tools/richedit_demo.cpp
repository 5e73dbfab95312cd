// A window with one rich editor, set up from the command line, for looking at what the rich painter paints.
#include <QApplication>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "bench/RichTextGenerator.h"
#include "editor/convert/EasyHtmlImport.h"
#include "editor/convert/EasyRtfImport.h"
#include "editor/render/EasyPages.h"
#include "editor/rich/EasyRichEdit.h"
#include "platform/qt/QtEditorHost.h"

using namespace pendrel;

namespace {

// Printed for --help and after an argument error, with the key bindings that FormatKey handles.
const char* const Usage =
    "usage: richedit_demo [options] [file.rtf|file.html]\n"
    "  --sample               a document built through the model: runs, alignments, lists, a link, a picture\n"
    "  --generated N          N generated paragraphs (the benchmark's document)\n"
    "  --page-layout          page layout: framed A5 pages\n"
    "  --ruler                both rulers, in pixels (8-pixel grid)\n"
    "  --size WxH             window size (default 1000x700)\n"
    "  --grab FILE            save the painted window as a PNG\n"
    "  --quit-after MS        close after MS milliseconds\n"
    "keys: Ctrl+B/I/U bold, italic, underline; Ctrl+L/E/R/J left, centre, right, justify\n";

// Generated 0 means no generated document, and QuitAfter -1 means run until the window is closed.
struct TOptions {
    std::string File, Grab;
    bool Sample = false, PageLayout = false, Ruler = false;
    int Generated = 0, Width = 1000, Height = 700, QuitAfter = -1;
};

// Parses the same way as the editor demo. Later options override earlier ones, the last bare
// argument is the file, help returns false, and errors throw for main to report.
bool ParseArgs(int Argc, char** Argv, TOptions& O)
{
    for (int i = 1; i < Argc; ++i) {
        const std::string a = Argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= Argc)
                throw std::runtime_error(a + " needs a value");
            return Argv[++i];
        };
        if (a == "--sample")
            O.Sample = true;
        else if (a == "--generated")
            O.Generated = std::stoi(value());
        else if (a == "--page-layout")
            O.PageLayout = true;
        else if (a == "--ruler")
            O.Ruler = true;
        else if (a == "--size") {
            const std::string v = value();
            if (std::sscanf(v.c_str(), "%dx%d", &O.Width, &O.Height) != 2 || O.Width < 50 || O.Height < 50)
                throw std::runtime_error("bad --size " + v);
        } else if (a == "--grab")
            O.Grab = value();
        else if (a == "--quit-after")
            O.QuitAfter = std::stoi(value());
        else if (a == "--help" || a == "-h")
            return false;
        else if (!a.empty() && a[0] == '-')
            throw std::runtime_error("unknown option " + a);
        else
            O.File = a;
    }
    return true;
}

// Builds one run spec. Unset arguments give black, 10-point, normal-script text.
bench::TRichRunSpec Run(std::string Text, TFontStyles Style = {}, TColor Color = clBlack, int Size = 10,
                        uint8_t Script = ssNormal)
{
    bench::TRichRunSpec r;
    r.Text = std::move(Text);
    r.Style = Style;
    r.Color = Color;
    r.Size = Size;
    r.Script = Script;
    return r;
}

// Builds thirteen paragraphs in order: a title, a line of mixed runs, a centred, a right-aligned
// and a justified paragraph, three bullets, three numbered items, a link and a picture.
std::vector<bench::TRichParaSpec> Sample()
{
    using P = bench::TRichParaSpec;
    std::vector<P> d;
    P title;
    title.Alignment = paCenter;
    title.Runs = {Run("Rich text sample", {fsBold}, clNavy, 18)};
    d.push_back(title);
    P runs;
    runs.Runs = {Run("Plain text, "), Run("bold", {fsBold}), Run(", "), Run("italic", {fsItalic}), Run(", "),
                 Run("red", {}, clRed), Run(", "), Run("underlined", {fsUnderline}), Run(" and "),
                 Run("large", {}, TColor(0x008000), 16), Run(" runs; H"), Run("2", {}, clBlack, 10, ssSubscript),
                 Run("O and x"), Run("2", {}, clBlack, 10, ssSuperscript), Run(".")};
    d.push_back(runs);
    P centre;
    centre.Alignment = paCenter;
    centre.Runs = {Run("This paragraph is centred.")};
    d.push_back(centre);
    P right;
    right.Alignment = paRight;
    right.Runs = {Run("This paragraph is aligned right.", {fsItalic})};
    d.push_back(right);
    P justify;
    justify.Alignment = paJustify;
    justify.Runs = {Run("A justified paragraph: its rows fill the whole width of the window except the last one, "
                        "which keeps its natural width. The blanks between the words grow so that the right edge "
                        "of every full row is straight, as in a printed book. Lorem ipsum dolor sit amet, "
                        "consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et dolore.")};
    d.push_back(justify);
    // Each item is its own paragraph, and numbering is set per paragraph.
    for (const char* t : {"First bulleted item", "Second bulleted item", "Third bulleted item"}) {
        P b;
        b.Numbering = pnBullets;
        b.Runs = {Run(t)};
        d.push_back(b);
    }
    for (const char* t : {"First numbered item", "Second numbered item", "Third numbered item"}) {
        P n;
        n.Numbering = pnNumbers;
        n.Runs = {Run(t)};
        d.push_back(n);
    }
    P link;
    // The shown text and the link target are the same string. Underline and blue only style the
    // run, and Link makes it a link.
    bench::TRichRunSpec url = Run("http://example.org", {fsUnderline}, clBlue);
    url.Link = "http://example.org";
    link.Runs = {Run("A link: "), url};
    d.push_back(link);
    P picture;
    // A 64x48 picture paragraph, followed by its text run.
    picture.PictureWidth = 64;
    picture.PictureHeight = 48;
    picture.Runs = {Run(" a generated picture standing on the baseline")};
    d.push_back(picture);
    return d;
}

// Handles Ctrl shortcuts only, ignoring any chord that includes Alt. A handled key is zeroed so
// the editor does not process it as well. Any other key falls through unchanged.
void FormatKey(TEasyRichEdit& Edit, uint16_t& Key, TShiftState Shift)
{
    if (!Shift.Contains(ssCtrl) || Shift.Contains(ssAlt))
        return;
    // Read-modify-write of the current style set, so toggling one style keeps the others.
    auto toggle = [&](TFontStyle S) {
        TEasyEditorAttributes& a = Edit.GetCurrentAttributes();
        TFontStyles st = a.Style();
        if (st.Contains(S))
            st.Exclude(S);
        else
            st.Include(S);
        a.SetStyle(st);
    };
    switch (Key) {
    case 'B': toggle(fsBold); break;
    case 'I': toggle(fsItalic); break;
    case 'U': toggle(fsUnderline); break;
    case 'L': Edit.GetCurrentParagraph().SetAlignment(paLeft); break;
    case 'E': Edit.GetCurrentParagraph().SetAlignment(paCenter); break;
    case 'R': Edit.GetCurrentParagraph().SetAlignment(paRight); break;
    case 'J': Edit.GetCurrentParagraph().SetAlignment(paJustify); break;
    default: return;
    }
    Key = 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TOptions o;
    try {
        if (!ParseArgs(argc, argv, o)) {
            std::fputs(Usage, stdout);
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "richedit_demo: %s\n%s", e.what(), Usage);
        return 2;
    }
    try {
        TQtEditorHost host;
        host.setWindowTitle(QString::fromStdString("richedit_demo " + o.File));
        host.resize(o.Width, o.Height);
        TEasyRichEdit edit;
        // A vertical scroll bar only.
        edit.SetScrollBars(TScrollStyle::ssVertical);
        // The page setup is done before the host is attached.
        if (o.PageLayout) {
            TEasyPage& page = *edit.DefaultPage();
            page.SetPageSize(TEasyPageSize::psA5);
            page.SetPaintPageNumber(true);
            page.SetNumAlignment(TAlignment::taCenter);
            edit.SetPageType(TEasyPageType::ptPageLayout);
        }
        edit.SetHost(&host);
        if (o.Ruler) {
            edit.Ruler().SetUnits(TEasyRulerUnits::erPixels);
            edit.Ruler().SetOptions({TEasyEditorRulerOption::roHorzRuler, TEasyEditorRulerOption::roVertRuler});
        }
        // Installed before any document is loaded. Capturing edit by reference holds because edit
        // lives until main returns.
        edit.OnKeyDown = [&edit](TObject*, uint16_t& Key, TShiftState Shift) { FormatKey(edit, Key, Shift); };
        if (!o.File.empty()) {
            // A lowercased copy used only to test the extension. The file is opened by its
            // original name.
            const std::string lower = [&] {
                std::string s = o.File;
                for (char& c : s)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                return s;
            }();
            // .htm and .html go through the HTML importer; every other name is loaded with
            // LoadFromFile.
            if (lower.size() > 4 && (lower.ends_with(".htm") || lower.ends_with(".html")))
                edit.ImportFromFile(o.File, TEasyImporterClass::Of<TEasyHtmlImporter>("TEasyHtmlImporter"));
            else
                edit.LoadFromFile(o.File);
        } else if (o.Generated > 0) {
            // A file takes priority over --generated, and the sample is built only when neither is
            // given.
            bench::BuildRichDocument(edit, bench::GenerateRichParagraphs(o.Generated));
        } else {
            bench::BuildRichDocument(edit, Sample());
        }
        host.show();
        host.SetFocus();
        if (!o.Grab.empty()) {
            // Events are processed so the window is painted before the grab. A failed save only
            // warns.
            QCoreApplication::processEvents();
            if (!host.grab().save(QString::fromStdString(o.Grab)))
                std::fprintf(stderr, "richedit_demo: can't write %s\n", o.Grab.c_str());
        }
        if (o.QuitAfter >= 0)
            QTimer::singleShot(o.QuitAfter, &app, &QApplication::quit);
        const int rc = app.exec();
        // Detaches the editor from the host before both locals are destroyed.
        edit.SetHost(nullptr);
        return rc;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "richedit_demo: %s\n", e.what());
        return 1;
    }
}

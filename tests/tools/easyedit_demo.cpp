// A window with one editor, set up from the command line, for looking at what the editor paints.
#include <QApplication>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/view/EasyEditor.h"
#include "editor/syntax/EasyParser.h"
#include "platform/qt/QtEditorHost.h"

using namespace pendrel;

namespace {

// Printed to stdout for --help and to stderr after an argument error.
const char* const Usage =
    "usage: easyedit_demo [options] [file]\n"
    "  --line-numbers         show line numbers\n"
    "  --numbers-on-gutter    paint the line numbers on the gutter\n"
    "  --bookmark N           a bookmark on line N (1-based; repeatable)\n"
    "  --block L1:C1-L2:C2    a stream block (lines and columns 1-based)\n"
    "  --column-block L1:C1-L2:C2  a column block\n"
    "  --wrap                 word wrap, with the wrap image in the gutter\n"
    "  --marks                formatting marks\n"
    "  --page-layout          page layout: framed A5 landscape pages with centred page numbers\n"
    "  --page-breaks          page breaks\n"
    "  --top N                scroll so that display row N (1-based) is at the top\n"
    "  --size WxH             window size (default 1000x700)\n"
    "  --grab FILE            save the painted window as a PNG\n"
    "  --quit-after MS        close after MS milliseconds\n";

// QuitAfter -1 means run until the window is closed. Top 0 or 1 means no scrolling, since only
// values above 1 scroll.
struct TOptions {
    std::string File;
    bool LineNumbers = false, NumbersOnGutter = false, Wrap = false, Marks = false;
    bool PageLayout = false, PageBreaks = false;
    std::vector<int> Bookmarks;
    std::string Block, ColumnBlock, Grab;
    int Top = 0, Width = 1000, Height = 700, QuitAfter = -1;
};

// Turns "L1:C1-L2:C2", with 1-based lines and columns, into a zero-based TRect with columns as x
// and lines as y. For example "2:3-4:5" gives {2,1,4,3}. It returns false and leaves R unchanged
// if fewer than four numbers are read or any of them is below 1.
bool ParseRange(const std::string& S, TRect& R)
{
    int l1 = 0, c1 = 0, l2 = 0, c2 = 0;
    if (std::sscanf(S.c_str(), "%d:%d-%d:%d", &l1, &c1, &l2, &c2) != 4 || l1 < 1 || c1 < 1 || l2 < 1 || c2 < 1)
        return false;
    R = {c1 - 1, l1 - 1, c2 - 1, l2 - 1};
    return true;
}

// Later options override earlier ones, --bookmark accumulates, and the last bare argument becomes
// the file. It returns false only for help. Missing values, unknown options and bad sizes throw
// runtime_error, and std::stoi throws on non-numbers; main catches all of these as std::exception.
bool ParseArgs(int Argc, char** Argv, TOptions& O)
{
    for (int i = 1; i < Argc; ++i) {
        const std::string a = Argv[i];
        // Consumes the next argument by advancing i, so the loop does not treat the value as an
        // option.
        auto value = [&]() -> std::string {
            if (i + 1 >= Argc)
                throw std::runtime_error(a + " needs a value");
            return Argv[++i];
        };
        if (a == "--line-numbers")
            O.LineNumbers = true;
        else if (a == "--numbers-on-gutter")
            O.LineNumbers = O.NumbersOnGutter = true;
        else if (a == "--bookmark")
            O.Bookmarks.push_back(std::stoi(value()));
        else if (a == "--block")
            O.Block = value();
        else if (a == "--column-block")
            O.ColumnBlock = value();
        else if (a == "--wrap")
            O.Wrap = true;
        else if (a == "--marks")
            O.Marks = true;
        else if (a == "--page-layout")
            O.PageLayout = true;
        else if (a == "--page-breaks")
            O.PageBreaks = true;
        else if (a == "--top")
            O.Top = std::stoi(value());
        else if (a == "--size") {
            const std::string v = value();
            // Both dimensions must be read and each must be at least 50 pixels.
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

// The scheme for a file's extension, from the source tree's scheme folder.
std::string SchemeFor(const std::string& File)
{
    // The extension is the text after the last dot, lowercased, so "Main.CPP" maps to CPP.xs. A
    // name without a dot, or with an unknown extension, returns an empty scheme.
    const size_t dot = File.rfind('.');
    std::string ext = dot == std::string::npos ? "" : File.substr(dot + 1);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string name;
    if (ext == "c")
        name = "C.xs";
    else if (ext == "h" || ext == "cpp" || ext == "cc" || ext == "cxx" || ext == "hpp")
        name = "CPP.xs";
    else if (ext == "htm" || ext == "html")
        name = "HTML.xs";
    else if (ext == "sql")
        name = "SQL.xs";
    else if (ext == "pas" || ext == "dpr")
        name = "Delphi.xs";
    else if (ext == "java")
        name = "Java.xs";
    else if (ext == "js")
        name = "JavaScript.xs";
    else if (ext == "ini")
        name = "INI.xs";
    else if (ext == "xml")
        name = "XML.xs";
    else
        return "";
    // An unreadable scheme file gives an empty string, which main treats like an unknown
    // extension, so no parser is attached.
    std::ifstream f(std::string(PENDREL_SOURCE_DIR) + "/resources/Syntax Schemes/" + name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Shown when no file is given. main then looks up the scheme as "sample.c", so it is highlighted
// as C.
const char* const SampleText =
    "/* A sample of C */\n"
    "#include <stdio.h>\n"
    "\n"
    "int main(void)\n"
    "{\n"
    "\tconst char* greeting = \"hello, world\";  /* a long comment that runs on past the window's edge when the "
    "window is narrow */\n"
    "\tfor (int i = 0; i < 3; i++)\n"
    "\t\tprintf(\"%s %d\\n\", greeting, i);\n"
    "\treturn 0;\n"
    "}\n";

} // namespace

int main(int argc, char** argv)
{
    // The QApplication must exist before any widget is built, including the host created below.
    QApplication app(argc, argv);
    TOptions o;
    try {
        // The exit code is 0 after help, 2 after an argument error and 1 after any exception
        // during setup or run.
        if (!ParseArgs(argc, argv, o)) {
            std::fputs(Usage, stdout);
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "easyedit_demo: %s\n%s", e.what(), Usage);
        return 2;
    }
    try {
        SetEasyResourceDir(std::string(PENDREL_SOURCE_DIR) + "/resources");
        // The host and parser are declared before the editor, so they are destroyed after it.
        TQtEditorHost host;
        host.setWindowTitle(QString::fromStdString("easyedit_demo " + o.File));
        host.resize(o.Width, o.Height);
        TEasyEditorParser parser;
        const std::string scheme = SchemeFor(o.File.empty() ? "sample.c" : o.File);
        if (!scheme.empty())
            parser.SetRulesText(scheme);
        TEasyEdit edit;
        edit.SetScrollBars(TScrollStyle::ssBoth);
        // The current options are read, extended and written back, so the defaults stay set.
        TEasyEditorOptions opts = edit.Options();
        if (o.Marks)
            opts += TEasyEditorOptions{TEasyEditorOption::eoPaintFormattingMarks};
        if (o.Wrap)
            opts += TEasyEditorOptions{TEasyEditorOption::eoPaintWrapBookmark};
        edit.SetOptions(opts);
        if (o.LineNumbers) {
            edit.LineNumbers()->SetVisible(true);
            edit.LineNumbers()->SetStartFrom(1);
            if (o.NumbersOnGutter)
                edit.LineNumbers()->SetOptions({TEasyLineNumbersOption::lnPaintOnGutter});
        }
        edit.SetWordWrap(o.Wrap);
        // When both flags are given, page layout wins over page breaks. Both use the same framed
        // A5 landscape page.
        if (o.PageLayout || o.PageBreaks) {
            TEasyPage& page = *edit.DefaultPage();
            page.SetPageSize(TEasyPageSize::psA5);
            page.SetOrientation(TEasyPageOrientation::pgLandscape);
            page.SetPaintPageNumber(true);
            page.SetNumAlignment(TAlignment::taCenter);
            edit.SetPageType(o.PageLayout ? TEasyPageType::ptPageLayout : TEasyPageType::ptPageBreaks);
        }
        edit.SetHost(&host);
        if (!scheme.empty())
            edit.SetParser(&parser);
        if (o.File.empty())
            edit.Lines().SetText(SampleText);
        else
            edit.Lines().LoadFromFile(o.File);
        // At most ten bookmarks are set, with indices 0 to 9 in the order given. Line N (1-based)
        // becomes line N-1 at column 0.
        for (size_t i = 0; i < o.Bookmarks.size() && i < 10; ++i)
            edit.EditSource().SetBookmark(static_cast<int>(i), {0, o.Bookmarks[i] - 1});
        TRect r;
        // A range that fails to parse is skipped without a message. A column block is applied
        // after a stream block.
        if (!o.Block.empty() && ParseRange(o.Block, r))
            edit.SelectBlock(r, TEasyBlockMode::bmStream);
        if (!o.ColumnBlock.empty() && ParseRange(o.ColumnBlock, r))
            edit.SelectBlock(r, TEasyBlockMode::bmColumn);
        // --top is 1-based, so display row N becomes row N-1, and 1 is already the top.
        if (o.Top > 1)
            edit.ScrollToRow(o.Top - 1);
        host.show();
        host.SetFocus();
        if (!o.Grab.empty()) {
            // Processing events first lets the shown window paint before it is grabbed. A failed
            // save only warns, and the window stays open.
            QCoreApplication::processEvents();
            if (!host.grab().save(QString::fromStdString(o.Grab)))
                std::fprintf(stderr, "easyedit_demo: can't write %s\n", o.Grab.c_str());
        }
        // Without --quit-after the event loop runs until the window is closed. --grab with
        // --quit-after 0 produces a PNG and exits.
        if (o.QuitAfter >= 0)
            QTimer::singleShot(o.QuitAfter, &app, &QApplication::quit);
        const int rc = app.exec();
        // Detaches the editor before the host is destroyed at the end of the scope.
        edit.SetHost(nullptr);
        return rc;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "easyedit_demo: %s\n", e.what());
        return 1;
    }
}

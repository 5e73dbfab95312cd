// Converters: the importer state stack, the RTF and HTML readers and writers, and the export driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "editor/convert/EasyConverters.h"
#include "editor/convert/EasyHtmlExport.h"
#include "editor/convert/EasyHtmlImport.h"
#include "editor/convert/EasyRtfExport.h"
#include "editor/convert/EasyRtfImport.h"
#include "editor/syntax/EasyParser.h"
#include "editor/view/EasyEditor.h"
#include "platform/EditorHost.h"
#include "tests/platform/MetafileSamples.h"

namespace pendrel {
namespace {

// ---- a small document model: what a sink receives, and what drives an exporter --------------
struct Span {
    std::string Text;
    TFontStyles Style;
    TColor Color = -1;
    TColor Back = -1;
    int Size = 10;
    std::string Font = "Arial";
    uint8_t Script = 0;
    std::string Link;
    bool operator==(const Span&) const = default;
};
struct Para {
    uint8_t Numbering = 0;
    uint8_t Alignment = 0;
    int Left = 0, First = 0, Right = 0, Start = 1;
    std::vector<Span> Runs;
    bool operator==(const Para&) const = default;
};
using Doc = std::vector<Para>;

std::string Describe(const Doc& D)
{
    std::string s;
    for (const Para& p : D) {
        s += "[n" + std::to_string(p.Numbering) + " a" + std::to_string(p.Alignment) + " l" + std::to_string(p.Left) +
             " f" + std::to_string(p.First) + " r" + std::to_string(p.Right) + " s" + std::to_string(p.Start) + "]";
        for (const Span& r : p.Runs)
            s += "(" + r.Text + "|" + std::to_string(r.Style.Bits()) + "|" + std::to_string(r.Color) + "|" +
                 std::to_string(r.Back) + "|" + std::to_string(r.Size) + "|" + r.Font + "|" +
                 std::to_string(r.Script) + "|" + r.Link + ")";
        s += "\n";
    }
    return s;
}

void TakeParagraph(Para& P, const TCustomEasyParagraph& F)
{
    P.Numbering = F.Numbering();
    P.Alignment = F.Alignment();
    P.Left = F.LeftIndent();
    P.First = F.FirstIndent();
    P.Right = F.RightIndent();
    P.Start = F.NumberingStart();
}

// Collects what an importer passes into paragraphs of runs.
struct Recorder {
    Doc D{Para{}};
    int Objects = 0;
    TEasyAddTextEvent Sink()
    {
        return [this](const std::string& Text, TCustomEasyEditorAttributes* A, TCustomEasyEditorObject* O,
                      TCustomEasyParagraph* P) {
            if (O) {
                ++Objects;
                return;
            }
            if (Text == "\r\n") {
                D.emplace_back();
                if (P)
                    TakeParagraph(D.back(), *P);
                return;
            }
            if (Text.empty()) {
                if (P)
                    TakeParagraph(D.back(), *P);
                return;
            }
            Span r;
            r.Text = Text;
            if (A) {
                r.Style = A->Style();
                r.Color = A->Color();
                r.Back = A->BackColor();
                r.Size = A->Size();
                r.Font = A->Name();
                r.Script = A->SubSuperScript();
                r.Link = A->Link();
            }
            std::vector<Span>& runs = D.back().Runs;
            if (!runs.empty()) {
                Span joined = runs.back();
                joined.Text = r.Text;
                if (joined == r) {
                    runs.back().Text += r.Text;
                    return;
                }
            }
            runs.push_back(r);
        };
    }
    std::string Text() const
    {
        std::string s;
        for (size_t i = 0; i < D.size(); ++i) {
            if (i)
                s += "\n";
            for (const Span& r : D[i].Runs)
                s += r.Text;
        }
        return s;
    }
};

template <class Importer>
Recorder Import(const std::string& Data, const std::string& FileName = {})
{
    Recorder rec;
    TFont font;
    font.SetName("Arial");
    font.SetSize(10);
    font.SetColor(0);
    Importer imp(&font);
    imp.FileName = FileName;
    imp.AddTextSink = rec.Sink();
    TMemoryStream s;
    s.WriteString(Data);
    s.SetPosition(0);
    imp.Import(s);
    return rec;
}
Recorder ImportRtf(const std::string& Data) { return Import<TEasyRtfImporter>(Data); }
Recorder ImportHtml(const std::string& Data, const std::string& FileName = {})
{
    return Import<TEasyHtmlImporter>(Data, FileName);
}

void DocFont(TFont& f)
{
    f.SetName("Arial");
    f.SetSize(10);
    f.SetColor(0);
    f.SetCharset(0);
}

// Writes a document through an exporter as the rich editor would.
template <class Exporter>
std::string Export(const Doc& D, const std::string& FileName = {})
{
    TMemoryStream s;
    TFont font;
    DocFont(font);
    Exporter e(s, font);
    e.FileName = FileName;
    TCustomEasyParagraph para;
    TCustomEasyEditorAttributes a;
    for (size_t i = 0; i < D.size(); ++i) {
        const Para& p = D[i];
        para.SetNumbering(p.Numbering);
        para.SetAlignment(p.Alignment);
        para.SetLeftIndent(p.Left);
        para.SetFirstIndent(p.First);
        para.SetRightIndent(p.Right);
        para.SetNumberingStart(p.Start);
        e.WriteParagraph(&para, i > 0);
        for (const Span& r : p.Runs) {
            a.Assign(&font);
            a.SetStyle(r.Style);
            a.SetColor(r.Color);
            a.SetBackColor(r.Back);
            a.SetSize(r.Size);
            a.SetName(r.Font);
            a.SetSubSuperScript(r.Script);
            a.SetLink(r.Link);
            e.WriteText(r.Text, &a, nullptr);
        }
    }
    e.Finish();
    return s.DataString();
}

Span R(std::string Text, TFontStyles Style = {}, TColor Color = 0)
{
    Span r;
    r.Text = std::move(Text);
    r.Style = Style;
    r.Color = Color;
    return r;
}

// ---- importer state stack -------------------------------------------------------------------
class StackImporter : public TCustomEasyImporterEx {
public:
    StackImporter() : TCustomEasyImporterEx(nullptr) {}
    void Import(TStream&) override {}
};

TEST(ConverterStack, GroupsComputeTheFormat)
{
    StackImporter imp;
    TCustomEasyEditorAttributes a;
    imp.ComputeAttributes(a);
    EXPECT_EQ(a.Name(), "Times New Roman");
    EXPECT_EQ(a.Size(), 10);
    EXPECT_EQ(a.Color(), -1);
    imp.PushState(-1);
    imp.SetStyle(TFontStyle::fsBold, true);
    imp.SetColor(0xFF);
    imp.PushState(7);
    imp.SetStyle(TFontStyle::fsItalic, true);
    imp.SetSize(20);
    imp.ComputeAttributes(a);
    EXPECT_EQ(a.Style(), (TFontStyles{TFontStyle::fsBold, TFontStyle::fsItalic}));
    EXPECT_EQ(a.Size(), 20);
    EXPECT_EQ(a.Color(), 0xFF);
    imp.PushState(-1);
    imp.SetStyle(TFontStyle::fsBold, false);
    imp.ComputeAttributes(a);
    EXPECT_EQ(a.Style(), TFontStyles{TFontStyle::fsItalic});
    // Popping by Id takes the topmost state with it, from under another.
    imp.PopState(7);
    imp.ComputeAttributes(a);
    EXPECT_EQ(a.Style(), TFontStyles{});
    EXPECT_EQ(a.Size(), 10);
    imp.PopState(-1);
    imp.PopState(-1);
    imp.PopState(-1);  // on an empty stack: nothing
    imp.ComputeAttributes(a);
    EXPECT_EQ(a.Color(), -1);
    // A style set with empty sets clears every style.
    imp.SetStyle(TFontStyle::fsBold, true);
    imp.PushState(-1);
    imp.TopState().StyleSet = true;
    imp.ComputeAttributes(a);
    EXPECT_EQ(a.Style(), TFontStyles{});
}

TEST(ConverterStack, DeepNestingIsBounded)
{
    StackImporter imp;
    for (int i = 0; i < 100000; ++i)
        imp.PushState(-1);
    imp.SetStyle(TFontStyle::fsBold, true);
    for (int i = 0; i < 100000; ++i)
        imp.PopState(-1);
    TCustomEasyEditorAttributes a;
    imp.ComputeAttributes(a);
    EXPECT_EQ(a.Style(), TFontStyles{});
    EXPECT_EQ(imp.StateCount(), 0);
}

// ---- RTF reader ----------------------------------------------------------------------------
TEST(RtfImport, Text)
{
    struct Case {
        const char* In;
        const char* Text;
    };
    const Case cases[] = {
        {"{\\rtf1 a\\par\\par b}", "a\n\nb"},
        {"{\\rtf1{\\pntext\\f0\\'B7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'B7}}Item}", "Item"},
        {"{\\rtf1 a{\\pict\\pngblip 89504e470d0a}b}", "ab"},
        {"{\\rtf1 St\\'e4be f\\'e9e}", "St\xE4" "be f\xE9" "e"},
        {"{\\rtf1 caf\\u233?}", "caf\xE9"},
        {"{\\rtf1\\uc2 \\u8364\\'80\\'80x}", "\x80x"},
        {"{\\rtf1\\uc0 \\u8364 x}", "\x80x"},
        {"{\\rtf1 \\u-3999?}", "?"},
        {"{\\rtf1 one\\\r\ntwo}", "one\ntwo"},
        {"{\\rtf1 a\\'01b\\u1?c\\'00d}", "abcd"},
        {"{\\rtf1 a\\tab b\\line c\\endash\\lquote}", "a\tb\nc-'"},
        {"{\\rtf1 \\'e9 x}", "\xE9 x"},
        {"{\\rtf1 \\{a\\}\\\\}", "{a}\\"},
        {"{\\rtf1{\\*\\generator x;}{\\info{\\author me}{\\title t}}body}", "body"},
        {"", ""},
        {"}}}{\\rtf1 a}}}}", "a"},
        {"{\\rtf1 \\'zz ok}", "zz ok"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImportRtf(c.In).Text(), c.Text) << c.In;
}

TEST(RtfImport, Formats)
{
    const Recorder r = ImportRtf(
        "{\\rtf1{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fcharset2\\fprq1 Courier New;}}"
        "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
        "{\\b bold}\\b0  plain \\fs21\\f1\\cf1 red\\cf9 still\\i\\ul u\\ulnone\\i0\\super s\\nosupersub "
        "{\\highlight2 hi}\\highlight0 no}");
    ASSERT_EQ(r.D.size(), 1u);
    const std::vector<Span>& runs = r.D[0].Runs;
    ASSERT_GE(runs.size(), 6u);
    EXPECT_EQ(runs[0].Text, "bold");
    EXPECT_EQ(runs[0].Style, TFontStyles{TFontStyle::fsBold});
    EXPECT_EQ(runs[1].Text, " plain ");
    EXPECT_EQ(runs[1].Style, TFontStyles{});
    EXPECT_EQ(runs[2].Text, "redstill");
    EXPECT_EQ(runs[2].Size, 10);
    EXPECT_EQ(runs[2].Font, "Courier New");
    EXPECT_EQ(runs[2].Color, 0x0000FF);
    EXPECT_EQ(runs[3].Text, "u");
    EXPECT_EQ(runs[3].Style, (TFontStyles{TFontStyle::fsItalic, TFontStyle::fsUnderline}));
    EXPECT_EQ(runs[4].Text, "s");
    EXPECT_EQ(runs[4].Script, ssSuperscript);
    EXPECT_EQ(runs[5].Text, "hi");
    EXPECT_EQ(runs[5].Back, 0xFF0000);
    EXPECT_EQ(runs.back().Text, "no");
    EXPECT_EQ(runs.back().Back, -1);
}

TEST(RtfImport, LinkOnlyOnTheFieldResult)
{
    const Recorder r =
        ImportRtf("{\\rtf1 a{\\field{\\*\\fldinst {HYPERLINK \"http://x.org/\"}}{\\fldrslt link}} after}");
    ASSERT_EQ(r.D[0].Runs.size(), 3u);
    EXPECT_EQ(r.D[0].Runs[0].Link, "");
    EXPECT_EQ(r.D[0].Runs[1].Text, "link");
    EXPECT_EQ(r.D[0].Runs[1].Link, "http://x.org/");
    EXPECT_EQ(r.D[0].Runs[2].Text, " after");
    EXPECT_EQ(r.D[0].Runs[2].Link, "");
}

TEST(RtfImport, Paragraphs)
{
    const Recorder r = ImportRtf("{\\rtf1\\pard\\qc\\li720\\fi-360 one\\par\\pard\\qr two\\par three\\par"
                                 "{\\pntext\\f0\\'B7\\tab}bul\\par\\pard plain}");
    ASSERT_EQ(r.D.size(), 5u) << Describe(r.D);
    EXPECT_EQ(r.D[0].Alignment, paCenter);
    EXPECT_EQ(r.D[0].Left, 48);
    EXPECT_EQ(r.D[0].First, -24);
    EXPECT_EQ(r.D[1].Alignment, paRight);
    EXPECT_EQ(r.D[1].Left, 0);  // the pard reset the indents
    EXPECT_EQ(r.D[2].Alignment, paRight);
    EXPECT_EQ(r.D[3].Numbering, pnBullets);
    EXPECT_EQ(r.D[4].Numbering, pnNone);
    EXPECT_EQ(r.D[4].Left, 0);
    // A font number far out of range is kept by number, at once.
    EXPECT_EQ(ImportRtf("{\\rtf1{\\fonttbl{\\f2000000000 Big;}}\\f2000000000 x}").D[0].Runs[0].Font, "Big");
}

TEST(RtfImport, CanImport)
{
    TMemoryStream s;
    s.WriteString("{\\rtf1}");
    s.SetPosition(0);
    EXPECT_TRUE(TEasyRtfImporter::CanImport(s));
    EXPECT_EQ(s.Position(), 0);
    TMemoryStream t;
    t.WriteString("{\\rt");
    t.SetPosition(0);
    EXPECT_FALSE(TEasyRtfImporter::CanImport(t));
}

// ---- RTF writer ----------------------------------------------------------------------------
TEST(RtfExport, EmptyDocument)
{
    TMemoryStream s;
    TFont font;
    DocFont(font);
    TEasyRtfExporter e(s, font);
    e.Finish();
    EXPECT_EQ(s.DataString(),
              "{\\rtf1\\ansi {\\fonttbl\r\n{\\f0\\fcharset0\\fnil Arial;}}{\\colortbl\r\n\\red0\\green0\\blue0;}}");
}

TEST(RtfExport, Pieces)
{
    Para bullet;
    bullet.Numbering = pnBullets;
    bullet.Left = 48;
    bullet.First = -24;
    bullet.Runs = {R("one")};
    Para bullet2 = bullet;
    bullet2.Runs = {R("two")};
    const std::string two = Export<TEasyRtfExporter>({bullet, bullet2});
    EXPECT_NE(two.find("\\pard\\ql\\fi-360\\li720{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent360{\\pntxtb\\'B7}}"
                       "\\cf0"),
              std::string::npos)
        << two;
    EXPECT_NE(two.find("\\par\\ql\\fi-360\\li720{\\pntext\\f1\\'B7\\tab}two"), std::string::npos) << two;
    EXPECT_NE(two.find("{\\f1\\fcharset0\\fnil Symbol;}"), std::string::npos) << two;

    Para p;
    Span hi = R("lit");
    hi.Back = 0x00FFFF;
    Span after = R("plain");
    p.Runs = {hi, after};
    const std::string h = Export<TEasyRtfExporter>({p});
    EXPECT_NE(h.find("{\\highlight1 lit}plain"), std::string::npos) << h;

    p.Runs = {R("a{b}\tc\\d \xE4\x80")};
    EXPECT_NE(Export<TEasyRtfExporter>({p}).find("a\\{b\\}\\tab c\\\\d \\'e4\\'80"), std::string::npos);

    p.Runs = {R("b", {TFontStyle::fsBold, TFontStyle::fsUnderline}), R("n")};
    const std::string off = Export<TEasyRtfExporter>({p});
    EXPECT_NE(off.find("\\b\\i0\\ul\\strike0\\nosupersub b\\b0\\ulnone n"), std::string::npos) << off;

    Span link = R("site");
    link.Link = "http://e.org/";
    link.Font = "Linkfont";
    p.Runs = {R("x"), link};
    const std::string l = Export<TEasyRtfExporter>({p});
    EXPECT_NE(l.find("{\\f1\\fcharset0\\fnil Linkfont;}"), std::string::npos) << l;
    EXPECT_NE(l.find("{\\field{\\*\\fldinst {HYPERLINK \"http://e.org/\"}}{\\fldrslt\\f1 site}}"), std::string::npos)
        << l;

    TMemoryStream s;
    TFont fixed;
    DocFont(fixed);
    fixed.SetPitch(TFontPitch::fpFixed);
    TEasyRtfExporter e(s, fixed);
    e.Finish();
    EXPECT_NE(s.DataString().find("\\fprq1 Arial;"), std::string::npos);
}

// Documents with every format survive save, load, save byte for byte.
TEST(RtfRoundTrip, SaveLoadSave)
{
    Para a;
    a.Runs = {R("Plain "), R("bold", {TFontStyle::fsBold}), R(" red", {}, 0x0000FF), R("\ttab {braces} \\ \xE4\xFC\x80")};
    Span big = R("big");
    big.Size = 18;
    big.Font = "Courier New";
    Span sub = R("sub");
    sub.Script = ssSubscript;
    Span sup = R("sup", {TFontStyle::fsItalic, TFontStyle::fsStrikeOut});
    sup.Script = ssSuperscript;
    Span hl = R("marked");
    hl.Back = 0x00FFFF;
    Span link = R("link", {TFontStyle::fsUnderline}, 0xFF0000);
    link.Link = "http://example.org/a?b=c";
    Para b;
    b.Alignment = paCenter;
    b.Runs = {big, sub, sup, hl, link};
    Para c;
    c.Alignment = paRight;
    c.Left = 48;
    c.First = 10;
    c.Right = 20;
    c.Runs = {R("indented")};
    Para bul1;
    bul1.Numbering = pnBullets;
    bul1.Left = 48;
    bul1.First = -24;
    bul1.Runs = {R("bullet one")};
    Para bul2 = bul1;
    bul2.Runs = {R("bullet two")};
    Para num;
    num.Numbering = pnNumbers;
    num.Left = 48;
    num.First = -24;
    num.Start = 3;
    num.Runs = {R("three")};
    Para empty;
    Para j;
    j.Alignment = paJustify;
    j.Runs = {R(" leading blank")};
    const Doc docs[] = {{a}, {a, b, c}, {bul1, bul2, a}, {num, empty, j}, {empty}, {bul1, num, bul2}};
    for (const Doc& d : docs) {
        const std::string first = Export<TEasyRtfExporter>(d);
        const Recorder r = ImportRtf(first);
        EXPECT_EQ(Describe(r.D), Describe(d)) << first;
        EXPECT_EQ(Export<TEasyRtfExporter>(r.D), first);
    }
}

// ---- HTML writer ---------------------------------------------------------------------------
TEST(HtmlExport, Pieces)
{
    Para p;
    p.Runs = {R("word", {TFontStyle::fsBold}, 0x0000FF), R(" same")};
    const std::string s = Export<TEasyHtmlExporter>({p}, "/some/folder/page.name.txt");
    EXPECT_EQ(s, "<html><head><title>page.name</title></head><body><font face=\"Arial\" color=\"#000000\" size=\"2\">"
                 "<font color=\"#FF0000\"><b>word</b></font> same</font></body></html>");

    Para bul;
    bul.Numbering = pnBullets;
    bul.Runs = {R("b")};
    Para plain;
    plain.Runs = {R("  two  blanks")};
    const std::string l = Export<TEasyHtmlExporter>({bul, bul, bul, plain});
    EXPECT_NE(l.find("<ul><li>b<li><p>b\r\n<li><p>b\r\n</ul><p>&nbsp;&nbsp;two  blanks</font>"), std::string::npos) << l;

    // Values are quoted and escaped; bytes 128-255 are Unicode references.
    Span evil = R("x\xE4\x80");
    evil.Link = "x\" onmouseover=\"alert(1)";
    p.Runs = {evil};
    const std::string e = Export<TEasyHtmlExporter>({p}, "/t/<b>.txt");
    EXPECT_NE(e.find("<a href=\"x&quot; onmouseover=&quot;alert(1)\">x&#228;&#8364;</a>"), std::string::npos) << e;
    EXPECT_NE(e.find("<title>&lt;b&gt;</title>"), std::string::npos) << e;
}

// Pictures go only into "<document>_files": a name reaching outside stays inside, an empty object writes
// no file (the user's photo beside the page is untouched), clashes are numbered; the page reads back.
TEST(HtmlExport, PicturesInTheFilesFolder)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("pendrel_html_pictures_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "doc");
    std::ofstream(dir / "doc" / "photo.jpg") << "mine";
    const std::string page = (dir / "doc" / "page.html").string();
    TBitmap red(4, 3);
    red.Canvas().Brush().SetColor(0x0000FF);
    red.Canvas().FillRect({0, 0, 4, 3});
    TBitmap empty;
    TMetafile meta;
    meta.LoadFromBytes(metafiletest::SampleWmf(true));
    TMemoryStream s;
    {
        TFont font;
        TEasyHtmlExporter e(s, font);
        e.FileName = page;
        const auto object = [&](TGraphic* G, const std::string& Name, bool Stretch) {
            TCustomEasyEditorObject o;
            o.SetGraphic(G);
            o.SetName(Name);
            o.SetWidth(Stretch ? 8 : G->Width());
            o.SetHeight(Stretch ? 6 : G->Height());
            o.SetStretch(Stretch);
            e.WriteText("", nullptr, &o);
        };
        e.WriteParagraph(nullptr, false);
        object(&red, "../evil.bmp", false);
        object(&empty, "photo.jpg", false);
        object(&red, "sub\\.pic ture.png", true);
        object(&red, "pic_ture.bmp", false);
        object(&meta, "/abs/m.wmf", false);
        e.Finish();
    }
    const std::string html = s.DataString();
    for (const char* img : {"<img src=\"page_files/evil.bmp\">", "<img src=\"photo.jpg\">",
                            "<img width=\"8\" height=\"6\" src=\"page_files/pic_ture.bmp\">",
                            "<img src=\"page_files/pic_ture-1.bmp\">", "<img src=\"page_files/m.wmf\">"})
        EXPECT_NE(html.find(img), std::string::npos) << img << "\n" << html;
    EXPECT_FALSE(fs::exists(dir / "evil.bmp"));
    EXPECT_FALSE(fs::exists(dir / "doc" / "evil.bmp"));
    EXPECT_EQ(LoadFileBytes((dir / "doc" / "photo.jpg").string()), "mine");
    EXPECT_FALSE(fs::exists(dir / "doc" / "page_files" / "photo.jpg"));
    for (const char* f : {"evil.bmp", "pic_ture.bmp", "pic_ture-1.bmp", "m.wmf"})
        EXPECT_TRUE(fs::is_regular_file(dir / "doc" / "page_files" / f)) << f;
    EXPECT_EQ(LoadFileBytes((dir / "doc" / "page_files" / "m.wmf").string()), metafiletest::SampleWmf(true));

    // Read back: each picture that has a file becomes an object naming it.
    std::vector<std::string> files;
    TEasyHtmlImporter importer;
    importer.FileName = page;
    importer.AddTextSink = [&](const std::string&, TCustomEasyEditorAttributes*, TCustomEasyEditorObject* O,
                               TCustomEasyParagraph*) {
        if (O)
            files.push_back(O->FileName());
    };
    TMemoryStream in;
    in.WriteString(html);
    in.SetPosition(0);
    importer.Import(in);
    ASSERT_EQ(files.size(), 5u);  // photo.jpg beside the page is a regular file too
    EXPECT_EQ(files[0], (dir / "doc" / "page_files" / "evil.bmp").string());
    EXPECT_EQ(files[4], (dir / "doc" / "page_files" / "m.wmf").string());
    fs::remove_all(dir);
}

// ---- HTML reader ---------------------------------------------------------------------------
TEST(HtmlImport, Text)
{
    struct Case {
        const char* In;
        const char* Text;
    };
    const Case cases[] = {
        {"one\r\ntwo", "one two"},
        {"&#65;&nbsp;&unknown;&lt;&amp;", "A &unknown;<&"},
        {"<html><head><title>t</title><body>Hello", "Hello"},
        {"<html><head><title>t</title></head><body>Hi</body></html>", "Hi"},
        {"a<br>b<p>c", "a\nb\nc"},
        {"a<!-- gone -->b", "ab"},
        {"x&#1;y&#0;z", "xyz"},
        {"<unknown attr=1>k</unknown>", "k"},
        {"<meta charset=\"utf-8\">caf\xC3\xA9 \xE2\x82\xAC", "caf\xE9 \x80"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ImportHtml(c.In).Text(), c.Text) << c.In;
}

TEST(HtmlImport, Formats)
{
    const Recorder r = ImportHtml("<body link=\"#00FF00\"><b>b</b><font color=\"#FF0000\" size=\"5\" face=\"Courier New\">"
                                  "f</font><a href=\"http://x/\">l</a>n<li>item<ul><li>u</ul><p align=\"center\">p");
    ASSERT_GE(r.D.size(), 4u) << Describe(r.D);
    const std::vector<Span>& runs = r.D[0].Runs;
    ASSERT_EQ(runs.size(), 4u) << Describe(r.D);
    EXPECT_EQ(runs[0].Style, TFontStyles{TFontStyle::fsBold});
    EXPECT_EQ(runs[1].Color, 0x0000FF);
    EXPECT_EQ(runs[1].Size, 18);
    EXPECT_EQ(runs[1].Font, "Courier New");
    EXPECT_EQ(runs[2].Link, "http://x/");
    EXPECT_EQ(runs[2].Color, 0x00FF00);
    EXPECT_EQ(runs[2].Style, TFontStyles{TFontStyle::fsUnderline});
    EXPECT_EQ(runs[3].Link, "");
    EXPECT_EQ(runs[3].Style, TFontStyles{});
    EXPECT_EQ(r.D[1].Numbering, pnBullets);  // li outside a list
    EXPECT_EQ(r.D.back().Numbering, pnNone);
    EXPECT_EQ(r.D.back().Alignment, paCenter);
    EXPECT_EQ(ImportHtml("<img src=\"missing.png\">x", "/nonexistent/doc.html").Objects, 0);
}

TEST(HtmlImport, OurExportReadsBack)
{
    Para a;
    a.Runs = {R("Plain "), R("bold", {TFontStyle::fsBold}), R(" red", {}, 0x0000FF)};
    Para bul;
    bul.Numbering = pnBullets;
    bul.Left = 48;
    bul.First = -24;
    bul.Runs = {R("item")};
    Para plain;
    plain.Runs = {R("after & <list>")};
    const std::string html = Export<TEasyHtmlExporter>({a, bul, bul, plain});
    const Recorder r = ImportHtml(html);
    EXPECT_EQ(r.Text(), "Plain bold red\nitem\nitem\nafter & <list>") << html;
    ASSERT_EQ(r.D.size(), 4u);
    EXPECT_EQ(r.D[1].Numbering, pnBullets);
    EXPECT_EQ(r.D[3].Numbering, pnNone);
    EXPECT_EQ(r.D[0].Runs[1].Style, TFontStyles{TFontStyle::fsBold});
    EXPECT_EQ(r.D[0].Runs[2].Color, 0x0000FF);
}

// ---- export driver -------------------------------------------------------------------------
struct Recording : TCustomEasyExporter {
    Recording(TStream& S, const TFont& F) : TCustomEasyExporter(S, F) { Log().clear(); }
    static std::vector<std::string>& Log()
    {
        static std::vector<std::string> log;
        return log;
    }
    void WriteParagraph(const TCustomEasyParagraph*, bool NotFirst) override
    {
        Log().push_back(NotFirst ? "P" : "P1");
    }
    void WriteText(const std::string& Text, const TCustomEasyEditorAttributes* A, const TCustomEasyEditorObject*) override
    {
        Log().push_back("T:" + Text);
        LastColor = A ? A->Color() : -2;
        LastBack = A ? A->BackColor() : -2;
    }
    void Finish() override { Log().push_back("F"); }
    static inline TColor LastColor = 0, LastBack = 0;
};

class ObjectEdit : public TEasyEdit {
public:
    void ExportObject(TCustomEasyExporter& E, uint16_t) override { Recording::Log().push_back("O"); }
};

class ExportDriver : public ::testing::Test {
protected:
    void SetUp() override { Edit.SetHost(&Host); }
    void TearDown() override { Edit.SetHost(nullptr); }
    void Lines(const std::vector<std::string>& L)
    {
        TStringList list;
        for (const auto& s : L)
            list.Add(s);
        Edit.SetLines(list);
    }
    std::vector<std::string> Run(bool Selection)
    {
        TMemoryStream s;
        Edit.ExportToStream(s, Selection, TEasyExporterClass::Of<Recording>("Recording"));
        return Recording::Log();
    }
    THeadlessHost Host{640, 480};
    ObjectEdit Edit;
};

using V = std::vector<std::string>;

TEST_F(ExportDriver, Rows)
{
    Lines({"ab", ""});
    EXPECT_EQ(Run(false), (V{"P1", "T:ab", "P", "F"}));

    Lines({"abcdef"});
    Edit.SelectBlock(TRect{2, 0, 4, 0}, TEasyBlockMode::bmStream);
    EXPECT_EQ(Run(true), (V{"T:cd", "F"}));

    Lines({"abc", "def", "ghi"});
    Edit.SelectBlock(TRect{0, 1, 0, 2}, TEasyBlockMode::bmStream);
    EXPECT_EQ(Run(true), (V{"P1", "T:def", "P", "F"}));

    Lines({"x\x01y"});
    EXPECT_EQ(Run(false), (V{"P1", "T:x", "O", "T:y", "F"}));
    Edit.SelectBlock(TRect{0, 0, 1, 0}, TEasyBlockMode::bmStream);
    EXPECT_EQ(Run(true), (V{"T:x", "F"}));
    Edit.SelectBlock(TRect{0, 0, 3, 0}, TEasyBlockMode::bmColumn);
    EXPECT_EQ(Run(true), (V{"F"}));

    // A style string shorter than the text: the rest is style 0xFFFF, a run of its own.
    Lines({"abcd"});
    Edit.Lines().SetCharData(0, {3, 3});
    EXPECT_EQ(Run(false), (V{"P1", "T:ab", "T:cd", "F"}));
}

TEST_F(ExportDriver, TabColumns)
{
    Edit.EditSource().SetOptions(Edit.EditSource().Options() + TEasySourceOptions{TEasySourceOption::srUseTab});
    Lines({"\tab"});
    Edit.SelectBlock(TRect{8, 0, 10, 0}, TEasyBlockMode::bmStream);
    EXPECT_EQ(Run(true), (V{"T:ab", "F"}));
}

TEST_F(ExportDriver, PlainRunsCarryTheTokenColours)
{
    Lines({"x"});
    Run(false);
    EXPECT_EQ(Recording::LastColor, ColorToRGB(Edit.Font().Color()) == Recording::LastColor ? Recording::LastColor
                                                                                             : Edit.Font().Color());
    EXPECT_EQ(Recording::LastBack, -1);
}

// Text in the editor's own colours carries no tags of its own, in either format.
TEST_F(ExportDriver, PlainTextInTheEditorColoursIsUntagged)
{
    Lines({"  one", "two"});
    TMemoryStream html;
    Edit.ExportToStream(html, false, TEasyExporterClass::Of<TEasyHtmlExporter>("TEasyHtmlExporter"));
    const std::string h = html.DataString();
    EXPECT_EQ(h.find("<font", 1 + h.find("<font")), std::string::npos) << h;
    EXPECT_NE(h.find(">&nbsp;&nbsp;one<p>two</font>"), std::string::npos) << h;
    TMemoryStream rtf;
    Edit.ExportToStream(rtf, false, TEasyExporterClass::Of<TEasyRtfExporter>("TEasyRtfExporter"));
    const std::string r = rtf.DataString();
    EXPECT_NE(r.find("{\\colortbl\r\n\\red0\\green0\\blue0;}"), std::string::npos) << r;
    EXPECT_NE(r.find("\\nosupersub   one\r\n\\par two\r\n}"), std::string::npos) << r;
}

TEST_F(ExportDriver, ExportToFileIsAtomic)
{
    const std::string dir = std::filesystem::temp_directory_path() / ("pendrel-export-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string target = dir + "/out.rtf";
    { std::ofstream(target) << "old"; }
    struct Failing : TCustomEasyExporter {
        using TCustomEasyExporter::TCustomEasyExporter;
        void WriteParagraph(const TCustomEasyParagraph*, bool) override { Stream().WriteString("half"); }
        void WriteText(const std::string&, const TCustomEasyEditorAttributes*, const TCustomEasyEditorObject*) override
        {
            throw EEasyEditError("broken");
        }
    };
    Lines({"text"});
    Edit.EditSource().FileName = "/before.txt";
    EXPECT_THROW(Edit.ExportToFile(target, TEasyExporterClass::Of<Failing>("Failing")), EEasyEditError);
    EXPECT_EQ(LoadFileBytes(target), "old");
    EXPECT_EQ(Edit.EditSource().FileName, "/before.txt");
    Edit.ExportToFile(target, TEasyExporterClass::Of<TEasyRtfExporter>("TEasyRtfExporter"));
    EXPECT_EQ(Edit.EditSource().FileName, target);
    EXPECT_EQ(LoadFileBytes(target).rfind("{\\rtf1\\ansi ", 0), 0u);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace pendrel

namespace pendrel {
namespace {

// A bitmap written as a dibitmap reads back with its size, stretch and pixels; text around it stays.
TEST(RtfRoundTrip, Dibitmap)
{
    TBitmap bitmap(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            bitmap.SetPixel(x, y, static_cast<TColor>((x * 50) | ((y * 80) << 8) | (0x40 << 16)));
    struct Case {
        int Width, Height;
        bool Stretch;
    };
    for (const Case& c : {Case{5, 3, false}, Case{10, 9, true}}) {
        TMemoryStream s;
        TFont font;
        TEasyRtfExporter e(s, font);
        TCustomEasyEditorObject object;
        object.SetGraphic(&bitmap);
        object.SetWidth(c.Width);
        object.SetHeight(c.Height);
        e.WriteParagraph(nullptr, false);
        e.WriteText("before", nullptr, nullptr);
        e.WriteText("", nullptr, &object);
        e.WriteText("after", nullptr, nullptr);
        e.Finish();
        const std::string rtf = s.DataString();
        EXPECT_NE(rtf.find("\r\n{\\pict\\dibitmap0\\wbmwidthbytes16\\picw" + std::to_string(c.Width) + "\\pich" +
                           std::to_string(c.Height) + " 28000000"),
                  std::string::npos)
            << rtf;
        TEasyRtfImporter importer;
        std::string text;
        int objects = 0;
        importer.AddTextSink = [&](const std::string& Text, TCustomEasyEditorAttributes*, TCustomEasyEditorObject* O,
                                   TCustomEasyParagraph*) {
            text += Text;
            if (!O)
                return;
            ++objects;
            EXPECT_EQ(O->Width(), c.Width);
            EXPECT_EQ(O->Height(), c.Height);
            EXPECT_EQ(O->Stretch(), c.Stretch);
            const auto* b = dynamic_cast<const TBitmap*>(O->Graphic());
            ASSERT_NE(b, nullptr);
            ASSERT_EQ(b->Width(), 5);
            ASSERT_EQ(b->Height(), 3);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 5; ++x)
                    EXPECT_EQ(b->Pixel(x, y), bitmap.Pixel(x, y)) << x << "," << y;
        };
        TMemoryStream in;
        in.WriteString(rtf);
        in.SetPosition(0);
        importer.Import(in);
        EXPECT_EQ(objects, 1);
        EXPECT_EQ(text, "beforeafter");
    }
}

// Metafiles go out as wmetafile8 (records after the placeable header) and emfblip (all bytes) and read
// back as metafiles of the same size that draw the same; a second save is identical.
TEST(RtfRoundTrip, Metafiles)
{
    struct Case {
        const char* Name;
        std::string Bytes;
        const char* Word;
        int Width, Height;
    } const cases[] = {
        {"wmf", metafiletest::SampleWmf(true), "{\\pict\\wmetafile8\\picw2646\\pich2117 ", 100, 80},
        {"emf", metafiletest::SampleEmf(), "{\\pict\\emfblip\\picw2646\\pich2117 ", 100, 80},
        {"emf resized", metafiletest::SampleEmf(), "{\\pict\\emfblip\\picw2646\\pich2117\\picwgoal751\\pichgoal601 ",
         50, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TMetafile source;
        source.LoadFromBytes(c.Bytes);
        const auto save = [&](const TGraphic& G, int W, int H) {
            TMemoryStream s;
            TFont font;
            TEasyRtfExporter e(s, font);
            TCustomEasyEditorObject object;
            object.SetGraphic(const_cast<TGraphic*>(&G));
            object.SetWidth(W);
            object.SetHeight(H);
            e.WriteParagraph(nullptr, false);
            e.WriteText("x", nullptr, nullptr);
            e.WriteText("", nullptr, &object);
            e.Finish();
            return s.DataString();
        };
        const std::string rtf = save(source, c.Width, c.Height);
        EXPECT_NE(rtf.find(c.Word), std::string::npos) << rtf.substr(0, 400);
        std::unique_ptr<TMetafile> read;
        int w = 0, h = 0;
        bool stretch = false;
        TEasyRtfImporter importer;
        importer.AddTextSink = [&](const std::string&, TCustomEasyEditorAttributes*, TCustomEasyEditorObject* O,
                                   TCustomEasyParagraph*) {
            if (!O)
                return;
            const auto* m = dynamic_cast<const TMetafile*>(O->Graphic());
            ASSERT_NE(m, nullptr);
            read = std::make_unique<TMetafile>();
            read->Assign(m);
            w = O->Width();
            h = O->Height();
            stretch = O->Stretch();
        };
        TMemoryStream in;
        in.WriteString(rtf);
        in.SetPosition(0);
        importer.Import(in);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(w, c.Width);
        EXPECT_EQ(h, c.Height);
        EXPECT_EQ(stretch, c.Width != 100);
        EXPECT_EQ(read->Enhanced(), source.Enhanced());
        EXPECT_EQ(read->Width(), 100);
        EXPECT_EQ(read->Height(), 80);
        const std::string saved = read->SavedBytes();
        if (!read->Enhanced()) {
            // The reader's placeable header: key, box 0,0,100,80 at 96 per inch, XOR checksum.
            uint16_t sum = 0;
            for (size_t i = 0; i < 20; i += 2)
                sum ^= static_cast<uint16_t>(static_cast<uint8_t>(saved[i]) | (static_cast<uint8_t>(saved[i + 1]) << 8));
            EXPECT_EQ(sum, static_cast<uint16_t>(static_cast<uint8_t>(saved[20]) | (static_cast<uint8_t>(saved[21]) << 8)));
            EXPECT_EQ(saved.substr(22), c.Bytes.substr(22));
        } else {
            EXPECT_EQ(saved, c.Bytes);
        }
        TBitmap target(100, 80);
        read->Draw(target.Canvas(), {0, 0, 100, 80});
        EXPECT_EQ(ColorToRGB(target.Pixel(15, 15)) & 0xFFFFFF, 0x0000FF);
        EXPECT_EQ(ColorToRGB(target.Pixel(50, 20)) & 0xFFFFFF, 0xFF0000);
        EXPECT_EQ(save(*read, w, h), rtf);
    }
}

// A metafile that does not read is dropped; the text stays.
TEST(RtfImport, BrokenMetafilesDropped)
{
    for (const char* in : {"{\\rtf1 a{\\pict\\emfblip\\picw2\\pich2 0100000058}b}",
                           "{\\rtf1 a{\\pict\\wmetafile8\\picw2\\pich2 0300090000}b}"}) {
        Recorder r;
        TEasyRtfImporter imp;
        imp.AddTextSink = r.Sink();
        TMemoryStream s;
        s.WriteString(in);
        s.SetPosition(0);
        imp.Import(s);
        EXPECT_EQ(r.Text(), "ab") << in;
        EXPECT_EQ(r.Objects, 0) << in;
    }
}

// Pictures the reader does not take are dropped whole; broken bitmaps too; the text stays.
TEST(RtfImport, PicturesDropped)
{
    const char* const inputs[] = {
        "{\\rtf1 a{\\pict\\wbitmap0\\picw2\\pich2 0000000000}b}",
        "{\\rtf1 a{\\pict\\dibitmap0 28000000ffffff7f}b}",
        "{\\rtf1 a{\\pict\\dibitmap0 zz{\\*\\blipuid 1234}}b}",
    };
    for (const char* in : inputs) {
        Recorder r;
        TEasyRtfImporter imp;
        imp.AddTextSink = r.Sink();
        TMemoryStream s;
        s.WriteString(in);
        s.SetPosition(0);
        imp.Import(s);
        EXPECT_EQ(r.Text(), "ab") << in;
        EXPECT_EQ(r.Objects, 0) << in;
    }
}

} // namespace
} // namespace pendrel

// Converters against outside readers: pandoc, unrtf, Python's html.parser and LibreOffice (skipped when missing).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/convert/EasyHtmlExport.h"
#include "editor/convert/EasyRtfExport.h"
#include "editor/convert/EasyRtfImport.h"
#include "editor/rich/EasyRichEdit.h"
#include "editor/syntax/EasyHtmlParser.h"
#include "editor/syntax/EasyParser.h"
#include "editor/view/EasyEditor.h"
#include "platform/Cp1252.h"
#include "platform/EditorHost.h"
#include "tests/platform/ProgramRun.h"

namespace pendrel {
namespace {


bool Have(const std::string& Program)
{
    std::string out;
    return RunProgram({"sh", "-c", "command -v " + Program}, &out) && !out.empty();
}

class ConverterOracle : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dir = std::filesystem::temp_directory_path().string() + "/pendrel-oracle-" + std::to_string(::getpid());
        std::filesystem::create_directories(Dir);
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }
    std::string Write(const std::string& Name, const std::string& Data)
    {
        const std::string path = Dir + "/" + Name;
        std::ofstream(path, std::ios::binary) << Data;
        return path;
    }
    std::string Dir;
};

// A paragraph with every character format, written by an exporter.
template <class Exporter>
std::string Formatted()
{
    TMemoryStream s;
    TFont font;
    font.SetName("Arial");
    font.SetSize(10);
    font.SetColor(0);
    Exporter e(s, font);
    TCustomEasyEditorAttributes a;
    auto run = [&](const std::string& Text, TFontStyles Style, uint8_t Script = 0, const std::string& Link = {}) {
        a.Assign(&font);
        a.SetBackColor(-1);
        a.SetStyle(Style);
        a.SetSubSuperScript(Script);
        a.SetLink(Link);
        e.WriteText(Text, &a, nullptr);
    };
    TCustomEasyParagraph p;
    e.WriteParagraph(&p, false);
    run("Plain ", {});
    run("strong", {TFontStyle::fsBold});
    run(" ", {});
    run("emph", {TFontStyle::fsItalic});
    run(" ", {});
    run("under", {TFontStyle::fsUnderline});
    run(" ", {});
    run("struck", {TFontStyle::fsStrikeOut});
    run(" ", {});
    run("low", {}, ssSubscript);
    run(" ", {});
    run("high", {}, ssSuperscript);
    run(" ", {});
    run("site", {}, 0, "http://example.org/x?a=1&b=2");
    run(" St\xE4" "be \x80 {x} \\", {});
    e.WriteParagraph(&p, true);
    run("second", {});
    e.Finish();
    return s.DataString();
}

TEST_F(ConverterOracle, PandocReadsOurRtfAndHtml)
{
    if (!Have("pandoc"))
        GTEST_SKIP() << "pandoc not installed";
    struct Case {
        const char* From;
        std::string File;
    };
    const Case cases[] = {{"rtf", Write("f.rtf", Formatted<TEasyRtfExporter>())},
                          {"html", Write("f.html", Formatted<TEasyHtmlExporter>())}};
    for (const Case& c : cases) {
        std::string json;
        ASSERT_TRUE(RunProgram({"pandoc", "-f", c.From, "-t", "json", c.File}, &json)) << c.From;
        const char* const want[] = {
            R"({"t":"Strong","c":[{"t":"Str","c":"strong"}]})",
            R"({"t":"Emph","c":[{"t":"Str","c":"emph"}]})",
            R"({"t":"Underline","c":[{"t":"Str","c":"under"}]})",
            R"({"t":"Strikeout","c":[{"t":"Str","c":"struck"}]})",
            R"({"t":"Subscript","c":[{"t":"Str","c":"low"}]})",
            R"({"t":"Superscript","c":[{"t":"Str","c":"high"}]})",
            R"("http://example.org/x?a=1&b=2")",
            "\"St\xC3\xA4" "be\"",
            "\"\xE2\x82\xAC\"",
            R"("{x}")",
            R"("second")",
        };
        for (const char* w : want)
            EXPECT_NE(json.find(w), std::string::npos) << c.From << ": " << w << "\n" << json;
    }
}

TEST_F(ConverterOracle, PandocsRtfReadsBack)
{
    if (!Have("pandoc"))
        GTEST_SKIP() << "pandoc not installed";
    const std::string md = Write("in.md", "caf\xC3\xA9 **bold** \xE2\x82\xAC\n\nnext\n");
    std::string rtf;
    ASSERT_TRUE(RunProgram({"pandoc", "-s", "-f", "markdown", "-t", "rtf", md}, &rtf));
    TEasyRtfImporter importer;
    std::string text;
    std::vector<std::pair<std::string, bool>> runs;
    importer.AddTextSink = [&](const std::string& Text, TCustomEasyEditorAttributes* A, TCustomEasyEditorObject*,
                               TCustomEasyParagraph*) {
        text += Text;
        if (A)
            runs.emplace_back(Text, A->Style().Contains(TFontStyle::fsBold));
    };
    TMemoryStream s;
    s.WriteString(rtf);
    s.SetPosition(0);
    importer.Import(s);
    EXPECT_NE(text.find("caf\xE9 "), std::string::npos) << text;
    EXPECT_NE(text.find(" \x80"), std::string::npos) << text;
    EXPECT_NE(text.find("next"), std::string::npos) << text;
    bool boldSeen = false;
    for (const auto& [t, bold] : runs)
        if (t == "bold")
            boldSeen = bold;
    EXPECT_TRUE(boldSeen) << text;
}

TEST_F(ConverterOracle, UnrtfTextMatches)
{
    if (!Have("unrtf"))
        GTEST_SKIP() << "unrtf not installed";
    std::string out;
    ASSERT_TRUE(RunProgram({"unrtf", "--text", Write("f.rtf", Formatted<TEasyRtfExporter>())}, &out));
    for (const char* w : {"Plain strong emph under struck low high", "{x} \\", "second"})
        EXPECT_NE(out.find(w), std::string::npos) << w << "\n" << out;
}

TEST_F(ConverterOracle, HtmlParserSeesMatchingTags)
{
    if (!Have("python3"))
        GTEST_SKIP() << "python3 not installed";
    const std::string script = Write("check.py", R"(import sys, html.parser
class P(html.parser.HTMLParser):
    void = {"br", "img", "li", "p"}
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack, self.errors, self.text, self.hrefs = [], [], "", []
    def handle_starttag(self, tag, attrs):
        if tag == "a":
            self.hrefs.append(dict(attrs).get("href"))
            if len(attrs) != 1: self.errors.append("attrs " + repr(attrs))
        if tag not in self.void: self.stack.append(tag)
    def handle_endtag(self, tag):
        if not self.stack or self.stack[-1] != tag: self.errors.append("end " + tag + " open " + repr(self.stack))
        else: self.stack.pop()
    def handle_data(self, d): self.text += d
p = P()
p.feed(open(sys.argv[1], encoding="ascii").read())
if p.stack: p.errors.append("unclosed " + repr(p.stack))
print(repr(p.errors)); print(repr(p.hrefs)); print(p.text.encode("utf-8").hex())
)");
    TMemoryStream s;
    TFont font;
    TEasyHtmlExporter e(s, font);
    e.FileName = "/x/a\"b<c>.txt";
    TCustomEasyEditorAttributes a;
    a.Assign(&font);
    a.SetBackColor(-1);
    a.SetLink("x\" onmouseover=\"alert(1)");
    e.WriteParagraph(nullptr, false);
    e.WriteText("link <&>", &a, nullptr);
    e.Finish();
    std::string out;
    ASSERT_TRUE(RunProgram({"python3", script, Write("t.html", s.DataString())}, &out)) << s.DataString();
    std::istringstream lines(out);
    std::string errors, hrefs, hex;
    std::getline(lines, errors);
    std::getline(lines, hrefs);
    std::getline(lines, hex);
    EXPECT_EQ(errors, "[]") << s.DataString();
    EXPECT_EQ(hrefs, "['x\" onmouseover=\"alert(1)']");
    std::string text;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    EXPECT_EQ(text, "a\"b<c>link <&>");
}

// LibreOffice reads the syntax colours of a text document exported as RTF and as HTML.
TEST_F(ConverterOracle, LibreOfficeSeesTheSchemeColours)
{
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice not installed (libreoffice-writer-nogui)";
    THeadlessHost host{640, 480};
    TEasyEdit edit;
    edit.SetHost(&host);
    TEasyEditorParser parser;
    std::ifstream scheme(std::string(PENDREL_SOURCE_DIR) + "/resources/Syntax Schemes/C.xs", std::ios::binary);
    std::stringstream rules;
    rules << scheme.rdbuf();
    parser.SetRulesText(rules.str());
    edit.EditSource().SetParser(&parser);
    TStringList lines;
    lines.LoadFromFile(std::string(PENDREL_FIXTURES) + "/hello.c");
    edit.SetLines(lines);
    edit.EditSource().ParseUpTo(edit.EditSource().LineCount() - 1);
    // The keyword "int" of "int main(void)" gets a colour of its own.
    int intLine = -1;
    for (int i = 0; i < lines.Count(); ++i)
        if (lines.Get(i).rfind("int main", 0) == 0)
            intLine = i;
    ASSERT_GE(intLine, 0);
    const uint16_t keyword = edit.Lines().GetCharValue(intLine, 1);
    ASSERT_LT(keyword, parser.Styles().Count());
    parser.Styles().Items(keyword)->SetFontColor(0x2080C0);
    const TColor fore = 0x2080C0;
    const std::string rtf = Dir + "/hello.rtf";
    const std::string html = Dir + "/hello.html";
    edit.ExportToFile(rtf, TEasyExporterClass::Of<TEasyRtfExporter>("TEasyRtfExporter"));
    edit.ExportToFile(html, TEasyExporterClass::Of<TEasyHtmlExporter>("TEasyHtmlExporter"));
    edit.EditSource().SetParser(nullptr);
    const std::string profile = "-env:UserInstallation=file://" + Dir + "/profile";
    std::string out;
    ASSERT_TRUE(RunProgram({"soffice", profile, "--headless", "--convert-to", "fodt", "--outdir", Dir + "/rtf", rtf}, &out));
    ASSERT_TRUE(RunProgram({"soffice", profile, "--headless", "--infilter=HTML (StarWriter)", "--convert-to", "fodt",
                            "--outdir", Dir + "/html", html},
                           &out));
    std::array<uint8_t, 3> rgb{};
    ColorToRGBBytes(fore, rgb);
    char want[16];
    std::snprintf(want, sizeof want, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
    for (const std::string& f : {Dir + "/rtf/hello.fodt", Dir + "/html/hello.fodt"}) {
        const std::string doc = LoadFileBytes(f);
        EXPECT_NE(doc.find(std::string("fo:color=\"") + want + "\""), std::string::npos) << f << " " << want;
        EXPECT_NE(doc.find("hello, world"), std::string::npos) << f;
    }
}

// The editor's model in the listing of tests/oracle/fodt_model.py: paragraphs, runs of equal
// formats and pictures (sizes in points).
std::string ModelListing(TCustomEasyRichEdit& E, bool Pictures)
{
    static const char* align[] = {"start", "end", "center", "justify"};
    std::string out;
    TCustomEasyRichEditSource& s = E.RichSource();
    for (int y = 0; y < s.LineCount(); ++y) {
        const std::string text = s.GetRawText(y);
        const TEasyParagraph* p = E.GetLineParagraph(y);
        if (text.empty() && y == s.LineCount() - 1)
            break;
        const int a = p ? p->Alignment() : 0;
        out += std::string("P ") + align[a >= 0 && a < 4 ? a : 0] + " 0 0\n";
        std::string key, run;
        auto flush = [&] {
            if (!run.empty())
                out += "R " + key + "|" + run + "\n";
            run.clear();
        };
        for (int x = 0; x < static_cast<int>(text.size()); ++x) {
            const uint16_t v = s.StyleAt(x, y);
            if (text[x] == EasyObjectChar) {
                flush();
                if (const TCustomEasyEditorObject* o = s.Objects().Items(v); o && Pictures)
                    out += "I " + std::to_string((o->Width() * 3 + 2) / 4) + " " + std::to_string((o->Height() * 3 + 2) / 4) + "\n";
                continue;
            }
            const TEasyEditorAttributes* f = E.FontEntry(v);
            std::string k = "0 0 0 #000000 10";
            if (f) {
                const TColor c = ColorToRGB(f->Color());
                char hex[8];
                std::snprintf(hex, sizeof hex, "#%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
                k = std::string(f->Style().Contains(TFontStyle::fsBold) ? "1" : "0") + " " +
                    (f->Style().Contains(TFontStyle::fsItalic) ? "1" : "0") + " " +
                    (f->Style().Contains(TFontStyle::fsUnderline) ? "1" : "0") + " " + hex + " " +
                    std::to_string(f->Size());
            }
            if (k != key)
                flush();
            key = k;
            run += text[x];
        }
        flush();
    }
    return out;
}

// LibreOffice reads our RTF and HTML of a rich document (LibreOffice's own fixture, read by us) with the
// same paragraphs, runs and pictures as the editor holds.
TEST_F(ConverterOracle, LibreOfficeReadsOurRichDocument)
{
    if (!Have("soffice") || !Have("python3"))
        GTEST_SKIP() << "LibreOffice (libreoffice-writer-nogui) or python3 not installed";
    THeadlessHost host{1280, 960};
    TEasyRichEdit edit;
    edit.SetHost(&host);
    edit.LoadFromFile(std::string(PENDREL_FIXTURES) + "/rtf/styles.rtf");
    const std::string rtf = Dir + "/doc.rtf";
    const std::string html = Dir + "/doc.html";
    edit.SaveToFile(rtf);
    edit.ExportToFile(html, TEasyExporterClass::Of<TEasyHtmlExporter>("TEasyHtmlExporter"));
    const std::string profile = "-env:UserInstallation=file://" + Dir + "/profile";
    std::string out;
    ASSERT_TRUE(RunProgram({"soffice", profile, "--headless", "--convert-to", "fodt", "--outdir", Dir + "/rtf", rtf}, &out));
    ASSERT_TRUE(RunProgram({"soffice", profile, "--headless", "--infilter=HTML (StarWriter)", "--convert-to", "fodt",
                            "--outdir", Dir + "/html", html},
                           &out));
    const std::string script = std::string(PENDREL_SOURCE_DIR) + "/tests/oracle/fodt_model.py";
    std::string fromRtf, fromHtml;
    ASSERT_TRUE(RunProgram({"python3", script, Dir + "/rtf/doc.fodt"}, &fromRtf));
    ASSERT_TRUE(RunProgram({"python3", script, "--html", Dir + "/html/doc.fodt"}, &fromHtml));
    const std::string model = ModelListing(edit, true);
    EXPECT_EQ(fromRtf, model);
    // HTML keeps seven sizes and no justification; blanks at run edges may move.
    std::string htmlModel;
    ASSERT_TRUE(RunProgram({"python3", script, "--html-listing", Write("model.txt", model)}, &htmlModel));
    EXPECT_EQ(fromHtml, htmlModel);
    edit.SetHost(nullptr);
}

} // namespace
} // namespace pendrel

// Tests of the rich editor with the RTF converters: save and load give the same model; plain text falls back.
#include "editor/convert/EasyRtfImport.h"
#include "editor/convert/EasyConverters.h"
#include "editor/rich/EasyRichEdit.h"

#include <gtest/gtest.h>

#include "platform/EditorHost.h"

using namespace pendrel;

namespace {

// Text, and per character the fields of its format (colours as RGB), and per line the paragraph's fields.
std::vector<std::string> Model(TCustomEasyRichEdit& E)
{
    std::vector<std::string> out;
    TCustomEasyRichEditSource& s = E.RichSource();
    for (int y = 0; y < s.LineCount(); ++y) {
        const std::string text = s.GetRawText(y);
        std::string line = text + " |";
        for (int x = 0; x < static_cast<int>(text.size()); ++x) {
            const TEasyEditorAttributes* a = E.FontEntry(s.StyleAt(x, y));
            const TCustomEasyEditorAttributes& f = a ? static_cast<const TCustomEasyEditorAttributes&>(*a)
                                                     : static_cast<const TCustomEasyEditorAttributes&>(
                                                           TEasyEditorAttributes(&E));
            line += std::to_string(ColorToRGB(f.Color())) + "/" + std::to_string(f.Size()) + "/" +
                    std::to_string(f.Style().Bits()) + "/" + f.Name() + " ";
        }
        const TEasyParagraph* p = E.GetLineParagraph(y);
        if (p)
            line += "| al" + std::to_string(p->Alignment()) + " li" + std::to_string(p->LeftIndent()) + " n" +
                    std::to_string(p->Numbering());
        out.push_back(line);
    }
    while (!out.empty() && out.back() == " |")
        out.pop_back();
    return out;
}

void Select(TCustomEasyRichEdit& E, int X1, int Y1, int X2, int Y2)
{
    E.SelectBlock({X1, Y1, X2, Y2}, TEasyBlockMode::bmStream);
}

} // namespace

TEST(RichEditRtf, SaveThenLoadGivesTheSameModel)
{
    THeadlessHost host{640, 480};
    TEasyRichEdit a;
    a.SetHost(&host);
    TStringList lines;
    lines.Add("Plain bold red big");
    lines.Add("centred line");
    lines.Add("numbered");
    a.SetLines(lines);
    Select(a, 6, 0, 10, 0);
    a.GetCurrentAttributes().SetStyle({fsBold});
    Select(a, 11, 0, 14, 0);
    a.GetCurrentAttributes().SetColor(0x0000FF);
    Select(a, 15, 0, 18, 0);
    a.GetCurrentAttributes().SetSize(16);
    a.Unselect();
    a.SetCaretPos({0, 1});
    a.GetCurrentParagraph().SetAlignment(paCenter);
    a.SetCaretPos({0, 2});
    a.GetCurrentParagraph().SetNumbering(pnNumbers);

    TMemoryStream m;
    a.SaveToStream(m, false);
    m.SetPosition(0);
    const std::string rtf = m.ReadRest();
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    m.SetPosition(0);

    THeadlessHost host2{640, 480};
    TEasyRichEdit b;
    b.SetHost(&host2);
    b.ImportFromStream(m, false, TEasyImporterClass::Of<TEasyRtfImporter>("TEasyRtfImporter"));
    EXPECT_EQ(Model(b), Model(a)) << rtf;
    // A full load leaves no undo history and an unmodified text.
    EXPECT_FALSE(b.RichSource().CanUndo());
    EXPECT_FALSE(b.RichSource().Modified);

    // AssignText from another rich editor keeps the formats; from a plain editor it takes the text.
    TEasyRichEdit c;
    c.AssignText(a, false);
    EXPECT_EQ(Model(c), Model(a));
    Select(a, 6, 0, 14, 0);
    c.AssignText(a, true);
    ASSERT_GE(c.RichSource().LineCount(), 1);
    EXPECT_EQ(c.RichSource().GetRawText(0), "bold red");
    EXPECT_TRUE(c.FontEntry(c.RichSource().StyleAt(0, 0))->Style().Contains(fsBold));
    TEasyEdit plain;
    plain.Lines().SetText("plain one\nplain two");
    c.AssignText(plain, false);
    EXPECT_EQ(c.RichSource().GetRawText(1), "plain two");
}

TEST(RichEditRtf, PlainTextFallsBackToPlainLoading)
{
    TEasyRichEdit e;
    TMemoryStream m;
    m.WriteString("just text\r\nsecond\x01 line");
    m.SetPosition(0);
    e.ImportFromStream(m, false, TEasyImporterClass::Of<TEasyRtfImporter>("TEasyRtfImporter"));
    ASSERT_EQ(e.RichSource().LineCount(), 2);
    EXPECT_EQ(e.RichSource().GetRawText(0), "just text");
    EXPECT_EQ(e.RichSource().GetRawText(1), "second? line");
    EXPECT_EQ(e.RichSource().Objects().Count(), 0);
}

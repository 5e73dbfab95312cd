// Tests of the rich-text format bases: the setter rule and its mask, assignment, paragraph numbering.
#include "editor/rich/EasyFormats.h"

#include <gtest/gtest.h>

using namespace pendrel;

namespace {

// Counts the notifications and brackets a format receives.
class TCountingAttributes : public TCustomEasyEditorAttributes {
public:
    // Changed calls are counted, the nesting of BeginUpdate/EndUpdate is tracked in Depth, and
    // calls to BeginUpdate in Begins.
    void Changed() override { ++Changes; }
    void BeginUpdate() override { ++Depth; ++Begins; }
    void EndUpdate() override { --Depth; }
    // The test sets Uniform to choose which fields count as uniform: 0 means none, amAll means
    // every field.
    TEasyAttributesMask GetMask() const override { return Uniform; }
    int Changes = 0;
    int Depth = 0;
    int Begins = 0;
    TEasyAttributesMask Uniform = 0;
};

// Counts Changed calls and tracks the update nesting, so Assign can be checked to leave Depth at
// 0.
class TCountingParagraph : public TCustomEasyParagraph {
public:
    void Changed() override { ++Changes; }
    void BeginUpdate() override { ++Depth; }
    void EndUpdate() override { --Depth; }
    int Changes = 0;
    int Depth = 0;
};

// Stores the Repaint flag of every Changed call in order, so tests can see which setter asks for a
// repaint.
class TCountingObject : public TCustomEasyEditorObject {
public:
    void Changed(bool Repaint) override { Calls.push_back(Repaint); }
    std::vector<bool> Calls;
};

} // namespace

// Each setter must mark its own mask bits and call Changed once. A style marks amStyle plus one
// bit for each style in the set; SetSubSuperScript(1) adds amSubscript and SetSubSuperScript(2)
// adds amSuperscript.
TEST(RichFormats, SettersStoreMarkAndNotify)
{
    TCustomEasyEditorObject obj;
    struct Case {
        const char* name;
        std::function<void(TCustomEasyEditorAttributes&)> set;
        TEasyAttributesMask mask;
    };
    const Case cases[] = {
        {"Color", [](auto& a) { a.SetColor(0x0000FF); }, amColor},
        {"BackColor", [](auto& a) { a.SetBackColor(0x00FF00); }, amBackColor},
        {"Name", [](auto& a) { a.SetName("Arial"); }, amName},
        {"Charset", [](auto& a) { a.SetCharset(2); }, amCharset},
        {"Pitch", [](auto& a) { a.SetPitch(TFontPitch::fpFixed); }, amPitch},
        {"Size", [](auto& a) { a.SetSize(12); }, amSize},
        {"Style bold+underline", [](auto& a) { a.SetStyle({fsBold, fsUnderline}); }, amStyle | amBold | amUnderline},
        {"Style italic+strike", [](auto& a) { a.SetStyle({fsItalic, fsStrikeOut}); }, amStyle | amItalic | amStrikeOut},
        {"Subscript", [](auto& a) { a.SetSubSuperScript(1); }, amSubSuperScript | amSubscript},
        {"Superscript", [](auto& a) { a.SetSubSuperScript(2); }, amSubSuperScript | amSuperscript},
        {"Object", [&](auto& a) { a.SetObject(&obj); }, amObject},
        {"Link", [](auto& a) { a.SetLink("http://example.org"); }, amLink},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh format for each case, so the mask starts empty and Changes counts from zero.
        TCountingAttributes a;
        c.set(a);
        EXPECT_EQ(a.Mask(), c.mask);
        EXPECT_EQ(a.Changes, 1);
        // The base knows no uniform field: the same value stores and notifies again.
        c.set(a);
        EXPECT_EQ(a.Changes, 2);
        // A derived format that knows the field is uniform skips an unchanged value.
        a.Uniform = amAll;
        c.set(a);
        EXPECT_EQ(a.Changes, 2);
    }
}

// Style bits only accumulate: bold followed by an empty style still leaves amBold. The script bits
// follow the last value: 2 followed by 0 leaves only amSubSuperScript.
TEST(RichFormats, MaskEdgeCases)
{
    TCountingAttributes a;
    a.SetStyle({fsBold});
    a.SetStyle({});
    EXPECT_TRUE(a.Style().Empty());
    EXPECT_EQ(a.Mask(), amStyle | amBold);

    TCountingAttributes s;
    s.SetSubSuperScript(2);
    s.SetSubSuperScript(0);
    EXPECT_EQ(s.Mask(), amSubSuperScript);

    // Text fields compare exactly: a change of case is a change.
    TCountingAttributes n;
    // Every field counts as uniform, so only a real change notifies; "arial" differs from "Arial".
    n.Uniform = amAll;
    n.SetName("Arial");
    n.SetName("arial");
    EXPECT_EQ(n.Changes, 2);
    EXPECT_EQ(n.Name(), "arial");
}

// Assigning a TFont copies name, size, colour, style, pitch and charset and sets the script to 0.
// Object, link and back colour are kept. All of this runs inside one update bracket (Begins 1,
// Depth back to 0).
TEST(RichFormats, AssignFromFontKeepsLinkAndObject)
{
    TCustomEasyEditorObject obj;
    TCountingAttributes a;
    a.SetObject(&obj);
    a.SetLink("x");
    a.SetSubSuperScript(2);
    a.SetBackColor(0x123456);
    TFont f;
    f.SetName("Courier New");
    f.SetSize(14);
    f.SetColor(0x0000FF);
    f.SetStyle({fsItalic});
    f.SetPitch(TFontPitch::fpFixed);
    f.SetCharset(0);
    a.Assign(&f);
    EXPECT_EQ(a.Name(), "Courier New");
    EXPECT_EQ(a.Size(), 14);
    EXPECT_EQ(a.Color(), TColor(0x0000FF));
    EXPECT_EQ(a.Style(), TFontStyles({fsItalic}));
    EXPECT_EQ(a.Pitch(), TFontPitch::fpFixed);
    EXPECT_EQ(a.Charset(), 0);
    EXPECT_EQ(a.SubSuperScript(), 0);
    EXPECT_EQ(a.Object(), &obj);
    EXPECT_EQ(a.Link(), "x");
    EXPECT_EQ(a.BackColor(), TColor(0x123456));
    EXPECT_EQ(a.Depth, 0);
    EXPECT_EQ(a.Begins, 1);
}

// Every field goes through dst's own setters, so dst marks its own bits; the source's mask of
// amName is not copied.
TEST(RichFormats, AssignFromAttributesCopiesFieldsNotMask)
{
    TCustomEasyEditorObject obj;
    TCustomEasyEditorAttributes src;
    src.SetName("Arial");
    src.SetStyle({fsBold});
    src.SetObject(&obj);
    src.SetLink("http://example.org");
    src.SetSize(10);
    src.SetColor(0xFF);
    src.SetBackColor(0xFF00);
    src.SetSubSuperScript(1);
    src.SetPitch(TFontPitch::fpVariable);
    src.SetCharset(4);
    src.SetMask(amName);  // a mask that must not travel

    TCountingAttributes dst;
    dst.Assign(&src);
    EXPECT_EQ(dst.Name(), "Arial");
    EXPECT_EQ(dst.Style(), TFontStyles({fsBold}));
    EXPECT_EQ(dst.Object(), &obj);
    EXPECT_EQ(dst.Link(), "http://example.org");
    EXPECT_EQ(dst.Size(), 10);
    EXPECT_EQ(dst.Color(), TColor(0xFF));
    EXPECT_EQ(dst.BackColor(), TColor(0xFF00));
    EXPECT_EQ(dst.SubSuperScript(), 1);
    EXPECT_EQ(dst.Pitch(), TFontPitch::fpVariable);
    EXPECT_EQ(dst.Charset(), 4);
    // Its own setters marked every field; bold was switched on, the others not.
    EXPECT_EQ(dst.Mask(), amAll & ~(amItalic | amStrikeOut | amUnderline | amSuperscript));
    EXPECT_EQ(dst.Depth, 0);
}

// Assigning between unlike classes throws EConvertError, and so does assigning one object to
// another.
TEST(RichFormats, AssignFromOtherClassesRaises)
{
    TCustomEasyEditorAttributes a;
    TCustomEasyParagraph p;
    TCustomEasyEditorObject o, o2;
    TFont f;
    EXPECT_THROW(a.Assign(&p), EConvertError);
    EXPECT_THROW(p.Assign(&a), EConvertError);
    EXPECT_THROW(p.Assign(&f), EConvertError);
    EXPECT_THROW(o.Assign(&o2), EConvertError);
    try {
        a.Assign(&p);
    } catch (const EConvertError& e) {
        // The message has the form "Cannot assign a <source class> to a <destination class>".
        EXPECT_EQ(std::string(e.what()), "Cannot assign a TCustomEasyParagraph to a TCustomEasyEditorAttributes");
    }
}

// A fresh paragraph starts numbering at 1. Turning numbering on replaces any indent with left 48
// and first -24, resets the start to 1 and notifies once. Turning it off keeps those indents.
TEST(RichFormats, ParagraphNumbering)
{
    TCountingParagraph p;
    EXPECT_EQ(p.NumberingStart(), 1);
    p.SetLeftIndent(100);
    p.SetNumberingStart(5);
    p.Changes = 0;
    p.SetNumbering(1);
    EXPECT_EQ(p.LeftIndent(), 48);
    EXPECT_EQ(p.FirstIndent(), -24);
    EXPECT_EQ(p.NumberingStart(), 1);
    EXPECT_EQ(p.Changes, 1);
    p.SetNumbering(0);
    EXPECT_EQ(p.LeftIndent(), 48);
    EXPECT_EQ(p.FirstIndent(), -24);
    // Unchanged values do not notify.
    p.Changes = 0;
    p.SetNumbering(0);
    p.SetLeftIndent(48);
    p.SetAlignment(0);
    EXPECT_EQ(p.Changes, 0);

    struct Case {
        uint8_t numbering;
        int start;
        std::string text;
    };
    // Numbering 0 and 3 give no text. Numbering 2 gives the start followed by a period, e.g. start
    // 12 gives "12.". Numbering 1 gives the same single byte whatever the start.
    const Case cases[] = {{0, 1, ""}, {1, 3, "\xB7"}, {2, 7, "7."}, {2, 12, "12."}, {3, 1, ""}};
    for (const auto& c : cases) {
        TCustomEasyParagraph q;
        q.SetNumbering(c.numbering);
        q.SetNumberingStart(c.start);
        EXPECT_EQ(q.GetNumberingText(), c.text) << int(c.numbering);
    }
}

// SetNumbering(2) puts in its own indents and start, but the setters after it replace them, and
// Assign copies the final values unchanged.
TEST(RichFormats, ParagraphAssignOverridesNumberingDefaults)
{
    TCustomEasyParagraph src;
    src.SetNumbering(2);
    src.SetLeftIndent(10);
    src.SetFirstIndent(-5);
    src.SetRightIndent(7);
    src.SetAlignment(3);
    src.SetReserved(9);
    src.SetNumberingStart(4);
    TCountingParagraph dst;
    dst.Assign(&src);
    EXPECT_EQ(dst.LeftIndent(), 10);
    EXPECT_EQ(dst.FirstIndent(), -5);
    EXPECT_EQ(dst.RightIndent(), 7);
    EXPECT_EQ(dst.Numbering(), 2);
    EXPECT_EQ(dst.Alignment(), 3);
    EXPECT_EQ(dst.Reserved(), 9);
    EXPECT_EQ(dst.NumberingStart(), 4);
    EXPECT_EQ(dst.Depth, 0);
}

// An object starts at 16 by 16 with no graphic. Setters with an unchanged value stay silent. A
// width change passes Repaint false; height and stretch pass true.
TEST(RichFormats, ObjectSettersNotifyOnChangeOnly)
{
    TCountingObject o;
    EXPECT_EQ(o.Width(), 16);
    EXPECT_EQ(o.Height(), 16);
    EXPECT_EQ(o.GetGraphic(), nullptr);
    o.SetWidth(16);
    o.SetHeight(16);
    o.SetStretch(false);
    EXPECT_TRUE(o.Calls.empty());
    o.SetWidth(20);
    o.SetHeight(30);
    o.SetStretch(true);
    EXPECT_EQ(o.Calls, (std::vector<bool>{false, true, true}));
}

// Tests of the rich text model: format tables, style values kept in step with edits, objects, paragraphs.
#include "editor/rich/EasyRichSource.h"

#include <gtest/gtest.h>

using namespace pendrel;

namespace {

// The style value of each character on the line, in column order.
std::vector<uint16_t> Styles(const TCustomEasyRichEditSource& S, int Line)
{
    return S.Strings().GetCharData(Line);
}

// Builds an Arial size-10 format. Two calls with the same arguments give formats the table's Find
// treats as equal.
std::unique_ptr<TEasyEditorAttributes> Format(TColor Color, TFontStyles Style = {}, std::string Link = {})
{
    auto a = std::make_unique<TEasyEditorAttributes>();
    a->SetName("Arial");
    a->SetSize(10);
    a->SetColor(Color);
    a->SetStyle(Style);
    a->SetLink(std::move(Link));
    return a;
}

// A source holding "abc def" with "abc" in format 0 and " def" in format 1.
void TwoRuns(TCustomEasyRichEditSource& S)
{
    // Into an empty table these become entries 0 and 1. TypingFormat chooses which entry
    // InsertText applies, and the caret is moved past each insertion by hand.
    S.Fonts().Add(Format(0x0000FF));
    S.Fonts().Add(Format(0xFF0000));
    S.TypingFormat = 0;
    S.InsertText("abc");
    S.MoveCaretBy(3, 0);
    S.TypingFormat = 1;
    S.InsertText(" def");
    S.MoveCaretBy(4, 0);
    // Reset so later typing takes the format from the text, not from a leftover typing format.
    S.TypingFormat = EasyNoFormat;
}

using V = std::vector<uint16_t>;

} // namespace

// Add returns the new entry's index and Find returns -1 when nothing matches; Format(2) without
// bold therefore does not match entry 1.
TEST(RichModelTables, EqualFormatsShareOneEntry)
{
    TEasyRichFontManager t;
    EXPECT_EQ(t.Add(Format(1)), 0);
    EXPECT_EQ(t.Add(Format(2, {fsBold})), 1);
    EXPECT_EQ(t.Find(*Format(1)), 0);
    EXPECT_EQ(t.Find(*Format(2, {fsBold})), 1);
    EXPECT_EQ(t.Find(*Format(2)), -1);
    // Links compare without case; the typeface through the face drawn.
    t.Add(Format(3, {}, "http://Example.org"));
    // The link differs only in case and is still found.
    EXPECT_EQ(t.Find(*Format(3, {}, "HTTP://example.ORG")), 2);
    // Indices stay where they were added, whatever the sort order.
    t.Add(Format(0));
    // Colour 0 added fourth gets index 3, even though it would sort first by colour.
    EXPECT_EQ(t.Find(*Format(0)), 3);
    EXPECT_EQ(t.Items(1)->Color(), TColor(2));
}

TEST(RichModelTables, ParagraphTableComparesEveryField)
{
    TEasyParagraphManager t;
    auto p = [](int Left, uint8_t Align, uint8_t Reserved) {
        auto q = std::make_unique<TEasyParagraph>();
        q->SetLeftIndent(Left);
        q->SetAlignment(Align);
        q->SetReserved(Reserved);
        return q;
    };
    // The three entries differ only in alignment or the reserved field, and each one is still
    // found at its own index.
    t.Add(p(10, 0, 0));
    t.Add(p(10, 2, 0));
    t.Add(p(10, 2, 1));
    EXPECT_EQ(t.Find(*p(10, 2, 1)), 2);
    EXPECT_EQ(t.Find(*p(10, 0, 0)), 0);
    EXPECT_EQ(t.Find(*p(11, 0, 0)), -1);
}

TEST(RichModelTables, StopAtTheCap)
{
    TEasyParagraphManager t;
    // Past MaxFormatEntries, Add returns EasyNoFormat and the count stops growing; the final check
    // needs the loop to run beyond the cap.
    for (int i = 0; i < 70000; ++i) {
        auto q = std::make_unique<TEasyParagraph>();
        q->SetLeftIndent(i);
        const int index = t.Add(std::move(q));
        if (i < MaxFormatEntries)
            ASSERT_EQ(index, i);
        else
            ASSERT_EQ(index, EasyNoFormat);
    }
    EXPECT_EQ(t.Count(), MaxFormatEntries);
}

TEST(RichModelSource, DefaultOptions)
{
    TEasyRichEditSource s;
    using O = TEasySourceOption;
    EXPECT_EQ(s.Options(), TEasySourceOptions({O::srAutoIndent, O::srBackUnindents, O::srAllowUndo, O::srGroupUndo,
                                               O::srMoveUpAtLineBegin, O::srLeaveTrailSpaces,
                                               O::srMoveDownAtLineEnd}));
    EXPECT_FALSE(s.AllowsMarking());
}

TEST(RichModelSource, TypingTakesTheFormatBeforeTheCaret)
{
    struct Case {
        const char* name;
        int x;
        int y;
        V expected;
    };
    // The inserted "x" takes the format of the character before the caret, and at column 0 the
    // format of the first character. At column 4, after the blank in format 1, this gives
    // {0,0,0,1,1,1,1,1}.
    const Case cases[] = {
        {"line start takes the first character's", 0, 0, V{0, 0, 0, 0, 1, 1, 1, 1}},
        {"inside the first run", 2, 0, V{0, 0, 0, 0, 1, 1, 1, 1}},
        {"after the blank", 4, 0, V{0, 0, 0, 1, 1, 1, 1, 1}},
        {"line end", 7, 0, V{0, 0, 0, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TEasyRichEditSource s;
        TwoRuns(s);
        s.SetCaret(c.x, c.y);
        s.InsertText("x");
        EXPECT_EQ(Styles(s, 0), c.expected);
    }
}

TEST(RichModelSource, EmptyLineTakesItsEndOfLineFormat)
{
    TEasyRichEditSource s;
    TwoRuns(s);
    s.SetCaret(7, 0);
    s.BreakLine();
    // The new line ends in the format at the split.
    EXPECT_EQ(s.Strings().GetParaIndex2(1), 1);
    s.SetCaret(0, 1);
    s.InsertText("z");
    EXPECT_EQ(Styles(s, 1), V{1});
    // A split at the line start: the next line's end format is its first character's.
    s.SetCaret(0, 0);
    s.BreakLine();
    EXPECT_EQ(s.Strings().GetParaIndex2(1), 0);
}

TEST(RichModelSource, SplitJoinDeleteKeepStylesAligned)
{
    TEasyRichEditSource s;
    TwoRuns(s);
    // Paragraph index 3 is set without an undo record, because the list is cleared next. Undoing
    // everything must still keep it.
    s.Strings().SetParaIndex(0, 3);
    s.UndoList().Clear();
    s.SetCaret(2, 0);
    // The split at column 2 gives "ab" with {0,0} and "c def" with {0,1,1,1,1}; the new line
    // copies paragraph index 3.
    s.BreakLine();
    ASSERT_EQ(s.LineCount(), 2);
    EXPECT_EQ(Styles(s, 0), V({0, 0}));
    EXPECT_EQ(Styles(s, 1), V({0, 1, 1, 1, 1}));
    EXPECT_EQ(s.Strings().GetParaIndex(1), 3);
    s.SetCaret(1, 1);
    // Deleting two characters at 1,1 removes " d" and leaves "cef" with {0,1,1}.
    s.DeleteText(2);
    EXPECT_EQ(s.GetRawText(1), "cef");
    EXPECT_EQ(Styles(s, 1), V({0, 1, 1}));
    s.SetCaret(2, 0);
    s.JoinLines();
    EXPECT_EQ(s.GetRawText(0), "abcef");
    EXPECT_EQ(Styles(s, 0), V({0, 0, 0, 1, 1}));
    // Undo everything: the first text and its styles come back.
    while (s.CanUndo())
        s.Undo();
    ASSERT_EQ(s.LineCount(), 1);
    EXPECT_EQ(s.GetRawText(0), "abc def");
    EXPECT_EQ(Styles(s, 0), V({0, 0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(s.Strings().GetParaIndex(0), 3);
}

TEST(RichModelSource, UndoOfADeletionRestoresStyles)
{
    TEasyRichEditSource s;
    TwoRuns(s);
    s.SetCaret(1, 0);
    // Four characters from column 1 ("bc d") go, leaving "aef" with {0,1,1}.
    s.DeleteText(4);
    EXPECT_EQ(Styles(s, 0), V({0, 1, 1}));
    s.Undo();
    EXPECT_EQ(s.GetRawText(0), "abc def");
    EXPECT_EQ(Styles(s, 0), V({0, 0, 0, 1, 1, 1, 1}));
}

TEST(RichModelSource, ObjectsComeOnlyFromInsertObject)
{
    TEasyRichEditSource s;
    TwoRuns(s);
    s.SetCaret(3, 0);
    auto obj = std::make_unique<TCustomEasyEditorObject>();
    auto* raw = obj.get();
    // The object is inserted as byte 1 at column 3, gets table index 0, and the caret moves past
    // it to 4.
    EXPECT_EQ(s.InsertObject(std::move(obj)), 0);
    EXPECT_EQ(s.GetRawText(0), "abc\x01 def");
    EXPECT_EQ(s.Caret().X, 4);
    EXPECT_EQ(s.GetObjectAt(3, 0), raw);
    EXPECT_EQ(s.GetObjectAt(2, 0), nullptr);
    // Typing after an object continues the text's format, not the object's index.
    s.InsertText("q");
    EXPECT_EQ(s.StyleAt(4, 0), 0);
    // Two undos take back "q" and the object.
    s.Undo();
    s.Undo();
    EXPECT_EQ(s.GetRawText(0), "abc def");

    // Byte 1 typed, pasted or loaded as text is no object.
    s.SetCaret(0, 0);
    s.InsertText("a\x01" "b");
    EXPECT_EQ(s.GetRawText(0).substr(0, 3), "a?b");
    TMemoryStream m;
    m.WriteString("x\x01y\r\nz");
    m.SetPosition(0);
    s.LoadFromStream(m);
    EXPECT_EQ(s.GetRawText(0), "x?y");
    EXPECT_EQ(Styles(s, 0).size(), 3u);
}

TEST(RichModelSource, ParagraphIndexUndoAndRedo)
{
    TEasyRichEditSource s;
    TwoRuns(s);
    // Setting the paragraph index inside a BeginUpdate(opParagraph)/EndUpdate bracket makes it one
    // step that can be undone and redone.
    s.BeginUpdate(opParagraph);
    s.SetLineParagraph(0, 5);
    s.EndUpdate();
    EXPECT_EQ(s.Strings().GetParaIndex(0), 5);
    s.Undo();
    EXPECT_EQ(s.Strings().GetParaIndex(0), EasyNoFormat);
    s.Redo();
    EXPECT_EQ(s.Strings().GetParaIndex(0), 5);
    s.Undo();
    EXPECT_EQ(s.Strings().GetParaIndex(0), EasyNoFormat);
}

TEST(RichModelSource, ClearTextEmptiesTheTables)
{
    TEasyRichEditSource s;
    TwoRuns(s);
    s.Paragraphs().Add(std::make_unique<TEasyParagraph>());
    s.InsertObject(std::make_unique<TCustomEasyEditorObject>());
    // Clearing the text also empties the font, paragraph and object tables.
    s.ClearText();
    EXPECT_EQ(s.Fonts().Count(), 0);
    EXPECT_EQ(s.Paragraphs().Count(), 0);
    EXPECT_EQ(s.Objects().Count(), 0);
}

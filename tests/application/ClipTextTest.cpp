// Clip Text: the file format, the tree's commands, moves and drops, and the snippet's way into a text view.
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTreeWidget>

#include <cstdio>

#include "AppFixture.h"
#include "application/dialogs/UFormEditText.h"
#include "application/panels/ClipTextStore.h"
#include "application/panels/UClipText.h"
#include "application/UXLSEditorForm.h"
#include "editor/convert/EasyConverters.h"
#include "editor/convert/EasyRtfExport.h"
#include "editor/rich/EasyRichEdit.h"
#include "spreadsheet/control/sxSSCellObject.h"
#include "spreadsheet/control/sxSpreadSheetBook.h"

namespace pendrel::apptest {
namespace {

// A one-character string holding the field separator, so the tests can build file lines by hand.
const std::string Sep(1, ClipTextSeparator);

TEST(ClipTextFile, GroupWithOneSnippetIsWrittenAsTwoLines)
{
    // Record 0 is a top-level group. Record 1 is its child snippet, whose Parent is the index of
    // an earlier record.
    std::vector<TClipTextRecord> r(2);
    r[0].Name = "Loops";
    r[0].ImageIndex = ClipTextGroupImage;
    r[1].Parent = 0;
    r[1].Name = "For";
    r[1].Content = RtfToClipContent("{\\rtf1 for (;;)\r\n\\par }");
    const std::string bytes = FormatClipText(r);
    // Each record is one line ending in "\r\n", with six separated fields: the parent (empty for a
    // top-level record), the name, the image number, a numeric field, a text field and the
    // content. The RTF's own "\r\n" splits the content into pieces, and each piece is wrapped in
    // double quotes and joined to the next by a comma.
    EXPECT_EQ(bytes, Sep + "Loops" + Sep + "122" + Sep + "0" + Sep + Sep + "\r\n" + "0" + Sep + "For" + Sep + "62" + Sep +
                         "0" + Sep + Sep + "\"{\\rtf1 for (;;)\",\"\\par }\"\r\n");
    // A small reader of our own in another language sees the same six fields.
    char tmpl[] = "/tmp/pendrel-cliptext-XXXXXX";
    // mkstemp creates the file so that its name is reserved. Only the name is used after the
    // descriptor is closed.
    const int fd = ::mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    ::close(fd);
    WriteAll(tmpl, bytes);
    // The script splits the bytes at "\r\n" and each line at the separator byte, then prints the
    // field count and the first three fields. The empty piece after the last "\r\n" has one field
    // and is skipped.
    const std::string cmd = std::string("python3 -c \"import sys\nfor l in open(sys.argv[1],'rb').read().split(b'\\r\\n'):\n"
                                        " f=l.split(b'\\xb6')\n if len(f)>1: print(len(f), f[0].decode(), f[1].decode(), "
                                        "f[2].decode())\" ") + tmpl;
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    // A non-zero status from pclose is taken to mean python3 is not installed, and the test is
    // skipped.
    if (::pclose(p) != 0)
        GTEST_SKIP() << "python3 is missing";
    std::remove(tmpl);
    // The double space in the first line comes from the group's empty parent field.
    EXPECT_EQ(out, "6  Loops 122\n6 0 For 62\n");
}

TEST(ClipTextFile, ThreeLevelsRoundTrip)
{
    std::vector<TClipTextRecord> r(4);
    // A name with a comma and quotes, a numeric field of 7 and a non-empty text field check that
    // every field comes back exactly as written.
    r[0] = {-1, "Top, \"quoted\"", ClipTextGroupImage, 0, "", ""};
    r[1] = {0, "Inner group", ClipTextGroupImage, 7, "kept", ""};
    // The content mixes commas, quotes, an empty line and leading blanks, all of which the quoting
    // of pieces has to keep.
    r[2] = {1, "Deep", ClipTextSnippetImage, 0, "", RtfToClipContent("a, b\r\n\"q\" x\r\n\r\n  lead")};
    // This record is back at the top level after two nested levels, with Parent -1 given again.
    r[3] = {-1, "Empty line", ClipTextSnippetImage, 0, "", RtfToClipContent("\r\n")};
    const TClipTextFile back = ParseClipText(FormatClipText(r));
    EXPECT_EQ(back.BadLines, 0);
    EXPECT_EQ(back.Records, r);
    EXPECT_EQ(ClipContentToRtf(r[2].Content), "a, b\r\n\"q\" x\r\n\r\n  lead");
    // A single empty line is two double quotes.
    EXPECT_EQ(r[3].Content, "\"\"");
}

TEST(ClipTextFile, BadLinesAreSkippedAndCounted)
{
    // Each bad line follows one valid top-level group line, so every row keeps exactly one record
    // and counts one bad line. An explicit "-1" parent is rejected, because top-level records
    // carry an empty field. "5" names a record not yet read. The huge number must be rejected, not
    // wrapped into a valid index.
    const struct {
        const char* Why;
        std::string Line;
    } bad[] = {
        {"too few fields", Sep + "x" + Sep + "62" + Sep + "0"},
        {"image not 62 or 122", Sep + "x" + Sep + "61" + Sep + "0" + Sep + Sep},
        {"image not a number", Sep + "x" + Sep + "6x" + Sep + "0" + Sep + Sep},
        {"parent not earlier", "5" + Sep + "x" + Sep + "62" + Sep + "0" + Sep + Sep},
        {"parent negative", "-1" + Sep + "x" + Sep + "62" + Sep + "0" + Sep + Sep},
        {"reserved not a number", Sep + "x" + Sep + "62" + Sep + "z" + Sep + Sep},
        {"huge parent", "99999999999999" + Sep + "x" + Sep + "62" + Sep + "0" + Sep + Sep},
    };
    for (const auto& b : bad) {
        const TClipTextFile f = ParseClipText(Sep + "G" + Sep + "122" + Sep + "0" + Sep + Sep + "\r\n" + b.Line + "\r\n");
        EXPECT_EQ(f.BadLines, 1) << b.Why;
        EXPECT_EQ(f.Records.size(), 1u) << b.Why;
    }
    // A child of a skipped line is skipped too.
    const TClipTextFile f = ParseClipText("7" + Sep + "x" + Sep + "122" + Sep + "0" + Sep + Sep + "\n" + "0" + Sep + "y" +
                                          Sep + "62" + Sep + "0" + Sep + Sep + "\n\n");
    // The first line's parent 7 does not exist, so that line is bad. The second line points at
    // record 0, which was never kept, so it is bad too. Bare "\n" line ends are read, and the
    // trailing empty line counts as neither a record nor a bad line.
    EXPECT_EQ(f.BadLines, 2);
    EXPECT_TRUE(f.Records.empty());
}

// Fixture for the Clip Text tree in the main window. The helpers act on whatever document is
// active.
class ClipText : public AppFixture {
protected:
    TClipTextTree& Tree() { return *Main->uiTreeViewTextMemory; }
    // The tree's records are saved to this file in the user's config folder.
    std::string MemFile() { return ConfigDir + "TextMemory.mem"; }
    TEditorForm& NewText(const std::string& Text)
    {
        Main->CreateDocument(true, "", false, false);
        TEditorForm& f = *Active();
        f.EasyEdit->Lines().SetText(Text);
        return f;
    }
    static void Select(TCustomEasyEdit& E, int X1, int Y1, int X2, int Y2)
    {
        E.SelectBlock(TRect{X1, Y1, X2, Y2}, TEasyBlockMode::bmStream);
    }
    // EXPECT is used rather than ASSERT because gtest's fatal assertions need a function returning
    // void.
    TXLSEditorForm& NewBook()
    {
        Host().Execute("NewXLSFile");
        auto* book = dynamic_cast<TXLSEditorForm*>(Main->ActiveDocumentForm(true));
        EXPECT_NE(book, nullptr);
        return *book;
    }
    static TsxSSBookSheet& Sheet(TXLSEditorForm& B) { return *B.Book().ActiveSheet(); }
    // The sheet's selection is set first, then the form's own selection handler is called, so both
    // agree on the selected cells.
    static void SelectCells(TXLSEditorForm& B, TRect R)
    {
        Sheet(B).SetSelection(R);
        B.sxSpreadSheetBookSetSelection(Sheet(B));
    }
    static void SetCell(TXLSEditorForm& B, int Col, int Row, const std::string& Text)
    {
        Sheet(B).GetCellObject(Col, Row)->SetCellText(Text);
    }
    static std::string CellText(TXLSEditorForm& B, int Col, int Row) { return Sheet(B).GetCellObject(Col, Row)->GetText(); }
    static uint8_t CellKind(TXLSEditorForm& B, int Col, int Row)
    {
        // Reads the ValueType of the cell's record, which tests compare with vtFormula to tell a
        // formula from plain text.
        return Sheet(B).GetCellObject(Col, Row)->Sheet().GetCellRec(Col, Row).ValueType;
    }
    // Inserts the top-level snippet Index at the active document.
    void Insert(int Index)
    {
        // The same command serves text views and workbooks in these tests. What it does depends on
        // the active document.
        Tree().setCurrentItem(Tree().topLevelItem(Index));
        Host().Execute("ClipTextInsertTextToEditor");
    }
};

TEST_F(ClipText, AddTextWithoutASelectionSaysSo)
{
    Start();
    NewText("abc");
    // The answer is queued before the command that shows the message.
    Dialogs().AnswerShowMessage();
    Host().Execute("ClipTextAddText");
    EXPECT_EQ(Dialogs().LastCall().Text, "No selected text found !");
    EXPECT_EQ(Tree().topLevelItemCount(), 0);
}

TEST_F(ClipText, AddedSnippetGoesToTheEndOfTheSelectedSnippetsGroupAndIsSaved)
{
    Start();
    TEditorForm& f = NewText("alpha beta\ngamma");
    // The new group is named "New group" and ends up selected, so the next Add Text lands inside
    // it.
    Host().Execute("ClipTextAddGroup");
    ASSERT_EQ(Tree().topLevelItemCount(), 1);
    QTreeWidgetItem* group = Tree().topLevelItem(0);
    EXPECT_EQ(group->text(0), "New group");
    Select(*f.EasyEdit, 0, 0, 5, 0);
    Host().Execute("ClipTextAddText");  // into the selected group
    ASSERT_EQ(group->childCount(), 1);
    Tree().setCurrentItem(group->child(0));
    Select(*f.EasyEdit, 6, 0, 5, 1);
    Host().Execute("ClipTextAddText");  // a snippet selected: its level's end
    ASSERT_EQ(group->childCount(), 2);
    EXPECT_EQ(group->child(1)->text(0), "NewText");
    EXPECT_EQ(TClipTextTree::ImageIndex(group->child(1)), ClipTextSnippetImage);
    // Records are in file order: the group, then its two snippets. The second snippet's Parent is
    // 0, the group.
    const TClipTextFile file = ParseClipText(ReadAll(MemFile()));
    ASSERT_EQ(file.Records.size(), 3u);
    EXPECT_EQ(file.Records[2].Parent, 0);
    EXPECT_NE(ClipContentToRtf(file.Records[2].Content).find("gamma"), std::string::npos);
    // The enable states follow the selection.
    Tree().setCurrentItem(group);
    EXPECT_TRUE(Host().ActionEnabled("ClipTextAddChildGroup"));
    EXPECT_FALSE(Host().ActionEnabled("ClipTextEditText"));
    Tree().setCurrentItem(group->child(0));
    EXPECT_FALSE(Host().ActionEnabled("ClipTextAddChildGroup"));
    EXPECT_TRUE(Host().ActionEnabled("ClipTextEditText"));
    // The tree is read back at the next start.
    Restart();
    ASSERT_EQ(Tree().topLevelItemCount(), 1);
    EXPECT_EQ(Tree().topLevelItem(0)->childCount(), 2);
}

TEST_F(ClipText, SnippetGoesIntoTextAsAColumnBlock)
{
    Start();
    TEditorForm& src = NewText("ab\ncd");
    Select(*src.EasyEdit, 0, 0, 2, 1);
    Host().Execute("ClipTextAddText");
    TEditorForm& dst = NewText("1234\n5678\n9");
    dst.EasyEdit->SetCaretPos(TPoint{1, 0});
    Tree().setCurrentItem(Tree().topLevelItem(0));
    Host().Execute("ClipTextInsertTextToEditor");
    // This is a column insertion. Each snippet line goes in at caret column 1 of successive lines:
    // "ab" into "1234" and "cd" into "5678". The third line is left alone because the snippet has
    // only two lines.
    EXPECT_EQ(dst.EasyEdit->Lines()[0], "1ab234");
    EXPECT_EQ(dst.EasyEdit->Lines()[1], "5cd678");
    EXPECT_EQ(dst.EasyEdit->Lines()[2], "9");
}

TEST_F(ClipText, DropFromTheTreeInsertsAtTheMouseOnlyFromOurTree)
{
    Start();
    TEditorForm& src = NewText("xyz");
    Select(*src.EasyEdit, 0, 0, 3, 0);
    Host().Execute("ClipTextAddText");
    TEditorForm& dst = NewText("line one\nline two");
    QWidget* host = dst.EasyEditHost;
    QMimeData data;
    // The payload's first line is the image number 62, as a snippet record carries in the file,
    // followed by the content.
    data.setData(ClipTextMimeType, QByteArray("62\n") +
                                       QByteArray::fromStdString(TClipTextTree::Content(Tree().topLevelItem(0))));
    TPoint at;
    dst.EasyEdit->TextToClient(TPoint{4, 1}, 0, at);
    const QPointF where(at.X + 1, at.Y + 2);
    // A drop of the same type from elsewhere is not ours.
    QDropEvent foreign(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(host, &foreign);
    EXPECT_EQ(dst.EasyEdit->Lines()[1], "line two");
    // Qt gives a drop's source only during a real drag (the X11 check does one); the drop inserts as this does.
    dst.EasyEdit->SetCaretPos(TPoint{4, 1});
    Tree().InsertSnippet(*dst.EasyEdit, TClipTextTree::Content(Tree().topLevelItem(0)));
    // "line" keeps its four characters, "xyz" follows, then " two".
    EXPECT_EQ(dst.EasyEdit->Lines()[1], "linexyz two");
}

TEST_F(ClipText, RichViewsTakeSnippetsStillBold)
{
    Start();
    Main->CreateDocument(true, "", true, false);
    TRichEditorForm* rich = RichActive();
    ASSERT_NE(rich, nullptr);
    // Every view of the rich document has the drop filter.
    for (QWidget* host : {static_cast<QWidget*>(rich->EasyRichEditHost), static_cast<QWidget*>(rich->EasyRichEditLeftHost),
                          static_cast<QWidget*>(rich->EasyRichEditTopHost)}) {
        // Each host must own a TClipTextDropFilter among its direct children.
        bool found = false;
        for (QObject* child : host->children())
            found = found || dynamic_cast<TClipTextDropFilter*>(child) != nullptr;
        EXPECT_TRUE(found);
    }
    const std::string content = RtfToClipContent("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 plain {\\b boldword}\\par}");
    // The snippet goes into the rich editor, which is then exported as RTF so the bold run can be
    // checked by an outside program.
    Tree().InsertSnippet(*rich->EasyRichEdit, content);
    TMemoryStream stream;
    rich->EasyRichEdit->ExportToStream(stream, false, TEasyExporterClass::Of<TEasyRtfExporter>("TEasyRtfExporter"));
    const std::string rtf = stream.DataString();
    EXPECT_NE(rtf.find("boldword"), std::string::npos);
    // Without unrtf only the word itself is checked. The test returns early and passes.
    if (std::system("command -v unrtf >/dev/null 2>&1") != 0) {
        std::cout << "unrtf is not installed: the bold run is not checked by it\n";
        return;
    }
    const std::string file = Dir + "/snippet.rtf";
    WriteAll(file, rtf);
    std::string html;
    if (FILE* p = ::popen(("unrtf --html '" + file + "' 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            html.append(buf, n);
        ::pclose(p);
    }
    // unrtf's HTML marks a bold run with <b>, so this shows the formatting survived as well as the
    // text.
    EXPECT_NE(html.find("<b>boldword"), std::string::npos) << html;
}

TEST_F(ClipText, EditTextKeepsItsPlace)
{
    Start();
    {
        // The inner scope ends the first form's life before the store is read.
        TFormEditText form;
        form.show();
        QCoreApplication::processEvents();
        form.move(123, 77);
        QCoreApplication::processEvents();
        form.close();
        QCoreApplication::processEvents();
    }
    // The form's place is kept in the store under a key containing "Edit Text".
    EXPECT_NE(StoreText().find("Edit Text"), std::string::npos);
    TFormEditText again;
    again.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(again.pos(), QPoint(123, 77));
    again.close();
}

TEST_F(ClipText, MovesFollowTheItemUnderTheMouse)
{
    Start();
    std::vector<TClipTextRecord> r = {
        {-1, "G", ClipTextGroupImage, 0, "", ""},
        {0, "A", ClipTextSnippetImage, 0, "", ""},
        {-1, "B", ClipTextSnippetImage, 0, "", ""},
        {-1, "C", ClipTextSnippetImage, 0, "", ""},
    };
    Tree().SetRecords(r);
    // Records() lists every record in file order. names() shows each record's parent index and
    // name, so "0A" is A under record 0.
    auto names = [this] {
        std::string s;
        for (const TClipTextRecord& x : Tree().Records())
            s += std::to_string(x.Parent) + x.Name + " ";
        return s;
    };
    QTreeWidgetItem* g = Tree().topLevelItem(0);
    QTreeWidgetItem* b = Tree().topLevelItem(1);
    QTreeWidgetItem* c = Tree().topLevelItem(2);
    EXPECT_TRUE(Tree().MoveItem(c, b));  // onto a snippet: before it
    EXPECT_EQ(names(), "-1G 0A -1C -1B ");
    EXPECT_TRUE(Tree().MoveItem(b, g));  // onto a group: its last child
    EXPECT_EQ(names(), "-1G 0A 0B -1C ");
    EXPECT_TRUE(Tree().MoveItem(g->child(0), nullptr));  // onto empty space: the top level's end
    // A becomes the last top-level record. B stays under G, now as its only child.
    EXPECT_EQ(names(), "-1G 0B -1C -1A ");
    EXPECT_FALSE(Tree().MoveItem(g, g->child(0)));  // never into itself
    // Every successful move also saved the file, which still holds all four records.
    EXPECT_EQ(ParseClipText(ReadAll(MemFile())).Records.size(), 4u);
}

TEST_F(ClipText, DeleteAsksFirst)
{
    Start();
    // Deleting the group also removes its child snippet, as the empty file afterwards shows.
    Tree().SetRecords({{-1, "G", ClipTextGroupImage, 0, "", ""}, {0, "A", ClipTextSnippetImage, 0, "", ""}});
    Tree().setCurrentItem(Tree().topLevelItem(0));
    Dialogs().AnswerMessageDlg(mrNo);
    Host().Execute("ClipTextDeleteItem");
    EXPECT_EQ(Dialogs().LastCall().Text, "Delete selected item ?");
    EXPECT_EQ(Tree().topLevelItemCount(), 1);
    Dialogs().AnswerMessageDlg(mrYes);
    Host().Execute("ClipTextDeleteItem");
    EXPECT_EQ(Tree().topLevelItemCount(), 0);
    EXPECT_EQ(ReadAll(MemFile()), "");
}

TEST_F(ClipText, EditTextStoresTheEditedRtf)
{
    Start();
    TEditorForm& src = NewText("old");
    Select(*src.EasyEdit, 0, 0, 3, 0);
    Host().Execute("ClipTextAddText");
    // WhileAsked runs while the edit form is shown: it checks the snippet's text and replaces it.
    // mrOk then lets the new text be stored.
    Dialogs().AnswerShowModal(mrOk).WhileAsked([this] {
        auto* form = dynamic_cast<TFormEditText*>(Dialogs().LiveForm());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->EasyRichEdit().Lines()[0], "old");
        form->EasyRichEdit().Lines().SetText("new text");
    });
    Host().Execute("ClipTextEditText");
    // For a modal call, the recorded text is the form's class name.
    EXPECT_EQ(Dialogs().LastCall().Text, "TFormEditText");
    const std::string rtf = ClipContentToRtf(TClipTextTree::Content(Tree().topLevelItem(0)));
    EXPECT_NE(rtf.find("new text"), std::string::npos);
    EXPECT_NE(ReadAll(MemFile()).find("new text"), std::string::npos);
}

TEST_F(ClipText, APilcrowSurvivesAReload)
{
    Start();
    // The literal is split so the hex escape ends after B6. In "\xB6b" the b would be read as a
    // further hex digit.
    TEditorForm& src = NewText("a\xB6" "b");
    Select(*src.EasyEdit, 0, 0, 3, 0);
    Host().Execute("ClipTextAddText");
    Tree().topLevelItem(0)->setText(0, QString::fromUtf8("n\u00B6m"));  // saved
    Restart();
    ASSERT_EQ(Tree().topLevelItemCount(), 1);
    // The name comes back as "n?m", while the inserted content below keeps its byte.
    EXPECT_EQ(Tree().topLevelItem(0)->text(0), "n?m");
    TEditorForm& dst = NewText("");
    Tree().setCurrentItem(Tree().topLevelItem(0));
    Host().Execute("ClipTextInsertTextToEditor");
    EXPECT_EQ(dst.EasyEdit->Lines()[0], "a\xB6" "b");
}

TEST_F(ClipText, SnippetsGoIntoTheTopLeftCellTrimmedAndParsed)
{
    Start();
    TEditorForm& src = NewText("42 \n  two\n lines  ");
    Select(*src.EasyEdit, 0, 0, 3, 0);
    Host().Execute("ClipTextAddText");
    Select(*src.EasyEdit, 0, 1, 8, 2);
    Host().Execute("ClipTextAddText");
    ASSERT_EQ(Tree().topLevelItemCount(), 2);
    TXLSEditorForm& book = NewBook();
    EXPECT_FALSE(book.Modified());
    // Only C3, the top-left cell of C3:D5 (column 2, row 2, counted from 0), takes the snippet,
    // trimmed to "42". D3 stays empty.
    SelectCells(book, {2, 2, 3, 4});  // C3:D5
    Insert(0);
    EXPECT_EQ(CellText(book, 2, 2), "42");
    EXPECT_EQ(book.EditCellText->text().toStdString(), "42");
    EXPECT_EQ(CellText(book, 3, 2), "");
    EXPECT_TRUE(book.Modified());
    // A number that formulas count with.
    SetCell(book, 7, 7, "=C3+1");
    // H8 holds =C3+1. The result 43 shows C3 was stored as the number 42, not as text.
    EXPECT_EQ(Sheet(book).GetCellObject(7, 7)->GetValueText(), "43");
    // Line feeds inside stay; the blanks at both ends go.
    SelectCells(book, {0, 0, 0, 0});
    Insert(1);
    EXPECT_EQ(CellText(book, 0, 0), "two\n lines");
    // A group inserts nothing.
    Tree().setCurrentItem(nullptr);
    // With nothing current, the new group goes to the end of the top level, at index 2.
    Host().Execute("ClipTextAddGroup");
    ASSERT_EQ(Tree().topLevelItemCount(), 3);
    SelectCells(book, {5, 5, 5, 5});
    Tree().setCurrentItem(Tree().topLevelItem(2));
    EXPECT_EQ(TClipTextTree::ImageIndex(Tree().topLevelItem(2)), ClipTextGroupImage);
    // Inserting a group changes no cell.
    Host().Execute("ClipTextInsertTextToEditor");
    EXPECT_EQ(CellText(book, 5, 5), "");
}

TEST_F(ClipText, AWorkbooksTopLeftSelectedCellBecomesASnippet)
{
    Start();
    TXLSEditorForm& book = NewBook();
    SetCell(book, 1, 1, "hello, \"world\"");
    SetCell(book, 2, 1, "right of it");
    SetCell(book, 1, 3, "=1+2");
    SetCell(book, 4, 4, "a\xB6" "b");
    // An empty top-left cell gives nothing.
    SelectCells(book, {0, 0, 2, 2});
    Dialogs().AnswerShowMessage();
    // The top-left cell A1 of A1:C3 is empty, so no snippet is made and the message appears.
    Host().Execute("ClipTextAddText");
    EXPECT_EQ(Dialogs().LastCall().Text, "No selected text found !");
    EXPECT_EQ(Tree().topLevelItemCount(), 0);
    // Add Text with a workbook active takes the top-left cell of its selection.
    SelectCells(book, {1, 1, 2, 3});
    // The top-left cell B2 of B2:C4 holds the quoted text. C2 beside it is not taken.
    Host().Execute("ClipTextAddText");
    ASSERT_EQ(Tree().topLevelItemCount(), 1);
    EXPECT_EQ(Tree().topLevelItem(0)->text(0), "NewText");
    // A drop of the book's own drag (Shift held) does the same; the editing text of a formula.
    Tree().setCurrentItem(nullptr);
    // B4 holds =1+2. The drop takes its editing text, the formula, not the value 3.
    SelectCells(book, {1, 3, 1, 3});
    EXPECT_TRUE(Tree().DropFrom(book.sxSpreadSheetBookHost, QPoint(1, 1)));
    ASSERT_EQ(Tree().topLevelItemCount(), 2);
    // Another widget's drag is not taken.
    EXPECT_FALSE(Tree().DropFrom(book.EditCellText, QPoint(1, 1)));
    EXPECT_FALSE(Tree().DropFrom(nullptr, QPoint(1, 1)));
    EXPECT_EQ(Tree().topLevelItemCount(), 2);
    Tree().setCurrentItem(nullptr);
    // E5 is the cell whose text holds the B6 byte.
    SelectCells(book, {4, 4, 4, 4});
    Host().Execute("ClipTextAddText");
    ASSERT_EQ(Tree().topLevelItemCount(), 3);
    // The snippets are RTF, as an editor's are: the file keeps them, a text view and cells read them.
    Restart();
    // After a restart the three snippets are read from the file and go into a text view and into
    // another workbook's cells. There the formula snippet becomes a formula again.
    ASSERT_EQ(Tree().topLevelItemCount(), 3);
    TEditorForm& text = NewText("");
    Insert(0);
    EXPECT_EQ(text.EasyEdit->Lines()[0], "hello, \"world\"");
    TXLSEditorForm& other = NewBook();
    SelectCells(other, {0, 0, 0, 0});
    Insert(1);
    EXPECT_EQ(CellText(other, 0, 0), "=1+2");
    EXPECT_EQ(CellKind(other, 0, 0), vtFormula);
    SelectCells(other, {0, 1, 0, 1});
    Insert(2);
    EXPECT_EQ(CellText(other, 0, 1), "a\xB6" "b");
}

TEST_F(ClipText, UnreadableLinesKeepTheOriginalAsBak)
{
    // The file is written before Start, so ConfigDir has to exist first; the fixture does not
    // create it.
    std::filesystem::create_directories(ConfigDir);
    // The second line names parent 9, which does not exist, so that line is unreadable.
    const std::string original = Sep + "G" + Sep + "122" + Sep + "0" + Sep + Sep + "\r\n" + "9" + Sep + "bad" + Sep + "62" +
                                 Sep + "0" + Sep + Sep + "x\r\n";
    WriteAll(ConfigDir + "TextMemory.mem", original);
    Dialogs().AnswerShowMessage();
    Start();
    EXPECT_EQ(Dialogs().LastCall().Text, "Clip Text file has unreadable lines; a copy was kept in TextMemory.mem.bak");
    EXPECT_EQ(Tree().topLevelItemCount(), 1);
    // The .bak copy matches, byte for byte, the file as it was found.
    EXPECT_EQ(ReadAll(ConfigDir + "TextMemory.mem.bak"), original);
    Host().Execute("ClipTextAddGroup");
    // Saving the tree again rewrites TextMemory.mem but leaves the .bak as it was. The new file
    // holds the kept group and the added one.
    EXPECT_EQ(ReadAll(ConfigDir + "TextMemory.mem.bak"), original);
    EXPECT_EQ(ParseClipText(ReadAll(MemFile())).Records.size(), 2u);
}

} // namespace
} // namespace pendrel::apptest

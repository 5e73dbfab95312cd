// Documents: failed loads, safe saves, the save-changes question, Save All, odd files and the recent files.
#include "AppFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>

#include "application/UBarItems.h"
#include "editor/rich/EasyRichEdit.h"

namespace pendrel::apptest {
namespace {

using Documents = AppFixture;

// Lines split at CR LF, CR or LF, as the line store reads them.
std::vector<std::string> SplitLines(const std::string& S)
{
    // Walks the string once, ending a line at each CR or LF and collecting the other bytes of the
    // line in cur.
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < S.size(); ++i) {
        if (S[i] == '\r' || S[i] == '\n') {
            lines.push_back(cur);
            cur.clear();
            // A CR followed by LF counts as a single break, so "a\r\nb" gives {"a","b"} and not
            // {"a","","b"}.
            if (S[i] == '\r' && i + 1 < S.size() && S[i + 1] == '\n')
                ++i;
        } else {
            cur += S[i];
        }
    }
    // Text after the last break still forms a line, but a final break adds no empty line: "a\n"
    // gives {"a"}, while "a\n\nb" keeps its empty middle line.
    if (!cur.empty())
        lines.push_back(cur);
    return lines;
}

TEST_F(Documents, NamesThatAreNoRegularFileShowOneErrorEachAndOpenNoTab)
{
    const std::string folder = Files + "folder";
    std::filesystem::create_directory(folder);
    const std::string fifo = Files + "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Start();
    // Each failing OpenFile shows one exception box, so three answers are queued before the three
    // opens.
    for (int i = 0; i < 3; ++i)
        Dialogs().AnswerShowException();
    for (const std::string& name : {folder, Files + "missing.txt", fifo})
        Main->OpenFile(name);
    EXPECT_EQ(Host().DocumentCount(), 0);
    EXPECT_TRUE(Main->uiBarListWindows->Items().empty());
    // Names that fail to open are not added to the recent files list.
    EXPECT_EQ(Main->uiBarMRUFiles->Items().Count(), 0);
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 3u);
    // The errors come back in open order: the folder, then the missing file, then the pipe.
    EXPECT_NE(errors[0].find(folder), std::string::npos);
    EXPECT_NE(errors[1].find("missing.txt"), std::string::npos);
    EXPECT_NE(errors[2].find(fifo), std::string::npos);
    // The standard exception box ends a message with a period.
    for (const std::string& e : errors)
        EXPECT_EQ(e.back(), '.') << e;
}

TEST_F(Documents, AnUpperCaseXlsOpensAsAWorkbookAndRichTextOpens)
{
    Start();
    // One answer is queued for the single expected failure, because w.XLS holds only "x".
    Dialogs().AnswerShowException();
    Main->OpenFile(File("r.rtf", "{\\rtf1 x}"));
    Main->OpenFile(File("w.XLS", "x"));
    // Only the RTF document counts, since the workbook load failed.
    EXPECT_EQ(Host().DocumentCount(), 1);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("Invalid stream format"), std::string::npos);
    // After the failed load, the New and Import actions are still enabled.
    EXPECT_TRUE(Host().ActionEnabled("NewRTFFile"));
    EXPECT_TRUE(Host().ActionEnabled("NewXLSFile"));
    EXPECT_TRUE(Host().ActionEnabled("ImportFromHtml"));
}

TEST_F(Documents, FailedSaveKeepsNameModifiedFlagAndTag)
{
    std::filesystem::create_directory(Files + "sub");
    const std::string a = File("sub/a.txt", "one\n");
    Start({a});
    Type(Doc(0)->EasyEditHost, Qt::Key_X, "x");
    ASSERT_TRUE(Doc(0)->Modified());
    // Deleting the folder while its file is open makes the next save fail.
    std::filesystem::remove_all(Files + "sub");
    // mrOk dismisses the error box that the failed save shows.
    Dialogs().AnswerMessageDlg(mrOk);
    Host().Execute("Save");
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find(a), std::string::npos);
    EXPECT_TRUE(Doc(0)->Modified());
    EXPECT_EQ(Host().ActionTag("Save"), 100);
    // The document keeps its old file name and caption after the failure.
    EXPECT_EQ(Doc(0)->SaveDialog.FileName, a);
    EXPECT_EQ(Doc(0)->Caption(), "a.txt");
}

TEST_F(Documents, FailedSaveAsKeepsTheOldNameAndRecentFiles)
{
    const std::string a = File("a.txt", "one\n");
    Start({a});
    // The chosen path lies in a folder that doesn't exist, so the write fails before anything is
    // renamed.
    Dialogs().AnswerSaveDialog(Files + "gone/b.txt").AnswerMessageDlg(mrOk);
    Host().Execute("SaveAs");
    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Doc(0)->SaveDialog.FileName, a);
    EXPECT_EQ(Host().DocumentCaption(Doc(0)), "a.txt");
    // The recent list still holds only a.txt; the failed target never enters it.
    EXPECT_EQ(Main->uiBarMRUFiles->Items().Count(), 1);
    EXPECT_EQ(Host().ActionTag("SaveAs"), 100);
}

TEST_F(Documents, YesToTheCloseQuestionSavesTheAskedDocument)
{
    const std::string a = File("a.txt", "a\n");
    const std::string b = File("b.txt", "b\n");
    Start({a, b});
    Type(Doc(0)->EasyEditHost, Qt::Key_1, "1");
    Type(Doc(1)->EasyEditHost, Qt::Key_2, "2");
    // b is active, yet the first question below names a, so the questions follow document order
    // rather than the active document.
    Host().SetActiveDocument(Doc(1));
    // Two Yes answers are queued, one for each modified document.
    Dialogs().AnswerMessageDlg(mrYes).AnswerMessageDlg(mrYes);
    EXPECT_TRUE(CloseMain());
    EXPECT_EQ(Dialogs().Calls().at(0).Text, "Save changes to \"" + a + "\"");
    EXPECT_EQ(Dialogs().Calls().at(0).DlgType, TMsgDlgType::mtConfirmation);
    // The key is typed at the start of line one, so the saved text is the digit followed by the
    // old content.
    EXPECT_EQ(ReadAll(a), "1a\n");
    EXPECT_EQ(ReadAll(b), "2b\n");
}

TEST_F(Documents, CloseQuestionCancelKeepsAndNoDiscards)
{
    const std::string a = File("a.txt", "a\n");
    Start({a});
    Type(Doc(0)->EasyEditHost, Qt::Key_1, "1");
    Dialogs().AnswerMessageDlg(mrCancel);
    // Cancel leaves the modified document open.
    Host().Execute("FileClose");
    EXPECT_EQ(Host().DocumentCount(), 1);
    Dialogs().AnswerMessageDlg(mrNo);
    // No closes it without writing, so the file keeps its old content.
    Host().Execute("FileClose");
    EXPECT_EQ(Host().DocumentCount(), 0);
    EXPECT_TRUE(Main->uiBarListWindows->Items().empty());
    EXPECT_EQ(ReadAll(a), "a\n");
}

TEST_F(Documents, SaveAllSurvivesADocumentClosedWhileSaving)
{
    const std::string a = File("a.txt", "a\n");
    const std::string c = File("c.txt", "c\n");
    // The document order is a.txt at 0, an unnamed new file at 1 and c.txt at 2.
    Start({a});
    Host().Execute("NewFile");
    Main->OpenFile(c);
    Type(Doc(0)->EasyEditHost, Qt::Key_1, "1");
    // Making the unnamed document active means Save All has to ask for a name, which opens the
    // save dialog.
    Host().SetActiveDocument(Doc(1));
    const std::string second = Files + "second.txt";
    // QPointer turns null once the form is deleted, so the test can check the close without
    // keeping a dangling pointer.
    QPointer<TEditorForm> third = Doc(2);
    // c.txt is closed while the save dialog is open, so Save All's list shrinks in the middle of
    // its run.
    Dialogs().AnswerSaveDialog(second).WhileAsked([&] { Main->CloseDocument(*third); });
    Host().Execute("SaveAll");
    EXPECT_TRUE(third.isNull());
    EXPECT_EQ(ReadAll(a), "1a\n");
    EXPECT_TRUE(std::filesystem::exists(second));
    // c.txt is gone, and the unnamed document now carries its new name.
    EXPECT_EQ(TabCaptions(), (std::vector<std::string>{"a.txt", "second.txt"}));
    EXPECT_EQ(Active(), Doc(1));
}

TEST_F(Documents, ReadOnlyFileCannotBeMarkedOrSaved)
{
    const std::string r = File("r.txt", "ro\n");
    ::chmod(r.c_str(), 0444);
    Start({r});
    EXPECT_TRUE(Doc(0)->EasyEdit->ReadOnly());
    // Status panel 4 shows the access mode and panel 3 the modified state.
    EXPECT_EQ(Main->StatusText(4), "Read only");
    EXPECT_FALSE(Doc(0)->Modified());
    // On a read-only document the modified flag refuses to turn on.
    Doc(0)->SetModified(true);
    EXPECT_FALSE(Doc(0)->Modified());
    EXPECT_EQ(Main->StatusText(3), "Not Modified");
    Dialogs().AnswerMessageDlg(mrOk);
    // Save is still attempted, fails with permission denied and leaves the file untouched.
    Host().Execute("Save");
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], "Cannot create file \"" + r + "\". Permission denied");
    EXPECT_EQ(ReadAll(r), "ro\n");
}

TEST_F(Documents, LargeFileAsksFirst)
{
    const std::string big = Files + "big.txt";
    WriteAll(big, "");
    // Growing the empty file to 60 MiB puts it over the 50 MB limit that triggers the question.
    std::filesystem::resize_file(big, 60u * 1024 * 1024);
    Start();
    // Answering No opens nothing; the Yes below lets the same file open.
    Dialogs().AnswerMessageDlg(mrNo);
    Main->OpenFile(big);
    EXPECT_EQ(Host().DocumentCount(), 0);
    EXPECT_EQ(Dialogs().LastCall().Text,
              "File size is greater than 50 MB, file operations may be very slow, open anyway ?");
    EXPECT_EQ(Dialogs().LastCall().DlgType, TMsgDlgType::mtConfirmation);
    Dialogs().AnswerMessageDlg(mrYes);
    Main->OpenFile(big);
    EXPECT_EQ(Host().DocumentCount(), 1);
}

TEST_F(Documents, OddBytesSurviveASaveExceptTheEditedLine)
{
    // The first line holds a tab and the second starts with a NUL byte.
    std::string input = std::string("first\tline\n") + std::string(1, '\0') + "nul\n";
    // The third line is made of each byte from 0x80 to 0xFF, 128 bytes that aren't valid UTF-8,
    // and it ends in CR LF.
    for (int c = 0x80; c <= 0xFF; ++c)
        input += static_cast<char>(c);
    // A valid two-byte and three-byte UTF-8 sequence follows, then a lone CR inside "lone\rcr",
    // which gives six lines in all.
    input += "\r\nutf-8: \xC3\xA9\xE2\x82\xAC\nlone\rcr\n";
    const std::string f = File("odd.txt", input);
    Start({f});
    Type(Doc(0)->EasyEditHost, Qt::Key_Z, "z");
    Host().Execute("Save");
    // Comparing split lines ignores which break each line had, so only the content must survive.
    const std::vector<std::string> in = SplitLines(input);
    const std::vector<std::string> out = SplitLines(ReadAll(f));
    ASSERT_EQ(out.size(), in.size());
    // Only line one changes, because the typed z lands at its start.
    EXPECT_EQ(out[0], "z" + in[0]);
    for (size_t i = 1; i < in.size(); ++i)
        EXPECT_EQ(out[i], in[i]) << "line " << i + 1;
    const std::string saved = ReadAll(f);
    // Every break is written as a single LF, so no CR remains, and the file ends with LF.
    EXPECT_EQ(saved.find('\r'), std::string::npos);
    EXPECT_EQ(saved.back(), '\n');
}

TEST_F(Documents, SymbolicLinkIsSavedThroughToItsTarget)
{
    const std::string target = File("target.txt", "t\n");
    const std::string link = Files + "link.txt";
    std::filesystem::create_symlink(target, link);
    Start({link});
    Type(Doc(0)->EasyEditHost, Qt::Key_Q, "q");
    Host().Execute("Save");
    // The save writes into the target and leaves the link a link that points at it.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), target);
    EXPECT_EQ(ReadAll(target), "qt\n");
}

TEST_F(Documents, VanishedRecentFileIsReportedAndStays)
{
    const std::string x = File("x.txt", "x\n");
    Start({x});
    // Closing the opened file leaves it in the recent list.
    Host().Execute("FileClose");
    std::filesystem::remove(x);
    Dialogs().AnswerMessageDlg(mrOk);
    // Clicking the first recent entry tries to open the deleted file.
    Main->uiBarMRUFilesMenu->Click(0);
    EXPECT_EQ(Dialogs().LastCall().Text, "File not found !\r\n(" + x + ")");
    EXPECT_EQ(Dialogs().LastCall().DlgType, TMsgDlgType::mtError);
    // The missing entry stays in the list after the error.
    EXPECT_EQ(Main->uiBarMRUFiles->Items().Count(), 1);
    EXPECT_EQ(Host().DocumentCount(), 0);
}

TEST_F(Documents, RecentFilesKeepNineNewestFirstWithoutRepeats)
{
    Start();
    std::vector<std::string> names;
    for (int i = 0; i < 11; ++i)
        names.push_back(File("f" + std::to_string(i) + ".txt", "x\n"));
    for (const std::string& n : names)
        Main->OpenFile(n);
    // After f0..f10 the list holds f10 down to f2, nine entries, with f1 and f0 dropped; reopening
    // f5 moves it to the top, giving f5,f10,f9,f8,f7,f6,f4,f3,f2, so the last entry is f2.
    Main->OpenFile(names[5]);
    TStringList& items = Main->uiBarMRUFiles->Items();
    ASSERT_EQ(items.Count(), 9);
    EXPECT_EQ(items.Get(0), names[5]);
    EXPECT_EQ(items.Get(1), names[10]);
    EXPECT_EQ(items.Get(8), names[2]);
}

TEST_F(Documents, DroppedFilesOpenInDeliveryOrderAndTheWindowListActivates)
{
    Start();
    const std::string b = File("b.txt", "b\n");
    const std::string a = File("a.txt", "a\n");
    Main->DropFileTargetDrop({b, a});
    // Tabs follow the drop order b, a and not the alphabetical order.
    EXPECT_EQ(TabCaptions(), (std::vector<std::string>{"b.txt", "a.txt"}));
    Main->uiBarListWindows->Click(0);
    EXPECT_EQ(Active(), Doc(0));
}

TEST_F(Documents, NewDocumentsShareOneCounter)
{
    Start();
    Host().Execute("NewFile");
    Host().Execute("NewFile");
    // Both new documents take numbers from one shared counter, 1 and then 2.
    EXPECT_EQ(TabCaptions(), (std::vector<std::string>{"New file 1", "New file 2"}));
    // An unnamed document has an empty file name and does not enter the recent list.
    EXPECT_EQ(Doc(1)->SaveDialog.FileName, "");
    EXPECT_EQ(Main->uiBarMRUFiles->Items().Count(), 0);
}

TEST_F(Documents, EditingCommandsWithoutADocumentEndSilently)
{
    Start();
    for (const char* action : {"Undo", "Redo", "Cut", "CopyText", "Paste", "Delete", "WordWrap", "ToggleBookmark3"})
        Host().Execute(action);
    // With no document open, none of these commands shows any dialog.
    EXPECT_TRUE(Dialogs().Calls().empty());
}

TEST_F(Documents, WordWrapPageLayoutAndUndoReachTheActiveEditor)
{
    const std::string a = File("a.txt", "a\n");
    Start({a});
    TEasyEdit& e = *Doc(0)->EasyEdit;
    Host().Execute("WordWrap");
    EXPECT_TRUE(e.WordWrap());
    EXPECT_TRUE(Host().ActionChecked("WordWrap"));
    // This turns wrap off again, so the check below shows that PageLayout turns it back on.
    Host().Execute("WordWrap");
    Host().Execute("PageLayout");
    EXPECT_EQ(e.PageType(), TEasyPageType::ptPageLayout);
    EXPECT_TRUE(e.WordWrap());
    Host().Execute("PageNormal");
    EXPECT_EQ(e.PageType(), TEasyPageType::ptNormal);
    Type(Doc(0)->EasyEditHost, Qt::Key_B, "b");
    EXPECT_EQ(e.Lines().Get(0), "ba");
    // Undo removes the typed b.
    Host().Execute("Undo");
    EXPECT_EQ(e.Lines().Get(0), "a");
    Host().Execute("ToggleBookmark2");
    // Toggling a numbered bookmark adds exactly one bookmark.
    EXPECT_EQ(e.EditSource().Bookmarks.Count(), 1);
}

TEST_F(Documents, SchemeScanSkipsFoldersAndDanglingLinks)
{
    // A folder named like a scheme, a dangling link and an upper-case extension are all placed in
    // the scheme folder.
    std::filesystem::create_directory(AppDir + "Syntax Schemes/Bad.xs");
    std::filesystem::create_symlink(AppDir + "nowhere.xs", AppDir + "Syntax Schemes/Gone.xs");
    WriteAll(AppDir + "Syntax Schemes/Upper.XS", "// Language: Upper\r\nState=snormal\r\n");
    Start();
    std::vector<std::string> items;
    for (int i = 0; i < Main->uiBarComboSyntaxParsers->count(); ++i)
        items.push_back(Main->uiBarComboSyntaxParsers->itemText(i).toStdString());
    // Only the readable file is added, under the name from its Language line; the folder and the
    // dangling link raise no error.
    EXPECT_EQ(items, (std::vector<std::string>{"C", "None", "Upper"}));
    EXPECT_EQ(Main->uiBarComboSyntaxParsers->currentText().toStdString(), "None");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Documents, NonNumericMenuKeyKeepsTheShiftAndTheRestoreGoesOn)
{
    // The shift states are set before start so the restore after the restart can be checked
    // against them.
    MenuKeyShift = {ssAlt};
    QuickTypeShift = {ssShift, ssAlt};
    Start();
    TStrings* values = Main->PDStringHolder->StringsByName("StoredValues");
    // MenuKey is stored as a non-numeric value, which leaves its shift state as it was, while the
    // numeric QuickTypeKey is applied.
    values->SetValue("MenuKey", "abc");
    values->SetValue("QuickTypeKey", "2");
    ASSERT_TRUE(CloseMain());
    Restart();
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(MenuKeyShift, TShiftState{ssAlt});
    EXPECT_EQ(QuickTypeShift, (TShiftState{ssShift, ssCtrl}));
    // The shift states are put back to the values set at the top so they don't carry past this
    // test.
    MenuKeyShift = {ssAlt};
    QuickTypeShift = {ssShift, ssAlt};
}

} // namespace
} // namespace pendrel::apptest

namespace pendrel::apptest {
namespace {

TEST_F(Documents, OneTenMegabyteLineOpensAndPaints)
{
    // A single line of 10 MiB followed by a break loads as one line.
    const std::string f = File("long.txt", std::string(10u * 1024 * 1024, 'a') + "\n");
    Start({f});
    ASSERT_EQ(Host().DocumentCount(), 1);
    EXPECT_EQ(Doc(0)->EasyEdit->Lines().Count(), 1);
    // repaint paints at once, and processEvents then runs any pending events, so painting errors
    // would show up before the check.
    Doc(0)->EasyEditHost->repaint();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Errors().empty());
}

} // namespace
} // namespace pendrel::apptest

namespace pendrel::apptest {
namespace {

TEST_F(Documents, SaveAsHtmlReopensThePageAsText)
{
    const std::string a = File("a.c", "int x;\n");
    Start({a});
    const std::string page = Files + "a.html";
    // The extra argument picks the format: 2 gives HTML here and 3 gives RTF in the next test.
    Dialogs().AnswerSaveDialog(page, 2);
    Host().Execute("SaveAs");
    EXPECT_TRUE(Errors().empty());
    // After a successful SaveAs the tag is 0, while the failure tests above expect 100.
    EXPECT_EQ(Host().ActionTag("SaveAs"), 0);
    const std::string html = LoadFileBytes(page);
    // rfind with position 0 checks that the file starts with this header, whose title is the file
    // name without its extension.
    EXPECT_EQ(html.rfind("<html><head><title>a</title></head><body>", 0), 0u) << html;
    EXPECT_NE(html.find("x;"), std::string::npos);
    ASSERT_EQ(Host().DocumentCount(), 1);
    // The document now carries the page's name, and the page heads the recent list.
    EXPECT_EQ(Doc(0)->SaveDialog.FileName, page);
    EXPECT_EQ(Doc(0)->Caption(), "a.html");
    EXPECT_EQ(Main->uiBarMRUFiles->Items().Get(0), page);
}

TEST_F(Documents, SaveAsRtfReopensTheFileAsRichText)
{
    const std::string a = File("a.c", "int {x};\n");
    Start({a});
    const std::string rtf = Files + "a.rtf";
    Dialogs().AnswerSaveDialog(rtf, 3);
    Host().Execute("SaveAs");
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(Host().ActionTag("SaveAs"), 0);
    const std::string data = LoadFileBytes(rtf);
    EXPECT_EQ(data.rfind("{\\rtf1\\ansi ", 0), 0u) << data;
    // Braces are written escaped with a backslash in the RTF.
    EXPECT_NE(data.find(" \\{x\\};"), std::string::npos) << data;
    EXPECT_EQ(Main->uiBarMRUFiles->Items().Get(0), rtf);
    // The text document is replaced by the RTF file as rich text.
    ASSERT_EQ(Main->Documents().size(), 1u);
    // A non-null rich form at index 0 shows that the text document was replaced.
    TRichEditorForm* rich = RichDoc(0);
    ASSERT_NE(rich, nullptr);
    EXPECT_EQ(rich->SaveDialog.FileName, rtf);
    // Read back as rich text, the braces are plain characters again.
    EXPECT_EQ(rich->EasyRichEdit->Lines().Get(0), "int {x};");
}

} // namespace
} // namespace pendrel::apptest

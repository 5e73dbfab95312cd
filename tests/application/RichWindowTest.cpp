// The rich-text document window: opening, formatting commands, saving and the document contract.
#include "AppFixture.h"

#include <sys/stat.h>

#include <cstdio>

#include <QApplication>
#include <QClipboard>
#include <QImage>

#include "application/UBarItems.h"
#include "application/dialogs/EasyColorBox.h"
#include <QComboBox>
#include "editor/rich/EasyRichEdit.h"
#include "editor/rich/EasyRichObjects.h"
#include "platform/Graphics.h"
#include "platform/FileFacts.h"

namespace pendrel::apptest {
namespace {

// Exercises the rich-text editor window end to end through the application fixture. Each test
// starts the app with `Start`, often with `letter.rtf` written from `LetterRtf`, and drives named
// actions through `Host()`. It queues dialog answers on `Dialogs()` before the action that shows
// each dialog, then checks the editor, paragraph attributes, action check states, tab captions and
// the bytes written. Two tests also hand saved files to outside programs (`unrtf`, `soffice`) when
// installed, and skip otherwise.
constexpr const char* LetterRtf =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}\\f0\\fs20 "
    "plain \\b bold\\b0  end\\par second \\cf1 red\\cf0\\par}";

// Runs a command line and answers its standard output; empty when it could not run.
std::string RunOutput(const std::string& Command)
{
    std::string out;
    // When `popen` fails, the loop is skipped and the empty string is returned; reading stops on
    // the first short `fread` that yields zero bytes.
    if (FILE* p = ::popen(Command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

bool HaveProgram(const char* Name)
{
    // `command -v` exits with 0 only when the shell finds the program, so a nonzero `system`
    // result, including a failed shell, counts as absent.
    return std::system((std::string("command -v ") + Name + " >/dev/null 2>&1").c_str()) == 0;
}

class RichWindow : public AppFixture {
protected:
    // Writes `letter.rtf` into the fixture's files folder and opens it; on failure the `EXPECT`
    // records it and null comes back, so every caller still needs `ASSERT_NE`.
    TRichEditorForm* OpenLetter()
    {
        Start({File("letter.rtf", LetterRtf)});
        TRichEditorForm* f = RichActive();
        EXPECT_NE(f, nullptr);
        return f;
    }
    // Reads the check state of a named action, which the bar buttons reflect.
    bool Checked(const char* Action) { return Host().ActionChecked(Action); }
    // The paragraph under the caret; formatting actions in these tests act on it.
    TCustomEasyParagraph& Para(TRichEditorForm& F) { return F.EasyRichEdit->GetCurrentParagraph(); }
};

TEST_F(RichWindow, AnRtfArgumentOpensARichTabThatJoinsTheDocuments)
{
    TRichEditorForm* f = OpenLetter();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(TabCaptions(), std::vector<std::string>{"letter.rtf"});
    EXPECT_EQ(f->SaveDialog.FileName, Files + "letter.rtf");
    EXPECT_EQ(f->SaveDialog.DefaultExt, "rtf");
    EXPECT_EQ(f->EasyRichEdit->Lines().Get(0), "plain bold end");
    EXPECT_EQ(f->EasyRichEdit->Lines().Get(1), "second red");
    EXPECT_FALSE(f->Modified());
    EXPECT_EQ(Main->Documents().size(), 1u);
    // The main window's active editor must be this form's rich edit, not a separate plain editor.
    EXPECT_EQ(&Main->ActiveEditor(false), f->EasyRichEdit);
    EXPECT_EQ(Main->StatusText(4), "Writable");
    EXPECT_EQ(Main->uiBarMRUFiles->Items().Get(0), Files + "letter.rtf");
    EXPECT_EQ(Main->uiBarListWindows->Items(), std::vector<std::string>{"letter.rtf"});
    // Bold in the file is bold in the editor.
    f->EasyRichEdit->SelectBlock({6, 0, 10, 0}, TEasyBlockMode::bmStream);
    EXPECT_TRUE(f->EasyRichEdit->GetCurrentAttributes().Style().Contains(TFontStyle::fsBold));
}

TEST_F(RichWindow, FilesThatDoNotLoadOpenNoTab)
{
    Start();
    const size_t before = Main->Documents().size();
    ::mkdir((Files + "folder.rtf").c_str(), 0700);
    Dialogs().AnswerShowException().AnswerShowException();
    Main->OpenFile(Files + "folder.rtf");
    Main->OpenFile(Files + "missing.rtf");
    EXPECT_EQ(Main->Documents().size(), before);
    EXPECT_EQ(Errors().size(), 2u);
}

TEST_F(RichWindow, NewRtfFileAndHtmlImportAreUnnamed)
{
    Start();
    Host().Execute("NewRTFFile");
    TRichEditorForm* f = RichActive();
    ASSERT_NE(f, nullptr);
    // Captions number new documents by the main window's counter, so the HTML import that follows
    // is expected to take `n + 1`.
    const int n = Main->DocumentCounter();
    EXPECT_EQ(f->Caption(), "New RTF file " + std::to_string(n));
    const std::string page = File("b.html", "<html><body><p>Hello <b>world</b></p></body></html>");
    Dialogs().AnswerOpenDialog({page});
    Host().Execute("ImportFromHtml");
    EXPECT_EQ(Dialogs().Calls().back().File.FilterIndex, 8);
    TRichEditorForm* imported = RichActive();
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(imported->Caption(), "New RTF file " + std::to_string(n + 1));
    EXPECT_TRUE(imported->SaveDialog.FileName.empty());
    EXPECT_NE(imported->EasyRichEdit->Lines().GetText().find("Hello world"), std::string::npos);
    // Save asks for a name and writes RTF.
    const std::string out = Files + "b.rtf";
    // Saving an unnamed document queues a save-dialog answer; `rfind(prefix, 0) == 0` is a
    // starts-with test on the written bytes.
    Dialogs().AnswerSaveDialog(out, 1);
    Host().Execute("Save");
    EXPECT_EQ(LoadFileBytes(out).rfind("{\\rtf1", 0), 0u);
    EXPECT_EQ(imported->Caption(), "b.rtf");
    EXPECT_EQ(imported->SaveDialog.FileName, out);
}

TEST_F(RichWindow, ListsToggleAndSwitch)
{
    TRichEditorForm* f = OpenLetter();
    ASSERT_NE(f, nullptr);
    Host().Execute("Bullets");
    EXPECT_EQ(Para(*f).Numbering(), pnBullets);
    EXPECT_TRUE(Checked("Bullets"));
    // Turning bullets on also gives the paragraph a positive left indent, which turning numbering
    // off later resets to 0 along with the first indent.
    EXPECT_GT(Para(*f).LeftIndent(), 0);
    Host().Execute("Numbers");
    EXPECT_EQ(Para(*f).Numbering(), pnNumbers);
    EXPECT_TRUE(Checked("Numbers"));
    // Numbers replaces bullets rather than adding to them, so only one list button is checked; a
    // second Numbers then switches the list off.
    EXPECT_FALSE(Checked("Bullets"));
    Host().Execute("Numbers");
    EXPECT_EQ(Para(*f).Numbering(), pnNone);
    EXPECT_EQ(Para(*f).LeftIndent(), 0);
    EXPECT_EQ(Para(*f).FirstIndent(), 0);
    EXPECT_FALSE(Checked("Numbers"));
    EXPECT_TRUE(f->Modified());
}

TEST_F(RichWindow, AlignmentsAndIndents)
{
    TRichEditorForm* f = OpenLetter();
    ASSERT_NE(f, nullptr);
    const std::pair<const char*, uint8_t> cases[] = {
        {"AlignCenter", paCenter}, {"AlignRight", paRight}, {"AlignJustify", paJustify}, {"AlignLeft", paLeft}};
    for (const auto& [action, value] : cases) {
        Host().Execute(action);
        EXPECT_EQ(Para(*f).Alignment(), value) << action;
        EXPECT_TRUE(Checked(action)) << action;
    }
    Host().Execute("IncreaseIndent");
    // One IncreaseIndent moves from 0 to 50. After forcing 30, DecreaseIndent gives 0 rather than
    // -20, and a further one stays at 0, so the indent is clamped at zero.
    EXPECT_EQ(Para(*f).LeftIndent(), 50);
    Para(*f).SetLeftIndent(30);
    Host().Execute("DecreaseIndent");
    EXPECT_EQ(Para(*f).LeftIndent(), 0);
    Host().Execute("DecreaseIndent");
    EXPECT_EQ(Para(*f).LeftIndent(), 0);
}

TEST_F(RichWindow, SubThenSuperAndTheStyleButtonsFollowTheCaret)
{
    TRichEditorForm* f = OpenLetter();
    ASSERT_NE(f, nullptr);
    f->EasyRichEdit->SelectBlock({0, 0, 5, 0}, TEasyBlockMode::bmStream);
    Host().Execute("SubText");
    EXPECT_EQ(f->EasyRichEdit->GetCurrentAttributes().SubSuperScript(), ssSubscript);
    // SuperText replaces subscript instead of combining with it, unchecks SubText, and a second
    // SuperText returns to normal.
    Host().Execute("SuperText");
    EXPECT_EQ(f->EasyRichEdit->GetCurrentAttributes().SubSuperScript(), ssSuperscript);
    EXPECT_FALSE(Checked("SubText"));
    Host().Execute("SuperText");
    EXPECT_EQ(f->EasyRichEdit->GetCurrentAttributes().SubSuperScript(), ssNormal);

    // The caret into the bold word presses Bold, out of it releases it.
    f->EasyRichEdit->Unselect();
    f->EasyRichEdit->SetCaretPos({8, 0});
    EXPECT_TRUE(Checked("BoldFont"));
    f->EasyRichEdit->SetCaretPos({2, 1});
    EXPECT_FALSE(Checked("BoldFont"));
}

TEST_F(RichWindow, BoldStartsFromTheFormsStyleSetAndTheFontDialogReplacesIt)
{
    TRichEditorForm* f = OpenLetter();
    ASSERT_NE(f, nullptr);
    f->EasyRichEdit->SelectBlock({0, 0, 5, 0}, TEasyBlockMode::bmStream);
    Host().Action("ItalicFont")->trigger();
    // The form's `FontStyle` becomes exactly `{fsItalic}`, showing that it started from an empty
    // set for this selection.
    EXPECT_EQ(f->FontStyle, TFontStyles{TFontStyle::fsItalic});
    EXPECT_TRUE(f->EasyRichEdit->GetCurrentAttributes().Style().Contains(TFontStyle::fsItalic));
    TFontDialogParams font;
    font.Name = "Arial";
    font.Size = 14;
    font.Bold = true;
    Dialogs().AnswerFontDialog(font);
    Host().Execute("ShowFontDialog");
    // The dialog's result replaces the whole set, so italic is dropped rather than merged with
    // bold.
    EXPECT_EQ(f->FontStyle, TFontStyles{TFontStyle::fsBold});
    TCustomEasyEditorAttributes& a = f->EasyRichEdit->GetCurrentAttributes();
    EXPECT_EQ(a.Name(), "Arial");
    EXPECT_EQ(a.Size(), 14);
    EXPECT_EQ(a.Style(), TFontStyles{TFontStyle::fsBold});
    EXPECT_TRUE(Checked("BoldFont"));
    EXPECT_FALSE(Checked("ItalicFont"));
}

TEST_F(RichWindow, InsertImageFromFileTakesExistingReadablePicturesOnly)
{
    TRichEditorForm* f = OpenLetter();
    ASSERT_NE(f, nullptr);
    f->EasyRichEdit->SetCaretPos({0, 0});
    const std::string before = f->EasyRichEdit->Lines().Get(0);
    // Cancelled, missing: nothing.
    Dialogs().Answer({TDialogKind::dkOpenDialog, false});
    Host().Execute("InsertImageFromFile");
    Dialogs().AnswerOpenDialog({Files + "missing.bmp"});
    Host().Execute("InsertImageFromFile");
    EXPECT_EQ(f->EasyRichEdit->Lines().Get(0), before);
    // Not a picture: its error box, nothing inserted.
    Dialogs().AnswerOpenDialog({File("bad.bmp", "not a bitmap")}).AnswerShowException();
    Host().Execute("InsertImageFromFile");
    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_EQ(f->EasyRichEdit->Lines().Get(0), before);
    // A 1 x 1 bitmap goes in at the caret.
    std::string bmp = "BM";
    // Little-endian writers that append 4- and 2-byte values to the bitmap bytes.
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) bmp += static_cast<char>((v >> (8 * i)) & 0xFF); };
    auto u16 = [&](uint16_t v) { bmp += static_cast<char>(v & 0xFF); bmp += static_cast<char>(v >> 8); };
    u32(58); u32(0); u32(54); u32(40); u32(1); u32(1); u16(1); u16(24); u32(0); u32(4); u32(2835); u32(2835);
    u32(0); u32(0);
    bmp += std::string("\x00\x00\xFF\x00", 4);
    Dialogs().AnswerOpenDialog({File("dot.bmp", bmp)});
    Host().Execute("InsertImageFromFile");
    // A picture occupies one character in the line.
    EXPECT_EQ(f->EasyRichEdit->Lines().Get(0).size(), before.size() + 1);
    EXPECT_TRUE(f->Modified());
    // The first recorded dialog call, the cancelled one, already shows the picture filter at index
    // 1.
    EXPECT_EQ(Dialogs().Calls().front().File.FilterIndex, 1);
    EXPECT_EQ(Dialogs().Calls().front().File.Filter.rfind("All (*.bmp;*.ico;*.emf;*.wmf)|", 0), 0u);
}

TEST_F(RichWindow, APastedBitmapGoesIntoRichTextOnly)
{
    TRichEditorForm* f = OpenLetter();
    ASSERT_NE(f, nullptr);
    // Blue with a transparent corner, which a bitmap shows as white.
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(QColor(0, 0, 255));
    image.setPixelColor(0, 0, Qt::transparent);
    QApplication::clipboard()->setImage(image);
    const std::string before = f->EasyRichEdit->Lines().Get(0);
    f->EasyRichEdit->SetCaretPos({5, 0});
    Host().Execute("Paste");
    const std::string after = f->EasyRichEdit->Lines().Get(0);
    ASSERT_EQ(after.size(), before.size() + 1);
    // The object placeholder sits at the caret column 5, and removing it restores the original
    // line.
    EXPECT_EQ(after[5], EasyObjectChar);
    EXPECT_EQ(after.substr(0, 5) + after.substr(6), before);
    ASSERT_EQ(f->EasyRichEdit->RichSource().Objects().Count(), 1);
    auto* object = dynamic_cast<TEasyGraphicObject*>(f->EasyRichEdit->RichSource().Objects().Items(0));
    ASSERT_NE(object, nullptr);
    const TBitmap& bitmap = object->GetBitmap();
    ASSERT_EQ(bitmap.Width(), 6);
    ASSERT_EQ(bitmap.Height(), 4);
    // The compared values hold blue in the high byte, so the blue fill reads 0xFF0000.
    EXPECT_EQ(ColorToRGB(bitmap.Pixel(3, 2)) & 0xFFFFFF, 0xFF0000);
    EXPECT_EQ(ColorToRGB(bitmap.Pixel(0, 0)) & 0xFFFFFF, 0xFFFFFF);
    EXPECT_TRUE(f->Modified());
    // A text document takes neither the picture nor any text.
    Host().Execute("NewFile");
    ASSERT_NE(Active(), nullptr);
    QApplication::clipboard()->setImage(image);
    Host().Execute("Paste");
    // A fresh text document may hold no lines or a single empty one; either way the image paste
    // must add nothing and leave it unmodified.
    EXPECT_TRUE(Active()->EasyEdit->Lines().Count() == 0 ||
                (Active()->EasyEdit->Lines().Count() == 1 && Active()->EasyEdit->Lines().Get(0).empty()));
    EXPECT_FALSE(Active()->Modified());
    // Text on the clipboard pastes as before.
    QApplication::clipboard()->setText("typed");
    Host().Execute("Paste");
    EXPECT_EQ(Active()->EasyEdit->Lines().Get(0), "typed");
}

TEST_F(RichWindow, FormattingCommandsLeaveTextDocumentsAlone)
{
    Start({File("a.txt", "abc\n")});
    ASSERT_NE(Active(), nullptr);
    // On a text document every one of these commands must do nothing: no error, no modification
    // and no dialog, not even from ShowFontDialog.
    for (const char* a : {"Bullets", "AlignCenter", "SubText", "IncreaseIndent", "ShowFontDialog"})
        Host().Execute(a);
    EXPECT_TRUE(Errors().empty());
    EXPECT_FALSE(Active()->Modified());
    EXPECT_EQ(Dialogs().Calls().size(), 0u);
}

TEST_F(RichWindow, SavedFormatsAreReadBackByAnOutsideReader)
{
    if (!HaveProgram("unrtf"))
        GTEST_SKIP() << "unrtf is not installed";
    TRichEditorForm* f = OpenLetter();
    ASSERT_NE(f, nullptr);
    Host().Execute("AlignCenter");
    f->EasyRichEdit->SelectBlock({0, 1, 6, 1}, TEasyBlockMode::bmStream);
    Host().Action("BoldFont")->trigger();
    // "red" at 18 points; the rest keeps its 10 (unrtf's HTML sizes 5 and 2).
    f->EasyRichEdit->SelectBlock({7, 1, 10, 1}, TEasyBlockMode::bmStream);
    f->EasyRichEdit->GetCurrentAttributes().SetSize(18);
    // The document already has a name, so Save writes `letter.rtf` with no dialog, which clears
    // the modified flag.
    Host().Execute("Save");
    EXPECT_FALSE(f->Modified());
    const std::string html = RunOutput("unrtf --html '" + Files + "letter.rtf' 2>/dev/null");
    EXPECT_NE(html.find("<font size=\"5\">red"), std::string::npos) << html;
    // The size-2 tag must appear before the first text, so the unchanged 10-point size is written
    // from the start.
    EXPECT_LT(html.find("<font size=\"2\">"), html.find("plain")) << html;
    EXPECT_NE(html.find("<b>bold</b>"), std::string::npos) << html;
    EXPECT_NE(html.find("<b>second</b>"), std::string::npos) << html;
    EXPECT_NE(html.find("center"), std::string::npos) << html;
}

// A highlighted text saved as RTF reopens rich with the scheme's colours, and LibreOffice reads them.
TEST_F(RichWindow, ATextSavedAsRtfKeepsItsColoursForLibreOffice)
{
    Start({File("hello.c", "int main(void)\n{\n    return 0;\n}\n")});
    ASSERT_NE(Active(), nullptr);
    const std::string rtf = Files + "hello.rtf";
    // Saving the text document under an `.rtf` name replaces it with a rich form, found below as
    // document 0.
    Dialogs().AnswerSaveDialog(rtf, 3);
    Host().Execute("SaveAs");
    EXPECT_TRUE(Errors().empty());
    TRichEditorForm* rich = RichDoc(0);
    ASSERT_NE(rich, nullptr);
    TCustomEasyRichEdit& e = *rich->EasyRichEdit;
    ASSERT_EQ(e.Lines().Get(0), "int main(void)");
    auto colour = [&](int X, int Y) {
        // `FontEntry` may yield null for a style, mapped to -1 so that the `ASSERT_GE` below
        // catches it.
        const TEasyEditorAttributes* a = e.FontEntry(e.RichSource().StyleAt(X, Y));
        return a ? ColorToRGB(a->Color()) & 0xFFFFFF : -1;
    };
    const TColor keyword = colour(0, 0);
    ASSERT_GE(keyword, 0);
    // "int" at column 0 and "main" at column 4 must differ in colour, so the highlighting survives
    // as real colour runs.
    EXPECT_NE(keyword, colour(4, 0));  // "main" is no keyword
    if (!HaveProgram("soffice"))
        GTEST_SKIP() << "LibreOffice not installed (libreoffice-writer-nogui): its reading not checked";
    // A private profile under `Dir` keeps the conversion apart from any user profile; the output
    // lands in `Dir/lo` under the input's base name.
    RunOutput("soffice -env:UserInstallation=file://" + Dir + "/lo-profile --headless --convert-to fodt --outdir '" +
              Dir + "/lo' '" + rtf + "' >/dev/null 2>&1");
    const std::string fodt = LoadFileBytes(Dir + "/lo/hello.fodt");
    ASSERT_FALSE(fodt.empty());
    char want[32];
    // The low byte of `keyword` is printed first as the red component, then green and blue,
    // matching the `#rrggbb` form that `fodt` uses.
    std::snprintf(want, sizeof want, "fo:color=\"#%02x%02x%02x\"", keyword & 0xFF, (keyword >> 8) & 0xFF,
                  (keyword >> 16) & 0xFF);
    EXPECT_NE(fodt.find(want), std::string::npos) << want;
    EXPECT_NE(fodt.find(">return<"), std::string::npos);  // the keyword in a span of its own
}

TEST_F(RichWindow, RichSavedAsTextOrHtmlReopensAsText)
{
    TRichEditorForm* f = OpenLetter();
    ASSERT_NE(f, nullptr);
    const std::string txt = Files + "letter.txt";
    // Here the `.txt` name, with the same filter index 3 as the RTF case above, makes the document
    // reopen as text.
    Dialogs().AnswerSaveDialog(txt, 3);
    Host().Execute("SaveAs");
    EXPECT_TRUE(Errors().empty());
    // The reader's last paragraph mark leaves an empty last line.
    EXPECT_EQ(LoadFileBytes(txt).rfind("plain bold end\nsecond red\n", 0), 0u);
    // The rich tab is replaced rather than joined by a text tab, so the count stays 1.
    ASSERT_EQ(Main->Documents().size(), 1u);
    ASSERT_NE(Doc(0), nullptr);
    EXPECT_EQ(Doc(0)->SaveDialog.FileName, txt);
}

TEST_F(RichWindow, AFailedTextSaveLeavesTheEditorRich)
{
    TRichEditorForm* f = OpenLetter();
    ASSERT_NE(f, nullptr);
    // Creating and then removing the folder ensures the path under it does not exist, so the text
    // save must fail.
    const std::string gone = Files + "gone/";
    ::mkdir(gone.c_str(), 0700);
    ::rmdir(gone.c_str());
    Dialogs().AnswerSaveDialog(gone + "x.txt", 3).AnswerShowException();
    Host().Execute("SaveAs");
    EXPECT_EQ(Errors().size(), 1u);
    ASSERT_EQ(RichActive(), f);
    // After the failed save the form still edits rich text, not plain text.
    EXPECT_FALSE(f->EasyRichEdit->PlainText);
    EXPECT_EQ(Host().ActionTag("SaveAs"), 100);
}

TEST_F(RichWindow, SaveAllOverATextSavedAsRtfReplacesItsTab)
{
    Start();
    Host().Execute("NewFile");
    ASSERT_NE(Active(), nullptr);
    Active()->EasyEdit->Lines().SetText("hello\n");
    Host().Execute("NewRTFFile");
    TRichEditorForm* rich = RichActive();
    ASSERT_NE(rich, nullptr);
    rich->EasyRichEdit->Lines().SetText("rich\n");
    const size_t count = Main->Documents().size();
    // Answers are used in document order: the text document gets `t.rtf` at filter 3 and the rich
    // one gets `r.rtf` at filter 1.
    Dialogs().AnswerSaveDialog(Files + "t.rtf", 3);
    Dialogs().AnswerSaveDialog(Files + "r.rtf", 1);
    // Any other unnamed documents from the start options are saved too.
    for (size_t i = 2; i < count; ++i)
        Dialogs().AnswerSaveDialog(Files + "other" + std::to_string(i) + ".txt", 1);
    Host().Execute("SaveAll");
    EXPECT_TRUE(Errors().empty());
    // Saving the text document as RTF swaps its tab for a rich one, so the document count does not
    // grow.
    EXPECT_EQ(Main->Documents().size(), count);
    std::vector<std::string> captions = TabCaptions();
    EXPECT_NE(std::find(captions.begin(), captions.end(), "t.rtf"), captions.end());
    EXPECT_NE(std::find(captions.begin(), captions.end(), "r.rtf"), captions.end());
    EXPECT_EQ(LoadFileBytes(Files + "r.rtf").rfind("{\\rtf1", 0), 0u);
}

TEST_F(RichWindow, TheCloseQuestionCoversRichDocuments)
{
    TRichEditorForm* f = OpenLetter();
    ASSERT_NE(f, nullptr);
    f->EasyRichEdit->SetCaretPos({0, 0});
    Type(f->EasyRichEditHost, Qt::Key_X, "x");
    EXPECT_TRUE(f->Modified());
    // Cancel keeps the modified document open; the later No closes it without saving.
    Dialogs().AnswerMessageDlg(mrCancel);
    Host().Execute("FileClose");
    EXPECT_EQ(Main->Documents().size(), 1u);
    Dialogs().AnswerMessageDlg(mrNo);
    Host().Execute("FileClose");
    EXPECT_EQ(Main->Documents().size(), 0u);
}

TEST_F(RichWindow, TheBarsFontBoxesFormatTheCaretAndFollowIt)
{
    TRichEditorForm* f = OpenLetter();
    ASSERT_NE(f, nullptr);
    f->EasyRichEdit->SetCaretPos({2, 0});
    // Calls the selection handler directly so that the bar's font boxes are refreshed from the
    // caret's attributes.
    f->EasyRichEditSelectionChanged();
    EXPECT_EQ(Main->uiBarFontNameCombo->currentText().toStdString(), "Arial");
    EXPECT_EQ(Main->uiBarFontSizeCombo->currentText().toStdString(), "10");
    EXPECT_TRUE(Main->uiBarColorComboFont->UseCustomColor());
    Main->uiBarFontNameCombo->setEditText("Courier New");
    Host().Execute("ChangeFont");
    EXPECT_EQ(f->EasyRichEdit->GetCurrentAttributes().Name(), "Courier New");
    Main->uiBarFontSizeCombo->setEditText("14");
    Host().Execute("ChangeFontSize");
    EXPECT_EQ(f->EasyRichEdit->GetCurrentAttributes().Size(), 14);
    Host().Execute("IncreaseFontSize");
    // IncreaseFontSize updates both the size box and the caret attributes, here from 14 to 15.
    EXPECT_EQ(Main->uiBarFontSizeCombo->currentText().toStdString(), "15");
    EXPECT_EQ(f->EasyRichEdit->GetCurrentAttributes().Size(), 15);
    Main->uiBarFontSizeCombo->setEditText("999");
    Host().Execute("IncreaseFontSize");
    // At 999 the increase leaves the size box unchanged.
    EXPECT_EQ(Main->uiBarFontSizeCombo->currentText().toStdString(), "999");
    const int index = Main->uiBarColorComboFont->findData(QVariant::fromValue<qint64>(clRed));
    ASSERT_GE(index, 0);
    Main->uiBarColorComboFont->setCurrentIndex(index);
    // `setCurrentIndex` does not emit `activated`, which Qt raises only for user choices, so the
    // signal is emitted here to reach the handler.
    emit Main->uiBarColorComboFont->activated(index);
    EXPECT_EQ(f->EasyRichEdit->GetCurrentAttributes().Color(), clRed);
    // A size that is no number reaches the error box and changes nothing.
    Main->uiBarFontSizeCombo->setEditText("big");
    Dialogs().AnswerShowException();
    Host().Execute("ChangeFontSize");
    EXPECT_EQ(Errors().size(), 1u);
    // The size stays at the 15 set earlier.
    EXPECT_EQ(f->EasyRichEdit->GetCurrentAttributes().Size(), 15);
}

} // namespace
} // namespace pendrel::apptest


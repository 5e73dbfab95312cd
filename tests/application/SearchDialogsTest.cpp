// Tests of the find, replace and go-to dialogs, the history combo and the colour box.
#include "AppFixture.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "application/dialogs/EasyColorBox.h"
#include "application/dialogs/EasyGoToDlg.h"
#include "application/dialogs/EasyHistoryEditor.h"
#include "application/dialogs/EasyReplDlg.h"
#include "application/dialogs/EasySearchDlg.h"
#include "editor/base/EasyProps.h"
#include "editor/base/EasyUtils.h"
#include "platform/qt/QtDialogs.h"
#include "platform/qt/QtText.h"

using namespace pendrel;
using namespace pendrel::apptest;

namespace {

using SearchDialogs = AppFixture;

// Every test shares this one global settings object, so each test below resets it before use and
// values left by an earlier test do not carry over.
TEasySearchSettings& S() { return GlobalSearchSettings(); }

// Every setting, as text, to see which of them a dialog changed.
std::vector<std::string> Snapshot()
{
    // Fourteen entries in a fixed order: 0 is the text to find, 1 the replacement, 2
    // prompt-on-replace, then case, whole word, regex, direction, scope, origin, and through 13,
    // the go-to line. The expected vectors below rely on these positions.
    const TEasySearchSettings& s = S();
    return {s.TextToFind(),
            s.ReplaceWith(),
            std::to_string(s.PromptOnReplace()),
            std::to_string(s.CaseSensitive()),
            std::to_string(s.WholeWordsOnly()),
            std::to_string(s.RegularExpr()),
            std::to_string(static_cast<int>(s.Direction())),
            std::to_string(static_cast<int>(s.Scope())),
            std::to_string(static_cast<int>(s.Origin())),
            std::to_string(s.ShowNotFound()),
            std::to_string(s.ReplaceAll()),
            std::to_string(s.InReplace()),
            std::to_string(s.FirstSearch()),
            std::to_string(s.GotoLineNumber())};
}

void StartSettings()
{
    TEasySearchSettings& s = S();
    s.SetDefaults();
    s.SetTextToFind("old");
    s.SetReplaceWith("with");
    s.SetPromptOnReplace(true);
    s.SetReplaceAll(true);
    s.SetGotoLineNumber(12);
}

// sendEvent delivers both events synchronously to the given widget, so no window focus or event
// loop run is needed. The events stay owned by this stack frame.
void PressKey(QWidget* Target, int Key)
{
    QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier);
    QCoreApplication::sendEvent(Target, &press);
    QKeyEvent release(QEvent::KeyRelease, Key, Qt::NoModifier);
    QCoreApplication::sendEvent(Target, &release);
}

// Reads the combo's entries from top to bottom as std::string, so whole lists compare with one
// EXPECT_EQ.
std::vector<std::string> Items(const TEasyHistoryEditor& Box)
{
    std::vector<std::string> out;
    for (int i = 0; i < Box.count(); ++i)
        out.push_back(FromQString(Box.itemText(i)));
    return out;
}

std::string StoredHistory(const std::string& Name)
{
    const TVariant v = ReadVariantValue(RegistryRoot + "History", Name, TVariant(std::string("<none>")));
    return v.IsString() ? v.AsString() : "<not text>";
}

// Checks each form's name, caption, size, 11-pixel font, a default button that is marked default,
// and a cancel button. It then checks exact geometry and texts of the replace and go-to forms.
TEST_F(SearchDialogs, FormsHaveTheirCaptionsSizesAndControls)
{
    struct Case {
        std::unique_ptr<TQtFixedForm> Form;
        const char* Name;
        const char* Caption;
        int Width, Height;
    };
    Case cases[] = {
        {std::make_unique<TFrmFindDlg>(), "TFrmFindDlg", "Find Text", 373, 236},
        {std::make_unique<TFrmReplDlg>(), "TFrmReplDlg", "Replace With", 374, 268},
        {std::make_unique<TFrmGoToDlg>(), "TFrmGoToDlg", "Goto Line", 245, 78},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Form->FormName(), c.Name);
        EXPECT_EQ(FromQString(c.Form->windowTitle()), c.Caption);
        EXPECT_EQ(c.Form->width(), c.Width);
        EXPECT_EQ(c.Form->height(), c.Height);
        EXPECT_EQ(c.Form->font().pixelSize(), 11);
        EXPECT_TRUE(c.Form->DefaultButton() && c.Form->DefaultButton()->isDefault());
        EXPECT_NE(c.Form->CancelButton(), nullptr);
    }
    // These static casts rely on the array order: index 1 holds the replace form and index 2 the
    // go-to form.
    auto& repl = static_cast<TFrmReplDlg&>(*cases[1].Form);
    EXPECT_EQ(repl.btReplaceAll->geometry(), QRect(118, 8, 78, 25));
    EXPECT_EQ(repl.btOK->geometry(), QRect(38, 8, 75, 25));
    EXPECT_EQ(repl.plButtons->geometry(), QRect(0, 227, 374, 41));
    EXPECT_EQ(FromQString(repl.btReplaceAll->text()), "Replace &All");
    EXPECT_EQ(FromQString(repl.lbTextToFind->text()), "&Text to Find");
    // The buddy link lets the label's "&" shortcut move focus to the replace combo.
    EXPECT_EQ(repl.lbReplaceWith->buddy(), repl.cbReplaceWith);
    EXPECT_EQ(repl.rgScope->ItemIndex(), 0);
    EXPECT_EQ(repl.rgOrigin->ItemIndex(), 1);
    auto& go = static_cast<TFrmGoToDlg&>(*cases[2].Form);
    EXPECT_EQ(FromQString(go.lbEnterNewLineNamber->text()), "&Enter new line number:");
    EXPECT_EQ(go.cbNewLineNumber->geometry(), QRect(148, 8, 90, 21));
}

// OK writes only the fields bound to the find form. Positions 1, 2 and 9 through 13 must keep
// their before values, so the replacement text, prompt, replace-all and go-to line survive a find.
TEST_F(SearchDialogs, FindOkChangesOnlyTheBoundSettings)
{
    StartSettings();
    const std::vector<std::string> before = Snapshot();
    TFrmFindDlg form;
    EXPECT_EQ(form.cbTextToFind->Text(), "old");
    EXPECT_TRUE(form.rbForward->isChecked());
    form.cbTextToFind->SetText("new");
    form.cbCaseSensitive->setChecked(true);
    form.cbWholeWord->setChecked(true);
    form.cbRegularExpr->setChecked(true);
    form.rbBackward->setChecked(true);
    form.rgScope->SetItemIndex(1);
    form.rgOrigin->SetItemIndex(0);
    form.btOK->click();
    EXPECT_EQ(form.ModalResult(), mrOk);
    std::vector<std::string> after = Snapshot();
    // Positions 3 to 5 are the three checkboxes and 6 is direction, 1 for backward. Positions 7
    // and 8 are scope and origin, as set on the form above.
    const std::vector<std::string> expected = {"new", before[1], before[2], "1", "1", "1", "1", "1", "0",
                                               before[9], before[10], before[11], before[12], before[13]};
    EXPECT_EQ(after, expected);
}

// Replace All returns mrAll and sets ReplaceAll; OK returns mrOk and clears it. Both store the
// typed texts and the prompt choice. Cancel stores nothing, so ReplaceAll keeps the true from
// StartSettings and the whole snapshot is unchanged.
TEST_F(SearchDialogs, ReplaceButtonsSetReplaceAll)
{
    struct Case {
        const char* Button;
        int Result;
        bool Changed;
        bool ReplaceAll;
    };
    for (const Case& c : {Case{"all", mrAll, true, true}, Case{"ok", mrOk, true, false}, Case{"cancel", mrCancel, false, true}}) {
        SCOPED_TRACE(c.Button);
        // Settings are reset inside the loop because the previous case's button may have changed
        // them.
        StartSettings();
        const std::vector<std::string> before = Snapshot();
        TFrmReplDlg form;
        EXPECT_EQ(form.cbReplaceWith->Text(), "with");
        EXPECT_TRUE(form.chbPromptOnReplace->isChecked());
        form.cbTextToFind->SetText("a");
        form.cbReplaceWith->SetText("b");
        form.chbPromptOnReplace->setChecked(false);
        // Picks the button from the case label: "all" gives Replace All, "ok" gives OK, and
        // anything else gives Cancel.
        QPushButton* button = std::string(c.Button) == "all" ? form.btReplaceAll
                              : std::string(c.Button) == "ok" ? form.btOK
                                                              : form.btCancel;
        button->click();
        EXPECT_EQ(form.ModalResult(), c.Result);
        EXPECT_EQ(S().ReplaceAll(), c.ReplaceAll);
        if (c.Changed) {
            EXPECT_EQ(S().TextToFind(), "a");
            EXPECT_EQ(S().ReplaceWith(), "b");
            EXPECT_FALSE(S().PromptOnReplace());
        } else {
            EXPECT_EQ(Snapshot(), before);
        }
    }
}

TEST_F(SearchDialogs, GoToRefusesANonInteger)
{
    StartSettings();
    TFrmGoToDlg form;
    EXPECT_EQ(form.cbNewLineNumber->Text(), "12");
    form.show();
    QCoreApplication::processEvents();
    form.cbNewLineNumber->SetText("abc");
    // Queues the reply that the test dialog service gives to the error box raised by the bad
    // value.
    Dialogs().AnswerMessageDlg(mrOk);
    form.btOk->click();
    EXPECT_EQ(Dialogs().LastCall().Text, "'abc' is not a valid integer value");
    EXPECT_EQ(Dialogs().LastCall().DlgType, TMsgDlgType::mtError);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.ModalResult(), 0);
    EXPECT_EQ(S().GotoLineNumber(), 12);
    form.cbNewLineNumber->SetText("-2147483648");
    form.btOk->click();
    EXPECT_EQ(form.ModalResult(), mrOk);
    // Written as -2147483647 - 1 because 2147483648 does not fit in int, so negating that literal
    // would not give an int.
    EXPECT_EQ(S().GotoLineNumber(), -2147483647 - 1);
}

// A history is stored under the form name without its leading T plus the control name, for example
// "FrmReplDlg" + "cbTextToFind". Its value holds one line per entry ending "\r\n". The values are
// read only after the block has destroyed the dialogs.
TEST_F(SearchDialogs, HistoriesAreStoredByFormAndControlName)
{
    S().SetDefaults();
    {
        TFrmReplDlg repl;
        repl.cbTextToFind->SetText("one");
        repl.cbTextToFind->AddToHistory();
        repl.cbReplaceWith->SetText("two");
        repl.cbReplaceWith->AddToHistory();
        TFrmFindDlg find;
        find.cbTextToFind->SetText("three");
        find.cbTextToFind->AddToHistory();
        TFrmGoToDlg go;
        go.cbNewLineNumber->SetText("4");
        go.cbNewLineNumber->AddToHistory();
    }
    EXPECT_EQ(StoredHistory("FrmReplDlgcbTextToFind"), "one\r\n");
    EXPECT_EQ(StoredHistory("FrmReplDlgcbReplaceWith"), "two\r\n");
    EXPECT_EQ(StoredHistory("FrmFindDlgcbTextToFind"), "three\r\n");
    EXPECT_EQ(StoredHistory("FrmGoToDlgcbNewLineNumber"), "4\r\n");
    // The next dialog offers them.
    TFrmReplDlg again;
    // A new replace form loads its combo from the stored value, so it offers "two" at once.
    EXPECT_EQ(Items(*again.cbReplaceWith), (std::vector<std::string>{"two"}));
}

// History starts as "bar", "foo". Typing "FOO" and pressing Enter puts "FOO" on top and drops
// "foo", so an existing entry that differs only in case is replaced. Enter also closes the form
// with mrOk and stores the text.
TEST_F(SearchDialogs, EnterMovesTheTypedTextToTheTopAndPressesOk)
{
    WriteVariantValue(RegistryRoot + "History", "FrmFindDlgcbTextToFind", TVariant(std::string("bar\r\nfoo\r\n")));
    S().SetDefaults();
    TFrmFindDlg form;
    EXPECT_EQ(Items(*form.cbTextToFind), (std::vector<std::string>{"bar", "foo"}));
    form.cbTextToFind->SetText("FOO");
    PressKey(form.cbTextToFind->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(Items(*form.cbTextToFind), (std::vector<std::string>{"FOO", "bar"}));
    EXPECT_EQ(form.ModalResult(), mrOk);
    EXPECT_EQ(S().TextToFind(), "FOO");
}

// Escape gives mrCancel, and the typed "zz" is never stored, leaving "old" from StartSettings.
TEST_F(SearchDialogs, EscapePressesCancel)
{
    StartSettings();
    TFrmFindDlg form;
    form.cbTextToFind->SetText("zz");
    PressKey(form.cbTextToFind->lineEdit(), Qt::Key_Escape);
    EXPECT_EQ(form.ModalResult(), mrCancel);
    EXPECT_EQ(S().TextToFind(), "old");
}

// A non-text value gives an empty list, and a bare "\n" or "\r" each end a line. An empty line in
// the middle is kept, but the final "\r\n" adds no empty item, so "a\r\n\r\nb\r\n" gives three
// entries. All 100000 lines of a long history load.
TEST_F(SearchDialogs, StoredHistoryOfAnyShape)
{
    struct Case {
        const char* Name;
        TVariant Stored;
        std::vector<std::string> Expected;
    };
    const Case cases[] = {
        {"a number", TVariant(42), {}},
        {"bare LF and CR", TVariant(std::string("a\nb\rc")), {"a", "b", "c"}},
        {"empty lines kept", TVariant(std::string("a\r\n\r\nb\r\n")), {"a", "", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Neither the box nor its owner has an object name here, so the box reads the value named
        // "Default".
        WriteVariantValue(RegistryRoot + "History", "Default", c.Stored);
        QWidget owner;
        TEasyHistoryEditor box(&owner);
        box.LoadHistory();
        EXPECT_EQ(Items(box), c.Expected);
    }
    std::string many;
    for (int i = 0; i < 100000; ++i)
        many += std::to_string(i) + "\r\n";
    WriteVariantValue(RegistryRoot + "History", "Default", TVariant(many));
    QWidget owner;
    TEasyHistoryEditor box(&owner);
    box.LoadHistory();
    EXPECT_EQ(box.count(), 100000);
}

// With the registry off, the history goes to the named file as a line of the owner's name plus the
// box's name, "=" and the value. Here "Form1cbFind" is written with an empty value by the time the
// box is destroyed.
TEST_F(SearchDialogs, FileHistory)
{
    const std::string file = Dir + "/history.ini";
    QWidget owner;
    owner.setObjectName(QStringLiteral("Form1"));
    {
        TEasyHistoryEditor box(&owner);
        box.setObjectName(QStringLiteral("cbFind"));
        box.SetStoreInRegistry(false);
        box.SetFileName(file);
        EXPECT_EQ(box.GetHistoryName(), "Form1cbFind");
    }
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "Form1cbFind=\r\n");
    // Odd and foreign hex digits decode without reading past the end.
    for (const char* stored : {"Form1cbFind=61620D0A6", "Form1cbFind=zz61"}) {
        WriteAll(file, std::string(stored) + "\r\n");
        TEasyHistoryEditor box(&owner);
        box.setObjectName(QStringLiteral("cbFind"));
        box.SetStoreInRegistry(false);
        box.SetFileName(file);
        box.LoadHistory();
        // These short values yield at most two entries, whatever trails or leads the digits.
        EXPECT_LE(box.count(), 2);
    }
}

// The box lists the 52 named colours plus a final "Custom" entry. A listed value selects its name,
// shown without the "cl" prefix. An unlisted value selects "Custom", keeps that value and labels
// it "$" plus eight hex digits. Without the custom entry, that value selects nothing and
// SelectedColor gives -1, which ColorLabel names "Automatic".
TEST_F(SearchDialogs, ColorBoxSelection)
{
    TEasyColorBox box;
    EXPECT_EQ(box.count(), 53);
    box.SetSelectedColor(0x000080);
    EXPECT_EQ(FromQString(box.currentText()), "Maroon");
    EXPECT_EQ(TEasyColorBox::ColorLabel(box.ItemColor(box.currentIndex())), "clMaroon");
    box.SetSelectedColor(0x123456);
    EXPECT_EQ(box.currentIndex(), box.count() - 1);
    EXPECT_EQ(FromQString(box.currentText()), "Custom");
    EXPECT_EQ(box.CustomColor(), 0x123456);
    EXPECT_EQ(TEasyColorBox::ColorLabel(box.ItemColor(box.currentIndex())), "$00123456");
    TEasyColorBox plain;
    plain.SetUseCustomColor(false);
    EXPECT_EQ(plain.count(), 52);
    plain.SetSelectedColor(0x123456);
    EXPECT_EQ(plain.currentIndex(), -1);
    EXPECT_EQ(plain.SelectedColor(), -1);
    EXPECT_EQ(TEasyColorBox::ColorLabel(-1), "Automatic");
    int count = 0;
    // EasyColorTable returns the named colour list and writes its length into count through the
    // reference.
    const TEasyColorName* table = EasyColorTable(count);
    EXPECT_EQ(count, 52);
    EXPECT_STREQ(table[0].Name, "clBlack");
    EXPECT_STREQ(table[51].Name, "clWindowText");
}

// The editor runs the registered forms by name through the Qt dialog service.
TEST_F(SearchDialogs, RegisteredFormsRunByName)
{
    // Registration lets ShowModal build the search forms from their names. The Qt service is
    // installed for this test only and the previous one is put back afterwards.
    RegisterSearchDialogs();
    StartSettings();
    auto previous = SetDialogService(CreateQtDialogService());
    // The zero-delay timer fires once control returns to the event loop, which happens while
    // ShowModal has the form up. It fills in the form and confirms it. If the active modal widget
    // is not a find form, nothing is clicked.
    QTimer::singleShot(0, [] {
        if (auto* form = dynamic_cast<TFrmFindDlg*>(QApplication::activeModalWidget())) {
            form->cbTextToFind->SetText("typed");
            form->btOK->click();
        }
    });
    const int result = pendrel::Dialogs().ShowModal("TFrmFindDlg");
    // The previous service is restored before the checks, so later tests get it back whatever the
    // result.
    SetDialogService(std::move(previous));
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(S().TextToFind(), "typed");
}

// The search commands reach the active text document's editor and its dialogs.
TEST_F(SearchDialogs, ActionsReachTheEditor)
{
    Start({File("a.txt", "one needle\ntwo\nthree needle\nfour\n")});
    S().SetDefaults();
    struct Case {
        const char* Action;
        const char* Form;
        int Result;
        std::function<void()> Fill;
        TPoint Caret;
    };
    const Case cases[] = {
        {"Find", "TFrmFindDlg", mrOk, [] { S().SetTextToFind("needle"); }, {10, 0}},
        {"FindNextOccurence", nullptr, 0, nullptr, {12, 2}},
        {"GoToLine", "TFrmGoToDlg", mrOk, [] { S().SetGotoLineNumber(4); }, {12, 3}},
        {"Replace", "TFrmReplDlg", mrAll,
         [] {
             S().SetTextToFind("needle");
             S().SetReplaceWith("pin");
             S().SetPromptOnReplace(false);
             S().SetReplaceAll(true);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Action);
        if (c.Form)
            Dialogs().AnswerShowModal(c.Result).WhileAsked(c.Fill);
        ASSERT_TRUE(Host().ActionEnabled(c.Action));
        Host().Execute(c.Action);
        if (c.Form) {
            // LastCall().Text holds the form name that was passed to ShowModal.
            EXPECT_EQ(Dialogs().LastCall().Text, c.Form);
        }
        // The caret after Replace All is not checked; its effect is checked on the document lines
        // below.
        if (std::string(c.Action) != "Replace") {
            EXPECT_EQ(Main->ActiveEditor(false).GetCaretPos(), c.Caret);
        }
    }
    TCustomEasyEdit& e = Main->ActiveEditor(false);
    EXPECT_EQ(e.Lines().Get(0), "one pin");
    EXPECT_EQ(e.Lines().Get(2), "three pin");
    // FindIncremental opens no dialog; it only switches the editor into incremental search.
    Host().Execute("FindIncremental");
    EXPECT_TRUE(e.IncSearchActive());
}

} // namespace

// The dialog service: captions, Qt name filters, the scripted service and the Qt dialogs driven offscreen.
#include <gtest/gtest.h>

#include <QComboBox>

#include <QApplication>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "platform/ScriptedDialogs.h"
#include "platform/Services.h"
#include "platform/qt/QtDialogs.h"

namespace pendrel {
namespace {

// Sets the application title for one test.
class TTitleScope {
public:
    // The constructor remembers the current title and sets the new one. The destructor puts the
    // old title back even when an ASSERT ends the test early.
    explicit TTitleScope(const std::string& Title) : FSaved(ApplicationTitle()) { SetApplicationTitle(Title); }
    ~TTitleScope() { SetApplicationTitle(FSaved); }

private:
    std::string FSaved;
};

TEST(DialogCaptions, FollowTheMessageType)
{
    TTitleScope title("Pendrel Editor");
    // mtCustom has no caption of its own and takes the application title set above.
    const std::pair<TMsgDlgType, const char*> cases[] = {
        {TMsgDlgType::mtWarning, "Warning"},
        {TMsgDlgType::mtError, "Error"},
        {TMsgDlgType::mtInformation, "Information"},
        {TMsgDlgType::mtConfirmation, "Confirm"},
        {TMsgDlgType::mtCustom, "Pendrel Editor"},
    };
    for (const auto& [type, caption] : cases)
        EXPECT_EQ(MessageDlgCaption(type), caption);
}

TEST(DialogFilters, BecomeQtNameFilters)
{
    struct Case {
        std::string Filter;
        QStringList Expect;
    };
    // A filter is made of description|patterns pairs separated by pipes. Patterns are split on
    // semicolons, with blanks and spaces dropped, and *.* becomes *. A trailing parenthesised list
    // in the description is replaced by the patterns, while one earlier in the text stays. An
    // empty pattern becomes (*), and a description left without patterns at the end is dropped.
    const Case cases[] = {
        {"Text files (*.txt)|*.txt", {"Text files (*.txt)"}},
        {"All files (*.*)|*.*", {"All files (*)"}},
        // The pattern part rules: the description's own list may be wrong or incomplete.
        {"Web pages (*.htm)|*.htm;*.html| Any file |*.*", {"Web pages (*.htm *.html)", "Any file (*)"}},
        {"Sources|*.c; *.h;;*.cpp", {"Sources (*.c *.h *.cpp)"}},
        {"C (header) files (*.h)|*.h", {"C (header) files (*.h)"}},
        {"No pattern|", {"No pattern (*)"}},
        {"|*.x", {"(*.x)"}},
        {"Paired|*.a|Unpaired", {"Paired (*.a)"}},
        {"", {}},
        {"Caf\xE9 files|*.caf", {QString::fromUtf8("Caf\u00E9 files (*.caf)")}},
    };
    // For example, "Sources|*.c; *.h;;*.cpp" splits into *.c, *.h and *.cpp after the space and
    // the empty segment are dropped, giving "Sources (*.c *.h *.cpp)".
    for (const Case& c : cases)
        EXPECT_EQ(QtNameFilters(c.Filter), c.Expect) << c.Filter;
}

// ---- the scripted service -----------------------------------------------------------

// Collects the failures of the scripted service instead of failing the test.
class ScriptedDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Failures the scripted service reports during the test land in Failures, so tests can
        // check the exact messages instead of failing.
        TScriptedDialogs::SetFailureReporter([this](const std::string& F) { Failures.push_back(F); });
    }
    void TearDown() override
    {
        // This puts back a reporter that fails the running test. The collecting lambda holds this,
        // so it must not outlive the fixture.
        TScriptedDialogs::SetFailureReporter([](const std::string& F) { ADD_FAILURE() << F; });
    }
    std::vector<std::string> Failures;
};

TEST_F(ScriptedDialogsTest, AnswersInOrderAndRecordsEveryCall)
{
    TTitleScope title("Pendrel Editor");
    // Answers are used in the order they were queued, and each call must match the kind that is
    // next in line.
    auto dialogs = TScriptedDialogs::Install();
    TFontDialogParams bigFont;
    bigFont.Name = "Arial";
    bigFont.Size = 14;
    // There are ten answers for the ten calls below. CancelInputQuery and Cancel(dkColorDialog)
    // make those calls return false. The 2 given with the open answer is the filter index handed
    // back.
    dialogs->AnswerMessageDlg(mrNo)
        .AnswerShowMessage()
        .AnswerInputQuery("42")
        .CancelInputQuery()
        .AnswerOpenDialog({"/tmp/a.txt", "/tmp/b.txt"}, 2)
        .AnswerSaveDialog("/tmp/c.rtf")
        .AnswerFontDialog(bigFont)
        .AnswerColorDialog(clRed)
        .Cancel(TDialogKind::dkColorDialog)
        .AnswerShowModal(mrYes);

    EXPECT_EQ(MessageDlg("Save changes ?", TMsgDlgType::mtConfirmation,
                         {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel}),
              mrNo);
    ShowMessage("Done");
    std::string value = "1";
    EXPECT_TRUE(Dialogs().InputQuery("Go to", "Line number:", value));
    EXPECT_EQ(value, "42");
    // A cancelled query leaves value as it was.
    EXPECT_FALSE(Dialogs().InputQuery("Go to", "Line number:", value));
    EXPECT_EQ(value, "42");

    TFileDialogParams open;
    open.Filter = "Text|*.txt|All|*.*";
    open.FilterIndex = 1;
    open.AllowMultiSelect = true;
    EXPECT_TRUE(Dialogs().OpenDialog(open));
    // FileName is the first of the chosen files, and Files holds all of them in order.
    EXPECT_EQ(open.FileName, "/tmp/a.txt");
    EXPECT_EQ(open.Files, (std::vector<std::string>{"/tmp/a.txt", "/tmp/b.txt"}));
    EXPECT_EQ(open.FilterIndex, 2);
    TFileDialogParams save;
    save.FilterIndex = 3;
    EXPECT_TRUE(Dialogs().SaveDialog(save));
    EXPECT_EQ(save.FileName, "/tmp/c.rtf");
    // The save answer gave no filter index, so the index passed in survives.
    EXPECT_EQ(save.FilterIndex, 3);  // 0 in the answer keeps the index asked

    TFontDialogParams font;
    EXPECT_TRUE(Dialogs().FontDialog(font));
    EXPECT_EQ(font.Name, "Arial");
    EXPECT_EQ(font.Size, 14);
    // clBlack is what the call is recorded with, and the answer then replaces it.
    TColor color = clBlack;
    EXPECT_TRUE(Dialogs().ColorDialog(color));
    EXPECT_EQ(color, clRed);
    // The cancelled colour dialog leaves color at clRed.
    EXPECT_FALSE(Dialogs().ColorDialog(color));
    EXPECT_EQ(color, clRed);
    EXPECT_EQ(Dialogs().ShowModal("FormPreferences"), mrYes);

    const auto& calls = dialogs->Calls();
    // Calls keeps what each call was asked with, before the answer changed anything. For example,
    // calls[2].Value is the "1" passed in and calls[7].Color is clBlack.
    ASSERT_EQ(calls.size(), 10u);
    // MessageDlg's caption comes from its type, while ShowMessage takes the application title.
    EXPECT_EQ(calls[0].Caption, "Confirm");
    EXPECT_EQ(calls[0].Text, "Save changes ?");
    EXPECT_TRUE(calls[0].Buttons.Contains(TMsgDlgBtn::mbCancel));
    EXPECT_EQ(calls[1].Kind, TDialogKind::dkShowMessage);
    EXPECT_EQ(calls[1].Caption, "Pendrel Editor");
    EXPECT_EQ(calls[2].Caption, "Go to");
    EXPECT_EQ(calls[2].Text, "Line number:");
    EXPECT_EQ(calls[2].Value, "1");
    EXPECT_EQ(calls[4].File.Filter, "Text|*.txt|All|*.*");
    EXPECT_EQ(calls[4].File.FilterIndex, 1);
    EXPECT_EQ(calls[7].Color, clBlack);
    // ShowModal is recorded with the form name as its text.
    EXPECT_EQ(calls[9].Text, "FormPreferences");
    EXPECT_EQ(dialogs->Pending(), 0u);
    EXPECT_TRUE(Failures.empty());
}

TEST_F(ScriptedDialogsTest, UnscriptedCallFailsAndCancels)
{
    {
        // No answers are queued, so both calls below are unscripted.
        auto dialogs = TScriptedDialogs::Install();
        // An unscripted MessageDlg reports a failure and answers mrCancel.
        EXPECT_EQ(MessageDlg("Overwrite ?", TMsgDlgType::mtWarning, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}), mrCancel);
        TFileDialogParams params;
        params.FileName = "kept";
        // An unscripted SaveDialog reports a failure, returns false and leaves params untouched.
        EXPECT_FALSE(Dialogs().SaveDialog(params));
        EXPECT_EQ(params.FileName, "kept");
        // Unscripted calls are still recorded.
        EXPECT_EQ(dialogs->Calls().size(), 2u);
    }
    // The check runs after the scope closes, so anything the destructor reports is included.
    ASSERT_EQ(Failures.size(), 2u);
    EXPECT_EQ(Failures[0], "unscripted MessageDlg \"Overwrite ?\"");
    EXPECT_EQ(Failures[1], "unscripted SaveDialog");
}

TEST_F(ScriptedDialogsTest, CallOutOfStepFailsAndKeepsTheAnswer)
{
    {
        auto dialogs = TScriptedDialogs::Install();
        dialogs->AnswerShowModal(mrOk);
        // This call is out of step, since ShowModal is next in line. It is reported, but the
        // ShowModal answer stays queued.
        ShowMessage("Surprise");
        // The kept answer still reaches the ShowModal that follows.
        EXPECT_EQ(Dialogs().ShowModal("FormAbout"), mrOk);
    }
    ASSERT_EQ(Failures.size(), 1u);
    EXPECT_EQ(Failures[0], "unscripted ShowMessage \"Surprise\" while ShowModal was scripted next");
}

TEST_F(ScriptedDialogsTest, AnswerNeverAskedFailsAtTheEndOfTheScope)
{
    {
        auto dialogs = TScriptedDialogs::Install();
        dialogs->AnswerMessageDlg(mrYes);
    }
    // The leftover answer is reported when dialogs is destroyed at the closing brace.
    EXPECT_EQ(Failures, std::vector<std::string>{"scripted MessageDlg was never asked"});
}

TEST_F(ScriptedDialogsTest, ScopeRestoresThePreviousService)
{
    IDialogService* before = &Dialogs();
    {
        auto outer = TScriptedDialogs::Install();
        // &*outer is the installed service itself, now the one Dialogs() returns.
        EXPECT_EQ(&Dialogs(), &*outer);
        {
            auto inner = TScriptedDialogs::Install();
            EXPECT_EQ(&Dialogs(), &*inner);
        }
        // Leaving the inner scope restores the outer service, so installs nest like a stack.
        EXPECT_EQ(&Dialogs(), &*outer);
    }
    EXPECT_EQ(&Dialogs(), before);
}

TEST_F(ScriptedDialogsTest, ReplacedInsideItsScopeIsReportedAndRestored)
{
    IDialogService* before = &Dialogs();
    {
        auto dialogs = TScriptedDialogs::Install();
        // Replacing the service inside the scope is reported when the scope ends, and the service
        // from before the scope is put back regardless.
        SetDialogService(nullptr);
    }
    EXPECT_EQ(&Dialogs(), before);
    EXPECT_EQ(Failures, std::vector<std::string>{"the scripted dialogs were replaced while in force"});
}

// ---- the Qt dialogs, driven offscreen -----------------------------------------------------

// Installs the Qt service for one test and puts the previous one back.
class QtDialogsTest : public ::testing::Test {
protected:
    void SetUp() override { FSaved = SetDialogService(CreateQtDialogService()); }
    void TearDown() override { SetDialogService(std::move(FSaved)); }

    // Once a modal dialog of type T is up, Act runs on it (a timer polls; a second at most).
    template <class T>
    void WhenShown(std::function<void(T&)> Act)
    {
        // The clock is shared so every copy of the poll measures from the same start.
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        auto poll = std::make_shared<std::function<void()>>();
        std::weak_ptr<std::function<void()>> self = poll;  // the test keeps the poll alive, not itself
        *poll = [=] {
            // Act runs inside the dialog's modal loop, which the blocking call after WhenShown
            // enters, so WhenShown must come first. An ASSERT in Act only returns from Act.
            if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
                Act(*dialog);
                return;
            }
            // After about a second without the dialog, the poll reports a failure and stops.
            if (clock->elapsed() > 1000) {
                ADD_FAILURE() << "no dialog appeared";
                return;
            }
            // Otherwise it checks again in 5 ms, handing a copy of the function to the timer.
            if (auto next = self.lock())
                QTimer::singleShot(5, *next);
        };
        // The first check runs once an event loop turns, which here happens inside the dialog's
        // own loop.
        QTimer::singleShot(0, *poll);
        FPolls.push_back(poll);
    }

private:
    std::unique_ptr<IDialogService> FSaved;
    // This holds every poll made during the test, which keeps each poll's weak self-reference
    // valid.
    std::vector<std::shared_ptr<std::function<void()>>> FPolls;
};

// Finds a button by its exact text, mnemonic ampersand included, or returns nullptr if none
// matches. It is needed where the box has no standard button for a choice, as for mbAll.
QAbstractButton* ButtonWithText(QMessageBox& Box, const QString& Text)
{
    for (QAbstractButton* b : Box.buttons())
        if (b->text() == Text)
            return b;
    return nullptr;
}

TEST_F(QtDialogsTest, MessageDlgShowsCaptionTextAndButtons)
{
    QString caption, text;
    Qt::TextFormat format = Qt::AutoText;
    int buttonCount = 0;
    bool yesIsDefault = false, cancelIsEscape = false;
    WhenShown<QMessageBox>([&](QMessageBox& box) {
        caption = box.windowTitle();
        text = box.text();
        format = box.textFormat();
        buttonCount = static_cast<int>(box.buttons().size());
        // With Yes, No and Cancel offered, Yes is the default button and Cancel answers Escape.
        yesIsDefault = box.defaultButton() == box.button(QMessageBox::Yes);
        cancelIsEscape = box.escapeButton() == box.button(QMessageBox::Cancel);
        box.button(QMessageBox::No)->click();
    });
    // The markup must be shown as written, and the byte string is converted to Qt text as the
    // expected text shows.
    const int result = MessageDlg("Save changes to <b>\xE9t\xE9.txt</b> ?", TMsgDlgType::mtConfirmation,
                                  {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbHelp});
    EXPECT_EQ(result, mrNo);
    EXPECT_EQ(caption, "Confirm");
    EXPECT_EQ(text, QString::fromUtf8("Save changes to <b>\u00E9t\u00E9.txt</b> ?"));
    // PlainText keeps the <b> tags from being rendered.
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(buttonCount, 3);  // no Help: there are no help files
    EXPECT_TRUE(yesIsDefault);
    EXPECT_TRUE(cancelIsEscape);
}

TEST_F(QtDialogsTest, MessageDlgAnswersEachButton)
{
    struct Case {
        TMsgDlgBtn Button;
        int Result;
    };
    // Each case clicks one button and expects its mr result.
    const Case cases[] = {
        {TMsgDlgBtn::mbOK, mrOk},         {TMsgDlgBtn::mbCancel, mrCancel},     {TMsgDlgBtn::mbAbort, mrAbort},
        {TMsgDlgBtn::mbRetry, mrRetry},   {TMsgDlgBtn::mbIgnore, mrIgnore},     {TMsgDlgBtn::mbAll, mrAll},
        {TMsgDlgBtn::mbNoToAll, mrNoToAll}, {TMsgDlgBtn::mbYesToAll, mrYesToAll},
    };
    // The same eight buttons are offered in every case, so only the click changes.
    const TMsgDlgButtons all = {TMsgDlgBtn::mbOK,     TMsgDlgBtn::mbCancel,  TMsgDlgBtn::mbAbort,
                                TMsgDlgBtn::mbRetry,  TMsgDlgBtn::mbIgnore,  TMsgDlgBtn::mbAll,
                                TMsgDlgBtn::mbNoToAll, TMsgDlgBtn::mbYesToAll};
    for (const Case& c : cases) {
        const TMsgDlgBtn wanted = c.Button;
        // wanted is copied so the lambda does not depend on the loop variable. One poll is
        // scheduled per case, just before its MessageDlg.
        WhenShown<QMessageBox>([&, wanted](QMessageBox& box) {
            QAbstractButton* button = nullptr;
            switch (wanted) {
            case TMsgDlgBtn::mbOK: button = box.button(QMessageBox::Ok); break;
            case TMsgDlgBtn::mbCancel: button = box.button(QMessageBox::Cancel); break;
            case TMsgDlgBtn::mbAbort: button = box.button(QMessageBox::Abort); break;
            case TMsgDlgBtn::mbRetry: button = box.button(QMessageBox::Retry); break;
            case TMsgDlgBtn::mbIgnore: button = box.button(QMessageBox::Ignore); break;
            // mbAll has no QMessageBox standard button, so it is found by its text.
            case TMsgDlgBtn::mbAll: button = ButtonWithText(box, "&All"); break;
            case TMsgDlgBtn::mbNoToAll: button = box.button(QMessageBox::NoToAll); break;
            // Only mbYesToAll is left for the default branch.
            default: button = box.button(QMessageBox::YesToAll); break;
            }
            ASSERT_NE(button, nullptr);
            button->click();
        });
        // mtCustom is used so the type adds no buttons of its own.
        EXPECT_EQ(MessageDlg("Replace ?", TMsgDlgType::mtCustom, all), c.Result);
    }
}

TEST_F(QtDialogsTest, MessageDlgWithoutButtonsOffersOk)
{
    int buttons = 0;
    WhenShown<QMessageBox>([&](QMessageBox& box) {
        buttons = static_cast<int>(box.buttons().size());
        box.button(QMessageBox::Ok)->click();
    });
    // An empty button set still gets a single OK, so the box can be closed.
    EXPECT_EQ(MessageDlg("Note", TMsgDlgType::mtInformation, {}), mrOk);
    EXPECT_EQ(buttons, 1);
}

TEST_F(QtDialogsTest, ShowMessageIsCaptionedWithTheTitle)
{
    // ShowMessage takes no caption and is captioned with the application title.
    TTitleScope title("Pendrel Editor");
    QString caption;
    WhenShown<QMessageBox>([&](QMessageBox& box) {
        caption = box.windowTitle();
        box.accept();
    });
    ShowMessage("Search string not found");
    EXPECT_EQ(caption, "Pendrel Editor");
}

TEST_F(QtDialogsTest, InputQueryConvertsTheValue)
{
    QString offered, caption;
    bool promptPlain = false;
    WhenShown<QInputDialog>([&](QInputDialog& dialog) {
        offered = dialog.textValue();
        caption = dialog.windowTitle();
        // Finds the prompt label to check that its markup is shown literally.
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->text() == "Text to <i>find</i>:")
                promptPlain = label->textFormat() == Qt::PlainText;
        // Non-ASCII text entered in the dialog comes back converted into the bytes of value, as
        // the expected value shows.
        dialog.setTextValue(QString::fromUtf8("na\u00EFve \u20AC"));
        dialog.accept();
    });
    // The byte string is converted before it is offered in the dialog.
    std::string value = "caf\xE9";
    EXPECT_TRUE(Dialogs().InputQuery("Find", "Text to <i>find</i>:", value));
    EXPECT_EQ(offered, QString::fromUtf8("caf\u00E9"));
    EXPECT_EQ(caption, "Find");
    EXPECT_TRUE(promptPlain);
    EXPECT_EQ(value, "na\xEFve \x80");

    // Rejecting the dialog leaves value unchanged.
    WhenShown<QInputDialog>([](QInputDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(Dialogs().InputQuery("Find", "Text to find:", value));
    EXPECT_EQ(value, "na\xEFve \x80");
}

TEST_F(QtDialogsTest, OpenDialogUsesOneBasedFilterIndex)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file is created on disk so the dialog can select an existing file.
    const QString file = dir.filePath("notes.txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList shownFilters;
    QString initialFilter;
    WhenShown<QFileDialog>([&](QFileDialog& dialog) {
        shownFilters = dialog.nameFilters();
        initialFilter = dialog.selectedNameFilter();
        // Qt's list is zero-based, so value(2) is the third filter.
        dialog.selectNameFilter(shownFilters.value(2));
        dialog.selectFile(file);
        static_cast<QDialog&>(dialog).accept();
    });
    TFileDialogParams params;
    params.InitialDir = dir.path().toStdString();
    params.Filter = "Source (*.c)|*.c;*.h|Text files|*.txt|All files|*.*";
    // FilterIndex is one-based, so 2 selects the second filter as the initial one.
    params.FilterIndex = 2;
    ASSERT_TRUE(Dialogs().OpenDialog(params));
    EXPECT_EQ(shownFilters, (QStringList{"Source (*.c *.h)", "Text files (*.txt)", "All files (*)"}));
    EXPECT_EQ(initialFilter, "Text files (*.txt)");
    // The third filter, chosen in the dialog, comes back as 3.
    EXPECT_EQ(params.FilterIndex, 3);
    EXPECT_EQ(params.FileName, file.toStdString());
    EXPECT_EQ(params.Files, std::vector<std::string>{file.toStdString()});
}

TEST_F(QtDialogsTest, CancelledSaveDialogChangesNothing)
{
    WhenShown<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    TFileDialogParams params;
    params.FileName = "/tmp/old.txt";
    params.Filter = "Text|*.txt";
    params.FilterIndex = 7;  // out of range: the last filter is shown
    EXPECT_FALSE(Dialogs().SaveDialog(params));
    EXPECT_EQ(params.FileName, "/tmp/old.txt");
    // The index stays 7 on cancel even though the dialog showed the last filter.
    EXPECT_EQ(params.FilterIndex, 7);
}

TEST_F(QtDialogsTest, ColorDialogStartsFromTheResolvedColour)
{
    QColor initial;
    WhenShown<QColorDialog>([&](QColorDialog& dialog) {
        initial = dialog.currentColor();
        dialog.setCurrentColor(QColor(0x12, 0x34, 0x56));
        dialog.accept();
    });
    TColor color = clBtnFace;
    ASSERT_TRUE(Dialogs().ColorDialog(color));
    // clBtnFace is resolved to an RGB value before the dialog opens, and the expected QColor is
    // that resolution.
    EXPECT_EQ(initial, QColor(0xD4, 0xD0, 0xC8));
    // The QColor chosen comes back as a TColor built with RGB.
    EXPECT_EQ(color, RGB(0x12, 0x34, 0x56));
}

TEST_F(QtDialogsTest, FontDialogReturnsTheChosenFont)
{
    WhenShown<QFontDialog>([&](QFontDialog& dialog) {
        QFont font = dialog.currentFont();
        font.setPointSize(14);
        font.setItalic(true);
        dialog.setCurrentFont(font);
        dialog.accept();
    });
    TFontDialogParams params;
    // Color and Charset go in with known values to show that an accepted dialog leaves them as
    // given.
    params.Color = clRed;
    params.Charset = 0;
    ASSERT_TRUE(Dialogs().FontDialog(params));
    EXPECT_EQ(params.Size, 14);
    EXPECT_TRUE(params.Italic);
    EXPECT_FALSE(params.Name.empty());
    EXPECT_EQ(params.Color, clRed);
    EXPECT_EQ(params.Charset, 0);
}

TEST_F(QtDialogsTest, FontDialogShowsAndReturnsTheColour)
{
    struct Case {
        TColor Given;
        int Pick;  // the row chosen in the dialog, -1 to leave it
        int ShownCount;
        TColor Expected;
    };
    // 16 rows are the basic colours alone, and a colour not among them gets a 17th row of its own.
    // Row 12 is expected to be clBlue. A system colour is shown and returned as its RGB from
    // ColorToRGB.
    const Case Cases[] = {
        {clRed, -1, 16, clRed},                          // a basic colour is shown selected
        {clRed, 12, 16, clBlue},                         // and another can be chosen
        {RGB(1, 2, 3), -1, 17, RGB(1, 2, 3)},            // an other colour is kept as its own row
        {clWindowText, -1, 16, ColorToRGB(clWindowText)}, // a system colour is shown as what it is
    };
    for (const Case& C : Cases) {
        int shown = 0;
        QString selected;
        WhenShown<QFontDialog>([&](QFontDialog& dialog) {
            // The colour choice is a QComboBox with the object name FontColor, looked up by that
            // name.
            auto* colors = dialog.findChild<QComboBox*>("FontColor");
            ASSERT_NE(colors, nullptr);
            shown = colors->count();
            if (C.Pick >= 0)
                colors->setCurrentIndex(C.Pick);
            selected = colors->currentText();
            dialog.accept();
        });
        TFontDialogParams params;
        params.Color = C.Given;
        ASSERT_TRUE(Dialogs().FontDialog(params));
        EXPECT_EQ(shown, C.ShownCount) << C.Given;
        EXPECT_FALSE(selected.isEmpty()) << C.Given;
        EXPECT_EQ(params.Color, C.Expected) << C.Given;
    }
    // Cancel leaves the colour alone.
    WhenShown<QFontDialog>([&](QFontDialog& dialog) {
        // The row is changed and the dialog then rejected, so the change must not reach params.
        dialog.findChild<QComboBox*>("FontColor")->setCurrentIndex(3);
        dialog.reject();
    });
    TFontDialogParams params;
    params.Color = clNavy;
    EXPECT_FALSE(Dialogs().FontDialog(params));
    EXPECT_EQ(params.Color, clNavy);
}

TEST_F(QtDialogsTest, ShowModalRunsTheNamedForm)
{
    // A name with no registered form answers mrCancel.
    EXPECT_EQ(Dialogs().ShowModal("NoSuchForm"), mrCancel);

    // The factory gets the parent and returns the dialog. The timer closes the dialog with mrYes
    // once its modal loop runs, and because raw is the timer's context, the timer is dropped if
    // the dialog is destroyed first.
    RegisterModalForm("FormTest", [](QWidget* Parent) {
        auto form = std::make_unique<QDialog>(Parent);
        QDialog* raw = form.get();
        QTimer::singleShot(0, raw, [raw] { raw->done(mrYes); });
        return form;
    });
    // The value passed to done comes back as the modal result.
    EXPECT_EQ(Dialogs().ShowModal("FormTest"), mrYes);

    // Registering the same name again replaces the factory.
    RegisterModalForm("FormTest", [](QWidget* Parent) {
        auto form = std::make_unique<QDialog>(Parent);
        QDialog* raw = form.get();
        QTimer::singleShot(0, raw, [raw] { raw->reject(); });
        return form;
    });
    // A rejected form answers mrCancel.
    EXPECT_EQ(Dialogs().ShowModal("FormTest"), mrCancel);
    UnregisterModalForm("FormTest");
    // After unregistering, the name is unknown again.
    EXPECT_EQ(Dialogs().ShowModal("FormTest"), mrCancel);
}

} // namespace
} // namespace pendrel

// Dialog service extras: callbacks while asked, default extensions, Help, the exception box, save folders.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/AppShell.h"
#include "platform/ScriptedDialogs.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"
#include "platform/qt/QtDialogs.h"

namespace pendrel {
namespace {

TEST(DialogExtrasScripted, WhileAskedRunsWithTheDialogUp)
{
    // Install puts the scripted service in force until dialogs goes out of scope, and every answer
    // queued on it must be asked by then.
    auto dialogs = TScriptedDialogs::Install();
    std::vector<std::string> seen;
    // WhileAsked attaches the callback to the save answer just queued, and the callback runs
    // during the SaveDialog call below, before that call returns.
    dialogs->AnswerSaveDialog("/tmp/b.txt").WhileAsked([&] {
        // The call is recorded already; a dialog asked meanwhile takes the next answer.
        seen.push_back(DialogKindName(dialogs->LastCall().Kind));
        seen.push_back(std::to_string(MessageDlg("Save changes to \"c\" ?", TMsgDlgType::mtConfirmation,
                                                 {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo})));
    });
    // This answer is queued after the save answer, so it is the next one left when the callback's
    // MessageDlg asks. Without it, that nested call would be unscripted and answer mrCancel.
    dialogs->AnswerMessageDlg(mrNo);
    TFileDialogParams params;
    EXPECT_TRUE(Dialogs().SaveDialog(params));
    EXPECT_EQ(params.FileName, "/tmp/b.txt");
    // The callback saw the save call already recorded and got mrNo back from the nested dialog.
    EXPECT_EQ(seen, (std::vector<std::string>{"SaveDialog", std::to_string(mrNo)}));
    // Both the outer SaveDialog and the nested MessageDlg count as calls, and no answer is left
    // over.
    EXPECT_EQ(dialogs->Calls().size(), 2u);
    EXPECT_EQ(dialogs->Pending(), 0u);
}

TEST(DialogExtrasScripted, WhileAskedErrorsReachTheCaller)
{
    auto dialogs = TScriptedDialogs::Install();
    // The exception thrown from the callback escapes through MessageDlg, so mrYes is never
    // returned to the caller.
    dialogs->AnswerMessageDlg(mrYes).WhileAsked([] { throw Exception("gone"); });
    EXPECT_THROW(MessageDlg("?", TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes}), Exception);
}

TEST(DialogExtrasScripted, SaveDialogAddsTheDefaultExtension)
{
    // Each pair is the name the dialog answers and the name SaveDialog hands back with DefaultExt
    // "txt". The extension is added only when the last path component has no dot. A dot in a
    // folder name such as dir.d does not count, and a trailing dot as in "c." keeps the name as
    // typed.
    const std::pair<std::string, std::string> cases[] = {
        {"/tmp/c", "/tmp/c.txt"},
        {"/tmp/c.txt", "/tmp/c.txt"},
        {"/tmp/c.c", "/tmp/c.c"},
        {"/tmp/dir.d/c", "/tmp/dir.d/c.txt"},
        {"/tmp/c.", "/tmp/c."},
    };
    auto dialogs = TScriptedDialogs::Install();
    for (const auto& [answer, chosen] : cases) {
        // One answer is queued per case and asked at once, so the queue never holds more than one.
        dialogs->AnswerSaveDialog(answer);
        TFileDialogParams params;
        params.DefaultExt = "txt";
        ASSERT_TRUE(Dialogs().SaveDialog(params));
        EXPECT_EQ(params.FileName, chosen);
        // Files carries the same adjusted name as FileName.
        EXPECT_EQ(params.Files, std::vector<std::string>{chosen});
    }
    // An open dialog returns the name as chosen.
    dialogs->AnswerOpenDialog({"/tmp/Makefile"});
    TFileDialogParams params;
    params.DefaultExt = "txt";
    ASSERT_TRUE(Dialogs().OpenDialog(params));
    EXPECT_EQ(params.FileName, "/tmp/Makefile");
}

// ---- the Qt service, driven offscreen ---------------------------------------------------------

class DialogExtrasQt : public ::testing::Test {
protected:
    // SetDialogService returns the service it replaces, and it is kept so TearDown can put it
    // back.
    void SetUp() override { FSaved = SetDialogService(CreateQtDialogService()); }
    void TearDown() override
    {
        SetDialogService(std::move(FSaved));
        // The help handler is cleared so a lambda capturing one test's locals cannot be called
        // after that test.
        SetHelpHandler({});
    }

    // Once a modal dialog of type T is up, Act runs on it (polled; a second at most).
    template <class T>
    void WhenShown(std::function<void(T&)> Act)
    {
        // The clock is shared so every copy of the poll that the timer takes measures from the
        // same start.
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        auto poll = std::make_shared<std::function<void()>>();
        // The reference is weak so the poll does not own itself; FPolls holds the strong reference
        // for the rest of the test.
        std::weak_ptr<std::function<void()>> self = poll;
        *poll = [=] {
            // Act runs inside the modal dialog's own event loop, which the blocking call made
            // after WhenShown enters, so WhenShown has to be called before that call. An ASSERT
            // inside Act only leaves Act.
            if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
                Act(*dialog);
                return;
            }
            // Polling gives up after about a second, so a dialog that never opens is reported
            // instead of polled for.
            if (clock->elapsed() > 1000) {
                ADD_FAILURE() << "no dialog appeared";
                return;
            }
            // The poll re-arms every 5 ms, and the chain stops once the poll has been released.
            if (auto next = self.lock())
                QTimer::singleShot(5, *next);
        };
        // The first check waits for the event loop to turn, since the dialog is not up yet when
        // WhenShown returns.
        QTimer::singleShot(0, *poll);
        FPolls.push_back(poll);
    }

private:
    std::unique_ptr<IDialogService> FSaved;
    std::vector<std::shared_ptr<std::function<void()>>> FPolls;
};

TEST_F(DialogExtrasQt, HelpButtonRunsHelpAndKeepsTheBoxOpen)
{
    std::vector<int> asked;
    // The handler records each help context number that a Help click passes on.
    SetHelpHandler([&](int Ctx) { asked.push_back(Ctx); });
    bool stillOpen = false;
    int buttons = 0;
    WhenShown<QMessageBox>([&](QMessageBox& box) {
        buttons = static_cast<int>(box.buttons().size());
        ASSERT_NE(box.button(QMessageBox::Help), nullptr);
        // Help is clicked first, and the box must still be up afterwards so the user can answer.
        box.button(QMessageBox::Help)->click();
        // This lets the help handler, and any close the click might cause, happen before the box
        // is checked.
        QApplication::processEvents();
        stillOpen = box.isVisible() && QApplication::activeModalWidget() == &box;
        box.button(QMessageBox::Ok)->click();
    });
    // 12 is the help context the handler should receive, and OK then closes the box with mrOk.
    EXPECT_EQ(MessageDlg("Cannot open file", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbHelp}, 12), mrOk);
    EXPECT_EQ(buttons, 2);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(asked, std::vector<int>{12});
}

TEST_F(DialogExtrasQt, HelpAloneStillOffersOk)
{
    // A handler is installed so Help is shown. With only mbHelp asked for, OK is added so the box
    // can be closed, which gives two buttons.
    SetHelpHandler([](int) {});
    int buttons = 0;
    WhenShown<QMessageBox>([&](QMessageBox& box) {
        buttons = static_cast<int>(box.buttons().size());
        box.button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(MessageDlg("Note", TMsgDlgType::mtInformation, {TMsgDlgBtn::mbHelp}), mrOk);
    EXPECT_EQ(buttons, 2);
}

TEST_F(DialogExtrasQt, ExceptionBoxIsCaptionedWithTheTitle)
{
    // The title is saved and put back right after the box closes, before any check could end the
    // test early.
    const std::string savedTitle = ApplicationTitle();
    SetApplicationTitle("Pendrel Editor");
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    WhenShown<QMessageBox>([&](QMessageBox& box) {
        caption = box.windowTitle();
        text = box.text();
        icon = box.icon();
        buttons = static_cast<int>(box.buttons().size());
        box.button(QMessageBox::Ok)->click();
    });
    ShowExceptionBox(Exception("Cannot open <x>"));
    SetApplicationTitle(savedTitle);
    EXPECT_EQ(caption, "Pendrel Editor");
    // The box appends a full stop and keeps the angle brackets exactly as written.
    EXPECT_EQ(text, "Cannot open <x>.");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(buttons, 1);
}

TEST_F(DialogExtrasQt, SaveIntoAMissingFolderIsRefusedAndAskedAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder "gone" does not exist inside the temporary directory.
    const QString missing = dir.filePath("gone/c.txt");
    const QString good = dir.filePath("c.txt");
    bool warned = false;
    // The nested WhenShown calls are made from inside Act, each scheduling its poll before the
    // current dialog closes. A poll skips a modal window of the wrong type until the next dialog
    // comes up.
    WhenShown<QFileDialog>([&](QFileDialog& dialog) {
        dialog.selectFile(missing);
        // The warning comes up once the dialog has returned; then the dialog again.
        WhenShown<QMessageBox>([&](QMessageBox& box) {
            warned = box.text().contains(QStringLiteral("gone"));
            box.button(QMessageBox::Ok)->click();
            WhenShown<QFileDialog>([&](QFileDialog& again) {
                again.selectFile(good);
                static_cast<QDialog&>(again).accept();
            });
        });
        // Accepting with the missing folder makes SaveDialog warn first and then show the file
        // dialog again.
        static_cast<QDialog&>(dialog).accept();
    });
    TFileDialogParams params;
    params.InitialDir = dir.path().toStdString();
    params.Filter = "Text files (*.*)|*.*";
    EXPECT_TRUE(Dialogs().SaveDialog(params));
    EXPECT_TRUE(warned);
    // The second, valid choice is what SaveDialog returns.
    EXPECT_EQ(params.FileName, good.toStdString());
}

TEST_F(DialogExtrasQt, OpenMayNameANewFileWhenAllowed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fresh = dir.filePath("new.txt");
    // mode starts as ExistingFile, so the check shows the dialog really switched to AnyFile.
    QFileDialog::FileMode mode = QFileDialog::ExistingFile;
    WhenShown<QFileDialog>([&](QFileDialog& dialog) {
        mode = dialog.fileMode();
        dialog.selectFile(fresh);
        static_cast<QDialog&>(dialog).accept();
    });
    TFileDialogParams params;
    params.InitialDir = dir.path().toStdString();
    // With this set to false, the dialog accepts a name that does not exist yet.
    params.FileMustExist = false;
    EXPECT_TRUE(Dialogs().OpenDialog(params));
    EXPECT_EQ(mode, QFileDialog::AnyFile);
    EXPECT_EQ(params.FileName, fresh.toStdString());
}

} // namespace
} // namespace pendrel

// Version formatting and the About box: versions, build numbers, refused patterns and the contact links.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPushButton>

#include "AppFixture.h"
#include "application/UGetFileVersion.h"
#include "application/dialogs/UAbout.h"
#include "platform/SysUtils.h"

using namespace pendrel;

TEST(AboutVersion, FormatPatterns)
{
    struct Case {
        TFixedFileVersion Version;
        const char* Pattern;
        const char* Expected;
    };
    // %t drops the rest of the output when the next number is 0: "%d.%d%t.%d" gives 1.0 for a
    // third number of 0 but 1.0.3 for 3. %a and %A turn a number into a letter (2 gives b, 26
    // gives Z), 27 gives ?, 0 gives nothing, and numbers past the fourth count as 0.
    const std::vector<Case> cases = {
        {{1, 0, 0, 12}, "%d.%d%t.%d", "1.0"},
        {{1, 0, 3, 12}, "%d.%d%t.%d", "1.0.3"},
        {{2, 5, 0, 7}, "%d.%d%t.%d", "2.5"},
        {{2, 5, 1, 7}, "%d.%d%t.%d", "2.5.1"},
        {{1, 0, 0, 12}, "%d.%d.%d.%d", "1.0.0.12"},
        {{1, 2, 0, 0}, "%d%a", "1b"},
        {{26, 27, 0, 3}, "%A%a%a%A", "Z?C"},
        {{1, 0, 0, 0}, "v%d.%d.%d.%d.%d", "v1.0.0.0.0"},  // a fifth number is 0
        {{1, 0, 0, 0}, "%d%t (%d)", "1"},
        {{7, 0, 0, 0}, "[%03d][%-3d][%.2d][%+d][% d][%5.3d]", "[007][0  ][00][+0][ 0][  000]"},
        {{1, 0, 0, 0}, "%D!", "1!"},
        {{1, 0, 0, 0}, "x%", "x"},  // an unfinished token gives nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(TFileVersionInfo(c.Version).Format(c.Pattern), c.Expected) << c.Pattern;
    // Each refused pattern throws EConvertError: another conversion, a width of 1000, a dot
    // without digits, a length modifier, two dots and a star width.
    for (const char* bad : {"%s%d", "%1000d", "%.d", "%ld", "%2.3.4d", "%*d"})
        EXPECT_THROW(TFileVersionInfo(TFixedFileVersion{1, 2, 3, 4}).Format(bad), EConvertError) << bad;
}

TEST(AboutVersion, OnlyTheProgramsOwnFileHasAVersion)
{
    // The running program's own file carries version data. The loop below shows that another
    // binary, a missing file and an empty name give size 0 and empty formatted text.
    const TFileVersionInfo own(TFileVersionInfo::ProgramFileName());
    EXPECT_GT(own.InfoSize(), 0u);
    const TFixedFileVersion v = TFileVersionInfo::BuildVersion();
    EXPECT_EQ(v.Major, 1);
    EXPECT_EQ(v.Minor, 0);
    EXPECT_EQ(own.Format("%d.%d.%d.%d"), "1.0." + std::to_string(v.Release) + "." + std::to_string(v.Build));
    for (const char* other : {"/bin/sh", "/no/such/file", ""}) {
        const TFileVersionInfo none(other);
        EXPECT_EQ(none.InfoSize(), 0u) << other;
        EXPECT_EQ(none.Format("%d.%d%t.%d"), "") << other;
    }
}

namespace {

class AboutBox : public ::testing::Test {
protected:
    // Swaps in a headless shell that records opened URLs and fixes the title the About texts are
    // built from; TearDown puts back the old shell and the old title.
    void SetUp() override
    {
        OldTitle = ApplicationTitle();
        SetApplicationTitle("Pendrel Editor");
        auto shell = std::make_unique<THeadlessShell>();
        // The raw pointer is kept for the checks because ownership of the shell moves into the
        // shell service.
        Shell = shell.get();
        OldShell = SetShellService(std::move(shell));
    }
    void TearDown() override
    {
        SetShellService(std::move(OldShell));
        SetApplicationTitle(OldTitle);
    }
    // Sends the press and release straight to the widget at (2, 2), with no X server involved.
    static void Click(QWidget* W)
    {
        const QPointF at(2, 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, W->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(W, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, W->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(W, &release);
    }
    THeadlessShell* Shell = nullptr;
    std::unique_ptr<IShellService> OldShell;
    std::string OldTitle;
};

} // namespace

TEST_F(AboutBox, VersionAndBuildLines)
{
    struct Case {
        std::optional<TFixedFileVersion> Version;
        const char* VersionText;
        const char* BuildText;
    };
    const std::vector<Case> cases = {
        {TFixedFileVersion{1, 0, 0, 12}, "Pendrel Editor 1.0", "( Build 12 )"},
        {TFixedFileVersion{1, 0, 3, 12}, "Pendrel Editor 1.0.3", "( Build 12 )"},
        {std::nullopt, "Pendrel Editor ", "( Build  )"},
    };
    for (const Case& c : cases) {
        // The nullopt case reads a missing file, so the version and build numbers are empty while
        // the title and the surrounding text remain.
        TAbout about(c.Version ? TFileVersionInfo(*c.Version) : TFileVersionInfo(std::string("/no/such/file")));
        EXPECT_EQ(about.windowTitle().toStdString(), "About program");
        EXPECT_EQ(about.LabelHeading->text().toStdString(), "About Program");
        EXPECT_EQ(about.Version->text().toStdString(), c.VersionText);
        EXPECT_EQ(about.Build->text().toStdString(), c.BuildText);
        EXPECT_EQ(about.ButtonOK->text().toStdString(), "&OK");
    }
}

TEST_F(AboutBox, ContactLabelsOpenThroughTheUrlRule)
{
    TAbout about(TFileVersionInfo(TFixedFileVersion{1, 0, 0, 1}));
    ASSERT_FALSE(ContactMail().empty());
    ASSERT_FALSE(ContactWeb().empty());
    EXPECT_EQ(about.LabelMail->text().toStdString(), ContactMail());
    EXPECT_EQ(about.LabelWeb->text().toStdString(), ContactWeb());
    Click(about.LabelMail);
    Click(about.LabelWeb);
    // The mail label opens with a mailto: prefix, while the web label opens as it is shown.
    EXPECT_EQ(Shell->OpenedUrls, (std::vector<std::string>{"mailto:" + ContactMail(), ContactWeb()}));

    // A web text the rule does not pass is shown, never opened.
    about.LabelWeb->setText("file:///etc/passwd");
    // The scripted answer closes the message box that the refused text brings up, so the click
    // returns and the count can be checked.
    auto dialogs = TScriptedDialogs::Install();
    dialogs->AnswerMessageDlg(mrOk);
    Click(about.LabelWeb);
    EXPECT_EQ(Shell->OpenedUrls.size(), 2u);
}

namespace {
class AboutMenu : public apptest::AppFixture {};
} // namespace

TEST_F(AboutMenu, HelpAboutShowsTheBoxWithTheBuildsVersion)
{
    Start();
    ASSERT_TRUE(Host().Action("AboutApplication")->isEnabled());
    std::string version, build;
    // The callback runs while the modal box is shown, reading its labels from the live form before
    // OK closes it.
    Dialogs().AnswerShowModal(mrOk).WhileAsked([&] {
        auto* about = dynamic_cast<TAbout*>(Dialogs().LiveForm());
        ASSERT_NE(about, nullptr);
        version = about->Version->text().toStdString();
        build = about->Build->text().toStdString();
    });
    Host().Action("AboutApplication")->trigger();
    EXPECT_EQ(Dialogs().LastCall().Text, "TAbout");
    const TFixedFileVersion v = TFileVersionInfo::BuildVersion();
    EXPECT_EQ(build, "( Build " + std::to_string(v.Build) + " )");
    // rfind from position 0 tests only that the version text begins with the title followed by "
    // 1.0".
    EXPECT_EQ(version.rfind(ApplicationTitle() + " 1.0", 0), 0u) << version;
}

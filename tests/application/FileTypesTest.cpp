// File-type association on the desktop: temporary XDG folders, the desktop's own tools as oracles, the real HOME untouched.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QLineEdit>

#include <map>

#include "AppFixture.h"
#include "application/PDRFileAssociate.h"
#include "application/dialogs/UFileTypes.h"
#include "application/dialogs/sxCheckListBox.h"
#include "platform/KeyFile.h"
#include "platform/ProcessRunner.h"

using namespace pendrel;
using namespace pendrel::apptest;

namespace {

using TSnapshot = std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>>;

// What association writes would land on under the real HOME: the desktop's association files
// and our record. (Other programs' tests on the same machine may write elsewhere meanwhile.)
TSnapshot SnapshotHome(const std::string& Home)
{
    // Records size and modification time for mimeapps.list, the record file and every entry under
    // the two folders. Missing paths are skipped, and non-files get size 0.
    TSnapshot snap;
    namespace fs = std::filesystem;
    for (const char* sub : {"/.config/mimeapps.list", "/.config/pendrel-editor/FileTypes.list", "/.local/share/applications",
                            "/.local/share/mime"}) {
        std::error_code ec;
        const fs::path root = Home + sub;
        // The error_code overloads make an unreadable path count as absent instead of throwing.
        if (!fs::exists(root, ec))
            continue;
        snap[root.string()] = {fs::is_regular_file(root, ec) ? fs::file_size(root, ec) : 0, fs::last_write_time(root, ec)};
        if (!fs::is_directory(root, ec))
            continue;
        // The walk stops at the first iteration error. Each entry is read with its own error code.
        for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            snap[it->path().string()] = {it->is_regular_file(ec) ? it->file_size(ec) : 0, it->last_write_time(ec)};
    }
    return snap;
}

// HOME is snapshotted before AppFixture::SetUp so that anything the fixture writes is also
// compared. XDG_DATA_DIRS lists the temporary data folder first and the system folders after it,
// so xdg-mime still knows the system types.
class Assoc : public AppFixture {
protected:
    void SetUp() override
    {
        const char* home = std::getenv("HOME");
        // An unset HOME gives an empty string, so the snapshot then looks at paths starting from
        // "/".
        RealHome = home ? home : "";
        Before = SnapshotHome(RealHome);
        AppFixture::SetUp();
        const char* dirs = std::getenv("XDG_DATA_DIRS");
        HadDirs = dirs != nullptr;
        OldDirs = dirs ? dirs : "";
        ::setenv("XDG_DATA_DIRS", (Dir + "/data:/usr/local/share:/usr/share").c_str(), 1);
        Data = Dir + "/data";
        Config = Dir + "/config";
        OldTitle = ApplicationTitle();
        // The expected desktop entry Name "Pendrel Editor" and Comment "Pendrel Editor document"
        // depend on this title.
        SetApplicationTitle("Pendrel Editor");
    }
    void TearDown() override
    {
        // Restores XDG_DATA_DIRS exactly, unsetting it if it was unset before.
        if (HadDirs)
            ::setenv("XDG_DATA_DIRS", OldDirs.c_str(), 1);
        else
            ::unsetenv("XDG_DATA_DIRS");
        SetApplicationTitle(OldTitle);
        AppFixture::TearDown();
        // Runs after the fixture's teardown, so a write to the real HOME at any point in the test
        // fails it.
        EXPECT_TRUE(SnapshotHome(RealHome) == Before) << "something under the real HOME changed";
    }

    static bool Have(const char* Tool)
    {
        std::string resolved;
        // True when the tool resolves to a runnable command.
        return CheckProcessCommand({Tool, {}, ""}, resolved) == TProcessError::peNone;
    }
    static std::string Run(const std::string& Tool, const std::vector<std::string>& Args)
    {
        TProcessRunOptions o;
        o.CaptureOutput = true;
        TProcessRunResult r = ProcessRunner().Run({Tool, Args, ""}, o);
        std::string out = r.Output;
        // Trailing newlines and spaces are stripped, so the output compares equal to a bare type
        // or desktop name. A run that prints nothing gives "".
        while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
            out.pop_back();
        return out;
    }
    std::string QueryDefault(const std::string& Type) { return Run("xdg-mime", {"query", "default", Type}); }
    // Creates the named file with plain text content and asks xdg-mime for its type.
    std::string QueryFileType(const std::string& Name) { return Run("xdg-mime", {"query", "filetype", File(Name, "hello\n")}); }

    // Another program the user chose before us.
    void OtherProgramDefaults(const std::vector<std::string>& Types)
    {
        std::filesystem::create_directories(Data + "/applications");
        WriteAll(Data + "/applications/other.desktop",
                 "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %F\n");
        std::string apps = "# the user's own\n[Default Applications]\n";
        for (const std::string& t : Types)
            apps += t + "=other.desktop\n";
        apps += "\n[Added Associations]\ntext/x-c=other.desktop;\n";
        WriteAll(Config + "/mimeapps.list", apps);
    }

    static void Check(TFileTypes& Form, int Index, bool On)
    {
        // Changing the check state in the view is how the dialog learns to associate or
        // unassociate the item.
        Form.sxCheckListBox->View()->item(Index)->setCheckState(On ? Qt::Checked : Qt::Unchecked);
    }
    static std::vector<std::pair<std::string, bool>> Items(TFileTypes& Form)
    {
        std::vector<std::pair<std::string, bool>> r;
        for (int i = 0; i < Form.sxCheckListBox->Count(); ++i)
            r.emplace_back(Form.sxCheckListBox->Item(i)->Text(), Form.sxCheckListBox->Checked(i));
        return r;
    }
    static void Add(TFileTypes& Form, const std::string& Ext)
    {
        // Goes through the edit box and the Add button, as a user would.
        Form.EditFileExt->setText(QString::fromStdString(Ext));
        Form.ButtonAdd->click();
    }

    std::string RealHome, OldDirs, Data, Config, OldTitle;
    bool HadDirs = false;
    TSnapshot Before;
};

} // namespace

TEST_F(Assoc, NewExtensionGetsOurTypeAndDefaultAndGoesAgain)
{
    // Needs the desktop tools that serve as oracles; otherwise the test is skipped.
    if (!Have("xdg-mime") || !Have("update-mime-database") || !Have("mimetype"))
        GTEST_SKIP() << "xdg-utils, shared-mime-info or libfile-mimeinfo-perl missing";
    TFileTypes form;
    const std::string desktop = TPDRFileAssociate::DesktopFileName();
    // The desktop file lies in the first XDG data folder, the temporary one.
    ASSERT_EQ(desktop, Data + "/applications/pendrel-editor.desktop");
    if (Have("desktop-file-validate")) {
        EXPECT_EQ(ProcessRunner().Run({"desktop-file-validate", {desktop}, ""}, {}).ExitCode, 0);
    }
    Add(form, "abc");
    EXPECT_EQ(Items(form), (std::vector<std::pair<std::string, bool>>{{".abc", true}}));
    // An extension the desktop does not know gets its own type, application/x-pendrel-<ext>, with
    // the editor as its default.
    EXPECT_EQ(QueryFileType("x.abc"), "application/x-pendrel-abc");
    EXPECT_EQ(QueryDefault("application/x-pendrel-abc"), "pendrel-editor.desktop");
    TKeyFile entry;
    entry.LoadFromFile(desktop);
    EXPECT_EQ(entry.Value("Desktop Entry", "MimeType"), "application/x-pendrel-abc;");
    EXPECT_EQ(entry.Value("Desktop Entry", "Comment"), "Pendrel Editor document");
    EXPECT_EQ(entry.Value("Desktop Entry", "Name"), "Pendrel Editor");
    if (Have("desktop-file-validate")) {
        TProcessRunOptions o;
        o.CaptureOutput = true;
        const TProcessRunResult r = ProcessRunner().Run({"desktop-file-validate", {desktop}, ""}, o);
        EXPECT_EQ(r.ExitCode, 0) << r.Output << r.ErrorOutput;
    }
    EXPECT_EQ(form.PDRFileAssociate->AssociatedList()->Count(), 1);

    // Unchecking undoes everything: the type, the default and the mime package file, since no type
    // of ours remains.
    Check(form, 0, false);
    EXPECT_EQ(Items(form), (std::vector<std::pair<std::string, bool>>{{".abc", false}}));
    EXPECT_NE(QueryFileType("y.abc"), "application/x-pendrel-abc");
    EXPECT_EQ(QueryDefault("application/x-pendrel-abc"), "");
    EXPECT_FALSE(std::filesystem::exists(TPDRFileAssociate::MimePackageFileName()));
    TKeyFile apps;
    apps.LoadFromFile(Config + "/mimeapps.list");
    EXPECT_EQ(apps.Value("Default Applications", "application/x-pendrel-abc"), std::nullopt);
    EXPECT_EQ(form.PDRFileAssociate->AssociatedList()->Count(), 0);
    form.ButtonClose->click();
}

TEST_F(Assoc, UnassociatingTheLastExtensionPutsBackTheUsersDefault)
{
    if (!Have("xdg-mime"))
        GTEST_SKIP() << "xdg-utils missing";
    OtherProgramDefaults({"text/html", "text/plain"});
    const std::string original = ReadAll(Config + "/mimeapps.list");
    TFileTypes form;
    TPDRFileAssociate& a = *form.PDRFileAssociate;
    ASSERT_EQ(QueryDefault("text/html"), "other.desktop");
    a.Associate(".htm");
    a.Associate("html");
    EXPECT_EQ(QueryDefault("text/html"), "pendrel-editor.desktop");
    a.Unassociate(".htm");
    // .htm and .html share text/html, so the default stays as long as one of them is still
    // associated.
    EXPECT_EQ(QueryDefault("text/html"), "pendrel-editor.desktop");  // .html still uses it
    a.Unassociate(".html");
    // Removing the last extension for a type puts back the default that was recorded when it was
    // first associated.
    EXPECT_EQ(QueryDefault("text/html"), "other.desktop");

    a.Associate("txt");
    // "file.txt" reduces to the extension txt. Associating it again must not overwrite the
    // recorded original with our own default.
    a.Associate("file.txt");  // the same extension again: the recorded original stays
    EXPECT_EQ(QueryDefault("text/plain"), "pendrel-editor.desktop");
    a.Unassociate("txt");
    EXPECT_EQ(QueryDefault("text/plain"), "other.desktop");
    // Comments, other groups and other keys are all still there.
    EXPECT_EQ(ReadAll(Config + "/mimeapps.list"), original);
    // No type of ours was made for types the desktop knows.
    EXPECT_FALSE(std::filesystem::exists(TPDRFileAssociate::MimePackageFileName()));
}

TEST_F(Assoc, DialogListIsCaseSensitiveAndReopensChecked)
{
    // Allocated on the heap so it can be deleted, and its state stored, before the second dialog
    // is built.
    TFileTypes* form = new TFileTypes;
    Add(*form, ".txt");
    // The list is case-sensitive, so ".TXT" is a separate item from ".txt".
    Add(*form, ".TXT");
    Add(*form, "abc");
    Add(*form, "def");
    Dialogs().AnswerShowMessage();
    // "txt" becomes ".txt", which already exists, so a message is shown and nothing is added.
    Add(*form, "txt");
    EXPECT_EQ(Dialogs().LastCall().Text, "Extension already exist !\n\rTo register it, check appropriate item.");
    for (const char* bad : {"a b", "*", "x/y", "a?", "[a]", "a<", "a&b", "a\tb"}) {
        Dialogs().AnswerShowMessage();
        Add(*form, bad);
        EXPECT_EQ(Dialogs().LastCall().Text, "Invalid extension !") << bad;
    }
    // Called directly, the association API throws on a bad extension instead of showing a message.
    EXPECT_THROW(form->PDRFileAssociate->Associate("a*b"), Exception);
    // Items keep the order they were added (.txt, .TXT, .abc, .def), so index 3 is .def.
    Check(*form, 3, false);  // .def
    // Remove asks first; No keeps the item.
    form->sxCheckListBox->SetItemIndex(2);
    Dialogs().AnswerMessageDlg(mrNo);
    form->ButtonRemove->click();
    EXPECT_EQ(form->sxCheckListBox->Count(), 4);
    EXPECT_EQ(Dialogs().LastCall().Text, "Remove selected extension ?");
    form->ButtonClose->click();
    delete form;

    // The other program takes .TXT's type back behind our back: only .abc reads as ours.
    TKeyFile apps;
    apps.LoadFromFile(Config + "/mimeapps.list");
    const auto types = apps.Keys("Default Applications");
    // Only two defaults exist: text/plain, shared by .txt and .TXT, and the .abc type. .def is
    // unchecked and so absent.
    ASSERT_EQ(types.size(), 2u);  // text/plain and our .abc type
    // Once the other program is the default again, .txt and .TXT reopen unchecked. The check state
    // follows the desktop's current default.
    apps.SetValue("Default Applications", "text/plain", "other.desktop");
    apps.SaveToFile(Config + "/mimeapps.list");
    TFileTypes again;
    EXPECT_EQ(Items(again), (std::vector<std::pair<std::string, bool>>{
                                {".txt", false}, {".TXT", false}, {".abc", true}, {".def", false}}));
    // Removing a checked item unassociates it.
    again.sxCheckListBox->SetItemIndex(2);
    Dialogs().AnswerMessageDlg(mrYes);
    again.ButtonRemove->click();
    // Yes removes .abc, and because it was checked it is also unassociated, leaving no
    // associations.
    EXPECT_EQ(again.sxCheckListBox->Count(), 3);
    EXPECT_EQ(again.PDRFileAssociate->AssociatedList()->Count(), 0);
    again.ButtonClose->click();
    EXPECT_NE(StoreText().find("sxCheckListBox_Items.Count"), std::string::npos);
    EXPECT_NE(StoreText().find("Item2_Text"), std::string::npos);
    EXPECT_NE(StoreText().find("Item0_State"), std::string::npos);
}

TEST_F(Assoc, OversizedDesktopFileIsLeftUntouched)
{
    // The header plus MaxSize filler characters is larger than TKeyFile accepts.
    const std::string big = "[Default Applications]\n" + std::string(TKeyFile::MaxSize, '#') + "\n";
    std::filesystem::create_directories(Config);
    WriteAll(Config + "/mimeapps.list", big);
    TPDRFileAssociate a;
    a.SetPathToApp("/bin/true");
    // The error is thrown before anything is written: mimeapps.list is unchanged and neither the
    // record nor the mime package exists.
    EXPECT_THROW(a.Associate("abc"), EKeyFileError);
    EXPECT_EQ(ReadAll(Config + "/mimeapps.list"), big);
    EXPECT_FALSE(std::filesystem::exists(TPDRFileAssociate::RecordFileName()));
    EXPECT_FALSE(std::filesystem::exists(TPDRFileAssociate::MimePackageFileName()));
}

TEST_F(Assoc, HelpMenuOpensTheDialog)
{
    Start();
    ASSERT_TRUE(Host().Action("RegFileTypes")->isEnabled());
    std::string caption;
    // The callback runs while the modal dialog is up, which is the only time the live form can be
    // read.
    Dialogs().AnswerShowModal(mrOk).WhileAsked([&] {
        auto* form = dynamic_cast<TFileTypes*>(Dialogs().LiveForm());
        ASSERT_NE(form, nullptr);
        caption = form->windowTitle().toStdString();
    });
    Host().Action("RegFileTypes")->trigger();
    // For ShowModal calls, the recorded text is the form's class name.
    EXPECT_EQ(Dialogs().LastCall().Text, "TFileTypes");
    EXPECT_EQ(caption, "Associate file types");
    // Opening the dialog alone writes the desktop file.
    EXPECT_TRUE(std::filesystem::exists(Data + "/applications/pendrel-editor.desktop"));
}

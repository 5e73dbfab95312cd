// Tests of where the program reads and writes: shipped resources beside it, the user's own
// resources, settings and passing files in the user's folders.
#include "AppFixture.h"

#include <QComboBox>
#include <QTabBar>

#include <sys/stat.h>

#include <map>

namespace pendrel::apptest {
namespace {

using UserFolders = AppFixture;

// Every file under a folder with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& Folder)
{
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(Folder))
        files[e.path().string()] = e.is_regular_file() ? ReadAll(e.path().string()) : std::string("<folder>");
    return files;
}

std::vector<std::string> ComboItems(QComboBox& Combo)
{
    std::vector<std::string> items;
    for (int i = 0; i < Combo.count(); ++i)
        items.push_back(Combo.itemText(i).toStdString());
    return items;
}

TEST_F(UserFolders, AReadOnlyProgramFolderIsNeverWritten)
{
    const std::string doc = File("page.txt", "hello\n");
    const auto before = Snapshot(AppDir);
    std::filesystem::permissions(AppDir, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                             std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    std::filesystem::permissions(AppDir + "Syntax Schemes",
                                 std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    Start({doc});
    ASSERT_EQ(Host().DocumentCount(), 1);
    Doc(0)->TabSetHTMLPreview->setCurrentIndex(1);
    EXPECT_EQ(ReadAll(CacheDir + "Temp/Preview.txt"), "hello\n");
    Doc(0)->TabSetHTMLPreview->setCurrentIndex(0);
    // An option and a scheme choice, both written at the close.
    Host().Execute("StartWithNew");
    Host().Menu("uiBarSubItemSyntaxParser")->actions().first()->trigger();
    ASSERT_TRUE(CloseMain());
    EXPECT_TRUE(Errors().empty()) << Errors().front();
    EXPECT_EQ(Snapshot(AppDir), before);
    EXPECT_NE(ReadAll(ConfigDir + "PendrelEditor.ini").find("SyntaxParser=C"), std::string::npos);
    EXPECT_NE(StoreText().find("uiBarButtonStartWithNew"), std::string::npos);
    // The passing files' folder is the user's alone.
    struct stat st {};
    ASSERT_EQ(::stat((CacheDir + "Temp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(UserFolders, ShippedSettingsAreCopiedOnceThenTheUsersCopyCounts)
{
    WriteAll(AppDir + "PendrelEditor.ini", "[EditorOptions]\nSyntaxParser=C\n");
    ::chmod((AppDir + "PendrelEditor.ini").c_str(), 0444);
    Start();
    EXPECT_EQ(Main->uiBarComboSyntaxParsers->currentText().toStdString(), "C");
    EXPECT_EQ(ReadAll(ConfigDir + "PendrelEditor.ini"), "[EditorOptions]\nSyntaxParser=C\n");
    // The user's copy is writable and is the one that changes.
    Host().Menu("uiBarSubItemSyntaxParser")->actions().last()->trigger();
    ASSERT_TRUE(CloseMain());
    EXPECT_NE(ReadAll(ConfigDir + "PendrelEditor.ini").find("SyntaxParser=None"), std::string::npos);
    EXPECT_EQ(ReadAll(AppDir + "PendrelEditor.ini"), "[EditorOptions]\nSyntaxParser=C\n");
    // A restart keeps the user's choice: the shipped file is not copied again.
    Restart();
    EXPECT_EQ(Main->uiBarComboSyntaxParsers->currentText().toStdString(), "None");
}

TEST_F(UserFolders, TheUsersOwnSchemesComeFirst)
{
    std::filesystem::create_directories(DataDir + "Syntax Schemes");
    // Same file name as a shipped scheme: it replaces it; another name adds one.
    WriteAll(DataDir + "Syntax Schemes/C.xs", "// Language: My C\r\nState=snormal\r\n");
    WriteAll(DataDir + "Syntax Schemes/Mine.xs", "// Language: Mine\r\nState=snormal\r\n");
    Start();
    EXPECT_EQ(ComboItems(*Main->uiBarComboSyntaxParsers), (std::vector<std::string>{"Mine", "My C", "None"}));
    Host().Execute("NewFile");
    const int myC = Main->uiBarComboSyntaxParsers->findText("My C");
    ASSERT_GE(myC, 0);
    Host().Menu("uiBarSubItemSyntaxParser")->actions().at(myC)->trigger();
    EXPECT_EQ(Active()->ParserTag, myC);
}

} // namespace
} // namespace pendrel::apptest

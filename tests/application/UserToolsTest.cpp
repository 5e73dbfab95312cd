// User tools: buttons from the store, macros inside whole arguments, the save first, start failures.
#include <QAction>
#include <QThread>
#include <QToolBar>

#include <unistd.h>

#include "AppFixture.h"
#include "application/panels/UUserTools.h"

namespace pendrel::apptest {
namespace {

const std::string Root = "Software\\Pendrel Software\\Pendrel Editor";
const std::string ArgvTool = std::string(PENDREL_FIXTURES) + "/tools/argv.sh";

// Each row pairs the arguments text with the list SplitToolArguments must return. Blanks and tabs
// separate arguments, and quotes group text and are dropped. So x"y z"w joins into the single
// argument xy zw, and "" gives one empty argument rather than none.
TEST(ToolArguments, BlanksSeparateAndQuotesGroup)
{
    const struct {
        const char* Text;
        std::vector<std::string> Args;
    } rows[] = {
        {"", {}},
        {"-n $(FileName)", {"-n", "$(FileName)"}},
        {"  a   b ", {"a", "b"}},
        {"\"a b\" c", {"a b", "c"}},
        {"x\"y z\"w", {"xy zw"}},
        {"\"\"", {""}},
        {"a\tb", {"a", "b"}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(SplitToolArguments(r.Text), r.Args) << r.Text;
    // These are the macros for the document /w/a b.txt and a tool in /t/. FilePath and CommandPath
    // keep their trailing slash, and FileName keeps its blank.
    const TToolMacros m = ToolMacrosFor("/w/a b.txt", "/t/fmt");
    // With the third argument true, all four macros are replaced in one pass.
    EXPECT_EQ(ReplaceToolMacros("$(FileNameFull)|$(FileName)|$(FilePath)|$(CommandPath)", m, true),
              "/w/a b.txt|a b.txt|/w/|/t/");
    // Outside the folder "$(CommandPath)" stays as typed; a value holding a macro name is not replaced again.
    EXPECT_EQ(ReplaceToolMacros("$(CommandPath)", m, false), "$(CommandPath)");
    EXPECT_EQ(ReplaceToolMacros("$(FileName)", ToolMacrosFor("/w/$(FilePath)", ""), false), "$(FilePath)");
}

// Writes tool definitions into the current user's store before Start() and reads back what the
// recording tool wrote to a file under this test's Dir.
class UserTools : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // Set before any tool runs so the started tool can see it. The overwrite flag 1 replaces
        // any value already set.
        Out = Dir + "/argv.out";
        ::setenv("PENDREL_ARGV_OUT", Out.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("PENDREL_ARGV_OUT");
        // Unset before the base teardown, so later tests do not inherit this test's output path.
        AppFixture::TearDown();
    }
    // Writes the six values of tool K under the key Root\User Tools\Tool K. K is the number
    // uiBarButtonUserToolClick takes. Folder defaults to empty, SaveFile to "False", and Image is
    // always written empty.
    void Tool(int K, const std::string& Name, const std::string& Command, const std::string& Arguments,
              const std::string& Folder = "", const std::string& SaveFile = "False")
    {
        const std::string key = Root + "\\User Tools\\Tool " + std::to_string(K);
        TRegistryStore& reg = CurrentUserStore();
        reg.WriteString(key, "Name", Name);
        reg.WriteString(key, "Command", Command);
        reg.WriteString(key, "Arguments", Arguments);
        reg.WriteString(key, "InitialDirectory", Folder);
        reg.WriteString(key, "SaveFile", SaveFile);
        reg.WriteBinary(key, "Image", "");
    }
    // What the recording tool wrote: its folder, then its arguments; empty when it did not run.
    std::vector<std::string> Recorded(int WaitMs = 5000)
    {
        // Polls every 20 ms until the output file exists or WaitMs has passed, so 5000 allows up
        // to 250 sleeps. Tests that expect no run pass a short wait so they do not spend the full
        // five seconds.
        for (int t = 0; t < WaitMs && !std::filesystem::exists(Out); t += 20)
            QThread::msleep(20);
        std::vector<std::string> lines;
        std::istringstream in(ReadAll(Out));
        // One element per line, so element 0 is the tool's folder and each further element is one
        // argument in brackets.
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::string Cwd()
    {
        char buf[4096];
        // Returns empty if getcwd fails. Tests compare it before and after a run to show the
        // editor's own folder did not move.
        return ::getcwd(buf, sizeof buf) ? buf : "";
    }
    std::string Out;
};

// $(FileName) expands to "a b.txt" and must reach the tool as one argument. With no folder set,
// the tool runs in the editor's current folder.
TEST_F(UserTools, AFileNameWithBlanksIsOneArgument)
{
    Tool(1, "Show", ArgvTool, "-n $(FileName)");
    Start({File("a b.txt", "text")});
    const std::string cwd = Cwd();
    ASSERT_TRUE(Main->UserToolButtons()[0]->isVisible());
    EXPECT_EQ(Main->UserToolButtons()[0]->text(), "Show");
    Main->UserToolButtons()[0]->trigger();
    EXPECT_EQ(Recorded(), (std::vector<std::string>{cwd, "[-n]", "[a b.txt]"}));
    EXPECT_EQ(Cwd(), cwd);
}

TEST_F(UserTools, CommandPathIsTheToolsFolder)
{
    // The folder is $(CommandPath), the folder holding argv.sh. The only argument, $(FilePath), is
    // the document's folder, Files.
    Tool(1, "Here", ArgvTool, "$(FilePath)", "$(CommandPath)");
    Start({File("x.txt", "")});
    const std::string cwd = Cwd();
    Main->uiBarButtonUserToolClick(1);
    const std::vector<std::string> r = Recorded();
    ASSERT_EQ(r.size(), 2u);
    // The tool reports its folder without a trailing slash, while the expected path is built with
    // one, so a slash is added before comparing.
    EXPECT_EQ(r[0] + "/", std::string(PENDREL_FIXTURES) + "/tools/");
    EXPECT_EQ(r[1], "[" + Files + "]");
    EXPECT_EQ(Cwd(), cwd);  // the editor's folder never changes
}

TEST_F(UserTools, ANameMadeToLookLikeAShellCommandStaysOneArgument)
{
    Tool(1, "Quote", ArgvTool, "$(FileNameFull)");
    // The name holds quotes and a semicolon. It must arrive unchanged as one argument, and no file
    // named pwned may appear in either folder, so nothing split or ran it as a command.
    const std::string name = "x\" ; touch pwned \".txt";
    Start({File(name, "")});
    Main->uiBarButtonUserToolClick(1);
    const std::vector<std::string> r = Recorded();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1], "[" + Files + name + "]");
    EXPECT_FALSE(std::filesystem::exists(Cwd() + "/pwned"));
    EXPECT_FALSE(std::filesystem::exists(Files + "pwned"));
}

TEST_F(UserTools, AnUnsavedDocumentIsSavedFirstAndACancelledSaveRunsNothing)
{
    Tool(1, "Save first", ArgvTool, "$(FileName)");
    Start();
    // The new document has no file name, so the tool's $(FileName) needs a save first. The first
    // save dialog is cancelled, so nothing runs. The second is answered, so the tool gets the
    // saved name.
    Main->CreateDocument(true, "", false, false);
    Dialogs().Cancel(TDialogKind::dkSaveDialog);
    Main->UserToolButtons()[0]->trigger();
    EXPECT_EQ(Dialogs().LastCall().Kind, TDialogKind::dkSaveDialog);
    // Only a short wait, since the output file is expected never to appear.
    EXPECT_TRUE(Recorded(300).empty());
    Dialogs().AnswerSaveDialog(Files + "saved.txt");
    Main->UserToolButtons()[0]->trigger();
    const std::vector<std::string> r = Recorded();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1], "[saved.txt]");
    EXPECT_TRUE(std::filesystem::exists(Files + "saved.txt"));
}

TEST_F(UserTools, SaveFileSavesTheModifiedDocumentBeforeTheRun)
{
    // SaveFile "True" makes the modified document save before the run, so the file then starts
    // with the edited text "new".
    Tool(1, "Saving", ArgvTool, "none", "", "True");
    const std::string file = File("m.txt", "old");
    Start({file});
    Active()->EasyEdit->Lines().SetText("new");
    Active()->SetModified(true);
    Main->uiBarButtonUserToolClick(1);
    EXPECT_EQ(Recorded().size(), 2u);
    EXPECT_EQ(ReadAll(file).substr(0, 3), "new");
}

TEST_F(UserTools, TwentyButtonsAtMost)
{
    // Twenty-five tools are stored but only twenty buttons show. Index 19, the twentieth button,
    // carries T20 and an object name ending in 20.
    for (int k = 1; k <= 25; ++k)
        Tool(k, "T" + std::to_string(k), ArgvTool, "");
    Start();
    int visible = 0;
    for (QAction* b : Main->UserToolButtons())
        visible += b->isVisible() ? 1 : 0;
    EXPECT_EQ(visible, 20);
    EXPECT_EQ(Main->UserToolButtons()[19]->text(), "T20");
    EXPECT_EQ(Main->UserToolButtons()[19]->objectName(), "uiBarButtonUserTool20");
}

TEST_F(UserTools, StartFailuresAreTold)
{
    // Four failing starts: a missing path, a missing folder, a file that is not a program, and a
    // bare name not found on PATH. Each must produce the message in its row.
    const std::string plain = File("plain.txt", "not a program");
    Tool(1, "Missing", Dir + "/no-such-program", "");
    Tool(2, "No folder", ArgvTool, "", Dir + "/no-such-folder");
    Tool(3, "Not a program", plain, "");
    Tool(4, "Not on PATH", "pendrel-no-such-program-on-path", "");
    Start();
    const struct {
        int K;
        const char* Message;
    } rows[] = {{1, "The specified file was not found."},
                {2, "The specified path was not found."},
                {3, "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image)."},
                {4, "The specified file was not found."}};
    for (const auto& r : rows) {
        // Queued before each click, so the message call returns at once and its text can be read
        // from LastCall.
        Dialogs().AnswerShowMessage();
        Main->uiBarButtonUserToolClick(r.K);
        EXPECT_EQ(Dialogs().LastCall().Text, r.Message) << r.K;
    }
    // None of the four starts ran argv.sh, so no output file appeared.
    EXPECT_TRUE(Recorded(100).empty());
}

} // namespace
} // namespace pendrel::apptest

// Process runner: argument lists reach the program unchanged, each failure has its reason, waited runs end in time.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "platform/ProcessRunner.h"

using namespace pendrel;

namespace {

// Joins a name onto the temporary folder without normalising it, so shell characters in the name
// stay literal.
std::string Path(const QTemporaryDir& Dir, const char* Name) { return (Dir.path() + "/" + Name).toStdString(); }

// A detached start returns before the child has finished. The file is therefore polled every 20 ms
// for up to 5 s, and false means it never appeared.
bool WaitForFile(const std::string& File)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000) {
        if (QFile::exists(QString::fromStdString(File)))
            return true;
        QThread::msleep(20);
    }
    return false;
}

} // namespace

TEST(ProcessRunnerTest, DetachedStartPassesArgumentsWithoutAShell)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Characters a shell would act on stay part of the one file name.
    const std::string name = "a b;$(echo x)&'q'.txt";
    // The command is program, argument list and working folder. The name goes in as a single
    // argument.
    TProcessStartResult r = ProcessRunner().StartDetached({"touch", {name}, dir.path().toStdString()});
    ASSERT_TRUE(r.Ok()) << ProcessErrorText(r.Error);
    EXPECT_GT(r.Pid, 0);
    EXPECT_TRUE(WaitForFile(Path(dir, name.c_str())));
    // Exactly one file proves the name was neither split nor expanded.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(ProcessRunnerTest, FailureReasons)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string plain = Path(dir, "plain.txt");
    {
        QFile f(QString::fromStdString(plain));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no program\n");
    }
    const std::string marked = Path(dir, "marked");
    {
        QFile f(QString::fromStdString(marked));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no program either\n");
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    // Each case is checked through both StartDetached and Run, so the two paths must classify
    // failures the same way.
    struct Case {
        TProcessCommand Command;
        TProcessError Expected;
    };
    // A bare name missing from PATH, a missing absolute path and an empty program are not found. A
    // plain file, a folder and a file marked executable that holds no runnable program are not
    // executable. A real program with a missing working folder gives peFolderMissing.
    const std::vector<Case> cases = {
        {{"pendrel-no-such-program-xyz", {}, ""}, TProcessError::peNotFound},
        {{Path(dir, "missing"), {}, ""}, TProcessError::peNotFound},
        {{"", {}, ""}, TProcessError::peNotFound},
        {{plain, {}, ""}, TProcessError::peNotExecutable},
        {{dir.path().toStdString(), {}, ""}, TProcessError::peNotExecutable},
        {{marked, {}, ""}, TProcessError::peNotExecutable},
        {{"true", {}, Path(dir, "no-folder")}, TProcessError::peFolderMissing},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProcessRunner().StartDetached(c.Command).Error, c.Expected) << c.Command.Program;
        EXPECT_EQ(ProcessRunner().Run(c.Command, {}).Error, c.Expected) << c.Command.Program;
    }
    // ProcessErrorText turns the code into the text a user sees.
    EXPECT_EQ(ProcessErrorText(TProcessError::peNotFound), "Program not found");
}

TEST(ProcessRunnerTest, WaitedRunExitStatusAndOutput)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TProcessRunOptions capture;
    capture.CaptureOutput = true;
    // sh receives "sh" as $0, then "one two" and "*" as $1 and $2. printf prints each argument
    // followed by "|", so the space and the star survive unsplit and unexpanded. pwd shows the
    // working folder, the stderr line checks separate capture, and the script exits with 3.
    TProcessRunResult r = ProcessRunner().Run({"sh", {"-c", "printf '%s|' \"$@\"; pwd; echo err >&2; exit 3", "sh", "one two", "*"},
                                               dir.path().toStdString()},
                                              capture);
    // A non-zero exit is not an error kind: Error stays peNone and the code lands in ExitCode, yet
    // Ok() is false.
    EXPECT_EQ(r.Error, TProcessError::peNone);
    EXPECT_EQ(r.ExitCode, 3);
    EXPECT_FALSE(r.Ok());
    // pwd's line is compared with the canonical path of the folder.
    EXPECT_EQ(r.Output, "one two|*|" + QDir(dir.path()).canonicalPath().toStdString() + "\n");
    EXPECT_EQ(r.ErrorOutput, "err\n");

    // Without capture nothing is kept.
    r = ProcessRunner().Run({"echo", {"hello"}, ""}, {});
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.Output, "");

    // A capped capture keeps the first bytes only, and the program still ends.
    capture.MaxOutput = 10;
    r = ProcessRunner().Run({"sh", {"-c", "head -c 300000 /dev/zero"}, ""}, capture);
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.Output.size(), 10u);
}

TEST(ProcessRunnerTest, WaitedRunTimesOutAndCrashes)
{
    TProcessRunOptions quick;
    // A 300 ms limit against a 20 s sleep. Finishing well under 5 s shows the child was ended
    // rather than waited for.
    quick.TimeoutMs = 300;
    QElapsedTimer t;
    t.start();
    TProcessRunResult r = ProcessRunner().Run({"sleep", {"20"}, ""}, quick);
    EXPECT_EQ(r.Error, TProcessError::peTimedOut);
    EXPECT_LT(t.elapsed(), 5000);

    // $$ is the shell's own pid, so the shell kills itself with SIGSEGV. The runner must report
    // that as peCrashed, not as an exit code.
    r = ProcessRunner().Run({"sh", {"-c", "kill -SEGV $$"}, ""}, {});
    EXPECT_EQ(r.Error, TProcessError::peCrashed);
}

namespace {

class TRecordingRunner : public IProcessRunner {
public:
    TProcessStartResult StartDetached(const TProcessCommand& Command) override
    {
        Started.push_back(Command.Program);
        return {};
    }
    TProcessRunResult Run(const TProcessCommand&, const TProcessRunOptions&) override { return {}; }
    std::vector<std::string> Started;
};

} // namespace

TEST(ProcessRunnerTest, ReplacedRunnerAndRestore)
{
    auto mine = std::make_unique<TRecordingRunner>();
    TRecordingRunner* rec = mine.get();
    // SetProcessRunner hands back the runner it replaced. Restoring it matters, and the last check
    // proves that the real runner answers again.
    auto previous = SetProcessRunner(std::move(mine));
    ProcessRunner().StartDetached({"anything", {}, ""});
    EXPECT_EQ(rec->Started, std::vector<std::string>{"anything"});
    SetProcessRunner(std::move(previous));
    EXPECT_EQ(ProcessRunner().StartDetached({"pendrel-no-such-program-xyz", {}, ""}).Error, TProcessError::peNotFound);
}

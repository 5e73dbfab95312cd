// The safe save: a failed or interrupted save never leaves a damaged or missing file.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Classes.h"

namespace pendrel {
namespace {

// Fixture giving each test its own fresh folder under /tmp. The tests compare the whole folder
// listing, so any temporary a save leaves behind shows up as an extra entry.
class SafeSave : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the trailing XXXXXX in place, so the template must be a writable array
        // rather than a string literal.
        char tmpl[] = "/tmp/pendrel-safesave-XXXXXX";
        // An assertion that fails inside SetUp ends the test before its body runs, so the body
        // always has a real folder.
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        FDir = tmpl;
    }
    // Owner rights go back on the folder first, because some tests make it read-only and rm -rf
    // cannot delete entries from a folder it may not write.
    void TearDown() override
    {
        ::chmod(FDir.c_str(), 0700);
        // Removes the folder and everything left in it, including a temporary orphaned by a child
        // that was killed.
        std::system(("rm -rf '" + FDir + "'").c_str());
    }
    std::string Path(const std::string& Name) const { return FDir + "/" + Name; }
    // The names in the folder, dot files included.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(FDir.c_str())) {
            while (dirent* e = ::readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    names.push_back(e->d_name);
            ::closedir(d);
        }
        // readdir returns names in no set order; sorting lets the result be compared with a fixed
        // vector.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Masking with 07777 drops the file-type bits and keeps the permission, setuid, setgid and
    // sticky bits, so the result compares directly with 0640. If stat fails, st stays zeroed and
    // the result is 0.
    static mode_t ModeOf(const std::string& P)
    {
        struct stat st{};
        ::stat(P.c_str(), &st);
        return st.st_mode & 07777;
    }
    std::string FDir;
};

TEST_F(SafeSave, ReplacesContentAndKeepsMode)
{
    const std::string name = Path("doc.txt");
    SafeSaveFile(name, "old");
    // The mode changes between the two saves, so the second save must carry 0640 over from the
    // existing file to its replacement.
    ASSERT_EQ(::chmod(name.c_str(), 0640), 0);
    SafeSaveFile(name, "new content");
    EXPECT_EQ(LoadFileBytes(name), "new content");
    EXPECT_EQ(ModeOf(name), 0640u);
    // A single entry shows the temporary was not left beside the target.
    EXPECT_EQ(Entries(), std::vector<std::string>{"doc.txt"});

    ASSERT_EQ(::chmod(name.c_str(), 0604), 0);
    // Zero bytes must still replace the file; a save that skipped an empty write would leave "new
    // content".
    SafeSaveFile(name, "");
    EXPECT_EQ(LoadFileBytes(name), "");
    EXPECT_EQ(ModeOf(name), 0604u);
}

TEST_F(SafeSave, NewFileFollowsUmask)
{
    // umask returns the previous mask, which is kept so it can be restored. The mask is
    // process-wide, so leaving 027 set would change the modes in later tests.
    mode_t old = ::umask(027);
    SafeSaveFile(Path("a"), "x");
    ::umask(old);
    // 0640 is 0666 with the 027 bits cleared, so the new file got no more than its creation
    // request allowed.
    EXPECT_EQ(ModeOf(Path("a")), 0640u);
}

TEST_F(SafeSave, ThrowingWriterLeavesOldBytesAndNoTemporary)
{
    const std::string name = Path("doc.txt");
    SafeSaveFile(name, "old bytes");
    try {
        // Constructing the stream already creates the temporary, and its name differs from the
        // target's, so writes never touch the old file.
        TSafeFileStream s(name);
        EXPECT_NE(s.TempName(), name);
        s.WriteString("half of the new");
        // The throw unwinds the stream without a Commit. The listing afterwards shows that
        // destruction deleted the temporary.
        throw std::runtime_error("writer failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(LoadFileBytes(name), "old bytes");
    EXPECT_EQ(Entries(), std::vector<std::string>{"doc.txt"});

    // No Commit: nothing changes either.
    {
        // Leaving the scope normally, without Commit, is treated the same as the failure above.
        TSafeFileStream s(name);
        s.WriteString("never committed");
    }
    EXPECT_EQ(LoadFileBytes(name), "old bytes");
    EXPECT_EQ(Entries(), std::vector<std::string>{"doc.txt"});
}

TEST_F(SafeSave, TemporaryIsBesideTheTargetAndExclusive)
{
    const std::string name = Path("doc.txt");
    TSafeFileStream a(name);
    TSafeFileStream b(name);
    // Two streams on one target each get their own temporary, so neither can write into the
    // other's.
    EXPECT_NE(a.TempName(), b.TempName());
    // rfind with position 0 is a prefix test: the temporary sits in the target's own folder, on
    // the same filesystem as the target.
    EXPECT_EQ(a.TempName().rfind(FDir + "/", 0), 0u);
    a.WriteString("from a");
    b.WriteString("from b");
    a.Commit();
    EXPECT_EQ(LoadFileBytes(name), "from a");
    // Each Commit replaces the target whole, so the later commit wins.
    b.Commit();
    EXPECT_EQ(LoadFileBytes(name), "from b");
    // Committing a again leaves no extra entry in the folder.
    a.Commit();  // twice is harmless
    EXPECT_EQ(Entries(), std::vector<std::string>{"doc.txt"});
}

// A child that runs out of file size while saving (killed by SIGXFSZ, or told
// EFBIG) leaves the old file whole.
TEST_F(SafeSave, ChildOverFileSizeLimitLeavesOldFileWhole)
{
    const std::string name = Path("doc.txt");
    // The old file is far larger than the child's 4096-byte limit. Comparing all 100000 bytes
    // afterwards shows it was neither truncated nor partly rewritten.
    const std::string old(100000, 'o');
    SafeSaveFile(name, old);
    // Runs twice. With SIGXFSZ at its default action, a write past the limit kills the child. With
    // the signal ignored, the write fails with EFBIG instead.
    for (bool ignoreSignal : {false, true}) {
        // Forking keeps the file size limit, and a death by signal, inside the child.
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child leaves only through _exit, so it never returns into the test runner. Exit code
        // 3 means EWriteError was caught, 4 another exception, and 0 that the save went through.
        if (pid == 0) {
            if (ignoreSignal)
                ::signal(SIGXFSZ, SIG_IGN);
            // RLIMIT_FSIZE caps every file this process writes at 4096 bytes.
            rlimit lim{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &lim);
            try {
                TSafeFileStream s(name);
                // Sixteen chunks of 65536 bytes; the very first chunk already passes the limit.
                std::string chunk(1 << 16, 'n');
                for (int i = 0; i < 16; ++i)
                    s.WriteBuffer(chunk.data(), static_cast<int64_t>(chunk.size()));
                s.Commit();
            } catch (const EWriteError&) {
                ::_exit(3);
            } catch (...) {
                ::_exit(4);
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        if (ignoreSignal) {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 3);  // the write error surfaced, temporary removed
            EXPECT_EQ(Entries(), std::vector<std::string>{"doc.txt"});
        } else {
            // SIGXFSZ's default action ends the process, so no destructor runs.
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
            // A killed process can't clean up: its temporary is all that remains of it.
            for (const std::string& e : Entries())
                if (e != "doc.txt")
                    ::unlink(Path(e).c_str());
        }
        // In both runs the target must still hold exactly the old bytes.
        EXPECT_EQ(LoadFileBytes(name), old);
    }
}

TEST_F(SafeSave, SymlinkIsSavedThroughAndStaysALink)
{
    ASSERT_EQ(::mkdir(Path("real").c_str(), 0700), 0);
    const std::string target = Path("real/file.txt");
    SafeSaveFile(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    const std::string link = Path("link.txt");
    // A relative link target resolves from the link's own folder, so this points to
    // FDir/real/file.txt.
    ASSERT_EQ(::symlink("real/file.txt", link.c_str()), 0);
    const std::string chain = Path("chain.txt");
    // chain.txt points to link.txt, which points to the real file: two levels to resolve.
    ASSERT_EQ(::symlink("link.txt", chain.c_str()), 0);

    SafeSaveFile(chain, "through two links");
    struct stat st{};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::lstat(chain.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(LoadFileBytes(target), "through two links");
    // The mode comes from the final target, not from the links.
    EXPECT_EQ(ModeOf(target), 0600u);
    // Only the original three names remain at the top level: the links were not replaced by
    // regular files, and no temporary remains.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"chain.txt", "link.txt", "real"}));

    // A dangling link creates the file it names.
    const std::string dangling = Path("dangling.txt");
    ASSERT_EQ(::symlink("real/new.txt", dangling.c_str()), 0);
    SafeSaveFile(dangling, "made");
    EXPECT_EQ(LoadFileBytes(Path("real/new.txt")), "made");
    ASSERT_EQ(::lstat(dangling.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // A loop is refused.
    const std::string loop = Path("loop");
    ASSERT_EQ(::symlink("loop", loop.c_str()), 0);
    // The constructor throws, so the loop is caught before any write.
    EXPECT_THROW(TSafeFileStream s(loop), EFCreateError);
}

TEST_F(SafeSave, UnwritableTargetsAreRefused)
{
    const std::string readOnly = Path("ro.txt");
    SafeSaveFile(readOnly, "keep");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    // The parent folder "no" does not exist.
    const std::string inMissing = Path("no/such.txt");
    struct Row {
        std::string name;
        std::string message;
    };
    // Root passes access() but is refused a file without any write bit all the same.
    const Row rows[] = {
        {readOnly, "Cannot create file \"" + readOnly + "\": Permission denied"},
        {inMissing, "Cannot create file \"" + inMissing + "\": No such file or directory"},
        {FDir, "Cannot create file \"" + FDir + "\": Is a directory"},
        {"", "Cannot create file \"\": No such file or directory"},
    };
    // Each name must make the constructor throw EFCreateError with its exact message, in the form
    // Cannot create file "name": reason. A constructor that succeeds counts as a failure.
    for (const Row& r : rows) {
        try {
            TSafeFileStream s(r.name);
            ADD_FAILURE() << r.name;
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.Message(), r.message);
        }
    }
    // Refused saves leave the file's bytes, its mode and the folder listing untouched.
    EXPECT_EQ(LoadFileBytes(readOnly), "keep");
    EXPECT_EQ(ModeOf(readOnly), 0444u);
    EXPECT_EQ(Entries(), std::vector<std::string>{"ro.txt"});

    TStringList l;
    l.Add("x");
    // TStringList::SaveToFile goes through the same refusal for a read-only file.
    EXPECT_THROW(l.SaveToFile(readOnly), EFCreateError);
    EXPECT_EQ(LoadFileBytes(readOnly), "keep");
}

TEST_F(SafeSave, UnwritableFolderIsRefused)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write into any folder";
    const std::string name = Path("doc.txt");
    SafeSaveFile(name, "old");
    // 0500 leaves the folder readable and searchable but not writable, so no new entry can be made
    // in it, though doc.txt itself is still writable.
    ASSERT_EQ(::chmod(FDir.c_str(), 0500), 0);
    EXPECT_THROW(SafeSaveFile(name, "new"), EFCreateError);
    ::chmod(FDir.c_str(), 0700);
    // The folder is made writable again before the check, so TearDown can still delete it.
    EXPECT_EQ(LoadFileBytes(name), "old");
}

// A file with write bits that this user may not write, and a folder this user may
// not write into, checked as an unprivileged user in a child process.
TEST_F(SafeSave, NotWritableForThisUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user";
    // 0755 lets another user search and read the folder but not write into it; with doc.txt at
    // 0644 that user may read the file but not write it.
    ASSERT_EQ(::chmod(FDir.c_str(), 0755), 0);
    const std::string name = Path("doc.txt");
    SafeSaveFile(name, "old");
    ASSERT_EQ(::chmod(name.c_str(), 0644), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group must be changed first: once the user id is dropped, the process may no longer
        // change its group. Exit code 10 means the switch failed.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(10);
        // Failures are collected as bits: 1 means the open succeeded, 2 a wrong message, 4 that
        // new.txt was created, 8 a wrong message. The parent expects 0.
        int code = 0;
        try {
            TSafeFileStream s(name);
            code |= 1;
        } catch (const EFCreateError& e) {
            if (e.Message() != "Cannot create file \"" + name + "\": Permission denied")
                code |= 2;
        }
        try {
            SafeSaveFile(Path("new.txt"), "x");
            code |= 4;
        } catch (const EFCreateError& e) {
            if (e.Message() != "Cannot create file \"" + Path("new.txt") + "\": Permission denied")
                code |= 8;
        }
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(LoadFileBytes(name), "old");
    EXPECT_EQ(Entries(), std::vector<std::string>{"doc.txt"});
}

TEST_F(SafeSave, OwnerIsKeptWhereAllowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another owner";
    const std::string name = Path("doc.txt");
    SafeSaveFile(name, "old");
    // The owner and group are arbitrary numeric ids; chown does not require them to exist.
    ASSERT_EQ(::chown(name.c_str(), 4321, 4322), 0);
    ASSERT_EQ(::chmod(name.c_str(), 0664), 0);
    // A replacement created by root would belong to root. The checks show that owner, group and
    // mode were all carried over.
    SafeSaveFile(name, "new");
    struct stat st{};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
}

} // namespace
} // namespace pendrel

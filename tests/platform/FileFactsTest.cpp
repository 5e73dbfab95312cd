// File facts: kinds, 64-bit sizes, the owner-write bit and the reasons given for names that are no regular file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/FileFacts.h"
#include "platform/SysUtils.h"

namespace pendrel {
namespace {

class FileFacts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern has to be a writable array
        // rather than a literal. FDir keeps the directory it made, and TearDown deletes that
        // directory.
        char pattern[] = "/tmp/pendrel-facts-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        FDir = pattern;
    }
    // The whole temporary tree, including the FIFO, socket and links the tests leave there, is
    // removed through the shell. The path is single-quoted so the shell takes it as one word.
    void TearDown() override { std::system(("rm -rf '" + FDir + "'").c_str()); }

    std::string Path(const std::string& Name) const { return FDir + "/" + Name; }
    // chmod runs after the bytes are written. This sets the exact mode regardless of the umask,
    // and a mode such as 0444 cannot block the write. The full path is returned even if fopen
    // failed; that failure is only recorded by EXPECT_NE.
    std::string Write(const std::string& Name, const std::string& Bytes, mode_t Mode = 0644) const
    {
        const std::string name = Path(Name);
        FILE* f = std::fopen(name.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            std::fwrite(Bytes.data(), 1, Bytes.size(), f);
            std::fclose(f);
        }
        chmod(name.c_str(), Mode);
        return name;
    }

    std::string FDir;
};

TEST_F(FileFacts, TellKindsApart)
{
    const std::string regular = Write("a.txt", "hello");
    const std::string empty = Write("empty.txt", "");
    const std::string fifo = Path("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string socketName = Path("sock");
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // addr is value-initialised and strncpy copies at most size - 1 bytes, so the last byte of
    // sun_path stays zero and the path remains terminated.
    std::strncpy(addr.sun_path, socketName.c_str(), sizeof(addr.sun_path) - 1);
    // bind creates the socket's name in the directory. That name outlives close(fd) and is removed
    // by TearDown.
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    const std::string dangling = Path("gone.txt");
    // The link points at a name that is never created. Expecting fkMissing for it shows that the
    // facts follow the link rather than describe the link itself.
    ASSERT_EQ(symlink(Path("nothing").c_str(), dangling.c_str()), 0);

    struct Case {
        std::string Name;
        TFileKind Kind;
        int64_t Size;
        const char* Reason;
    };
    // Only regular files carry a size; every other kind expects -1 and a reason. Regular files
    // expect an empty reason, which never appears in a message because CheckRegularFile succeeds
    // for them.
    const Case cases[] = {
        {regular, TFileKind::fkRegular, 5, ""},
        {empty, TFileKind::fkRegular, 0, ""},
        {FDir, TFileKind::fkDirectory, -1, "Is a folder"},
        {fifo, TFileKind::fkFifo, -1, "Is a FIFO"},
        {socketName, TFileKind::fkSocket, -1, "Is a socket"},
        {"/dev/null", TFileKind::fkDevice, -1, "Is a device"},
        {"/dev/zero", TFileKind::fkDevice, -1, "Is a device"},
        {Path("missing.txt"), TFileKind::fkMissing, -1, "No such file or directory"},
        {dangling, TFileKind::fkMissing, -1, "No such file or directory"},
        {"", TFileKind::fkMissing, -1, "No such file or directory"},
    };
    for (const Case& c : cases) {
        // Each failure inside this iteration is reported with the path being examined.
        SCOPED_TRACE(c.Name);
        const TFileFacts facts = GetFileFacts(c.Name);
        EXPECT_EQ(facts.Kind, c.Kind);
        EXPECT_EQ(facts.Size, c.Size);
        EXPECT_EQ(FileSize64(c.Name), c.Size);
        EXPECT_EQ(IsRegularFile(c.Name), c.Kind == TFileKind::fkRegular);
        EXPECT_EQ(FileKindReason(c.Kind), c.Reason);
        if (c.Kind == TFileKind::fkRegular) {
            EXPECT_NO_THROW(CheckRegularFile(c.Name));
        } else {
            try {
                CheckRegularFile(c.Name);
                ADD_FAILURE() << "no error";
            } catch (const EFOpenError& e) {
                // For the FIFO case the expected message is Cannot open file "<dir>/pipe". Is a
                // FIFO: the quoted name, a full stop and a space, then the same reason
                // FileKindReason gives.
                EXPECT_EQ(e.Message(), "Cannot open file \"" + c.Name + "\". " + c.Reason);
            }
        }
    }
    close(fd);
}

TEST_F(FileFacts, SizeIsSixtyFourBit)
{
    // Sparse: takes no room, but its size does not fit 32 bits.
    const std::string name = Write("big.bin", "");
    // 5 * 1024^3 + 3 = 5368709123, which is above 2^32 = 4294967296. A size kept in 32 bits would
    // come back truncated.
    const int64_t size = 5LL * 1024 * 1024 * 1024 + 3;
    ASSERT_EQ(truncate(name.c_str(), size), 0);
    EXPECT_EQ(FileSize64(name), size);
}

// Only the owner write bit counts. 0464 gives the group write access but not the owner, so it is
// read-only; 0644 is not. A missing file is reported as not read-only. Because the bit decides
// rather than access checks, root sees the same answers.
TEST_F(FileFacts, OwnerWriteBitDecidesReadOnlyEvenForRoot)
{
    const std::string readOnly = Write("ro.txt", "x", 0444);
    const std::string writable = Write("rw.txt", "x", 0644);
    const std::string groupOnly = Write("g.txt", "x", 0464);
    EXPECT_TRUE(IsOwnerReadOnly(readOnly));
    EXPECT_FALSE(GetFileFacts(readOnly).OwnerWritable);
    EXPECT_FALSE(IsOwnerReadOnly(writable));
    EXPECT_TRUE(IsOwnerReadOnly(groupOnly));
    EXPECT_FALSE(IsOwnerReadOnly(Path("missing")));
}

TEST_F(FileFacts, LinksAreFollowedAndReported)
{
    const std::string target = Write("target.txt", "abc", 0444);
    const std::string link = Path("link.txt");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    // SymLink marks the name itself as a link, while kind, size (3 bytes) and the owner's
    // read-only bit come from the target.
    const TFileFacts facts = GetFileFacts(link);
    EXPECT_TRUE(facts.SymLink);
    EXPECT_EQ(facts.Kind, TFileKind::fkRegular);
    EXPECT_EQ(facts.Size, 3);
    EXPECT_TRUE(IsOwnerReadOnly(link));
    EXPECT_FALSE(GetFileFacts(target).SymLink);
}

} // namespace
} // namespace pendrel

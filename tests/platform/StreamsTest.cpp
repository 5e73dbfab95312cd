// Memory and file streams: reads, writes, seeks, sizes, copies and their errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/Classes.h"

namespace pendrel {
namespace {

// A fresh folder per test, removed afterwards.
class StreamsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/pendrel-streams-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        FDir = tmpl;
    }
    // Deletes the per-test folder and everything in it.
    void TearDown() override { std::system(("rm -rf '" + FDir + "'").c_str()); }
    std::string Path(const std::string& Name) const { return FDir + "/" + Name; }
    std::string FDir;
};

TEST(StreamsMemory, ReadWriteSeekSize)
{
    TMemoryStream m;
    m.WriteString("hello world");
    EXPECT_EQ(m.Position(), 11);
    EXPECT_EQ(m.Size(), 11);
    m.SetPosition(6);
    char buf[16] = {};
    // Read returns only what is left, 11 - 6 = 5 bytes, and 0 at the end. ReadBuffer demands the
    // full count and raises EReadError instead.
    EXPECT_EQ(m.Read(buf, 100), 5);
    EXPECT_EQ(std::string(buf, 5), "world");
    EXPECT_EQ(m.Read(buf, 1), 0);
    EXPECT_THROW(m.ReadBuffer(buf, 1), EReadError);

    // Writing past the end fills the gap with zeros.
    m.Seek(2, TSeekOrigin::soEnd);
    // Seek(2, soEnd) puts the position at 13 in an 11-byte stream. Writing one byte there grows
    // the stream to 14, and bytes 11 and 12 read as zero.
    m.WriteString("!");
    EXPECT_EQ(m.DataString(), std::string("hello world\0\0!", 14));
    // Seek returns the new position: 14 - 1 = 13.
    EXPECT_EQ(m.Seek(-1, TSeekOrigin::soCurrent), 13);
    // A negative absolute position is refused with EStreamError.
    EXPECT_THROW(m.Seek(-1, TSeekOrigin::soBeginning), EStreamError);

    m.SetSize(5);
    // Shrinking below the position pulls the position back to the new end, from 14 to 5.
    EXPECT_EQ(m.Position(), 5);
    EXPECT_EQ(m.DataString(), "hello");
    m.SetPosition(0);
    EXPECT_EQ(m.ReadRest(), "hello");
    m.Clear();
    EXPECT_EQ(m.Size(), 0);
    EXPECT_EQ(m.Position(), 0);
}

TEST(StreamsMemory, CopyFromWholeAndPart)
{
    TMemoryStream src;
    std::string big(200000, 'x');
    // Every byte differs from its neighbours (i * 31 cut to a char), so a copy from the wrong
    // offset would not match.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 31);
    src.WriteString(big);
    TMemoryStream dst;
    // A count of 0 copies the whole source from offset 0, although src's position is 200000 after
    // the write.
    EXPECT_EQ(dst.CopyFrom(src, 0), 200000);  // 0: all of it from the start
    EXPECT_EQ(dst.DataString(), big);
    src.SetPosition(10);
    TMemoryStream part;
    // A nonzero count copies from the source's current position.
    EXPECT_EQ(part.CopyFrom(src, 5), 5);
    EXPECT_EQ(part.DataString(), big.substr(10, 5));
    src.SetPosition(199999);
    // Only one byte remains after 199999, so asking for 5 raises EReadError.
    EXPECT_THROW(part.CopyFrom(src, 5), EReadError);

    TMemoryStream loaded;
    // LoadFromStream takes all of src wherever its position is, and leaves the loaded stream at 0.
    loaded.LoadFromStream(src);
    EXPECT_EQ(loaded.DataString(), big);
    EXPECT_EQ(loaded.Position(), 0);
}

TEST_F(StreamsFile, CreateWriteReopenRead)
{
    const std::string name = Path("a.bin");
    {
        TFileStream f(name, fmCreate);
        f.WriteString(std::string("ab\0cd", 5));
        EXPECT_EQ(f.Size(), 5);
        // Truncating from 5 to 3 bytes moves the position back from 5 to 3, so "Z" lands at offset
        // 3, giving "ab\0Z".
        f.SetSize(3);
        EXPECT_EQ(f.Position(), 3);
        f.WriteString("Z");
    }
    EXPECT_EQ(LoadFileBytes(name), std::string("ab\0Z", 4));
    {
        TFileStream f(name, fmOpenReadWrite | fmShareExclusive);
        // One back from the end is offset 3. "YY" overwrites Z and extends the file to 5 bytes.
        f.Seek(-1, TSeekOrigin::soEnd);
        f.WriteString("YY");
        f.SetPosition(0);
        EXPECT_EQ(f.ReadRest(), std::string("ab\0YY", 5));
    }
    {
        TFileStream f(name, fmOpenRead);
        char c;
        // Seeking past the end of a file opened for reading is allowed; Read then returns 0.
        f.Seek(10, TSeekOrigin::soBeginning);
        EXPECT_EQ(f.Read(&c, 1), 0);
        EXPECT_THROW(f.WriteBuffer("x", 1), EWriteError);
    }
    // fmCreate truncates.
    { TFileStream f(name, fmCreate); }
    EXPECT_EQ(LoadFileBytes(name), "");

    TMemoryStream m;
    m.WriteString("memory");
    m.SaveToFile(Path("m.bin"));
    TMemoryStream back;
    back.LoadFromFile(Path("m.bin"));
    EXPECT_EQ(back.DataString(), "memory");
}

// Open errors read Cannot open file "name". reason and raise EFOpenError; create errors say
// "create" and raise EFCreateError. Row.create says which one is expected.
TEST_F(StreamsFile, OpenAndCreateErrorsNameFileAndReason)
{
    struct Row {
        std::string name;
        uint16_t mode;
        std::string message;
        bool create;
    };
    const std::string missing = Path("missing.txt");
    const std::string inMissingDir = Path("no/such.txt");
    const Row rows[] = {
        {missing, fmOpenRead, "Cannot open file \"" + missing + "\". No such file or directory", false},
        {FDir, fmOpenRead, "Cannot open file \"" + FDir + "\". Is a directory", false},
        {inMissingDir, fmCreate, "Cannot create file \"" + inMissingDir + "\". No such file or directory", true},
        {FDir, fmCreate, "Cannot create file \"" + FDir + "\". Is a directory", true},
    };
    for (const Row& r : rows) {
        try {
            TFileStream f(r.name, r.mode);
            ADD_FAILURE() << r.message;
        } catch (const EFCreateError& e) {
            EXPECT_TRUE(r.create);
            EXPECT_EQ(e.Message(), r.message);
        } catch (const EFOpenError& e) {
            EXPECT_FALSE(r.create);
            EXPECT_EQ(e.Message(), r.message);
        }
    }
    EXPECT_THROW(LoadFileBytes(missing), EFOpenError);
}

TEST_F(StreamsFile, StringsLoadAndSave)
{
    const std::string name = Path("lines.txt");
    {
        TFileStream f(name, fmCreate);
        // 21 bytes. CRLF, a lone CR and a lone LF each end a line, and the NUL stays inside the
        // last line.
        f.WriteString(std::string("one\r\ntwo\rthree\nfour\0x", 21));
    }
    TStringList l;
    int changes = 0;
    l.OnChange = [&](TObject*) { ++changes; };
    l.LoadFromFile(name);
    // OnChange fires once for the whole load, not once per line.
    EXPECT_EQ(changes, 1);  // one bracket for the whole load
    ASSERT_EQ(l.Count(), 4);
    EXPECT_EQ(l[3], std::string("four\0x", 6));
    l.SaveToFile(name);
    // Saving ends every line with CRLF, the last line included: 25 bytes.
    EXPECT_EQ(LoadFileBytes(name), std::string("one\r\ntwo\r\nthree\r\nfour\0x\r\n", 25));

    // Loading from the middle of a stream takes the rest.
    TMemoryStream m;
    m.WriteString("skip\nkeep\n");
    // Position 5 skips past "skip\n", so only "keep" is loaded.
    m.SetPosition(5);
    l.LoadFromStream(m);
    EXPECT_EQ(l.GetCommaText(), "keep");
    TMemoryStream out;
    l.SaveToStream(out);
    EXPECT_EQ(out.DataString(), "keep\r\n");
}

} // namespace
} // namespace pendrel

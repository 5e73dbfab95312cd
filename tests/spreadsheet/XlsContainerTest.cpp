// Tests of the compound document container: layouts written, streams read back, malformed containers refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "spreadsheet/file/sxWorkBookFile.h"
#include "tests/spreadsheet/XlsTestUtil.h"

using namespace pendrel;
using namespace pendrel::test;

namespace {

// Each case wraps PatternBytes(Size) in a container, checks the header and the stream's directory
// entry, then reads the stream back. Sizes below 4096 go into the mini stream, so the header's
// mini-table start (offset 60) is sector 2. Larger sizes have no mini table, so that field holds
// cfEndOfChain.
TEST(XlsContainer, WrittenLayoutsReadBack)
{
    // Tables is the expected count at header offset 44 and Index the count at offset 72.
    // FirstSector is the start sector stored in the stream's entry.
    struct Case {
        size_t Size;
        bool Small;
        uint32_t Tables, Index, FirstSector;
    };
    // With 128 entries per 512-byte table sector, the table must map its own sectors, any index
    // sectors, the data and the directory sector. For 126 data sectors that is 1 + 126 + 1 = 128,
    // which fits one table sector; 127 data sectors give 129, so a second table sector is added
    // and the data starts at sector 3. For 1,000,000 bytes, S = 1954: 16 + 1954 + 1 fits 16 * 128,
    // but 15 + 1954 + 1 is more than 15 * 128.
    const Case Cases[] = {
        {1, true, 1, 0, 0},
        {3000, true, 1, 0, 0},
        {4095, true, 1, 0, 0},
        {4096, false, 1, 0, 2},
        {60000, false, 1, 0, 2},            // S = 118
        {125 * 512, false, 1, 0, 2},        // 1 + 1 + 125 entries fit one table sector
        {126 * 512, false, 1, 0, 2},
        {127 * 512, false, 2, 0, 3},
        {1000000, false, 16, 0, 17},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Size);
        const std::vector<uint8_t> Data = PatternBytes(C.Size);
        const std::string File = WrapInContainer(Data);
        const auto* H = reinterpret_cast<const uint8_t*>(File.data());
        EXPECT_EQ(Le32(H + 44), C.Tables);
        EXPECT_EQ(Le32(H + 72), C.Index);
        EXPECT_EQ(Le32(H + 60), C.Small ? 2u : cfEndOfChain);
        // The directory is sector 1, which is file offset 2 * 512 (the header block plus sector
        // 0). The stream's entry is the second 128-byte entry, with its start sector at +116 and
        // its size at +120.
        const uint8_t* Entry = H + 2 * 512 + 128;
        EXPECT_EQ(Le32(Entry + 116), C.FirstSector);
        EXPECT_EQ(Le32(Entry + 120), C.Size);
        // Every layout pads the file to whole 512-byte sectors.
        EXPECT_EQ(File.size() % 512, 0u);
        EXPECT_EQ(ReadContainer(File), Data);
    }
}

// 3000 bytes take ceil(3000 / 64) = 47 mini sectors, or 3008 bytes, which round up to six 512-byte
// sectors. The file is then the header plus the table (sector 0), the directory (1), the mini
// table (2) and six mini-stream sectors (3 to 8), giving 2048 + 6 * 512.
TEST(XlsContainer, SmallLayoutBytes)
{
    const std::string File = WrapInContainer(PatternBytes(3000));
    const auto* H = reinterpret_cast<const uint8_t*>(File.data());
    ASSERT_EQ(File.size(), 2048u + 6 * 512);
    EXPECT_EQ(std::memcmp(H, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), 0);
    // Offsets 24 and 26 hold the minor and major version; major version 3 goes with 512-byte
    // sectors.
    EXPECT_EQ(Le16(H + 24), 0x3E);
    EXPECT_EQ(Le16(H + 26), 3);
    EXPECT_EQ(Le32(H + 48), 1u);
    // The mini-stream cutoff of 4096 matches the size at which WrittenLayoutsReadBack switches to
    // regular sectors.
    EXPECT_EQ(Le32(H + 56), 4096u);
    // The header's first table-location slot names sector 0. The next slot is free because one
    // table sector is enough.
    EXPECT_EQ(Le32(H + 76), 0u);
    EXPECT_EQ(Le32(H + 80), cfFreeSector);
    const uint8_t* Fat = H + 512;
    // Sector 0 is marked as a table sector. The directory and the mini table are each one-sector
    // chains, the mini stream runs 3 through 8, and sector 9 is unused.
    const uint32_t Expected[] = {cfTableSector, cfEndOfChain, cfEndOfChain, 4, 5, 6, 7, 8, cfEndOfChain, cfFreeSector};
    for (size_t i = 0; i < std::size(Expected); ++i)
        EXPECT_EQ(Le32(Fat + 4 * i), Expected[i]) << i;
    const uint8_t* Root = H + 1024;
    // The root entry has a name length of 22 bytes and type 5. Its child is entry 1, the stream,
    // and it owns the mini stream, which starts at sector 3 and spans 6 * 512 bytes.
    EXPECT_EQ(Le16(Root + 64), 22);
    EXPECT_EQ(Root[66], 5);
    EXPECT_EQ(Le32(Root + 76), 1u);
    EXPECT_EQ(Le32(Root + 116), 3u);
    EXPECT_EQ(Le32(Root + 120), 6u * 512);
    const uint8_t* MiniFat = H + 1536;
    // Mini sectors 0 to 46 chain in order, so entry 45 points to 46 and the chain ends at 46.
    EXPECT_EQ(Le32(MiniFat + 4 * 45), 46u);
    EXPECT_EQ(Le32(MiniFat + 4 * 46), cfEndOfChain);  // ceil(3000 / 64) = 47 mini sectors
    EXPECT_EQ(Le32(MiniFat + 4 * 47), cfFreeSector);
    // Entries 2 and 3 stay zero.
    for (int i = 256; i < 512; ++i)
        ASSERT_EQ(H[1024 + i], 0) << i;
}

// From 46,225 stream sectors the table needs index sectors; every sector stays mapped.
TEST(XlsContainer, IndexSectorsMapEverySector)
{
    // F must be the least table-sector count that covers itself, its index sectors, S data sectors
    // and the directory sector. F must cover everything, and F - 1 must fall short.
    for (uint64_t S : {46224ull, 46225ull, 60000ull}) {
        SCOPED_TRACE(S);
        const uint32_t F = TsxWorkBookWriter::TableSectors(S);
        const uint32_t D = TsxWorkBookWriter::IndexSectors(F);
        EXPECT_LE(F + D + S + 1, 128ull * F);
        EXPECT_GT(F - 1 + TsxWorkBookWriter::IndexSectors(F - 1) + S + 1, 128ull * (F - 1));
    }
    // 100 bytes less than 46225 sectors still needs 46225 sectors. The header must name a first
    // index sector (offset 68) and a count of at least one (offset 72).
    const std::vector<uint8_t> Data = PatternBytes(46225 * 512 - 100);
    const std::string File = WrapInContainer(Data);
    const auto* H = reinterpret_cast<const uint8_t*>(File.data());
    EXPECT_EQ(Le32(H + 68), 111u);
    EXPECT_GE(Le32(H + 72), 1u);
    EXPECT_EQ(ReadContainer(File), Data);
}

TEST(XlsContainer, WriterRefusesEmptyStreamAndMissingTarget)
{
    TMemoryStream M;
    TsxWorkBookWriter W;
    // Both a zero-length stream and a null target throw EsxExcelDataWriter. The try block below
    // then checks the message of the zero-length case.
    EXPECT_THROW(W.Begin(0, &M), EsxExcelDataWriter);
    EXPECT_THROW(W.Begin(100, nullptr), EsxExcelDataWriter);
    try {
        W.Begin(0, &M);
    } catch (const EsxExcelDataWriter& E) {
        EXPECT_EQ(E.Message(), "Error store workbook stream");
    }
}

// Files of other writers: more directory sectors, entries in any place, 4096-byte sectors, the mini
// stream anywhere.
TEST(XlsContainer, GeneralLayoutsAreRead)
{
    // SectorShift 9 or 12 selects 512- or 4096-byte sectors. EntryIndex places the stream's
    // directory entry, StreamName sets its name, and MiniFirst puts the mini stream before the
    // other data; all of them go to BuildCfb.
    struct Case {
        const char* Name;
        uint32_t SectorShift;
        size_t Size;
        int EntryIndex;
        const char* StreamName;
        bool MiniFirst;
    };
    // The 700, 3000 and 100-byte cases go through the mini stream, the last one with 4096-byte
    // sectors. "name case" shows that the stream name is matched regardless of case.
    const Case Cases[] = {
        {"fifth entry", 9, 5000, 4, "Workbook", false},
        {"name case", 9, 5000, 1, "WORKBOOK", false},
        {"mini stream after the data", 9, 700, 6, "Workbook", false},
        {"mini stream first", 9, 3000, 2, "Workbook", true},
        {"4096-byte sectors", 12, 20000, 1, "Workbook", false},
        {"4096-byte sectors, mini", 12, 100, 1, "Workbook", false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        CfbSpec Spec;
        Spec.SectorShift = C.SectorShift;
        Spec.StreamName = C.StreamName;
        Spec.EntryIndex = C.EntryIndex;
        Spec.MiniStreamFirst = C.MiniFirst;
        const std::vector<uint8_t> Data = PatternBytes(C.Size);
        EXPECT_EQ(ReadContainer(BuildCfb(Spec, Data)), Data);
    }
}

TEST(XlsContainer, MalformedContainersAreRefused)
{
    // 6000 bytes use regular sectors and 1000 bytes use the mini stream, so the mini-stream cases
    // patch GoodSmall.
    const std::string Good = WrapInContainer(PatternBytes(6000));
    const std::string GoodSmall = WrapInContainer(PatternBytes(1000));
    // F is taken by value, so each case patches its own copy. V is written little-endian at At.
    auto Patch32 = [](std::string F, size_t At, uint32_t V) {
        for (int i = 0; i < 4; ++i)
            F[At + i] = static_cast<char>(V >> (8 * i));
        return F;
    };
    // The stream's entry is the second 128-byte entry of directory sector 1, which is at file
    // offset 1024.
    const size_t Entry = 1024 + 128;
    CfbSpec BookOnly;
    BookOnly.StreamName = "Book";
    struct Case {
        const char* Name;
        std::string File;
    };
    // The word at 28 holds the byte-order mark in its low half and the sector shift in its high
    // half. 0x0009FFFF keeps shift 9 but spoils the mark, and 0x000AFFFE keeps the mark but asks
    // for shift 10. "loop" points table entry 3 back to sector 2 inside the data chain, and
    // "directory loop" makes sector 1 point to itself. "mini chain loop" sends mini entry 5 back
    // to 1.
    const Case Cases[] = {
        {"empty", ""},
        {"header only", Good.substr(0, 512)},
        {"signature", "X" + Good.substr(1)},
        {"byte order", Patch32(Good, 28, 0x0009FFFF)},
        {"sector shift 10", Patch32(Good, 28, 0x000AFFFE)},
        {"truncated", Good.substr(0, Good.size() - 1024)},
        {"size beyond the file", Patch32(Good, Entry + 120, 0x7FFFFFFF)},
        {"size 0", Patch32(Good, Entry + 120, 0)},
        {"start beyond the file", Patch32(Good, Entry + 116, 100000)},
        {"loop", Patch32(Good, 512 + 4 * 3, 2)},
        {"directory loop", Patch32(Good, 512 + 4 * 1, 1)},
        {"table sector beyond", Patch32(Good, 76, 0x00FFFFFF)},
        {"table count huge", Patch32(Good, 44, 0x7FFFFFFF)},
        {"mini chain loop", Patch32(GoodSmall, 1536 + 4 * 5, 1)},
        {"mini table beyond", Patch32(GoodSmall, 60, 4000)},
        {"root size beyond", Patch32(GoodSmall, 1024 + 120, 0x7FFFFFF0)},
        {"only a Book stream", BuildCfb(BookOnly, PatternBytes(5000))},
    };
    // Each file is written into a memory stream that is rewound to 0. The reader must flag an
    // error, give a message and report size 0.
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TMemoryStream M;
        M.WriteString(C.File);
        M.SetPosition(0);
        TsxWorkBookReader R(M);
        EXPECT_TRUE(R.Error());
        EXPECT_FALSE(R.ErrorMessage().empty());
        EXPECT_EQ(R.Size(), 0u);
    }
}

} // namespace

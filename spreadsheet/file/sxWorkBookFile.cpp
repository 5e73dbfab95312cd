// Compound document container: finds and reads the "Workbook" stream, and writes the container around one.
#include "spreadsheet/file/sxWorkBookFile.h"

#include <algorithm>
#include <cstring>


namespace pendrel {

namespace {

constexpr uint8_t Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// Mini sectors are 64 bytes; Open rejects files that declare any other mini size.
constexpr uint32_t MiniSectorSize = 64;

uint16_t Get16(const uint8_t* P) { return static_cast<uint16_t>(P[0] | (P[1] << 8)); }

// The entry's name compared with "Workbook" without regard to case.
bool IsWorkbookName(const uint8_t* Entry)
{
    static const char Name[] = "workbook";
    // The name must be exactly "workbook" in any letter case. That means 18 name bytes: eight
    // UTF-16 units plus a zero unit at offset 16, with every unit ASCII.
    const uint16_t Bytes = Get16(Entry + 64);
    if (Bytes != 18)
        return false;
    for (int i = 0; i < 8; ++i) {
        const uint16_t C = Get16(Entry + 2 * i);
        // Units above 127 are rejected before tolower, so non-ASCII units cannot match.
        if (C > 127 || static_cast<char>(std::tolower(static_cast<int>(C))) != Name[i])
            return false;
    }
    return Get16(Entry + 16) == 0;
}

} // namespace

// ---- reading ------------------------------------------------------------------------------------

TsxWorkBookReader::TsxWorkBookReader(TStream& Source) : FSource(Source)
{
    // Only ESpreadSheetError, thrown by Fail, is caught; other exceptions leave the constructor.
    // On failure FError and FMessage record it and the stream buffer is freed.
    try {
        Open();
    } catch (const ESpreadSheetError& E) {
        FError = true;
        FMessage = E.Message();
        FBuffer.clear();
        FBuffer.shrink_to_fit();
    }
    // Whether or not Open succeeds, only FBuffer (the workbook stream) is kept. The allocation
    // tables and the mini stream are needed only while Open runs.
    FTable.clear();
    FTable.shrink_to_fit();
    FMiniTable.clear();
    FMiniStream.clear();
    FMiniStream.shrink_to_fit();
}

void TsxWorkBookReader::Fail(const std::string& What, uint64_t Offset)
{
    throw ESpreadSheetError("Invalid compound document: " + What + " at offset " + std::to_string(Offset));
}

uint32_t TsxWorkBookReader::U32(const uint8_t* P) const
{
    return static_cast<uint32_t>(P[0]) | (static_cast<uint32_t>(P[1]) << 8) | (static_cast<uint32_t>(P[2]) << 16) |
           (static_cast<uint32_t>(P[3]) << 24);
}

void TsxWorkBookReader::ReadAt(uint64_t Offset, void* Buffer, size_t Count)
{
    // Checked as two comparisons so that Offset + Count cannot overflow.
    if (Offset > FFileSize || Count > FFileSize - Offset)
        Fail("read beyond the end of the file", Offset);
    FSource.SetPosition(static_cast<int64_t>(Offset));
    if (FSource.Read(Buffer, static_cast<int64_t>(Count)) != static_cast<int64_t>(Count))
        Fail("short read", Offset);
}

void TsxWorkBookReader::LoadAllocationTable()
{
    // Table sector numbers come from up to 109 header slots, then from a chain of index sectors. A
    // declared count above the file's sector count fails early, which keeps the vectors below
    // bounded.
    const uint32_t Declared = U32(FHeader + 44);
    // No more table sectors than the file has sectors.
    if (Declared > FSectorCount)
        Fail("allocation table larger than the file", 44);
    std::vector<uint32_t> TableSectors;
    TableSectors.reserve(Declared);
    for (uint32_t i = 0; i < 109 && TableSectors.size() < Declared; ++i)
        TableSectors.push_back(U32(FHeader + 76 + 4 * i));
    uint32_t Index = U32(FHeader + 68);
    const uint32_t IndexCount = U32(FHeader + 72);
    const uint32_t PerSector = FSectorSize / 4;
    std::vector<uint8_t> Sector(FSectorSize);
    std::vector<bool> SeenIndex;
    // Each index sector gives PerSector-1 more table sector numbers, and its last slot holds the
    // next index sector. SeenIndex is allocated only when the header lists index sectors.
    for (uint32_t n = 0; n < IndexCount && TableSectors.size() < Declared; ++n) {
        if (Index >= FSectorCount)
            Fail("index sector beyond the file", 68);
        if (SeenIndex.empty())
            SeenIndex.assign(static_cast<size_t>(FSectorCount), false);
        if (SeenIndex[Index])
            Fail("loop in the index sectors", (uint64_t(Index) + 1) * FSectorSize);
        SeenIndex[Index] = true;
        ReadAt((uint64_t(Index) + 1) * FSectorSize, Sector.data(), FSectorSize);
        for (uint32_t i = 0; i + 1 < PerSector && TableSectors.size() < Declared; ++i)
            TableSectors.push_back(U32(Sector.data() + 4 * i));
        Index = U32(Sector.data() + 4 * (PerSector - 1));
    }
    if (TableSectors.size() < Declared)
        Fail("allocation table sectors missing", 72);
    // Each declared table sector supplies PerSector entries: 512-byte sectors give 128 entries, so
    // 3 table sectors give 384.
    FTable.assign(static_cast<size_t>(Declared) * PerSector, cfFreeSector);
    for (size_t k = 0; k < TableSectors.size(); ++k) {
        const uint32_t S = TableSectors[k];
        if (S >= FSectorCount)
            Fail("allocation table sector beyond the file", 76);
        ReadAt((uint64_t(S) + 1) * FSectorSize, Sector.data(), FSectorSize);
        for (uint32_t i = 0; i < PerSector; ++i)
            FTable[k * PerSector + i] = U32(Sector.data() + 4 * i);
    }
}

std::vector<uint32_t> TsxWorkBookReader::BuildChain(uint32_t Start, uint64_t Needed, bool Mini)
{
    const std::vector<uint32_t>& Table = Mini ? FMiniTable : FTable;
    const uint64_t Limit = Mini ? FMiniStream.size() / MiniSectorSize : FSectorCount;
    std::vector<uint32_t> Chain;
    Chain.reserve(static_cast<size_t>(std::min<uint64_t>(Needed, Limit)));
    std::vector<bool> Seen(static_cast<size_t>(std::min<uint64_t>(Limit, Table.size())), false);
    uint32_t Cur = Start;
    while (Chain.size() < Needed) {
        if (Cur >= Limit || Cur >= Table.size())
            Fail(Mini ? "mini sector beyond the mini stream" : "sector beyond the file",
                 Chain.empty() ? 0 : (uint64_t(Chain.back()) + 1) * FSectorSize);
        if (Seen[Cur])
            Fail("loop in a sector chain", (uint64_t(Cur) + 1) * FSectorSize);
        Seen[Cur] = true;
        Chain.push_back(Cur);
        Cur = Table[Cur];
    }
    return Chain;
}

void TsxWorkBookReader::ReadStream(const std::vector<uint32_t>& Chain, bool Mini)
{
    // FBuffer must already have the stream's size. It is filled from the chain, and the last piece
    // is cut to the bytes still missing.
    const uint64_t Total = FBuffer.size();
    const uint32_t Unit = Mini ? MiniSectorSize : FSectorSize;
    uint64_t Done = 0;
    size_t i = 0;
    while (i < Chain.size() && Done < Total) {
        // Consecutive sectors are read with one call.
        size_t j = i + 1;
        // Runs of consecutive sectors are read together, and sector n starts at (n+1) sectors
        // because the header takes the first slot. Example: chain [4,5,6,9] with 512-byte sectors
        // reads 1536 bytes at 2560, then 512 at 5120.
        while (j < Chain.size() && Chain[j] == Chain[j - 1] + 1)
            ++j;
        const uint64_t Bytes = std::min<uint64_t>(uint64_t(j - i) * Unit, Total - Done);
        if (Mini) {
            const uint64_t From = uint64_t(Chain[i]) * MiniSectorSize;
            if (From + Bytes > FMiniStream.size())
                Fail("mini stream too short", From);
            std::memcpy(FBuffer.data() + Done, FMiniStream.data() + From, static_cast<size_t>(Bytes));
        } else
            ReadAt((uint64_t(Chain[i]) + 1) * FSectorSize, FBuffer.data() + Done, static_cast<size_t>(Bytes));
        Done += Bytes;
        i = j;
    }
    // A chain too short for the declared size fails.
    if (Done < Total)
        Fail("stream shorter than its size", 0);
}

std::vector<uint8_t> TsxWorkBookReader::ReadChainBytes(uint32_t Start, uint64_t Size, bool Mini)
{
    const uint32_t Unit = Mini ? MiniSectorSize : FSectorSize;
    // Needed rounds up: 1000 bytes in 512-byte sectors needs 2.
    const uint64_t Needed = (Size + Unit - 1) / Unit;
    std::vector<uint32_t> Chain = BuildChain(Start, Needed, Mini);
    // FBuffer is set aside and restored because ReadStream writes only into FBuffer; reading the
    // mini stream or mini table must not disturb it.
    std::vector<uint8_t> Saved = std::move(FBuffer);
    FBuffer.assign(static_cast<size_t>(Size), 0);
    ReadStream(Chain, Mini);
    std::vector<uint8_t> Result = std::move(FBuffer);
    FBuffer = std::move(Saved);
    return Result;
}

void TsxWorkBookReader::Open()
{
    const int64_t Size = FSource.Size();
    FFileSize = Size > 0 ? static_cast<uint64_t>(Size) : 0;
    if (FFileSize < 512)
        Fail("file shorter than the header", 0);
    ReadAt(0, FHeader, 512);
    if (std::memcmp(FHeader, Signature, 8) != 0)
        Fail("wrong signature", 0);
    if (Get16(FHeader + 28) != 0xFFFE)
        Fail("wrong byte order", 28);
    // Shift 9 or 12 selects 512- or 4096-byte sectors. The mini shift must be 6, matching
    // MiniSectorSize.
    const uint16_t Shift = Get16(FHeader + 30);
    if (Shift != 9 && Shift != 12)
        Fail("unsupported sector size", 30);
    if (Get16(FHeader + 32) != 6)
        Fail("unsupported mini sector size", 32);
    FSectorSize = 1u << Shift;
    if (FFileSize < FSectorSize)
        Fail("file shorter than the header", 0);
    // Counts the sectors after the header slot, rounding a partial last one up: a 5000-byte file
    // with 512-byte sectors has 9.
    FSectorCount = (FFileSize - FSectorSize + FSectorSize - 1) / FSectorSize;
    LoadAllocationTable();

    // The directory: every sector of its chain, every entry.
    const uint32_t DirStart = U32(FHeader + 48);
    std::vector<uint8_t> Dir;
    {
        // Seen is bounded by both the sector count and the table size, so a directory link past
        // either fails instead of indexing out of range.
        std::vector<bool> Seen(static_cast<size_t>(std::min<uint64_t>(FSectorCount, FTable.size())), false);
        uint32_t Cur = DirStart;
        while (Cur != cfEndOfChain) {
            if (Cur >= Seen.size())
                Fail("directory sector beyond the file", 48);
            if (Seen[Cur])
                Fail("loop in the directory chain", (uint64_t(Cur) + 1) * FSectorSize);
            Seen[Cur] = true;
            const size_t At = Dir.size();
            Dir.resize(At + FSectorSize);
            ReadAt((uint64_t(Cur) + 1) * FSectorSize, Dir.data() + At, FSectorSize);
            Cur = FTable[Cur];
        }
    }
    // The first 128-byte entry must be the root (type byte 5 at offset 66), since its start and
    // size locate the mini stream.
    if (Dir.size() < 128 || Dir[66] != 5)
        Fail("no root entry", (uint64_t(DirStart) + 1) * FSectorSize);
    // Only with 4096-byte sectors are the high 32 bits at offset 124 used; with 512-byte sectors
    // only the low word counts.
    const bool Wide = Shift == 12;  // 64-bit sizes in the larger layout
    auto EntrySize = [&](const uint8_t* E) -> uint64_t {
        uint64_t S = U32(E + 120);
        if (Wide)
            S |= uint64_t(U32(E + 124)) << 32;
        return S;
    };
    const uint8_t* Found = nullptr;
    for (size_t At = 0; At + 128 <= Dir.size(); At += 128)
        if (Dir[At + 66] == 2 && IsWorkbookName(Dir.data() + At)) {
            Found = Dir.data() + At;
            break;
        }
    if (!Found)
        Fail("no Workbook stream", (uint64_t(DirStart) + 1) * FSectorSize);
    const uint64_t StreamSize = EntrySize(Found);
    if (StreamSize == 0)
        Fail("empty Workbook stream", 0);
    if (StreamSize > FFileSize)
        Fail("stream size beyond the file", 0);
    const uint32_t Cutoff = U32(FHeader + 56);
    // Streams smaller than the header's cutoff live in the mini stream. Their 64-byte sectors are
    // chained by the mini table instead of FTable.
    const bool Mini = StreamSize < Cutoff;
    if (Mini) {
        // The mini stream is the root entry's stream; the mini table has its own chain.
        const uint64_t RootSize = EntrySize(Dir.data());
        if (RootSize > FFileSize)
            Fail("mini stream size beyond the file", (uint64_t(DirStart) + 1) * FSectorSize + 120);
        // The mini stream is read whole into memory, and so is the mini table, before the
        // workbook's mini chain is followed.
        FMiniStream = ReadChainBytes(U32(Dir.data() + 116), RootSize, false);
        const uint32_t MiniTableSectors = U32(FHeader + 64);
        if (MiniTableSectors > FSectorCount)
            Fail("mini allocation table larger than the file", 64);
        std::vector<uint8_t> MiniBytes =
            ReadChainBytes(U32(FHeader + 60), uint64_t(MiniTableSectors) * FSectorSize, false);
        FMiniTable.resize(MiniBytes.size() / 4);
        for (size_t i = 0; i < FMiniTable.size(); ++i)
            FMiniTable[i] = U32(MiniBytes.data() + 4 * i);
    }
    FBuffer = ReadChainBytes(U32(Found + 116), StreamSize, Mini);
}

// ---- writing ------------------------------------------------------------------------------------

uint32_t TsxWorkBookWriter::IndexSectors(uint32_t TableSectors)
{
    // The header holds 109 table sector numbers, and each index sector holds 127 more. Example:
    // 300 table sectors need (191+126)/127 = 2 index sectors.
    return TableSectors > 109 ? (TableSectors - 109 + 126) / 127 : 0;
}

uint32_t TsxWorkBookWriter::TableSectors(uint64_t StreamSectors)
{
    // The smallest count whose entries map the table and index sectors, the directory and the stream.
    uint64_t F = std::max<uint64_t>(1, (StreamSectors + 1 + 126) / 127);
    // Each table sector maps 128 sectors, and the table must map itself, its index sectors, the
    // directory and the stream. Example: 1000 stream sectors start at F = 8; 8+0+1000+1 = 1009
    // fits in 1024, so the result is 8.
    while (F + IndexSectors(static_cast<uint32_t>(F)) + StreamSectors + 1 > 128 * F)
        ++F;
    return static_cast<uint32_t>(F);
}

void TsxWorkBookWriter::Put32(size_t Offset, uint32_t Value)
{
    for (int i = 0; i < 4; ++i)
        FImage[Offset + static_cast<size_t>(i)] = static_cast<uint8_t>(Value >> (8 * i));
}

void TsxWorkBookWriter::Put16(size_t Offset, uint16_t Value)
{
    FImage[Offset] = static_cast<uint8_t>(Value);
    FImage[Offset + 1] = static_cast<uint8_t>(Value >> 8);
}

void TsxWorkBookWriter::SetImageSize(size_t Size)
{
    FImage.assign(Size, 0);
}

void TsxWorkBookWriter::WriteHeader()
{
    // Only 512-byte sectors (shift 9) and a 4096 cutoff are written, matching FSmall in Begin. The
    // one-sector mini table at sector 2 exists only in the small layout. Header slots beyond the
    // table list are set free.
    std::memcpy(FImage.data(), Signature, 8);
    Put16(24, 0x003E);
    Put16(26, 3);
    Put16(28, 0xFFFE);
    Put16(30, 9);
    Put16(32, 6);
    Put32(40, 0);
    Put32(44, FSmall ? 1 : FTableCount);
    Put32(48, 1);
    Put32(52, 0);
    Put32(56, 4096);
    Put32(60, FSmall ? 2 : cfEndOfChain);
    Put32(64, FSmall ? 1 : 0);
    Put32(68, FIndexCount ? FIndexList.front() : cfEndOfChain);
    Put32(72, FIndexCount);
    for (uint32_t i = 0; i < 109; ++i)
        Put32(76 + 4 * i, i < FTableList.size() ? FTableList[i] : cfFreeSector);
}

void TsxWorkBookWriter::WriteDirectory()
{
    // Sector 1 holds the directory: the root entry, then the Workbook entry at +128. Name lengths
    // count the zero terminator, so 10 units give 22 bytes and 8 units give 18.
    const size_t At = SectorOffset(1);
    static const char Root[] = "Root Entry";
    for (size_t i = 0; i < 10; ++i)
        Put16(At + 2 * i, static_cast<uint16_t>(Root[i]));
    Put16(At + 64, 22);
    FImage[At + 66] = 5;
    FImage[At + 67] = 0;
    Put32(At + 68, cfFreeSector);
    Put32(At + 72, cfFreeSector);
    // The root's child is entry 1, the Workbook entry.
    Put32(At + 76, 1);
    // In the small layout the root's stream starts at sector 3, right after the image, and spans
    // all FSectors sectors; the workbook sits at mini sector 0 inside it. In the large layout the
    // workbook starts right after the table, index and directory sectors.
    Put32(At + 116, FSmall ? 3 : cfEndOfChain);
    Put32(At + 120, FSmall ? static_cast<uint32_t>(FSectors * 512) : 0);
    const size_t W = At + 128;
    static const char Name[] = "Workbook";
    for (size_t i = 0; i < 8; ++i)
        Put16(W + 2 * i, static_cast<uint16_t>(Name[i]));
    Put16(W + 64, 18);
    FImage[W + 66] = 2;
    FImage[W + 67] = 1;
    Put32(W + 68, cfFreeSector);
    Put32(W + 72, cfFreeSector);
    Put32(W + 76, cfFreeSector);
    Put32(W + 116, FSmall ? 0 : FTableCount + FIndexCount + 1);
    Put32(W + 120, static_cast<uint32_t>(FSize));
}

void TsxWorkBookWriter::WriteAllocationTable()
{
    // Entry k of the table lives in table sector k / 128 at slot k % 128.
    auto SetEntry = [&](uint64_t k, uint32_t Value) {
        // Example: entry k = 200 goes to FTableList[1] at slot 72. TableSectors makes the list
        // long enough for every entry set here.
        Put32(SectorOffset(FTableList[static_cast<size_t>(k / 128)]) + static_cast<size_t>(k % 128) * 4, Value);
    };
    // Filling with 0xFF bytes leaves every entry not set below as all 0xFF bytes.
    for (uint32_t S : FTableList)
        std::fill_n(FImage.begin() + static_cast<std::ptrdiff_t>(SectorOffset(S)), 512, 0xFF);
    if (FSmall) {
        // In the small layout sector 0 is the table, 1 the directory and 2 the mini table. The
        // stream from sector 3 on is one chain.
        SetEntry(0, cfTableSector);
        SetEntry(1, cfEndOfChain);
        SetEntry(2, cfEndOfChain);
        for (uint64_t i = 0; i < FSectors; ++i)
            SetEntry(3 + i, i + 1 < FSectors ? static_cast<uint32_t>(3 + i + 1) : cfEndOfChain);
        return;
    }
    for (uint32_t S : FTableList)
        SetEntry(S, cfTableSector);
    for (uint32_t S : FIndexList)
        SetEntry(S, cfIndexSector);
    // Sector 1, the directory, is a one-sector chain.
    SetEntry(1, cfEndOfChain);
    const uint64_t First = FTableCount + FIndexCount + 1;
    for (uint64_t i = 0; i < FSectors; ++i)
        SetEntry(First + i, i + 1 < FSectors ? static_cast<uint32_t>(First + i + 1) : cfEndOfChain);
}

void TsxWorkBookWriter::WriteIndexSectors()
{
    for (size_t j = 0; j < FIndexList.size(); ++j) {
        const size_t At = SectorOffset(FIndexList[j]);
        std::fill_n(FImage.begin() + static_cast<std::ptrdiff_t>(At), 512, 0xFF);
        for (size_t i = 0; i < 127; ++i) {
            // Index sector j carries table sectors 109+127j onward, and its last 4 bytes link to
            // the next index sector.
            const size_t k = 109 + j * 127 + i;
            if (k < FTableList.size())
                Put32(At + 4 * i, FTableList[k]);
        }
        Put32(At + 508, j + 1 < FIndexList.size() ? FIndexList[j + 1] : cfEndOfChain);
    }
}

void TsxWorkBookWriter::WriteSmallAllocation()
{
    if (!FSmall)
        return;
    const size_t At = SectorOffset(2);
    std::fill_n(FImage.begin() + static_cast<std::ptrdiff_t>(At), 512, 0xFF);
    // One entry per 64-byte mini sector, chained in order: 1000 bytes give mini sectors 0 to 15.
    const uint64_t Mini = (FSize + 63) / 64;
    for (uint64_t i = 0; i < Mini; ++i)
        Put32(At + static_cast<size_t>(i) * 4, i + 1 < Mini ? static_cast<uint32_t>(i + 1) : cfEndOfChain);
}

void TsxWorkBookWriter::Begin(uint64_t Size, TStream* Target)
{
    // The directory stores the size in 32 bits, so larger streams are refused, as are an empty
    // stream and a null target.
    if (Size == 0 || !Target || Size > 0xFFFFFFFFull)
        throw EsxExcelDataWriter("Error store workbook stream");
    FSize = Size;
    FSectors = (Size + 511) / 512;
    FSmall = Size < 4096;
    FTableList.clear();
    FIndexList.clear();
    if (FSmall) {
        FTableCount = 1;
        FIndexCount = 0;
        FTableList.push_back(0);
        // 2048 bytes hold the header plus sectors 0, 1 and 2.
        SetImageSize(2048);
    } else {
        FTableCount = TableSectors(FSectors);
        FIndexCount = IndexSectors(FTableCount);
        FTableList.push_back(0);
        uint32_t NextIndex = 111;
        for (uint32_t S = 2; S <= FTableCount + FIndexCount; ++S)
            if (FIndexList.size() < FIndexCount && S == NextIndex) {
                FIndexList.push_back(S);
                NextIndex += 128;
            } else
                FTableList.push_back(S);
        SetImageSize((static_cast<size_t>(FTableCount) + FIndexCount + 2) * 512);
    }
    WriteHeader();
    WriteDirectory();
    WriteAllocationTable();
    WriteIndexSectors();
    WriteSmallAllocation();
    // A memory stream is grown once to hold the image plus FSectors*512 bytes of stream data,
    // which the chains written here place right after the image.
    if (auto* Memory = dynamic_cast<TMemoryStream*>(Target))
        Memory->SetSize(Memory->Position() + static_cast<int64_t>(FImage.size() + FSectors * 512));
    Target->WriteBuffer(FImage.data(), static_cast<int64_t>(FImage.size()));
    // Only the container head is built in memory, and it is freed once written.
    FImage.clear();
    FImage.shrink_to_fit();
}

} // namespace pendrel

// Helpers of the file tests: byte patterns, little-endian fields, compound documents built by hand.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Classes.h"
#include "spreadsheet/file/sxWorkBookFile.h"

namespace pendrel::test {

// Both readers build the value byte by byte, so the result is the same on any host. P must point
// at 2 readable bytes for Le16 and 4 for Le32.
inline uint16_t Le16(const uint8_t* P) { return static_cast<uint16_t>(P[0] | (P[1] << 8)); }
inline uint32_t Le32(const uint8_t* P)
{
    return static_cast<uint32_t>(P[0]) | (static_cast<uint32_t>(P[1]) << 8) | (static_cast<uint32_t>(P[2]) << 16) |
           (static_cast<uint32_t>(P[3]) << 24);
}

// A xorshift sequence from a fixed seed, keeping the low byte of each state, so every call with
// the same Size returns the same bytes.
inline std::vector<uint8_t> PatternBytes(size_t Size)
{
    std::vector<uint8_t> D(Size);
    uint32_t X = 2463534242u;
    for (auto& B : D) {
        X ^= X << 13;
        X ^= X >> 17;
        X ^= X << 5;
        B = static_cast<uint8_t>(X);
    }
    return D;
}

// The stream in a container of our writer, padded as the file writer pads it.
inline std::string WrapInContainer(const std::vector<uint8_t>& Data)
{
    TMemoryStream M;
    TsxWorkBookWriter W;
    // Begin is given the final stream length before any data is written. The data follows, and the
    // tail is zero-padded to a whole 512-byte sector: 1000 bytes get 24 zeros, 1024 bytes get
    // none.
    W.Begin(Data.size(), &M);
    M.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
    if (Data.size() % 512)
        M.WriteString(std::string(512 - Data.size() % 512, '\0'));
    // Only the bytes up to the stream position are returned, not the whole buffer that DataString
    // exposes.
    return M.DataString().substr(0, static_cast<size_t>(M.Position()));
}

// The Workbook stream read back; empty with a failure when the reader refused.
inline std::vector<uint8_t> ReadContainer(const std::string& File)
{
    TMemoryStream M;
    M.WriteString(File);
    // Rewound so the reader sees the file from its first byte.
    M.SetPosition(0);
    TsxWorkBookReader R(M);
    // On refusal, a non-fatal gtest failure carries the reader's message. The empty result lets
    // the calling test go on and fail on its own checks.
    if (R.Error()) {
        ADD_FAILURE() << R.ErrorMessage();
        return {};
    }
    return R.Buffer();
}

// A compound document as other writers lay it out.
struct CfbSpec {
    // 9 gives 512-byte sectors and 12 gives 4096-byte ones; the header writes major version 4 only
    // for 12.
    uint32_t SectorShift = 9;
    std::string StreamName = "Workbook";
    // Directory slot of the stream's entry. Slots between the root (slot 0) and it stay zeroed,
    // and the root's child field points straight at it.
    int EntryIndex = 1;
    // Puts the mini stream's sectors before the directory instead of after it.
    bool MiniStreamFirst = false;
};

// Sectors are laid out in this order: the mini stream when MiniStreamFirst, the directory, then
// the big stream or the mini stream, the mini table, and last the allocation-table sectors. The
// header fills a whole sector of its own, so sector k starts at byte (k + 1) * SS.
inline std::string BuildCfb(const CfbSpec& Spec, const std::vector<uint8_t>& Data)
{
    const uint32_t SS = 1u << Spec.SectorShift;
    std::vector<std::vector<uint8_t>> Sectors;
    std::vector<uint32_t> Fat;
    // Appends Bytes as whole sectors, the last zero-padded, and adds for each a table entry naming
    // the next sector; the final entry becomes end-of-chain. With SS = 512 and 1000 bytes starting
    // at sector 3, the entries are 4, end-of-chain. Fat stays index-aligned with Sectors because
    // each sector pushed here gets one entry. Empty input adds nothing and returns end-of-chain.
    auto AddChain = [&](const std::vector<uint8_t>& Bytes) -> uint32_t {
        if (Bytes.empty())
            return cfEndOfChain;
        const uint32_t First = static_cast<uint32_t>(Sectors.size());
        for (size_t At = 0; At < Bytes.size(); At += SS) {
            std::vector<uint8_t> S(SS, 0);
            std::copy(Bytes.begin() + At, Bytes.begin() + std::min<size_t>(At + SS, Bytes.size()), S.begin());
            Sectors.push_back(S);
            Fat.push_back(static_cast<uint32_t>(Sectors.size()));
        }
        Fat.back() = cfEndOfChain;
        return First;
    };
    auto Put32 = [](std::vector<uint8_t>& B, size_t At, uint32_t V) {
        for (int i = 0; i < 4; ++i)
            B[At + i] = static_cast<uint8_t>(V >> (8 * i));
    };
    // Streams under the 4096-byte cutoff written into the header go into the mini stream in
    // 64-byte mini sectors. For example, 100 bytes become 128, N = 2, and the single mini-table
    // sector holds 1, end-of-chain, then 0xFF bytes.
    const bool Mini = Data.size() < 4096;
    std::vector<uint8_t> MiniStream, MiniFat;
    uint32_t RootStart = cfEndOfChain, MiniFatStart = cfEndOfChain, StreamStart = 0;
    if (Mini) {
        MiniStream.assign((Data.size() + 63) / 64 * 64, 0);
        std::copy(Data.begin(), Data.end(), MiniStream.begin());
        MiniFat.assign(SS, 0xFF);
        const size_t N = MiniStream.size() / 64;
        for (size_t i = 0; i < N; ++i)
            Put32(MiniFat, 4 * i, i + 1 < N ? static_cast<uint32_t>(i + 1) : cfEndOfChain);
    }
    if (Mini && Spec.MiniStreamFirst)
        RootStart = AddChain(MiniStream);
    // There are at least two entries, root and stream. EntryIndex 3 gives 4 entries of 128 bytes,
    // rounded up to whole sectors.
    const int Entries = std::max(Spec.EntryIndex + 1, 2);
    std::vector<uint8_t> Dir((Entries * 128 + SS - 1) / SS * SS, 0);
    // Each 8-bit character goes into the low byte of a 16-bit slot. The length at offset 64 counts
    // bytes including the terminator, so "Workbook" gives 18.
    auto Name = [&](size_t At, const std::string& N) {
        for (size_t i = 0; i < N.size(); ++i)
            Dir[At + 2 * i] = static_cast<uint8_t>(N[i]);
        Dir[At + 64] = static_cast<uint8_t>(2 * N.size() + 2);
    };
    // The directory sectors are reserved as zeros here and filled in only once every start sector
    // is known.
    const uint32_t DirStart = static_cast<uint32_t>(Sectors.size());
    AddChain(std::vector<uint8_t>(Dir.size(), 0));
    if (!Mini)
        StreamStart = AddChain(Data);
    if (Mini && !Spec.MiniStreamFirst)
        RootStart = AddChain(MiniStream);
    if (Mini)
        MiniFatStart = AddChain(MiniFat);
    // In the root entry, type 5 sits at 66 and its child at 76 is the stream's slot. Its start and
    // size at 116 and 120 describe the mini stream: end-of-chain and 0 when the data is big.
    Name(0, "Root Entry");
    Dir[66] = 5;
    Put32(Dir, 68, cfFreeSector);
    Put32(Dir, 72, cfFreeSector);
    Put32(Dir, 76, static_cast<uint32_t>(Spec.EntryIndex));
    Put32(Dir, 116, RootStart);
    Put32(Dir, 120, static_cast<uint32_t>(MiniStream.size()));
    const size_t E = static_cast<size_t>(Spec.EntryIndex) * 128;
    Name(E, Spec.StreamName);
    Dir[E + 66] = 2;
    Dir[E + 67] = 1;
    Put32(Dir, E + 68, cfFreeSector);
    Put32(Dir, E + 72, cfFreeSector);
    Put32(Dir, E + 76, cfFreeSector);
    // In the mini case the data begins at mini sector 0; otherwise it begins at its own regular
    // chain.
    Put32(Dir, E + 116, Mini ? 0 : StreamStart);
    Put32(Dir, E + 120, static_cast<uint32_t>(Data.size()));
    // Copies the finished directory back into the sectors reserved at DirStart.
    for (size_t k = 0; k * SS < Dir.size(); ++k)
        std::copy(Dir.begin() + k * SS, Dir.begin() + (k + 1) * SS, Sectors[DirStart + k].begin());
    // Table sectors at the end.
    const uint32_t PerSector = SS / 4;
    // The table must also cover its own sectors, so F is the smallest count with F * PerSector >=
    // sectors + F. With 128 entries per sector and 130 sectors, F = 1 gives 128 < 131, and F = 2
    // gives 256 >= 132.
    uint32_t F = 1;
    while (F * PerSector < Sectors.size() + F)
        ++F;
    const uint32_t FirstTable = static_cast<uint32_t>(Sectors.size());
    // Table sectors are marked as such in the table itself, then the table is padded with free
    // entries to whole sectors.
    for (uint32_t i = 0; i < F; ++i)
        Fat.push_back(cfTableSector);
    Fat.resize(F * PerSector, cfFreeSector);
    for (uint32_t i = 0; i < F; ++i) {
        std::vector<uint8_t> S(SS);
        for (uint32_t j = 0; j < PerSector; ++j)
            Put32(S, 4 * j, Fat[i * PerSector + j]);
        Sectors.push_back(S);
    }
    // Compound-file header: signature, minor version 0x3E, major version, byte order 0xFFFE,
    // sector shift, mini sector shift 6 (64 bytes), table sector count, first directory sector,
    // mini cutoff 4096, mini table start and count, and no extra table-location sectors.
    std::vector<uint8_t> H(SS, 0);
    const uint8_t Sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(Sig, Sig + 8, H.begin());
    H[24] = 0x3E;
    H[26] = Spec.SectorShift == 12 ? 4 : 3;
    H[28] = 0xFE;
    H[29] = 0xFF;
    H[30] = static_cast<uint8_t>(Spec.SectorShift);
    H[32] = 6;
    Put32(H, 44, F);
    Put32(H, 48, DirStart);
    Put32(H, 56, 4096);
    Put32(H, 60, MiniFatStart);
    Put32(H, 64, Mini ? 1 : 0);
    Put32(H, 68, cfEndOfChain);
    // The header has 109 table-sector slots. The first F name the table sectors at the end and the
    // rest are free, so this layout can list at most 109 of them.
    for (uint32_t i = 0; i < 109; ++i)
        Put32(H, 76 + 4 * i, i < F ? FirstTable + i : cfFreeSector);
    std::string Out(H.begin(), H.end());
    for (const auto& S : Sectors)
        Out.append(S.begin(), S.end());
    return Out;
}

} // namespace pendrel::test

namespace pendrel::test {

// Record streams written by hand.
struct Biff {
    // B is the record stream being built. SheetOffsetFields holds, for each BoundSheet call, the
    // byte offset in B of that record's 4-byte sheet position, which StartSheet patches later.
    std::vector<uint8_t> B;
    std::vector<size_t> SheetOffsetFields;

    // Writes the low 16 bits little-endian; any higher bits of V are dropped.
    static void W16(std::vector<uint8_t>& D, unsigned V)
    {
        D.push_back(static_cast<uint8_t>(V));
        D.push_back(static_cast<uint8_t>(V >> 8));
    }
    static void W32(std::vector<uint8_t>& D, uint32_t V)
    {
        for (int i = 0; i < 4; ++i)
            D.push_back(static_cast<uint8_t>(V >> (8 * i)));
    }
    // Copies the double's 8 bytes in host byte order.
    static void F64(std::vector<uint8_t>& D, double V)
    {
        uint8_t b[8];
        std::memcpy(b, &V, 8);
        D.insert(D.end(), b, b + 8);
    }
    // A string of 8-bit characters with an 8- or 16-bit count.
    static void Str(std::vector<uint8_t>& D, const std::string& S, bool Count16)
    {
        // The count is followed by a zero flag byte, then one byte per character: "ab" with
        // Count16 gives 02 00 00 61 62.
        if (Count16)
            W16(D, static_cast<unsigned>(S.size()));
        else
            D.push_back(static_cast<uint8_t>(S.size()));
        D.push_back(0);
        D.insert(D.end(), S.begin(), S.end());
    }
    // Each record is a 16-bit code, a 16-bit data length and then the data.
    void Rec(uint16_t Code, const std::vector<uint8_t>& D)
    {
        W16(B, Code);
        W16(B, static_cast<unsigned>(D.size()));
        B.insert(B.end(), D.begin(), D.end());
    }
    void Bof(unsigned Type = 0x0005)
    {
        std::vector<uint8_t> D;
        // The version 0x0600 and the substream type (0x0005 by default, 0x0010 from StartSheet)
        // come first; the remaining words are fixed.
        for (unsigned W : {0x0600u, Type, 0x0DBBu, 0x07CCu, 0x00C9u, 0u, 6u, 0u})
            W16(D, W);
        Rec(0x0809, D);
    }
    void Eof() { Rec(0x000A, {}); }
    // A BOUNDSHEET whose offset is filled in by StartSheet.
    void BoundSheet(const std::string& Name, unsigned Kind = 0)
    {
        std::vector<uint8_t> D(4, 0);
        W16(D, Kind);
        Str(D, Name, false);
        // Taken before Rec appends: the position field is the first 4 bytes of data, which start 4
        // bytes after the record header.
        SheetOffsetFields.push_back(B.size() + 4);
        Rec(0x0085, D);
    }
    void StartSheet(size_t Index, unsigned Type = 0x0010)
    {
        // The sheet's BOF begins at the current end of B, so that offset is patched into the
        // Index-th BOUNDSHEET before the BOF is written. BoundSheet must have been called at least
        // Index + 1 times.
        const uint32_t At = static_cast<uint32_t>(B.size());
        for (int i = 0; i < 4; ++i)
            B[SheetOffsetFields[Index] + i] = static_cast<uint8_t>(At >> (8 * i));
        Bof(Type);
    }
    // Six bytes: row, column and XF index, 16 bits each.
    static std::vector<uint8_t> CellHead(int Row, int Col, int XF)
    {
        std::vector<uint8_t> D;
        W16(D, static_cast<unsigned>(Row));
        W16(D, static_cast<unsigned>(Col));
        W16(D, static_cast<unsigned>(XF));
        return D;
    }
    // 14 bytes of data: the cell head plus the 8-byte value.
    void Number(int Row, int Col, double V, int XF = 15)
    {
        std::vector<uint8_t> D = CellHead(Row, Col, XF);
        F64(D, V);
        Rec(0x0203, D);
    }
    void Label(int Row, int Col, const std::string& S, int XF = 15)
    {
        std::vector<uint8_t> D = CellHead(Row, Col, XF);
        Str(D, S, true);
        Rec(0x0204, D);
    }
    // A FORMULA record with a cached number (or, with TextResult, a text result and its STRING).
    void Formula(int Row, int Col, const std::vector<uint8_t>& Tokens, double Cached, int XF = 15,
                 const char* TextResult = nullptr)
    {
        std::vector<uint8_t> D = CellHead(Row, Col, XF);
        // A text result fills the 8-byte result field with six zeros and 0xFFFF instead of a
        // number. The text itself follows in its own 0x0207 record right after the formula.
        if (TextResult)
            D.insert(D.end(), {0, 0, 0, 0, 0, 0, 0xFF, 0xFF});
        else
            F64(D, Cached);
        // Then come a 16-bit zero, 4 zero bytes, the token length and the tokens.
        W16(D, 0);
        W32(D, 0);
        W16(D, static_cast<unsigned>(Tokens.size()));
        D.insert(D.end(), Tokens.begin(), Tokens.end());
        Rec(0x0006, D);
        if (TextResult) {
            std::vector<uint8_t> S;
            Str(S, TextResult, true);
            Rec(0x0207, S);
        }
    }
};

} // namespace pendrel::test

#include "spreadsheet/file/sxExcelReader.h"
#include "spreadsheet/file/sxExcelWriter.h"
#include "tests/spreadsheet/FormulaFixture.h"

namespace pendrel::test {

struct BiffRecord {
    uint16_t Code;
    std::vector<uint8_t> Data;
};

// The records of a Workbook stream.
inline std::vector<BiffRecord> SplitRecords(const std::vector<uint8_t>& S)
{
    std::vector<BiffRecord> R;
    size_t At = 0;
    // Walks the 4-byte headers. A record whose length runs past the end stops the walk, and fewer
    // than 4 trailing bytes are ignored, so a cut stream yields only the whole records before the
    // cut.
    while (At + 4 <= S.size()) {
        const uint16_t Code = Le16(S.data() + At), Len = Le16(S.data() + At + 2);
        if (At + 4 + Len > S.size())
            break;
        R.push_back({Code, std::vector<uint8_t>(S.begin() + At + 4, S.begin() + At + 4 + Len)});
        At += 4 + Len;
    }
    return R;
}

// The book as the writer is given it.
inline TsxSSBookImage ImageOf(FormulaBook& Book)
{
    // One page entry per book page, with its caption, grid flag and protection flag. Formulas is
    // the raw pointer from Book.Cache, so the image is usable only while Book lives.
    TsxSSBookImage I;
    for (int p = 0; p < Book.PageCount(); ++p)
        I.Pages.push_back({&Book.Page(p), Book.Captions[p], Book.Sheet(p).ShowGrid, Book.Sheet(p).Protected});
    I.Palette = Book.Pal;
    I.Formulas = Book.Cache.get();
    I.DefaultStyle = Book.Styles->Record0();
    return I;
}

inline std::string SaveBook(FormulaBook& Book)
{
    // Recalculates first so the formula cache holds current results when the writer reads it.
    Book.Cache->RecalcAll();
    TMemoryStream M;
    SaveBookToStream(M, ImageOf(Book));
    // Trimmed to the stream position, as in WrapInContainer.
    return M.DataString().substr(0, static_cast<size_t>(M.Position()));
}

// Reads a file into the (empty) book; the reader's error message when it fails.
inline std::string LoadBook(FormulaBook& Book, const std::string& File)
{
    TMemoryStream M;
    M.WriteString(File);
    M.SetPosition(0);
    TsxExcelFileReader R(Book);
    // A container refusal returns before OpenStream, with the container error prefixed. Errors
    // while reading records come back as the exception's message, and an empty string means
    // success.
    if (!R.AssignStream(M))
        return "Invalid stream format: " + R.ContainerError();
    try {
        R.OpenStream();
    } catch (const ESpreadSheetError& E) {
        return E.Message();
    }
    return {};
}

inline std::string LoadRecords(FormulaBook& Book, const std::vector<uint8_t>& Records)
{
    TsxExcelFileReader R(Book);
    // Hands over raw record bytes, skipping the container layer.
    R.AssignRecords(Records);
    try {
        R.OpenStream();
    } catch (const ESpreadSheetError& E) {
        return E.Message();
    }
    return {};
}

} // namespace pendrel::test

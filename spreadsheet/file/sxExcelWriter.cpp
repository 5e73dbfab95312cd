// XLS writer: builds the record stream of a workbook in memory, with its shared-string table, and writes the file.
#include "spreadsheet/file/sxExcelWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Cp1252.h"
#include "spreadsheet/data/sxSSLinks.h"
#include "spreadsheet/data/sxSSUtils.h"
#include "spreadsheet/file/sxExcelReader.h"
#include "spreadsheet/formula/sxSSFormulasCache.h"

namespace pendrel {

namespace {

// Largest data payload one record may carry. AppendRecord splits longer data into CONTINUE
// records, and AddFormula drops any token list that would push its record past this limit.
constexpr size_t MaxRecordData = 8224;
// Cell texts and shared strings are cut to this many characters.
constexpr size_t MaxText = 32767;
// Caps name, font-name and sheet-caption lengths, because each length is stored in a single byte.
constexpr size_t MaxName = 255;
// Indexed by the fill style's ordinal, clamped to the last entry in AddStyle, to give the pattern
// number written into a cell XF.
constexpr uint8_t FillPatterns[sxFillStyleCount] = {1, 3, 2, 4, 17, 18, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Overwrites two bytes, low byte first, at At. The buffer must already hold At + 2 bytes.
void Put16(std::vector<uint8_t>& B, size_t At, unsigned V)
{
    B[At] = static_cast<uint8_t>(V);
    B[At + 1] = static_cast<uint8_t>(V >> 8);
}

// Overwrites four bytes, low byte first, at At. Used to patch counts and offsets into buffers that
// are already sized.
void Put32(std::vector<uint8_t>& B, size_t At, uint32_t V)
{
    for (int i = 0; i < 4; ++i)
        B[At + static_cast<size_t>(i)] = static_cast<uint8_t>(V >> (8 * i));
}

// Appends the low 16 bits of V, low byte first. Any higher bits are silently dropped.
void Add16(std::vector<uint8_t>& B, unsigned V)
{
    B.push_back(static_cast<uint8_t>(V));
    B.push_back(static_cast<uint8_t>(V >> 8));
}

void Add32(std::vector<uint8_t>& B, uint32_t V)
{
    for (int i = 0; i < 4; ++i)
        B.push_back(static_cast<uint8_t>(V >> (8 * i)));
}

// Copies the double's in-memory bytes, so the written value is little-endian IEEE only on a host
// that stores doubles that way.
void AddDouble(std::vector<uint8_t>& B, double V)
{
    uint8_t Bytes[8];
    std::memcpy(Bytes, &V, 8);
    B.insert(B.end(), Bytes, Bytes + 8);
}

// UTF-16 little-endian bytes of a cp1252 text.
std::vector<uint8_t> Utf16Bytes(const std::string& Text, size_t MaxChars)
{
    // Each cp1252 byte becomes one code unit, low byte first. For example "ab" gives 61 00 62 00.
    // Text past MaxChars is dropped.
    const size_t N = std::min(Text.size(), MaxChars);
    std::vector<uint8_t> B(2 * N);
    for (size_t i = 0; i < N; ++i) {
        const char32_t C = Cp1252ToUnicode(static_cast<uint8_t>(Text[i]));
        B[2 * i] = static_cast<uint8_t>(C);
        B[2 * i + 1] = static_cast<uint8_t>(C >> 8);
    }
    return B;
}

// Option byte and characters: 8-bit when every character fits, else UTF-16.
void AddChars(std::vector<uint8_t>& B, const std::string& Text, size_t Count)
{
    // Count must not exceed Text.size(). If any character maps above 0xFF, option byte 1 and
    // UTF-16 follow; otherwise option 0 and the raw bytes follow.
    bool Wide = false;
    for (size_t i = 0; i < Count; ++i)
        if (Cp1252ToUnicode(static_cast<uint8_t>(Text[i])) > 0xFF)
            Wide = true;
    B.push_back(Wide ? 1 : 0);
    if (!Wide)
        B.insert(B.end(), Text.begin(), Text.begin() + static_cast<std::ptrdiff_t>(Count));
    else {
        const std::vector<uint8_t> W = Utf16Bytes(Text, Count);
        B.insert(B.end(), W.begin(), W.end());
    }
}

// Packs each value as a little-endian 16-bit word. For example, {1, 0x0258} gives 01 00 58 02.
std::vector<uint8_t> Bytes(std::initializer_list<unsigned> Words16)
{
    std::vector<uint8_t> B;
    for (unsigned W : Words16)
        Add16(B, W);
    return B;
}

// Builds one fixed font body. BuildGlobals writes it four times ahead of the fonts from AddFont,
// and its name follows the length and option bytes as 16-bit characters.
std::vector<uint8_t> FixedFont()
{
    std::vector<uint8_t> B = Bytes({200, 0, 0x7FFF, 400, 0});
    B.insert(B.end(), {0, 0, 0, 0, 5, 1});
    for (char C : std::string("Arial"))
        Add16(B, static_cast<uint8_t>(C));
    return B;
}

// Builds the fixed XF for Index 0 to 16. Index 0 uses font 0, indices 1–2 use font 1, indices 3–4
// use font 2, and the rest use font 0. Index 15 is the base that AddStyle copies for every cell
// style.
std::vector<uint8_t> FixedXF(int Index)
{
    std::vector<uint8_t> B(20, 0);
    int Font = 0, Format = 0, Type = 0xFFF5, Attr = 0xF4;
    if (Index == 0)
        Attr = 0;
    else if (Index <= 2)
        Font = 1;
    else if (Index <= 4)
        Font = 2;
    // These cases override the font, type and attribute bytes set above.
    if (Index == 15) {
        Type = 0x0001;
        Attr = 0;
    } else if (Index == 16) {
        Font = 1;
        Format = 43;
        Attr = 0xF8;
    }
    Put16(B, 0, Font);
    Put16(B, 2, Format);
    Put16(B, 4, Type);
    B[6] = 0x20;
    B[9] = static_cast<uint8_t>(Attr);
    Put16(B, 18, 0x20C0);
    return B;
}

// Book error codes 1 to 6 map one to one; every other code, 0 included, becomes xlsErrNA.
uint8_t FileErrorCode(uint8_t Code)
{
    switch (Code) {
    case 1: return xlsErrNull;
    case 2: return xlsErrDiv0;
    case 3: return xlsErrValue;
    case 4: return xlsErrRef;
    case 5: return xlsErrNum;
    case 6: return xlsErrName;
    default: return xlsErrNA;
    }
}

} // namespace

// ---- shared strings -------------------------------------------------------------------------------

uint16_t TSSTStringTable::Hash(const std::vector<uint8_t>& Bytes)
{
    // Rotates the 16-bit value left by 5, then XORs in each byte. For bytes {1, 2}: 0 → 1, then 32
    // ^ 2 = 34. The result is only stored in FIndex; lookups go through FLookup.
    uint16_t H = 0;
    for (uint8_t B : Bytes) {
        H = static_cast<uint16_t>((H << 5) | (H >> 11));
        H = static_cast<uint16_t>(H ^ B);
    }
    return H;
}

int TSSTStringTable::IndexOf(const std::vector<uint8_t>& Bytes) const
{
    // Lookup is byte-exact on the UTF-16 form, so only identical texts share an entry. Returns -1
    // when the text is absent.
    auto It = FLookup.find(std::string(Bytes.begin(), Bytes.end()));
    return It == FLookup.end() ? -1 : static_cast<int>(It->second);
}

void TSSTStringTable::Append(const std::vector<uint8_t>& Bytes)
{
    // The first string opens the SST block, whose first 8 bytes hold the total and unique counts
    // that AddString keeps rewriting.
    if (FBlocks.empty())
        FBlocks.push_back({0x00FC, std::vector<uint8_t>(8, 0)});
    // Starts a CONTINUE block when the current one cannot take a 3-byte string header plus at
    // least one byte.
    if (FBlocks.back().Data.size() + 4 > BlockSize)
        FBlocks.push_back({0x003C, {}});
    const size_t L = Bytes.size();
    const size_t Length = FBlocks.back().Data.size();
    // Room is the space left after this string's 2-byte character count and 1-byte option.
    const size_t Room = BlockSize - (Length + 3);
    // A string that does not fit is cut at an even byte count so no UTF-16 character is split.
    // With Room 7, for example, 6 bytes stay here. When Room is 1, nothing stays and every byte
    // goes to CONTINUE blocks.
    size_t Piece = L < Room ? L : Room - (Room & 1);
    // Records the block and the offset of this string's header; BuildExtSst turns them into stream
    // positions.
    FIndex.push_back({Hash(Bytes), static_cast<uint16_t>(L), static_cast<uint16_t>(FBlocks.size() - 1),
                      static_cast<uint16_t>(Length)});
    std::vector<uint8_t>& D = FBlocks.back().Data;
    // Character count is half the byte count, and option 1 marks UTF-16.
    Add16(D, static_cast<unsigned>(L / 2));
    D.push_back(1);
    D.insert(D.end(), Bytes.begin(), Bytes.begin() + static_cast<std::ptrdiff_t>(Piece));
    size_t Done = Piece;
    // Each overflow block starts with its own option byte 1. It takes BlockSize - 2 bytes, an even
    // number, except for the final remainder.
    while (Done < L) {
        const size_t Rest = L - Done;
        const size_t Next = Rest < BlockSize ? Rest : BlockSize - 2;
        FBlocks.push_back({0x003C, {1}});
        FBlocks.back().Data.insert(FBlocks.back().Data.end(), Bytes.begin() + static_cast<std::ptrdiff_t>(Done),
                                   Bytes.begin() + static_cast<std::ptrdiff_t>(Done + Next));
        Done += Next;
    }
}

uint32_t TSSTStringTable::AddString(const std::string& Text)
{
    // New texts take the next unique index and are appended. Repeats reuse their first index but
    // still raise the total count.
    const std::vector<uint8_t> Bytes = Utf16Bytes(Text, MaxText);
    int Found = IndexOf(Bytes);
    // Both counters are rewritten into the first block's header on every call, so the header is
    // always current.
    if (Found < 0) {
        Found = static_cast<int>(FUnique);
        Append(Bytes);
        FLookup.emplace(std::string(Bytes.begin(), Bytes.end()), FUnique);
        ++FUnique;
        Put32(FBlocks.front().Data, 4, FUnique);
    }
    ++FTotal;
    Put32(FBlocks.front().Data, 0, FTotal);
    return static_cast<uint32_t>(Found);
}

void TSSTStringTable::BuildExtSst(uint32_t Position)
{
    // Grows the bucket size S in steps of 8, and the bucket count N up to 127, until N × S covers
    // C. For C = 20 this gives N = 2, S = 16; for C = 100 it gives N = 4, S = 32; for C = 0 it
    // gives N = 1, S = 8.
    const uint32_t C = FUnique;
    uint32_t N = 1, S = 8;
    while (C > S * N) {
        S += 8;
        if (N < 127 && C > S * N)
            ++N;
    }
    // Drops surplus buckets while the remaining ones still cover every string.
    while (N > 1 && C < (N - 1) * S)
        --N;
    FExtSst.assign(2 + 8 * static_cast<size_t>(N), 0);
    Put16(FExtSst, 0, S);
    // Each block's absolute start is Position plus the 4-byte header and data of every earlier
    // block.
    std::vector<uint32_t> Starts(FBlocks.size());
    uint32_t At = Position;
    for (size_t b = 0; b < FBlocks.size(); ++b) {
        Starts[b] = At;
        At += static_cast<uint32_t>(4 + FBlocks[b].Data.size());
    }
    // Entry k points at string k × S. Entries past the last string stay zero, as do the four bytes
    // after each position.
    for (uint32_t k = 0; k < N; ++k) {
        const size_t E = static_cast<size_t>(k) * S;
        if (E >= FIndex.size())
            break;
        // The position is the block start plus the 4-byte record header plus the string's offset
        // inside the block.
        Put32(FExtSst, 2 + 8 * k, Starts[FIndex[E].Block] + 4 + FIndex[E].Offset);
    }
}

size_t TSSTStringTable::GetSize()
{
    // An empty table writes nothing at all, so it also adds nothing to the size.
    if (FBlocks.empty())
        return 0;
    size_t Size = 0;
    for (const TBlock& B : FBlocks)
        Size += 4 + B.Data.size();
    // Only the EXTSST size is needed here, and it does not depend on Position, so 0 is used.
    BuildExtSst(0);
    return Size + 4 + FExtSst.size();
}

void TSSTStringTable::WriteToStream(TStream& Stream, uint32_t Position)
{
    if (FBlocks.empty())
        return;
    // Position must be the offset of the first SST record within the data the EXTSST positions
    // refer to. Rebuilding here replaces the zero-based entries left by GetSize.
    BuildExtSst(Position);
    std::vector<uint8_t> Out;
    for (const TBlock& B : FBlocks) {
        Add16(Out, B.Code);
        Add16(Out, static_cast<unsigned>(B.Data.size()));
        Out.insert(Out.end(), B.Data.begin(), B.Data.end());
    }
    Add16(Out, 0x00FF);
    Add16(Out, static_cast<unsigned>(FExtSst.size()));
    Out.insert(Out.end(), FExtSst.begin(), FExtSst.end());
    Stream.WriteBuffer(Out.data(), static_cast<int64_t>(Out.size()));
}

void TSSTStringTable::Clear()
{
    FBlocks.clear();
    FIndex.clear();
    FLookup.clear();
    FExtSst.clear();
    FUnique = FTotal = 0;
}

// ---- the writer -----------------------------------------------------------------------------------

TsxExcelFileWriter::TsxExcelFileWriter()
{
    // Widths and heights are divided by this ratio, so they are read in screen pixels at the
    // current resolution.
    FScale = SSScreenPixelsPerInchY() / 96.0;
    // XFs 0–16 are fixed, so style XFs begin at 17, matching FCurrentXF = 17 + position in
    // AddStyle.
    for (int i = 0; i < 17; ++i)
        FXFs.push_back(FixedXF(i));
}

TsxExcelFileWriter::~TsxExcelFileWriter() = default;

void TsxExcelFileWriter::AppendRecord(std::vector<uint8_t>& Out, uint16_t Code, const uint8_t* Data, size_t Size)
{
    // Data beyond the record limit goes on in CONTINUE records.
    size_t Done = 0;
    // The do-while emits one record even when Size is 0. For Size 20000, the parts are 8224, 8224
    // and 3552 bytes; every part after the first is coded 0x003C.
    do {
        const size_t Part = std::min(Size - Done, MaxRecordData);
        Add16(Out, Done == 0 ? Code : 0x003C);
        Add16(Out, static_cast<unsigned>(Part));
        Out.insert(Out.end(), Data + Done, Data + Done + Part);
        Done += Part;
    } while (Done < Size);
}

void TsxExcelFileWriter::Append(std::vector<uint8_t>& Out, uint16_t Code, const std::vector<uint8_t>& Data)
{
    AppendRecord(Out, Code, Data.data(), Data.size());
}

TsxExcelFileWriter::TSheet& TsxExcelFileWriter::SheetAt(int Sheet)
{
    // Sheets must have been created with AddSheet before any per-sheet call; a bad index throws.
    if (Sheet < 0 || static_cast<size_t>(Sheet) >= FSheets.size())
        throw EsxExcelDataWriter("Error store workbook stream");
    return FSheets[static_cast<size_t>(Sheet)];
}

void TsxExcelFileWriter::SetPalette(const TsxSSPalette& Colors)
{
    FPalette.clear();
    // The count word is always 56. Each color is then stored as the three low bytes of TColor plus
    // a zero byte. Once this buffer is set, BuildGlobals also emits the PALETTE and STYLE records.
    Add16(FPalette, 56);
    for (TColor C : Colors) {
        FPalette.push_back(static_cast<uint8_t>(C));
        FPalette.push_back(static_cast<uint8_t>(C >> 8));
        FPalette.push_back(static_cast<uint8_t>(C >> 16));
        FPalette.push_back(0);
    }
}

void TsxExcelFileWriter::Protect(int Sheet, bool Flag)
{
    const std::vector<uint8_t> Data = Bytes({Flag ? 1u : 0u});
    // A negative sheet queues a workbook-level record in FTail, which BuildGlobals appends after
    // the sheet list. Otherwise the record joins the sheet's records at the current point in call
    // order.
    if (Sheet < 0) {
        std::vector<uint8_t> R;
        Append(R, xlsrec::PROTECT, Data);
        FTail.push_back(std::move(R));
    } else
        Append(SheetAt(Sheet).Records, xlsrec::PROTECT, Data);
}

void TsxExcelFileWriter::AddName(const TsxSSNameRec& Name)
{
    // The name is cut to MaxName characters, and the length byte holds that cut count.
    const size_t Length = std::min(Name.Name.size(), MaxName);
    std::vector<uint8_t> D = Bytes({0});
    D.push_back(0);
    D.push_back(static_cast<uint8_t>(Length));
    // Both branches below append exactly 11 bytes of formula, matching this size word.
    Add16(D, 11);
    Add16(D, 0);
    Add16(D, 0);
    D.insert(D.end(), {0, 0, 0, 0});
    AddChars(D, Name.Name, Length);
    // SheetCount must be set before names are added; an out-of-range page falls back to 0.
    const unsigned Page = Name.Page >= 0 && Name.Page < SheetCount ? static_cast<unsigned>(Name.Page) : 0;
    if (Name.Deleted) {
        // An error area keeps the name's place, so formulas' name indices hold.
        D.push_back(0x3D);
        Add16(D, Page);
        D.insert(D.end(), 8, 0);
    } else {
        D.push_back(0x3B);
        Add16(D, Page);
        Add16(D, static_cast<unsigned>(Name.Top));
        Add16(D, static_cast<unsigned>(Name.Bottom));
        Add16(D, static_cast<unsigned>(Name.Left) & 0xFF);
        Add16(D, static_cast<unsigned>(Name.Right) & 0xFF);
    }
    std::vector<uint8_t> R;
    Append(R, xlsrec::NAME, D);
    FTail.push_back(std::move(R));
}

void TsxExcelFileWriter::SetDefaultStyle(const TsxSSStyleRecord& Record)
{
    // Changes only the locked bit of fixed XF 15. AddStyle copies XF 15 but then overwrites bytes
    // 4–5 itself.
    std::vector<uint8_t>& X = FXFs[15];
    X[4] = static_cast<uint8_t>((X[4] & ~1) | ((Record.Flags & sfLocked) ? 1 : 0));
}

void TsxExcelFileWriter::AddSheet(const std::string& Caption, bool ShowGrid)
{
    TSheet S;
    // The sheet's index is its position in FSheets, and every later per-sheet call uses that
    // index.
    S.Caption = Caption.substr(0, MaxName);
    S.ShowGrid = ShowGrid;
    FSheets.push_back(std::move(S));
}

void TsxExcelFileWriter::DefColWidth(int Sheet, int Width)
{
    TSheet& S = SheetAt(Sheet);
    // At scale 1, Width 64 gives 64 / 8.38 ≈ 7.64, which rounds to 8 and is clamped to one byte's
    // range.
    const unsigned Def = static_cast<unsigned>(std::clamp(RoundEven(Width / (8.38 * FScale)), 0, 255));
    Append(S.Records, xlsrec::DEFCOLWIDTH, Bytes({Def}));
    // Width × 262 is integer arithmetic before the division. At scale 1, Width 64 gives 16768 /
    // 8.25 ≈ 2032.5, which rounds to about 2032.
    const unsigned Std = static_cast<unsigned>(std::clamp(RoundEven(Width * 262 / (8.25 * FScale)), 0, 65535));
    Append(S.Records, xlsrec::STANDARDWIDTH, Bytes({Std}));
}

void TsxExcelFileWriter::AddColInfo(int Sheet, int Col, bool Hidden, int Width)
{
    TSheet& S = SheetAt(Sheet);
    // At scale 1, Width 64 gives 64 × 36.6 = 2342.4, which rounds to about 2342. The record covers
    // the single column Col to Col.
    const unsigned W = static_cast<unsigned>(std::clamp(RoundEven(Width * 36.6 / FScale), 0, 65535));
    std::vector<uint8_t> D = Bytes({static_cast<unsigned>(Col), static_cast<unsigned>(Col), W, 1, Hidden ? 1u : 0u});
    D.push_back(0);
    Append(S.Records, xlsrec::COLINFO, D);
}

void TsxExcelFileWriter::AddRow(int Sheet, int Row, bool Hidden, int Height)
{
    TSheet& S = SheetAt(Sheet);
    // At scale 1, Height 20 gives 400 / 1.325 ≈ 301.9, which rounds to about 302. The result is
    // clamped to 8190.
    const unsigned H = static_cast<unsigned>(std::clamp(RoundEven(Height * 20 / (1.325 * FScale)), 0, 8190));
    Append(S.Records, xlsrec::ROW,
           Bytes({static_cast<unsigned>(Row), 0, 256, H, 0, 0, Hidden ? 0x0160u : 0x0140u, 0x0010}));
}

int TsxExcelFileWriter::AddFont(const TsxSSFontRec& Font)
{
    // Fonts are matched by the address of the font record, not its contents. Equal fonts held in
    // different records therefore get separate entries.
    auto It = FFontIndex.find(&Font);
    if (It != FFontIndex.end())
        return It->second;
    std::vector<uint8_t> D;
    // Point size is clamped to 1–409 and stored in twentieths.
    Add16(D, static_cast<unsigned>(std::clamp<int>(Font.Size, 1, 409) * 20));
    // Bit 0 repeats the weight for readers that take boldness from it.
    Add16(D, ((Font.Style & sxfsBold) ? 0x0001u : 0u) | ((Font.Style & sxfsItalic) ? 0x0002u : 0u) |
                 ((Font.Style & sxfsStrikeOut) ? 0x0008u : 0u));
    // Colors are offset by 8; any offset value above 64 is replaced by 0x7FFF.
    Add16(D, Font.Color + 8u > 64 ? 0x7FFFu : Font.Color + 8u);
    Add16(D, (Font.Style & sxfsBold) ? 700 : 400);
    Add16(D, 0);
    D.push_back((Font.Style & sxfsUnderline) ? 1 : 0);
    D.push_back(0);
    // Charset 1 is written as 0.
    D.push_back(Font.Charset == 1 ? 0 : Font.Charset);
    D.push_back(0);
    const size_t Length = std::min(Font.Name.size(), MaxName);
    D.push_back(static_cast<uint8_t>(Length));
    D.push_back(1);
    const std::vector<uint8_t> Name = Utf16Bytes(Font.Name, Length);
    D.insert(D.end(), Name.begin(), Name.end());
    FFonts.push_back(std::move(D));
    const int Index = 4 + static_cast<int>(FFonts.size());  // no font index 4 in the file
    FFontIndex.emplace(&Font, Index);
    return Index;
}

void TsxExcelFileWriter::AddStyle(const TsxSSStyleRecord& Record)
{
    // Styles are matched by record address. A repeat only restores the current XF and format that
    // the next AddCell or AddFormula will use.
    auto It = FStyleIndex.find(&Record);
    if (It != FStyleIndex.end()) {
        FCurrentXF = 17 + It->second;
        FCurrentFormat = FStyleFormats[static_cast<size_t>(It->second)];
        return;
    }
    // A new style starts as a copy of XF 15, so bytes not set below keep XF 15's values.
    std::vector<uint8_t> X = FXFs[15];
    Put16(X, 0, Record.Font ? static_cast<unsigned>(AddFont(*Record.Font)) : 0u);
    Put16(X, 2, Record.Format);
    Put16(X, 4, (Record.Flags & sfLocked) ? 1 : 0);
    // Horizontal alignment sits in the low bits, word wrap in bit 3, and vertical alignment from
    // bit 4 up.
    X[6] = static_cast<uint8_t>(static_cast<unsigned>(Record.HorzAlign) | (Record.WordWrap ? 8u : 0u) |
                                (static_cast<unsigned>(Record.VertAlign) << 4));
    Put16(X, 8, 0xFC00);
    if (Record.Flags & sfMerged)
        X[8] |= 0x20;
    // Line styles above 13, or none, become 0. Each edge takes 4 bits: left, right, top, then
    // bottom.
    auto Line = [](const TsxSSEdgeRec& E) {
        const unsigned L = static_cast<unsigned>(E.Style);
        return E.Style == TsxSSEdgeLineStyle::lsNone || L > 13 ? 0u : L;
    };
    auto Color = [](const TsxSSEdgeRec& E) { return std::min(E.Color + 8u, 64u); };
    // Edge colors are offset by 8, capped at 64, and packed 7 bits each.
    Put16(X, 10, Line(Record.Edges[eLeft]) | Line(Record.Edges[eRight]) << 4 | Line(Record.Edges[eTop]) << 8 |
                     Line(Record.Edges[eBottom]) << 12);
    Put16(X, 12, Color(Record.Edges[eLeft]) | Color(Record.Edges[eRight]) << 7);
    Put16(X, 14, Color(Record.Edges[eTop]) | Color(Record.Edges[eBottom]) << 7);
    unsigned Fg, Bg;
    // A solid fill swaps the colors. With Background 3 and Foreground 0, for example, Fg becomes
    // 11 and Bg becomes 8.
    const bool Solid = Record.FillStyle == TsxSSFillStyle::fsSolid;
    if (Solid) {
        Fg = Record.Background + 8u;
        Bg = Record.Foreground + 8u;
    } else {
        Fg = Record.Foreground + 8u;
        Bg = Record.Background + 8u;
    }
    // An offset color of 65 is folded to 64.
    if (Fg == 65)
        Fg = 64;
    // In the no-fill case below, the fill words keep XF 15's values.
    const bool NoFill = Solid && (Fg == 64 || ((Record.Foreground == 56 || Record.Foreground == 57) &&
                                               Record.Background == 1));
    if (!NoFill) {
        const size_t Fill = std::min<size_t>(static_cast<size_t>(Record.FillStyle), sxFillStyleCount - 1);
        // The pattern goes into bits 10 and up of the word at 16; its low byte is kept.
        Put16(X, 16, (X[16] & 0xFFu) | (static_cast<unsigned>(FillPatterns[Fill]) << 10));
        // The foreground color takes the low 7 bits and the background color the next 7.
        Put16(X, 18, (Fg & 0x7F) | ((Bg % 128) << 7));
    }
    FXFs.push_back(std::move(X));
    // Position indexes FStyleFormats, which runs parallel to the style XFs so a cached hit can
    // restore the format.
    const int Position = static_cast<int>(FStyleFormats.size());
    FStyleIndex.emplace(&Record, Position);
    FStyleFormats.push_back(Record.Format);
    FCurrentXF = 17 + Position;
    FCurrentFormat = Record.Format;
}

void TsxExcelFileWriter::Raise(TSheet& S, int Col, int Row)
{
    // Rows and Cols track one past the highest used row and column; WriteWorkbook writes them as
    // the DIMENSIONS.
    S.Rows = std::max(S.Rows, static_cast<uint32_t>(Row) + 1);
    S.Cols = std::max(S.Cols, static_cast<uint32_t>(Col) + 1);
}

void TsxExcelFileWriter::AddCell(int Sheet, int Col, int Row, const TsxCellValue& Value)
{
    // Cells outside 256 columns by 65536 rows are dropped without notice. AddStyle must come
    // first, since the XF written is FCurrentXF.
    if (Col < 0 || Col > 255 || Row < 0 || Row > 65535)
        return;
    TSheet& S = SheetAt(Sheet);
    Raise(S, Col, Row);
    std::vector<uint8_t>& Out = S.Records;
    // Writes the record header and the row, column and XF. Size counts these 6 bytes plus the
    // value, so NUMBER uses 6 + 8 = 14.
    auto Head = [&](uint16_t Code, unsigned Size) {
        Add16(Out, Code);
        Add16(Out, Size);
        Add16(Out, static_cast<unsigned>(Row));
        Add16(Out, static_cast<unsigned>(Col));
        Add16(Out, static_cast<unsigned>(FCurrentXF));
    };
    auto Number = [&](double V) {
        Head(xlsrec::NUMBER, 14);
        AddDouble(Out, V);
    };
    // Records are built in place without AppendRecord. The largest, a 250-character label at 509
    // bytes, stays below the record limit.
    switch (Value.Kind) {
    case TsxCellValue::TKind::Empty: Head(xlsrec::BLANK, 6); break;
    case TsxCellValue::TKind::Number: Number(Value.Number); break;
    case TsxCellValue::TKind::Boolean:
    case TsxCellValue::TKind::Error:
        Head(xlsrec::BOOLERR, 8);
        // For errors, the byte is the error code and the flag byte is 1. For booleans, the byte is
        // 0 or 1 and the flag is 0.
        Out.push_back(Value.Kind == TsxCellValue::TKind::Boolean ? (Value.Number != 0 ? 1 : 0) : Value.Error);
        Out.push_back(Value.Kind == TsxCellValue::TKind::Error ? 1 : 0);
        break;
    case TsxCellValue::TKind::Text: {
        const std::string& T = Value.Text;
        // An empty text is written as a blank cell.
        if (T.empty()) {
            Head(xlsrec::BLANK, 6);
            break;
        }
        double V;
        // A text is a number only when it is that number's own text, and not in a text cell (a
        // number's text begins with a digit or a minus).
        const bool MayBeNumber = (T[0] >= '0' && T[0] <= '9') || T[0] == '-';
        // The number form must turn back into the same text. "007", for example, stays text
        // whenever NumberToText(7) yields "7".
        if (FCurrentFormat != 49 && MayBeNumber && TextToNumber(T, V) && std::isfinite(V) && NumberToText(V) == T) {
            Number(V);
            break;
        }
        const size_t Count = std::min(T.size(), MaxText);
        // Texts under 251 characters go inline as LABEL; longer ones go to the shared-string
        // table.
        if (Count < 251) {
            // Size is 6 + 2 for the count + 1 for the option byte + 2 per character, so 3
            // characters give 15.
            Head(xlsrec::LABEL, static_cast<unsigned>(9 + 2 * Count));
            Add16(Out, static_cast<unsigned>(Count));
            Out.push_back(1);
            const size_t At = Out.size();
            Out.resize(At + 2 * Count);
            for (size_t i = 0; i < Count; ++i) {
                const char32_t C = Cp1252ToUnicode(static_cast<uint8_t>(T[i]));
                Out[At + 2 * i] = static_cast<uint8_t>(C);
                Out[At + 2 * i + 1] = static_cast<uint8_t>(C >> 8);
            }
        } else {
            // The LABELSST record holds only the string's index in the table, so its size is 6 + 4
            // = 10.
            const uint32_t Index = FStrings.AddString(T);
            Head(xlsrec::LABELSST, 10);
            Add32(Out, Index);
        }
        break;
    }
    }
}

void TsxExcelFileWriter::ReserveCells(int Sheet, int64_t Count)
{
    // A number record takes 18 bytes, a short label a few more; beyond 4 M cells the growth decides.
    std::vector<uint8_t>& Out = SheetAt(Sheet).Records;
    // Negative counts reserve nothing; 1000 cells, for example, reserve 24000 more bytes.
    const size_t Cells = static_cast<size_t>(std::clamp<int64_t>(Count, 0, int64_t{1} << 22));
    Out.reserve(Out.size() + 24 * Cells);
}

void TsxExcelFileWriter::AddFormula(int Sheet, int Col, int Row, const uint8_t* Tokens, size_t Size,
                                    const TsxCellValue& Result)
{
    // Invalid cells and token lists too long for one record are dropped without notice. The fixed
    // part before the tokens is 22 bytes.
    if (Col < 0 || Col > 255 || Row < 0 || Row > 65535 || Size > MaxRecordData - 22)
        return;
    TSheet& S = SheetAt(Sheet);
    Raise(S, Col, Row);
    // The layout is row, column, XF, an 8-byte result, an option word, four zero bytes, the token
    // length, then the tokens.
    std::vector<uint8_t> D;
    D.reserve(22 + Size);
    Add16(D, static_cast<unsigned>(Row));
    Add16(D, static_cast<unsigned>(Col));
    Add16(D, static_cast<unsigned>(FCurrentXF));
    std::string Text;
    // A finite number is stored as its double. Every other result fills the 8 bytes with a type
    // byte and ends in 0xFF 0xFF.
    switch (Result.Kind) {
    case TsxCellValue::TKind::Number:
        if (std::isfinite(Result.Number)) {
            AddDouble(D, Result.Number);
            break;
        }
        [[fallthrough]];
    // Empty results, non-finite numbers and empty texts all share this type-3 form.
    case TsxCellValue::TKind::Empty: D.insert(D.end(), {3, 0, 0, 0, 0, 0, 0xFF, 0xFF}); break;
    case TsxCellValue::TKind::Text:
        if (Result.Text.empty())
            D.insert(D.end(), {3, 0, 0, 0, 0, 0, 0xFF, 0xFF});
        else {
            // A non-empty text result is cut to 4000 characters and written in a STRING record
            // right after the formula.
            D.insert(D.end(), {0, 0, 0, 0, 0, 0, 0xFF, 0xFF});
            Text = Result.Text.substr(0, 4000);
        }
        break;
    case TsxCellValue::TKind::Boolean:
        D.insert(D.end(), {1, 0, static_cast<uint8_t>(Result.Number != 0), 0, 0, 0, 0xFF, 0xFF});
        break;
    case TsxCellValue::TKind::Error: D.insert(D.end(), {2, 0, Result.Error, 0, 0, 0, 0xFF, 0xFF}); break;
    }
    // The option word and the four zero bytes are the same for every formula.
    Add16(D, 0x0003);
    Add32(D, 0);
    Add16(D, static_cast<unsigned>(Size));
    D.insert(D.end(), Tokens, Tokens + Size);
    Append(S.Records, xlsrec::FORMULA, D);
    // The STRING record holds the character count, option 1, then UTF-16.
    if (!Text.empty()) {
        std::vector<uint8_t> T;
        Add16(T, static_cast<unsigned>(Text.size()));
        T.push_back(1);
        const std::vector<uint8_t> W = Utf16Bytes(Text, Text.size());
        T.insert(T.end(), W.begin(), W.end());
        Append(S.Records, xlsrec::STRING, T);
    }
}

void TsxExcelFileWriter::AddMergedCells(int Sheet, const std::vector<TRect>& Ranges)
{
    TSheet& S = SheetAt(Sheet);
    // At most 1027 ranges per record, so that each fits the record limit.
    for (size_t From = 0; From < Ranges.size(); From += 1027) {
        // An empty list writes no record. Columns are masked to 8 bits.
        const size_t N = std::min<size_t>(1027, Ranges.size() - From);
        std::vector<uint8_t> D;
        Add16(D, static_cast<unsigned>(N));
        for (size_t i = From; i < From + N; ++i) {
            const TRect& R = Ranges[i];
            Add16(D, static_cast<unsigned>(R.Top));
            Add16(D, static_cast<unsigned>(R.Bottom));
            Add16(D, static_cast<unsigned>(R.Left) & 0xFF);
            Add16(D, static_cast<unsigned>(R.Right) & 0xFF);
        }
        Append(S.Records, xlsrec::MERGECELLS, D);
    }
}

std::vector<uint8_t> TsxExcelFileWriter::BuildGlobals(std::vector<size_t>& SheetPositions) const
{
    const size_t Sheets = FSheets.size();
    std::vector<uint8_t> G;
    // Globals run in this order: BOF, TABID, WINDOW1, fonts, formats, XFs, the optional palette
    // and styles, sheet entries, SUPBOOK, EXTERNSHEET, then the FTail records. No EOF is written
    // here; WriteWorkbook writes it after the SST.
    const std::vector<uint8_t> BOF = Bytes({0x0600, 0x0005, 0x0DBB, 0x07CC, 0x00C9, 0, 0x0006, 0});
    Append(G, xlsrec::BOF, BOF);
    std::vector<uint8_t> Tab;
    for (size_t i = 0; i < Sheets; ++i)
        Add16(Tab, static_cast<unsigned>(i + 1));
    Append(G, xlsrec::TABID, Tab);
    Append(G, xlsrec::WINDOW1, Bytes({0x01E0, 0x0069, 0x42CC, 0x267F, 0x0038, 0, 0, 1, 0x0258}));
    // The four fixed fonts come first, so AddFont's numbering continues after them.
    const std::vector<uint8_t> Font = FixedFont();
    for (int i = 0; i < 4; ++i)
        Append(G, xlsrec::FONT, Font);
    for (const auto& F : FFonts)
        Append(G, xlsrec::FONT, F);
    // Two custom number formats with indices 164 and 165 are written as 8-bit texts (option 0).
    for (auto [Index, Text] : {std::pair<unsigned, std::string_view>{164, sxFormatShortDateText},
                               std::pair<unsigned, std::string_view>{165, sxFormatLongDateText}}) {
        std::vector<uint8_t> D = Bytes({Index, static_cast<unsigned>(Text.size())});
        D.push_back(0);
        D.insert(D.end(), Text.begin(), Text.end());
        Append(G, xlsrec::FORMAT, D);
    }
    for (const auto& X : FXFs)
        Append(G, xlsrec::XF, X);
    // AddStyle's XFs follow the 17 fixed ones in index order, so index 17 + position is valid.
    if (!FPalette.empty()) {
        Append(G, xlsrec::PALETTE, FPalette);
        const unsigned Styles[6][2] = {{16, 3}, {17, 6}, {18, 4}, {19, 7}, {0, 0}, {20, 5}};
        for (const auto& S : Styles) {
            std::vector<uint8_t> D = Bytes({S[0] | 0x8000});
            D.push_back(static_cast<uint8_t>(S[1]));
            D.push_back(0xFF);
            Append(G, xlsrec::STYLE, D);
        }
    }
    SheetPositions.clear();
    for (const TSheet& S : FSheets) {
        // The first 4 bytes are the sheet's BOF offset; WriteWorkbook patches them once every size
        // is known.
        std::vector<uint8_t> D(6, 0);
        const size_t Length = S.Caption.size();
        D.push_back(static_cast<uint8_t>(Length));
        D.push_back(1);
        const std::vector<uint8_t> W = Utf16Bytes(S.Caption, Length);
        D.insert(D.end(), W.begin(), W.end());
        // Records where the data of this entry starts: 4 bytes past its record header.
        SheetPositions.push_back(G.size() + 4);
        Append(G, xlsrec::BOUNDSHEET, D);
    }
    // With no sheets, 21 is written in place of the sheet count.
    Append(G, xlsrec::SUPBOOK, Bytes({Sheets ? static_cast<unsigned>(Sheets) : 21u, 0x0401}));
    // Each sheet gets one entry, 0, i, i, in sheet order.
    std::vector<uint8_t> Ext = Bytes({static_cast<unsigned>(Sheets)});
    for (size_t i = 0; i < Sheets; ++i)
        for (unsigned W : {0u, static_cast<unsigned>(i), static_cast<unsigned>(i)})
            Add16(Ext, W);
    Append(G, xlsrec::EXTERNSHEET, Ext);
    // Holds the workbook protection and name records in the order they were queued.
    for (const auto& R : FTail)
        G.insert(G.end(), R.begin(), R.end());
    return G;
}

void TsxExcelFileWriter::WriteWorkbook(TStream& Stream)
{
    std::vector<size_t> Positions;
    std::vector<uint8_t> Globals = BuildGlobals(Positions);
    const size_t SSTSize = FStrings.GetSize();
    // Total starts as globals + SST + 4 bytes for the globals EOF. Each sheet then adds its header
    // records, its cells and its own EOF.
    uint64_t Total = Globals.size() + SSTSize + 4;
    std::vector<std::vector<uint8_t>> Heads;
    for (size_t i = 0; i < FSheets.size(); ++i) {
        const TSheet& S = FSheets[i];
        // A sheet's BOF offset is the running Total before that sheet is added. For example, 1000
        // bytes of globals and no strings put the first sheet at 1004.
        Put32(Globals, Positions[i], static_cast<uint32_t>(Total));
        std::vector<uint8_t> H;
        Append(H, xlsrec::BOF, Bytes({0x0600, 0x0010, 0x0DBB, 0x07CC, 0x00C9, 0, 0x0006, 0}));
        // The INDEX body is 16 zero bytes. DIMENSIONS covers rows 0 to Rows and columns 0 to Cols.
        Append(H, xlsrec::INDEX, std::vector<uint8_t>(16, 0));
        std::vector<uint8_t> Dim;
        Add32(Dim, 0);
        Add32(Dim, S.Rows);
        Add16(Dim, 0);
        Add16(Dim, S.Cols);
        Add16(Dim, 0);
        Append(H, xlsrec::DIMENSIONS, Dim);
        std::vector<uint8_t> W(18, 0);
        // The first sheet gets a different flag word from the others. Clearing bit 1 hides the
        // grid.
        Put16(W, 0, (i == 0 ? 0x06B6u : 0x00B6u) & (S.ShowGrid ? 0xFFFFu : ~0x0002u));
        Append(H, xlsrec::WINDOW2, W);
        Append(H, xlsrec::REFMODE, Bytes({1}));
        Total += H.size() + S.Records.size() + 4;
        Heads.push_back(std::move(H));
    }
    TsxWorkBookWriter Container;
    // The container is told the full size in advance, so every byte written below must be counted
    // in Total.
    Container.Begin(Total, &Stream);
    Stream.WriteBuffer(Globals.data(), static_cast<int64_t>(Globals.size()));
    // The SST starts right after the globals, so its EXTSST positions are offsets from the start
    // of Globals.
    FStrings.WriteToStream(Stream, static_cast<uint32_t>(Globals.size()));
    const uint8_t Eof[4] = {0x0A, 0, 0, 0};
    Stream.WriteBuffer(Eof, 4);
    for (size_t i = 0; i < FSheets.size(); ++i) {
        Stream.WriteBuffer(Heads[i].data(), static_cast<int64_t>(Heads[i].size()));
        const std::vector<uint8_t>& R = FSheets[i].Records;
        if (!R.empty())
            Stream.WriteBuffer(R.data(), static_cast<int64_t>(R.size()));
        Stream.WriteBuffer(Eof, 4);
    }
    // Pads with zeros to a multiple of 512. For example, Total 1300 leaves 276, so 236 bytes are
    // added.
    if (Total % 512) {
        const std::vector<uint8_t> Pad(512 - Total % 512, 0);
        Stream.WriteBuffer(Pad.data(), static_cast<int64_t>(Pad.size()));
    }
}

// ---- the book's order -----------------------------------------------------------------------------

void SaveBookToStream(TStream& Stream, const TsxSSBookImage& Book)
{
    TsxExcelFileWriter W;
    // Set before AddName, which checks each name's page against it.
    W.SheetCount = static_cast<int>(Book.Pages.size());
    W.SetPalette(Book.Palette);
    // Queued first, so the workbook protect record comes before every name record in FTail.
    W.Protect(-1, false);
    if (Book.Formulas)
        for (const TsxSSNameRec& N : Book.Formulas->NameList())
            W.AddName(N);
    if (Book.DefaultStyle)
        W.SetDefaultStyle(*Book.DefaultStyle);
    for (size_t p = 0; p < Book.Pages.size(); ++p) {
        const TsxSSBookPage& Page = Book.Pages[p];
        const int Sheet = static_cast<int>(p);
        W.AddSheet(Page.Caption, Page.ShowGrid);
        W.Protect(Sheet, Page.Protected);
        // A page without storage gets only its sheet entry and protect record.
        if (!Page.Storage)
            continue;
        TsxSSDataStorage& St = *Page.Storage;
        const TsxSSHeader& Cols = St.Header(0);
        W.DefColWidth(Sheet, Cols.DefaultSize());
        // Covers only the first 255 columns and the first 65535 rows. Only hidden entries, or
        // those with a non-default size, get records.
        for (int c = 0; c < std::min(Cols.Count(), 255); ++c) {
            const TsxSSHeaderEntry E = Cols.GetEntry(c);
            if ((E.Flags & hfHidden) || !(E.Flags & hfDefaultSize))
                W.AddColInfo(Sheet, c, (E.Flags & hfHidden) != 0, E.Size);
        }
        const TsxSSHeader& Rows = St.Header(1);
        W.DefRowHeight(Sheet, Rows.DefaultSize());
        for (int r = 0; r < std::min(Rows.Count(), 65535); ++r) {
            const TsxSSHeaderEntry E = Rows.GetEntry(r);
            if ((E.Flags & hfHidden) || !(E.Flags & hfDefaultSize))
                W.AddRow(Sheet, r, (E.Flags & hfHidden) != 0, E.Size);
        }
        // Cells without a style of their own use the cache's Record0, which must exist when such
        // cells are present.
        const TsxSSStyleRecord* Record0 = St.Owner().StyleCache().Record0();
        auto StyleOf = [&](const TsxSSCellRec& Rec) -> const TsxSSStyleRecord& {
            return Rec.Style ? *Rec.Style : *Record0;
        };
        // AddStyle precedes each AddCell or AddFormula because both write the XF it leaves
        // current.
        W.ReserveCells(Sheet, St.RecordCount());
        // Values first, formulas after them.
        St.ForEachRecord([&](int Col, int Row, const TsxSSCellRec& Rec) {
            if (Rec.ValueType == vtFormula)
                return;
            // Any value type other than number, formula included here, is written as text.
            W.AddStyle(StyleOf(Rec));
            if (Rec.ValueType == vtNumber)
                W.AddCell(Sheet, Col, Row, TsxCellValue::MakeNumber(Rec.Value));
            else
                W.AddCell(Sheet, Col, Row, TsxCellValue::MakeText(Rec.Text));
        });
        St.ForEachRecord([&](int Col, int Row, const TsxSSCellRec& Rec) {
            if (Rec.ValueType != vtFormula)
                return;
            W.AddStyle(StyleOf(Rec));
            TsxCellValue Result;
            // A formula with no record in the book's formula list keeps an empty result.
            const TsxSSFormulaRec* F = Book.Formulas ? Book.Formulas->Record(Rec.FormulaHandle()) : nullptr;
            if (F) {
                const TsxSSValue& V = F->Result;
                switch (V.Kind) {
                case TsxSSValueKind::Number: Result = TsxCellValue::MakeNumber(V.Number); break;
                case TsxSSValueKind::Text: Result = TsxCellValue::MakeText(V.Text); break;
                case TsxSSValueKind::Boolean:
                    Result.Kind = TsxCellValue::TKind::Boolean;
                    Result.Number = V.Number;
                    break;
                case TsxSSValueKind::Error:
                    Result.Kind = TsxCellValue::TKind::Error;
                    Result.Error = FileErrorCode(V.Error);
                    break;
                default: break;
                }
            }
            // Token bytes are written into the file as they are; an empty list means the formula
            // has no file form.
            const std::vector<uint8_t> Tokens =
                F ? Book.Formulas->TokensForFile(Rec.FormulaHandle()) : std::vector<uint8_t>();
            // Without tokens, boolean and error results become their text, so AddCell writes a
            // label instead of a BOOLERR record.
            if (Tokens.empty()) {
                // No file form: the formula is kept as its value.
                if (Result.Kind == TsxCellValue::TKind::Boolean || Result.Kind == TsxCellValue::TKind::Error)
                    Result = TsxCellValue::MakeText(
                        Result.Kind == TsxCellValue::TKind::Boolean ? BoolToText(Result.Number != 0)
                                                                    : ErrorCodeToText(Result.Error));
                W.AddCell(Sheet, Col, Row, Result);
            } else
                W.AddFormula(Sheet, Col, Row, Tokens.data(), Tokens.size(), Result);
        });
        // Merged ranges are written after all cells of the sheet.
        W.AddMergedCells(Sheet, St.MergedCells().List());
    }
    // Nothing reaches the stream until here; every earlier call only built records in memory.
    W.WriteWorkbook(Stream);
}

} // namespace pendrel

// XLS reader: turns the record stream of a workbook file into sheets, cells, styles, sizes, merges and names.
#include "spreadsheet/file/sxExcelReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Cp1252.h"
#include "spreadsheet/data/sxSSLinks.h"
#include "spreadsheet/data/sxSSUtils.h"
#include "spreadsheet/formula/sxSSTokens.h"

namespace pendrel {

namespace {

// Entry i is the file's pattern number for fill style i. DoXF searches this table for the pattern
// it read, so pattern 3 yields style 1 and pattern 17 yields style 4.
constexpr uint8_t FillPatterns[sxFillStyleCount] = {1, 3, 2, 4, 17, 18, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Fills in four uppercase hex digits after "0x", from the lowest nibble at position 5 up to
// position 2. So 0x023E gives "0x023E" and 2057 gives "0x0809".
std::string Hex4(uint16_t V)
{
    static const char D[] = "0123456789ABCDEF";
    std::string S = "0x0000";
    for (int i = 0; i < 4; ++i)
        S[5 - i] = D[(V >> (4 * i)) & 15];
    return S;
}

// A palette colour of the file (index + 8); 0 and anything out of range give Default.
TsxSSColor FileColor(unsigned V, TsxSSColor Default)
{
    // The V >= 8 test comes first so the unsigned V - 8 cannot wrap. For example 10 becomes colour
    // 2, while 5, or any value above sxColorAuto + 8, gives Default.
    return V >= 8 && V - 8 <= sxColorAuto ? static_cast<TsxSSColor>(V - 8) : Default;
}

} // namespace

// With bit 1 set, the upper 30 bits are a signed integer, recovered by an arithmetic shift. With
// bit 1 clear, the upper 30 bits become the high bits of a double whose other 34 bits are zero.
// Bit 0 then divides by 100. Example: 0x192 gives 402 >> 2 = 100, and 0x193 gives 1.
double DecodeRK(uint32_t Value)
{
    double V;
    if (Value & 2)
        V = static_cast<double>(static_cast<int32_t>(Value) >> 2);
    else {
        const uint64_t Bits = static_cast<uint64_t>(Value & 0xFFFFFFFCu) << 32;
        std::memcpy(&V, &Bits, 8);
    }
    return (Value & 1) ? V / 100 : V;
}

int RoundEven(double Value)
{
    // NaN and infinities give 0. Other values are clamped to the int range first so the conversion
    // is defined, e.g. 3e9 gives 2147483647.
    if (!std::isfinite(Value))
        return 0;
    Value = std::clamp(Value, -2147483648.0, 2147483647.0);
    // nearbyint follows the current rounding mode. Under the default round-to-nearest mode 2.5
    // gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(Value));
}

TsxExcelFileReader::TsxExcelFileReader(IsxSpreadSheetBook& Book) : FBook(Book)
{
    // Sizes below are scaled from a 96 pixels-per-inch basis, so a 120 ppi screen gives FScale
    // 1.25 and a 96 ppi screen leaves sizes unchanged.
    FScale = SSScreenPixelsPerInchY() / 96.0;
}

TsxExcelFileReader::~TsxExcelFileReader() = default;

bool TsxExcelFileReader::AssignStream(TStream& Stream)
{
    TsxWorkBookReader Container(Stream);
    // On a container error the message is kept for ContainerError and nothing is taken. An empty
    // Workbook buffer also gives false but leaves FContainerError as it was.
    if (Container.Error()) {
        FContainerError = Container.ErrorMessage();
        return false;
    }
    FStream = Container.TakeBuffer();
    return !FStream.empty();
}

// The records are used as given; OpenStream then reads them from offset 0.
void TsxExcelFileReader::AssignRecords(std::vector<uint8_t> Records) { FStream = std::move(Records); }

// ---- checked access -------------------------------------------------------------------------------

void TsxExcelFileReader::Fail(const TRecord& R, const std::string& What) const
{
    // Example message: "Record too short (record 0x00FC at offset 1234)". The exception leaves
    // OpenStream, so one failing record ends the whole read.
    throw ESpreadSheetError(What + " (record " + Hex4(R.Code) + " at offset " + std::to_string(R.Offset) + ")");
}

void TsxExcelFileReader::Need(const TRecord& R, size_t At, size_t Bytes) const
{
    // Written as two comparisons so At + Bytes is never computed and cannot overflow. With Size
    // 10, At 8 and Bytes 4, the test 4 > 2 fails the record.
    if (At > R.Size || Bytes > R.Size - At)
        Fail(R, "Record too short");
}

uint8_t TsxExcelFileReader::U8(const TRecord& R, size_t At) const
{
    // U8, U16, U32 and F64 each check their span first, so a field beyond the record raises the
    // error instead of reading bytes of the next record.
    Need(R, At, 1);
    return R.Data[At];
}

uint16_t TsxExcelFileReader::U16(const TRecord& R, size_t At) const
{
    Need(R, At, 2);
    return GetU16(R.Data + At);
}

uint32_t TsxExcelFileReader::U32(const TRecord& R, size_t At) const
{
    Need(R, At, 4);
    return static_cast<uint32_t>(GetI32(R.Data + At));
}

double TsxExcelFileReader::F64(const TRecord& R, size_t At) const
{
    Need(R, At, 8);
    return GetDouble(R.Data + At);
}

std::string TsxExcelFileReader::ReadString(const TRecord& R, size_t& At, bool Count16) const
{
    // Layout read here: the count, an option byte, a run count when bit 0x08 is set, and an
    // extension size when bit 0x04 is set. Then come the characters (two bytes each when bit 0 is
    // set), then 4 bytes per run and the extension bytes, which are skipped. Example with an 8-bit
    // count: 03 00 61 62 63 reads "abc" and moves At by 5.
    size_t Count = Count16 ? U16(R, At) : U8(R, At);
    At += Count16 ? 2 : 1;
    const uint8_t Options = U8(R, At++);
    size_t Runs = 0, Ext = 0;
    if (Options & 0x08) {
        Runs = U16(R, At);
        At += 2;
    }
    if (Options & 0x04) {
        Ext = U32(R, At);
        At += 4;
    }
    const bool Wide = Options & 1;
    // The characters are read as one block inside this record; each is mapped through
    // UnicodeToCp1252 to one char.
    Need(R, At, Count * (Wide ? 2 : 1));
    std::string S(Count, '\0');
    for (size_t i = 0; i < Count; ++i)
        S[i] = static_cast<char>(UnicodeToCp1252(Wide ? GetU16(R.Data + At + 2 * i) : R.Data[At + i]));
    At += Count * (Wide ? 2 : 1);
    // The skipped run and extension bytes must also lie inside the record, else the read fails.
    Need(R, At, Runs * 4 + Ext);
    At += Runs * 4 + Ext;
    return S;
}

// ---- the record loop ------------------------------------------------------------------------------

bool TsxExcelFileReader::NextRecord(TRecord& R)
{
    // FPos never passes the stream's end, so fewer than four bytes left means the stream is done.
    // Each header is a 16-bit code followed by a 16-bit size.
    if (FStream.size() - FPos < 4)
        return false;
    R.Offset = FPos;
    R.Code = GetU16(FStream.data() + FPos);
    size_t Size = GetU16(FStream.data() + FPos + 2);
    R.Pieces.clear();
    if (Size > FStream.size() - FPos - 4) {
        // Data and Size are cleared before Fail so R holds no span beyond the stream when the
        // exception leaves.
        R.Data = nullptr;
        R.Size = 0;
        Fail(R, "Record beyond the end of the stream");
    }
    FPos += 4;
    R.Data = FStream.data() + FPos;
    R.Size = Size;
    FPos += Size;
    // CONTINUE records join the record; their data is moved next to it in place.
    if (R.Code == xlsrec::CONTINUE)
        return true;
    // A CONTINUE read as a record of its own returned above unjoined; Dispatch has no case for it,
    // so it is ignored.
    size_t End = FPos;
    // Each following CONTINUE's data is moved over its own header to sit right after the data
    // gathered so far, and Pieces keeps where it begins relative to Data. memmove is needed
    // because source and target overlap when a piece is longer than four bytes. Example: 10 data
    // bytes at offset 4 and a 6-byte CONTINUE give Pieces {10}, bytes 18-23 moved to 14-19, Size
    // 16 and FPos 24. Writes stay below FPos, so later headers and BOUNDSHEET offsets remain
    // intact.
    while (FStream.size() - FPos >= 4 && GetU16(FStream.data() + FPos) == xlsrec::CONTINUE) {
        const size_t Part = GetU16(FStream.data() + FPos + 2);
        if (Part > FStream.size() - FPos - 4)
            Fail(R, "Record beyond the end of the stream");
        R.Pieces.push_back(End - (R.Data - FStream.data()));
        std::memmove(FStream.data() + End, FStream.data() + FPos + 4, Part);
        End += Part;
        FPos += 4 + Part;
    }
    R.Size = End - static_cast<size_t>(R.Data - FStream.data());
    return true;
}

void TsxExcelFileReader::Progress()
{
    // An empty stream counts as complete. The callback fires only when the whole percentage
    // changes, and always with a null Sender.
    const int Percent = FStream.empty() ? 100 : static_cast<int>(FPos * 100 / FStream.size());
    if (Percent != FLastPercent) {
        FLastPercent = Percent;
        if (OnProgress)
            OnProgress(nullptr, static_cast<uint8_t>(Percent));
    }
}

void TsxExcelFileReader::OpenStream()
{
    // The buffer is released once all records are read, so a second OpenStream finds no records
    // unless a stream is assigned again.
    ReadRecords();
    FStream.clear();
    FStream.shrink_to_fit();
}

void TsxExcelFileReader::ReadRecords()
{
    FSheet = nullptr;
    FBOFCount = 0;
    // FLastPercent -1 makes the first Progress call report 0, or 100 for an empty stream.
    FLastPercent = -1;
    FPos = 0;
    TRecord R;
    while (true) {
        Progress();
        if (!NextRecord(R))
            break;
        Dispatch(R);
    }
    // Resetting FLastPercent and moving FPos to the end makes the last call report 100 even if 100
    // was already reported, including when DoBOF skipped to the end.
    FLastPercent = -1;
    FPos = FStream.size();
    Progress();
}

void TsxExcelFileReader::Dispatch(TRecord& R)
{
    using namespace xlsrec;
    switch (R.Code) {
    case BOF: DoBOF(R); break;
    case EOF_: FSheet = nullptr; break;
    // Fail does not return, so this case needs no break.
    case FILEPASS: Fail(R, "Encrypted workbooks are not supported");
    case FONT: DoFont(R); break;
    case BOUNDSHEET: DoBoundSheet(R); break;
    case FORMAT: DoFormat(R); break;
    case XF: DoXF(R); break;
    case PALETTE: DoPalette(R); break;
    case SST: DoSST(R); break;
    case SUPBOOK: DoSupBook(R); break;
    case EXTERNSHEET: DoExternSheet(R); break;
    case NAME: DoName(R); break;
    case DIMENSIONS: DoDimensions(R); break;
    case COLINFO: DoColInfo(R); break;
    case ROW: DoRow(R); break;
    // Size index 0 is used here and in DoColInfo for columns, 1 for rows. Example at FScale 1:
    // 2620 / 262 * 8.25 = 82.5, which rounds to even as 82. A later STANDARDWIDTH or DEFCOLWIDTH
    // replaces the earlier default.
    case STANDARDWIDTH:
        if (FSheet)
            FSheet->SetDefaultSize(0, RoundEven(U16(R, 0) / 262.0 * 8.25 * FScale));
        break;
    // Example at FScale 1: 8 * 8.38 = 67.04, giving 67.
    case DEFCOLWIDTH:
        if (FSheet)
            FSheet->SetDefaultSize(0, RoundEven(U16(R, 0) * 8.38 * FScale));
        break;
    // The field at offset 2 is used, without FScale: 255 / 12.7 = 20.08 gives 20.
    case DEFAULTROWHEIGHT:
        if (FSheet)
            FSheet->SetDefaultSize(1, RoundEven(U16(R, 2) / 12.7));
        break;
    case MERGECELLS: DoMergeCells(R); break;
    case WINDOW2: DoWindow2(R); break;
    case PROTECT:
        if (FSheet)
            FSheet->SetProtected(U16(R, 0) != 0);
        break;
    case BLANK:
    case MULBLANK:
    case NUMBER:
    case RK:
    case MULRK:
    case LABEL:
    case RSTRING:
    case LABELSST:
    case BOOLERR: DoCell(R); break;
    case FORMULA: DoFormula(R); break;
    case SHRFMLA:
    case ARRAY: DoShared(R); break;
    case STRING: DoString(R); break;
    default: break;
    }
    // FPending survives only into the SHRFMLA, ARRAY or STRING records that follow a FORMULA. Any
    // other record ends it, so a later STRING cannot write into an earlier formula's cell.
    if (R.Code != FORMULA && R.Code != SHRFMLA && R.Code != ARRAY && R.Code != STRING)
        FPending.Valid = false;
}

// ---- globals --------------------------------------------------------------------------------------

void TsxExcelFileReader::DoBOF(const TRecord& R)
{
    const uint16_t Version = U16(R, 0);
    // Only version 0x0600 is read; any other BOF ends the read with an error.
    if (Version != 0x0600)
        Fail(R, "Unsupported file version");
    FPending.Valid = false;
    // The first BOF opens the global records, which belong to no sheet.
    if (FBOFCount++ == 0) {
        FSheet = nullptr;
        return;
    }
    // A substream of a loaded sheet starts here; any other (chart, macro, hidden sheet) is skipped.
    for (const TSheetEntry& E : FSheets)
        if (E.Page >= 0 && E.Offset == R.Offset) {
            // This BOF sits at the offset BOUNDSHEET gave for a loaded sheet. That sheet becomes
            // current, and the previous sheet's shared formulas are cleared so anchors of two
            // sheets cannot mix.
            FSheet = FBook.GetSheet(E.Page);
            FShared.clear();
            return;
        }
    // A substream inside a loaded sheet (an embedded chart) is skipped to its EOF; the sheet goes on.
    if (FSheet) {
        // Nested BOF and EOF headers are counted without joining CONTINUEs. The matching EOF is
        // consumed here, so Dispatch never sees it and FSheet stays set. FPos is clamped because
        // the last size read may reach past the end.
        int Depth = 1;
        while (Depth > 0 && FStream.size() - FPos >= 4) {
            const uint16_t Code = GetU16(FStream.data() + FPos);
            if (Code == xlsrec::BOF)
                ++Depth;
            else if (Code == xlsrec::EOF_)
                --Depth;
            FPos += 4 + GetU16(FStream.data() + FPos + 2);
        }
        FPos = std::min(FPos, FStream.size());
        return;
    }
    // With no sheet current, records are skipped header by header until FPos reaches a loaded
    // sheet's BOF offset, which the main loop then reads; with none left, the read ends.
    while (FStream.size() - FPos >= 4) {
        bool Start = false;
        for (const TSheetEntry& E : FSheets)
            if (E.Page >= 0 && E.Offset == FPos)
                Start = true;
        if (Start)
            return;
        FPos += 4 + GetU16(FStream.data() + FPos + 2);
    }
    FPos = FStream.size();
}

void TsxExcelFileReader::DoFont(const TRecord& R)
{
    auto F = std::make_unique<TsxSSFontRec>();
    const uint16_t Height = U16(R, 0), Options = U16(R, 2), Color = U16(R, 4), Weight = U16(R, 6);
    // Any weight other than 400 counts as bold, lighter ones too; any nonzero underline byte gives
    // underline.
    F->Style = static_cast<uint8_t>((Weight != 400 ? sxfsBold : 0) | ((Options & 0x02) ? sxfsItalic : 0) |
                                    (U8(R, 10) ? sxfsUnderline : 0) | ((Options & 0x08) ? sxfsStrikeOut : 0));
    // Height is in twentieths of a point, so 240 gives size 12 before clamping to the font size
    // limits.
    F->Size = static_cast<int16_t>(std::clamp(RoundEven(Height / 20.0), sxMinFontSize, sxMaxFontSize));
    const uint8_t Charset = U8(R, 12);
    // Charset 0 is stored as 1.
    F->Charset = Charset ? Charset : 1;
    F->Color = FileColor(Color, sxColorAuto);
    size_t At = 14;
    // The name has an 8-bit count at offset 14. Fonts keep file order, which DoXF relies on when
    // it indexes them.
    F->Name = ReadString(R, At, false);
    FFonts.push_back(std::move(F));
}

void TsxExcelFileReader::DoBoundSheet(const TRecord& R)
{
    TSheetEntry E;
    // Offset is where this sheet's BOF record begins; DoBOF compares it with each BOF it meets.
    E.Offset = U32(R, 0);
    const uint16_t Kind = U16(R, 4);
    size_t At = 6;
    E.Name = ReadString(R, At, false);
    // Only Kind 0 is added to the book. Other entries keep Page -1, and their substreams are
    // skipped.
    if (Kind == 0) {
        FBook.AddSheet(E.Name);
        E.Page = FBook.PageCount() - 1;
    }
    // An entry is pushed for every BOUNDSHEET, empty for skipped ones, so SheetNames stays
    // parallel to FSheets.
    FFormulaReader.SheetNames.push_back(E.Page >= 0 ? E.Name : std::string());
    FSheets.push_back(std::move(E));
}

void TsxExcelFileReader::DoFormat(const TRecord& R)
{
    const uint16_t Index = U16(R, 0);
    size_t At = 2;
    std::string Text = ReadString(R, At, true);
    // Numbers below 50 are not stored, because DoXF uses them directly. A repeated number keeps
    // the last text.
    if (Index >= 50)
        FFormatTexts[Index] = std::move(Text);
}

void TsxExcelFileReader::DoXF(const TRecord& R)
{
    // One check covers all 20 bytes that the raw reads through D use below.
    Need(R, 0, 20);
    const uint8_t* D = R.Data;
    TsxSSStyleRecord S;
    int FontIndex = GetU16(D);
    // Font numbers from 4 up are shifted down by one, so 5 reads FFonts[4]. A number past the end
    // falls back to the last font, and with no fonts Font is left as it is.
    if (FontIndex >= 4)
        --FontIndex;
    if (!FFonts.empty())
        S.Font = FFonts[static_cast<size_t>(std::min<int>(FontIndex, static_cast<int>(FFonts.size()) - 1))].get();
    if (D[8] & 0x20)
        S.Flags |= sfMerged;
    int H = D[6] & 7;
    // Horizontal values 6 and 7 become 2.
    if (H == 6 || H == 7)
        H = 2;
    S.HorzAlign = static_cast<TsxHorzTextAlign>(H);
    const int V = (D[6] >> 4) & 7;
    // A vertical value beyond vaJUSTIFY leaves VertAlign at its default.
    if (V <= static_cast<int>(TsxVertTextAlign::vaJUSTIFY))
        S.VertAlign = static_cast<TsxVertTextAlign>(V);
    S.WordWrap = (D[6] >> 3) & 1;
    const uint16_t Lines = GetU16(D + 10), C1 = GetU16(D + 12), C2 = GetU16(D + 14);
    // Line styles 14 and 15 become 0. Border colours are 7-bit fields, two per 16-bit word, mapped
    // through FileColor.
    auto Line = [](int L) { return static_cast<TsxSSEdgeLineStyle>(L >= 14 ? 0 : L); };
    S.Edges[eLeft] = {Line(Lines & 15), FileColor(C1 & 0x7F, sxColorAuto)};
    S.Edges[eRight] = {Line((Lines >> 4) & 15), FileColor((C1 >> 7) & 0x7F, sxColorAuto)};
    S.Edges[eTop] = {Line((Lines >> 8) & 15), FileColor(C2 & 0x7F, sxColorAuto)};
    S.Edges[eBottom] = {Line((Lines >> 12) & 15), FileColor((C2 >> 7) & 0x7F, sxColorAuto)};
    // The pattern is the top 6 bits of the word at offset 16. Pattern 0 means no fill, and both
    // colours become automatic.
    const int Pattern = GetU16(D + 16) >> 10;
    if (Pattern == 0) {
        S.Foreground = S.Background = sxColorAuto;
    } else {
        S.FillStyle = TsxSSFillStyle::fsSolid;
        // A pattern missing from FillPatterns keeps fsSolid.
        for (int i = 0; i < sxFillStyleCount; ++i)
            if (FillPatterns[i] == Pattern)
                S.FillStyle = static_cast<TsxSSFillStyle>(i);
        const uint16_t Colors = GetU16(D + 18);
        const TsxSSColor Fg = FileColor(Colors & 0x7F, sxColorAutoFill);
        const TsxSSColor Bg = FileColor((Colors >> 7) & 0x7F, sxColorAutoFill);
        // For a solid fill, the file's first colour becomes the cell's Background and the second
        // its Foreground; other patterns keep the file's order.
        if (S.FillStyle == TsxSSFillStyle::fsSolid) {
            S.Background = Fg;
            S.Foreground = Bg;
        } else {
            S.Foreground = Fg;
            S.Background = Bg;
        }
    }
    int Format = GetU16(D + 2);
    // Numbers from 50 up are the file's own: an unknown one becomes 0 and the text "@" becomes 49.
    // Otherwise ClassifyFormat receives Format by reference, and the value it leaves there is
    // stored.
    if (Format >= 50) {
        auto It = FFormatTexts.find(Format);
        if (It == FFormatTexts.end())
            Format = 0;
        else if (It->second == "@")
            Format = 49;  // the text format under a number of the file's own
        else
            ClassifyFormat(It->second, Format);
    }
    S.Format = static_cast<TxlsDataFormat>(Format);
    FFormats.push_back(S);
    // The record at XF index 15, the sixteenth, also becomes the book's default style.
    if (FFormats.size() == 16)
        FBook.SetDefaultStyleRecord(S);
}

void TsxExcelFileReader::DoPalette(const TRecord& R)
{
    // At most 56 colours are read, and only the low 24 bits of each are kept; entries absent from
    // the record keep the default palette.
    const size_t Count = std::min<size_t>(U16(R, 0), 56);
    Need(R, 2, Count * 4);
    TsxSSPalette P = sxDefaultPalette;
    for (size_t i = 0; i < Count; ++i)
        P[i] = static_cast<TColor>(U32(R, 2 + 4 * i) & 0xFFFFFF);
    FBook.SetPalette(P);
}

void TsxExcelFileReader::DoSST(const TRecord& R)
{
    // The count of unique strings at offset 4 drives the loop; the strings start at offset 8.
    const uint32_t Unique = U32(R, 4);
    FStrings.clear();
    // Each string takes at least three bytes: the reservation never exceeds what the record holds.
    FStrings.reserve(std::min<size_t>(Unique, R.Size / 3));
    size_t At = 8;
    size_t Piece = 0;  // index of the next CONTINUE boundary
    auto PieceEnd = [&]() { return Piece < R.Pieces.size() ? R.Pieces[Piece] : R.Size; };
    auto Error = [&]() { Fail(R, "Reading SST record error"); };
    for (uint32_t n = 0; n < Unique; ++n) {
        // When the data ends before Unique strings are read, fewer strings are kept, and a
        // LABELSST index past them fails later.
        if (At >= R.Size)
            break;
        // A three-byte string header must not be split. When fewer than three bytes remain in the
        // current piece, At must sit exactly at its end and then moves to the next piece. Example:
        // with Pieces {8224}, At 8222 is neither three bytes short nor at the boundary, so the
        // read fails.
        while (PieceEnd() - At < 3 && Piece < R.Pieces.size()) {
            if (At != PieceEnd())
                Error();
            ++Piece;
        }
        if (R.Size - At < 3)
            Error();
        size_t Count = GetU16(R.Data + At);
        uint8_t Options = R.Data[At + 2];
        At += 3;
        size_t Runs = 0, Ext = 0;
        if (Options & 0x08) {
            // The run count and extension size must lie in the same piece as the header.
            if (PieceEnd() - At < 2)
                Error();
            Runs = GetU16(R.Data + At);
            At += 2;
        }
        if (Options & 0x04) {
            if (PieceEnd() - At < 4)
                Error();
            Ext = static_cast<uint32_t>(GetI32(R.Data + At));
            At += 4;
        }
        std::string S;
        S.reserve(std::min<size_t>(Count, R.Size - At));
        while (S.size() < Count) {
            // When a string crosses a CONTINUE boundary, the next piece begins with a fresh option
            // byte whose bit 0 sets the width for the rest of the string.
            if (At == PieceEnd()) {
                // The characters go on in the next CONTINUE, after an option byte of their own.
                if (Piece >= R.Pieces.size())
                    Error();
                ++Piece;
                if (At >= R.Size)
                    Error();
                Options = R.Data[At++];
            }
            const bool Wide = Options & 1;
            const size_t Unit = Wide ? 2 : 1;
            // Only whole characters that fit before the piece's end are taken. With 10 characters
            // to go and 4 bytes of wide text left, Fit is 2; a single byte left of wide text gives
            // Fit 0 and fails.
            const size_t Fit = std::min((PieceEnd() - At) / Unit, Count - S.size());
            if (Fit == 0)
                Error();
            for (size_t i = 0; i < Fit; ++i)
                S += static_cast<char>(UnicodeToCp1252(Wide ? GetU16(R.Data + At + 2 * i) : R.Data[At + i]));
            At += Fit * Unit;
        }
        // Formatting runs and extension data may cross into later pieces.
        size_t Skip = Runs * 4 + Ext;
        // No option byte precedes these bytes in a new piece; the loop simply crosses pieces until
        // the count is used up.
        while (Skip > 0) {
            if (At == PieceEnd()) {
                if (Piece >= R.Pieces.size())
                    Error();
                ++Piece;
            }
            const size_t Step = std::min(Skip, PieceEnd() - At);
            At += Step;
            Skip -= Step;
        }
        if (At > R.Size)
            Fail(R, "Undefined string in shared string table!");
        FStrings.push_back(std::move(S));
    }
}

void TsxExcelFileReader::DoSupBook(const TRecord& R)
{
    // One entry is pushed per SUPBOOK, in file order, for EXTERNSHEET to index. Only a 4-byte
    // record whose field at offset 2 is 0x0401 counts as internal.
    FSupBookInternal.push_back(R.Size == 4 && U16(R, 2) == 0x0401);
}

void TsxExcelFileReader::DoExternSheet(const TRecord& R)
{
    const size_t Count = U16(R, 0);
    Need(R, 2, Count * 6);
    std::vector<int>& Table = FFormulaReader.ExternSheets;
    Table.clear();
    Table.reserve(Count);
    for (size_t i = 0; i < Count; ++i) {
        const uint16_t Book = U16(R, 2 + 6 * i), First = U16(R, 4 + 6 * i), Last = U16(R, 6 + 6 * i);
        // With no SUPBOOK read, every entry counts as internal; with some read, an index past them
        // does not.
        const bool Internal = Book < FSupBookInternal.size() ? FSupBookInternal[Book] : FSupBookInternal.empty();
        // The stored value is the sheet's position in BOUNDSHEET order, or -1 unless the entry
        // names exactly one loaded sheet of this book.
        Table.push_back(Internal && First == Last && First < FSheets.size() && FSheets[First].Page >= 0 ? First : -1);
    }
}

void TsxExcelFileReader::DoName(const TRecord& R)
{
    const uint16_t Options = U16(R, 0);
    // The name's length is the byte at offset 3, and its characters begin at 15, after the option
    // byte at 14; the formula follows them.
    const size_t Length = U8(R, 3);
    const size_t FormulaSize = U16(R, 4);
    const uint16_t LocalSheet = U16(R, 8);
    const uint8_t StringOptions = U8(R, 14);
    const bool Wide = StringOptions & 1;
    Need(R, 15, Length * (Wide ? 2 : 1));
    std::string Name(Length, '\0');
    for (size_t i = 0; i < Length; ++i)
        Name[i] = static_cast<char>(UnicodeToCp1252(Wide ? GetU16(R.Data + 15 + 2 * i) : R.Data[15 + i]));
    const size_t At = 15 + Length * (Wide ? 2 : 1);
    // A placeholder is pushed for every NAME so Names stays indexed by record order; it is filled
    // only when the book accepts the name.
    FFormulaReader.Names.push_back(std::string());
    // Names with any option bit set, no formula or no text are not added.
    if (Options != 0 || FormulaSize == 0 || Name.empty())
        return;
    Need(R, At, FormulaSize);
    const uint8_t* T = R.Data + At;
    const uint8_t Code = T[0];
    int Sheet = -1;
    TRect Area;
    // SheetOf maps an EXTERNSHEET index to a book page through the table built by DoExternSheet.
    // An index past the table is used as a sheet position itself.
    auto SheetOf = [&](uint16_t Index) {
        const std::vector<int>& X = FFormulaReader.ExternSheets;
        const int S = Index < X.size() ? X[Index] : Index;
        return S >= 0 && static_cast<size_t>(S) < FSheets.size() ? FSheets[static_cast<size_t>(S)].Page : -1;
    };
    // Only a formula made of one reference token is read. The first two code pairs take the sheet
    // from LocalSheet, a 1-based BOUNDSHEET position where 0 gives -1; the last two take it from
    // SheetOf. Single-cell codes read a row then a column, and area codes read two rows then two
    // columns.
    if ((Code == 0x24 || Code == 0x44) && FormulaSize >= 5) {
        Sheet = LocalSheet > 0 && LocalSheet <= FSheets.size() ? FSheets[LocalSheet - 1u].Page : -1;
        Area = {GetU16(T + 3) & 0xFF, GetU16(T + 1), GetU16(T + 3) & 0xFF, GetU16(T + 1)};
    } else if ((Code == 0x25 || Code == 0x45) && FormulaSize >= 9) {
        Sheet = LocalSheet > 0 && LocalSheet <= FSheets.size() ? FSheets[LocalSheet - 1u].Page : -1;
        Area = {GetU16(T + 5) & 0x3FFF, GetU16(T + 1), GetU16(T + 7) & 0x3FFF, GetU16(T + 3)};
    } else if ((Code == 0x3A || Code == 0x5A) && FormulaSize >= 7) {
        Sheet = SheetOf(GetU16(T + 1));
        Area = {GetU16(T + 5) & 0x3FFF, GetU16(T + 3), GetU16(T + 5) & 0x3FFF, GetU16(T + 3)};
    } else if ((Code == 0x3B || Code == 0x5B) && FormulaSize >= 11) {
        Sheet = SheetOf(GetU16(T + 1));
        Area = {GetU16(T + 7) & 0x3FFF, GetU16(T + 3), GetU16(T + 9) & 0x3FFF, GetU16(T + 5)};
    } else
        return;
    // Names on no loaded sheet, or with a column above 255, are dropped.
    if (Sheet < 0 || Area.Left > 255 || Area.Right > 255)
        return;
    // Corners are ordered, so {5, 10, 2, 3} becomes {2, 3, 5, 10}.
    Area = {std::min(Area.Left, Area.Right), std::min(Area.Top, Area.Bottom), std::max(Area.Left, Area.Right),
            std::max(Area.Top, Area.Bottom)};
    if (FBook.AddName(Name, Sheet, Area))
        FFormulaReader.Names.back() = Name;
}

// ---- sheets ---------------------------------------------------------------------------------------

void TsxExcelFileReader::DoDimensions(const TRecord& R)
{
    if (!FSheet)
        return;
    // Both values are only capacity hints, capped at 50 columns and 50001 rows, so 100000 rows
    // reserve 50001.
    const uint32_t Rows = U32(R, 4);
    const uint16_t Cols = U16(R, 10);
    FSheet->SetCapacity(std::min<int>(Cols, 50), static_cast<int>(std::min<uint32_t>(Rows, 50001)));
}

void TsxExcelFileReader::DoColInfo(const TRecord& R)
{
    // Fields are read before the sheet check, so a short COLINFO fails even outside a sheet.
    // Example at FScale 1: width 2340 / 36.6 = 63.93 gives 64. Columns stop at 255, and a Last
    // below First sets nothing. When bit 0 of Options is set, false is passed as the last
    // argument.
    const int First = U16(R, 0), Last = U16(R, 2), Width = U16(R, 4), Options = U16(R, 8);
    if (!FSheet)
        return;
    const int Size = RoundEven(Width / 36.6 * FScale);
    for (int C = First; C <= std::min(Last, 255); ++C)
        FSheet->SetColRowInfo(0, C, Size, !(Options & 1));
}

void TsxExcelFileReader::DoRow(const TRecord& R)
{
    const int Row = U16(R, 0);
    // The height keeps its low 15 bits: 300 / 20 * 1.325 = 19.875 gives 20 at FScale 1. When bit
    // 0x20 of Options is set, false is passed as the last argument.
    const int Height = U16(R, 6) & 0x7FFF;
    const uint16_t Options = U16(R, 12);
    if (FSheet)
        FSheet->SetColRowInfo(1, Row, RoundEven(Height / 20.0 * 1.325 * FScale), !(Options & 0x20));
}

void TsxExcelFileReader::DoMergeCells(const TRecord& R)
{
    const size_t Count = U16(R, 0);
    // The length is checked before the sheet test. Each 8-byte entry holds first row, last row,
    // first column and last column.
    Need(R, 2, Count * 8);
    if (!FSheet)
        return;
    for (size_t i = 0; i < Count; ++i) {
        const uint8_t* P = R.Data + 2 + 8 * i;
        const int R1 = GetU16(P), R2 = GetU16(P + 2), C1 = GetU16(P + 4), C2 = GetU16(P + 6);
        // Entries past column 255, or with reversed bounds, are skipped.
        if (C1 > 255 || C2 > 255 || R1 > R2 || C1 > C2)
            continue;
        FSheet->SetMergedState({C1, R1, C2, R2}, true);
    }
}

void TsxExcelFileReader::DoWindow2(const TRecord& R)
{
    const uint16_t Options = U16(R, 0);
    // Bits 0 and 1 of Options are passed on; the rectangle and the last argument are fixed.
    if (FSheet)
        FSheet->SetViewOptions({0, 0, 0, 0}, (Options & 1) != 0, (Options & 2) != 0, true);
}

// ---- cells ----------------------------------------------------------------------------------------

std::unique_ptr<IsxSSCell> TsxExcelFileReader::Cell(int Col, int Row, int XF)
{
    // XF -1 returns the cell without touching its style, and an XF past FFormats likewise applies
    // none.
    if (!FSheet || Col > 255 || Row > 65535)
        return nullptr;
    std::unique_ptr<IsxSSCell> C = FSheet->GetCell(Col, Row);
    if (C && XF >= 0 && static_cast<size_t>(XF) < FFormats.size())
        C->Style().SetStyleRecord(FFormats[static_cast<size_t>(XF)], false);
    return C;
}

void TsxExcelFileReader::DoCell(const TRecord& R)
{
    using namespace xlsrec;
    // Every cell record starts with row, then column; all kinds here except MULBLANK and MULRK
    // then hold the XF at offset 4.
    const int Row = U16(R, 0), Col = U16(R, 2);
    switch (R.Code) {
    case BLANK: Cell(Col, Row, U16(R, 4)); break;
    case MULBLANK: {
        if (R.Size < 6)
            Fail(R, "Record too short");
        // The record holds row, column, one XF per cell and a trailing 16-bit field, so Size 12
        // gives 3 cells. The check above keeps the subtraction from wrapping.
        const size_t Count = R.Size / 2 - 3;
        for (size_t i = 0; i < Count; ++i)
            Cell(Col + static_cast<int>(i), Row, U16(R, 4 + 2 * i));
        break;
    }
    case NUMBER: {
        const double V = F64(R, 6);
        if (auto C = Cell(Col, Row, U16(R, 4)))
            C->SetValue(V);
        break;
    }
    case RK: {
        const double V = DecodeRK(U32(R, 6));
        if (auto C = Cell(Col, Row, U16(R, 4)))
            C->SetValue(V);
        break;
    }
    case MULRK: {
        if (R.Size < 6)
            Fail(R, "Record too short");
        // Each entry is an XF and an RK value, 6 bytes in all, placed after the 4-byte row and
        // column and before a trailing 2-byte field; Size 18 gives 2 cells.
        const size_t Count = (R.Size - 6) / 6;
        for (size_t i = 0; i < Count; ++i) {
            // The value is read before the cell is fetched, so a short entry fails whether or not
            // the cell exists.
            const double V = DecodeRK(U32(R, 6 + 6 * i));
            if (auto C = Cell(Col + static_cast<int>(i), Row, U16(R, 4 + 6 * i)))
                C->SetValue(V);
        }
        break;
    }
    case LABEL:
    case RSTRING: {
        size_t At = 6;
        const std::string S = ReadString(R, At, true);
        if (auto C = Cell(Col, Row, U16(R, 4)))
            C->SetText(S, false);
        break;
    }
    case LABELSST: {
        const uint32_t Index = U32(R, 6);
        // The index is checked against the strings DoSST actually kept.
        if (Index >= FStrings.size())
            Fail(R, "Shared string index out of range");
        if (auto C = Cell(Col, Row, U16(R, 4)))
            C->SetText(FStrings[Index], false);
        break;
    }
    case BOOLERR: {
        const uint8_t V = U8(R, 6), IsError = U8(R, 7);
        // Both booleans and errors are stored as text through SetText, not as values.
        const std::string S = IsError ? ErrorCodeToText(V) : BoolToText(V != 0);
        if (auto C = Cell(Col, Row, U16(R, 4)))
            C->SetText(S, false);
        break;
    }
    default: break;
    }
}

bool TsxExcelFileReader::TrySetFormula(int Col, int Row, const uint8_t* Tokens, size_t Size)
{
    std::string Text;
    // The tokens are turned into text relative to Col and Row, and XF -1 keeps the style DoFormula
    // applied. The result is false when the text cannot be made or the cell rejects it.
    if (!FFormulaReader.ToText(Col, Row, Text, Size, Tokens))
        return false;
    auto C = Cell(Col, Row, -1);
    return C && C->SetFormula(Text);
}

void TsxExcelFileReader::DoFormula(const TRecord& R)
{
    // The 8-byte cached result sits at offset 6, the token size at 20 and the tokens at 22.
    const int Row = U16(R, 0), Col = U16(R, 2), XF = U16(R, 4);
    Need(R, 6, 8);
    const size_t Size = U16(R, 20);
    Need(R, 22, Size);
    const uint8_t* Tokens = R.Data + 22;
    const uint8_t* Result = R.Data + 6;
    // Every FORMULA starts a fresh pending state, which the SHRFMLA, ARRAY or STRING records right
    // after it may complete.
    FPending = TPendingFormula();
    FPending.Valid = true;
    FPending.Col = Col;
    FPending.Row = Row;
    // A formula outside the grid, or outside any sheet, leaves nothing pending.
    if (Col > 255 || !FSheet) {
        FPending.Valid = false;
        return;
    }
    // The format is applied once here; later Cell calls pass -1 to keep it.
    Cell(Col, Row, XF);
    bool Done = false;
    // A five-byte formula starting with token 0x01 refers to the anchor whose row is at Tokens+1
    // and column at Tokens+3. If that anchor's SHRFMLA or ARRAY was already read and covers this
    // cell, its tokens are used. Otherwise the formula stays undone, and DoShared may still set it
    // when the anchor record comes next.
    if (Size == 5 && Tokens[0] == 0x01) {
        FPending.AnchorRow = GetU16(Tokens + 1);
        FPending.AnchorCol = GetU16(Tokens + 3);
        auto It = FShared.find(static_cast<uint32_t>(FPending.AnchorRow) << 16 | static_cast<uint32_t>(FPending.AnchorCol));
        if (It != FShared.end()) {
            const TShared& S = It->second;
            if (Col >= S.Left && Col <= S.Right && Row >= S.Top && Row <= S.Bottom)
                Done = TrySetFormula(Col, Row, S.Tokens.data(), S.Tokens.size());
        }
    } else
        Done = TrySetFormula(Col, Row, Tokens, Size);
    FPending.Done = Done;
    if (Done)
        return;
    // The cached result stands in for a formula that cannot be read back.
    auto C = Cell(Col, Row, -1);
    // A cached result with 0xFFFF in bytes 6-7 is not a number: byte 0 picks text (0), boolean
    // (1), error (2) or empty. Otherwise the eight bytes are a double. Text is left empty here,
    // and TextResult lets the following STRING record supply it.
    if (GetU16(Result + 6) == 0xFFFF) {
        switch (Result[0]) {
        case 0: FPending.TextResult = true; C->SetText(std::string(), false); break;
        case 1: C->SetText(BoolToText(Result[2] != 0), false); break;
        case 2: C->SetText(ErrorCodeToText(Result[2]), false); break;
        default: C->SetText(std::string(), false); break;
        }
    } else
        C->SetValue(GetDouble(Result));
}

void TsxExcelFileReader::DoShared(const TRecord& R)
{
    // Both record kinds start with the row range, then one byte each for the first and last
    // column. The token size is at offset 8 for SHRFMLA and 12 for ARRAY.
    const int Top = U16(R, 0), Bottom = U16(R, 2), Left = U8(R, 4), Right = U8(R, 5);
    const size_t SizeAt = R.Code == xlsrec::SHRFMLA ? 8 : 12;
    const size_t Size = U16(R, SizeAt);
    Need(R, SizeAt + 2, Size);
    TShared S{Left, Top, Right, Bottom, std::vector<uint8_t>(R.Data + SizeAt + 2, R.Data + SizeAt + 2 + Size)};
    // The anchor's own FORMULA came just before: it takes the formula now.
    if (FPending.Valid && !FPending.Done && FPending.AnchorCol == Left && FPending.AnchorRow == Top &&
        FPending.Col >= Left && FPending.Col <= Right && FPending.Row >= Top && FPending.Row <= Bottom) {
        // The pending formula must still be unset, name this record's top-left corner as its
        // anchor, and lie inside the record's range.
        FPending.Done = TrySetFormula(FPending.Col, FPending.Row, S.Tokens.data(), S.Tokens.size());
    }
    // The key is row << 16 | column, the same one DoFormula builds. A repeated anchor on the same
    // sheet replaces the earlier entry, and DoBOF clears the map for each sheet.
    FShared[static_cast<uint32_t>(Top) << 16 | static_cast<uint32_t>(Left)] = std::move(S);
}

void TsxExcelFileReader::DoString(const TRecord& R)
{
    // This string is used only when the preceding FORMULA's formula was not set and its cached
    // result was text; it has a 16-bit count at offset 0.
    if (!FPending.Valid || FPending.Done || !FPending.TextResult)
        return;
    size_t At = 0;
    const std::string S = ReadString(R, At, true);
    if (auto C = Cell(FPending.Col, FPending.Row, -1))
        C->SetText(S, false);
    // Ending the pending state means a second STRING, for which Dispatch would not clear it,
    // changes nothing.
    FPending.Valid = false;
}

} // namespace pendrel

// The workbook's clipboard: the private cell block (written and validated whole before a paste) and the text beside it.
#include "spreadsheet/control/sxSSClipboard.h"

#include <cstring>
#include <unordered_map>

#include "platform/Clipboard.h"
#include "platform/LargeBuffers.h"
#include "spreadsheet/data/sxSSUtils.h"
#include "spreadsheet/formula/sxSSFormulasCache.h"
#include "spreadsheet/view/sxSSFontService.h"

namespace pendrel {

namespace {

// The last valid column and row indices, used as inclusive upper bounds when reading.
constexpr int MaxCol = sxMaxCols - 1;
constexpr int MaxRow = sxMaxRows - 1;

template <class T>
void Put(std::string& Out, T Value)
{
    // Values are copied byte for byte in the host's representation; TByteCursor::Get reads them
    // back with the same memcpy layout.
    char B[sizeof(T)];
    std::memcpy(B, &Value, sizeof(T));
    Out.append(B, sizeof(T));
}

// A cursor over bytes that never reads past its end.
struct TByteCursor {
    const uint8_t* P;
    size_t N;
    bool Fail = false;
    // Failure is sticky: after one short read, every later Need, Get and Bytes fails too, and P
    // and N stay where the first failure left them.
    bool Need(size_t K)
    {
        if (Fail || K > N)
            Fail = true;
        return !Fail;
    }
    template <class T>
    T Get()
    {
        // On failure the value-initialized T is returned and the cursor does not move.
        T V{};
        if (!Need(sizeof(T)))
            return V;
        std::memcpy(&V, P, sizeof(T));
        P += sizeof(T);
        N -= sizeof(T);
        return V;
    }
    std::string Bytes(size_t K)
    {
        if (!Need(K))
            return {};
        std::string S(reinterpret_cast<const char*>(P), K);
        P += K;
        N -= K;
        return S;
    }
};

// Any value above sxColorAuto is replaced with the given default.
TsxSSColor ColorOr(uint16_t C, TsxSSColor Default) { return C <= sxColorAuto ? C : Default; }

// The style part of a record: 15 bytes up to the font name's length, the name, then 18 bytes up to the flags.
constexpr size_t StyleHead = 15, StyleTail = 18;

// Decodes a style part whose length is known to be whole; out-of-range fields take their defaults.
void ReadStyle(TByteCursor In, TsxSSClipStyle& C)
{
    // The cursor is taken by value and reads fields in StyleBytes's order. The caller has already
    // checked that the part is whole, so these reads do not run short.
    TsxSSStyleRecord& S = C.Style;
    const uint16_t Format = In.Get<uint16_t>();
    S.Format = static_cast<TxlsDataFormat>(IsValidFormatIndex(Format) ? Format : 0);
    const uint8_t H = In.Get<uint8_t>(), V = In.Get<uint8_t>();
    S.HorzAlign = H <= static_cast<uint8_t>(TsxHorzTextAlign::haJUSTIFY) ? static_cast<TsxHorzTextAlign>(H)
                                                                          : TsxHorzTextAlign::haGENERAL;
    S.VertAlign = V <= static_cast<uint8_t>(TsxVertTextAlign::vaJUSTIFY) ? static_cast<TsxVertTextAlign>(V)
                                                                        : TsxVertTextAlign::vaCENTER;
    S.WordWrap = In.Get<uint8_t>() ? 1 : 0;
    S.Reserved = In.Get<uint8_t>();
    const uint8_t Fill = In.Get<uint8_t>();
    S.FillStyle = Fill < sxFillStyleCount ? static_cast<TsxSSFillStyle>(Fill) : TsxSSFillStyle::fsSolid;
    S.Foreground = ColorOr(In.Get<uint16_t>(), sxColorAutoFill);
    S.Background = ColorOr(In.Get<uint16_t>(), sxColorAutoFill);
    // StyleHead counts the 15 bytes from the format through this length: 2+1+1+1+1+1+2+2+4.
    // StyleTail counts the font colour, style, charset, size, the three-byte edge entries and the
    // flags byte.
    const uint32_t NameLength = In.Get<uint32_t>();
    C.FontName = In.Bytes(NameLength);
    C.FontColor = ColorOr(In.Get<uint16_t>(), sxColorAuto);
    // Bits outside the four font-style flags are dropped.
    C.FontStyle = In.Get<uint8_t>() & (sxfsBold | sxfsItalic | sxfsUnderline | sxfsStrikeOut);
    C.FontCharset = In.Get<uint8_t>();
    // The size is read as a signed byte; any value outside the allowed font sizes becomes 10.
    const int Size = In.Get<int8_t>();
    C.FontSize = Size >= sxMinFontSize && Size <= sxMaxFontSize ? Size : 10;
    // PlainEdges stays true only if every edge decodes to the default line style.
    C.PlainEdges = true;
    for (TsxSSEdgeRec& E : S.Edges) {
        const uint8_t Line = In.Get<uint8_t>();
        E.Style = Line < sxEdgeLineStyleCount ? static_cast<TsxSSEdgeLineStyle>(Line) : TsxSSEdgeLineStyle::lsDefault;
        E.Color = ColorOr(In.Get<uint16_t>(), sxColorAuto);
        C.PlainEdges = C.PlainEdges && E.Style == TsxSSEdgeLineStyle::lsDefault;
    }
    S.Flags = In.Get<uint8_t>() & (sfLocked | sfMerged);
}

// Checks a value part (type byte, then a number, a token list or a text) filling the cursor exactly.
bool CheckValue(TByteCursor In, const TsxSSTokenContext& Context)
{
    // The cursor is a copy, so checking never moves the caller's position. Any type byte other
    // than a number or a formula is checked as text with a 32-bit length, matching SSClipValueAt.
    switch (In.Get<uint8_t>()) {
    case vtNumber: In.Get<double>(); break;
    case vtFormula: {
        const uint16_t Length = In.Get<uint16_t>();
        // An empty token list is refused, and tokens are validated against the paste context
        // before being skipped.
        if (Length == 0 || !In.Need(Length) || !ValidateTokens(In.P, Length, Context))
            return false;
        In.P += Length;
        In.N -= Length;
        break;
    }
    default: {
        const uint32_t Length = In.Get<uint32_t>();
        if (!In.Need(Length))
            return false;
        In.P += Length;
        In.N -= Length;
        break;
    }
    }
    // The value must fill its part exactly; trailing bytes make the entry invalid.
    return !In.Fail && In.N == 0;
}

} // namespace

namespace {

// Writes fixed-size fields into a buffer known to be large enough.
struct TByteWriter {
    // TByteWriter writes with no bounds check; WriteCell resizes the string to the exact record
    // size before writing.
    char* P;
    template <class T>
    void Put(T Value)
    {
        std::memcpy(P, &Value, sizeof(T));
        P += sizeof(T);
    }
};

// The style part of a cell record (format up to the flags); the same for every cell of one style.
std::string StyleBytes(const TsxSSStyleRecord& S)
{
    // Without a font, this writes an empty name, automatic colour, style 0, charset 1 and size 10.
    const std::string& Name = S.Font ? S.Font->Name : std::string();
    std::string Out;
    Put<uint16_t>(Out, static_cast<uint16_t>(S.Format));
    Put<uint8_t>(Out, static_cast<uint8_t>(S.HorzAlign));
    Put<uint8_t>(Out, static_cast<uint8_t>(S.VertAlign));
    Put<uint8_t>(Out, S.WordWrap);
    Put<uint8_t>(Out, S.Reserved);
    Put<uint8_t>(Out, static_cast<uint8_t>(S.FillStyle));
    Put<uint16_t>(Out, S.Foreground);
    Put<uint16_t>(Out, S.Background);
    Put<uint32_t>(Out, static_cast<uint32_t>(Name.size()));
    Out += Name;
    Put<uint16_t>(Out, S.Font ? S.Font->Color : sxColorAuto);
    Put<uint8_t>(Out, S.Font ? S.Font->Style : 0);
    Put<uint8_t>(Out, S.Font ? S.Font->Charset : 1);
    Put<int8_t>(Out, static_cast<int8_t>(S.Font ? S.Font->Size : 10));
    for (const TsxSSEdgeRec& E : S.Edges) {
        Put<uint8_t>(Out, static_cast<uint8_t>(E.Style));
        Put<uint16_t>(Out, E.Color);
    }
    Put<uint8_t>(Out, S.Flags);
    return Out;
}

// The style parts already written during one copy, by style record (a copy changes no style).
class TStyleBytesCache {
public:
    // Consecutive cells often share a style, so the last hit is checked before the hash lookup.
    // Pointers to map values stay valid because unordered_map keeps element references across
    // rehashing.
    const std::string& Of(const TsxSSStyleRecord& S)
    {
        if (&S == FLast)
            return *FLastBytes;
        auto It = FBytes.find(&S);
        if (It == FBytes.end())
            It = FBytes.emplace(&S, StyleBytes(S)).first;
        FLast = &S;
        FLastBytes = &It->second;
        return It->second;
    }

private:
    std::unordered_map<const TsxSSStyleRecord*, std::string> FBytes;
    const TsxSSStyleRecord* FLast = nullptr;
    const std::string* FLastBytes = nullptr;
};

// Appends L and the cell's record.
void WriteCell(const TsxSSDataStorage& Storage, const TsxSSCellRec& Rec, TsxSSFormulasCache* Formulas,
               TStyleBytesCache& Styles, std::string& Out)
{
    const std::string& Style = Styles.Of(Rec.Style ? *Rec.Style : *Storage.Owner().StyleCache().Record0());
    const TsxSSFormulaRec* F =
        Rec.ValueType == vtFormula && Formulas ? Formulas->Record(Rec.FormulaHandle()) : nullptr;
    const bool Number = Rec.ValueType == vtNumber;
    // Token lists that are empty, or longer than a 16-bit length can hold, are not written as a
    // formula. Such a cell falls through to the text branch and writes Rec.Text; for example,
    // 70000 token bytes become text.
    const bool Formula = !Number && F && !F->Tokens.empty() && F->Tokens.size() <= 0xFFFF;
    // A number's value takes 9 bytes, a formula 3 plus its tokens, and a text 5 plus its
    // characters.
    const size_t Value = Number ? 1 + 8 : Formula ? 1 + 2 + F->Tokens.size() : 1 + 4 + Rec.Text.size();
    const size_t L = Style.size() + Value;
    const size_t At = Out.size();
    // The string is grown once to the exact size, and the record is then written in place.
    Out.resize(At + 4 + L);
    TByteWriter W{Out.data() + At};
    // The stored length L excludes these 4 bytes themselves.
    W.Put<uint32_t>(static_cast<uint32_t>(L));
    std::memcpy(W.P, Style.data(), Style.size());
    W.P += Style.size();
    if (Number) {
        W.Put<uint8_t>(vtNumber);
        W.Put<double>(Rec.Value);
    } else if (Formula) {
        W.Put<uint8_t>(vtFormula);
        W.Put<uint16_t>(static_cast<uint16_t>(F->Tokens.size()));
        std::memcpy(W.P, F->Tokens.data(), F->Tokens.size());
    } else {
        W.Put<uint8_t>(vtText);
        W.Put<uint32_t>(static_cast<uint32_t>(Rec.Text.size()));
        std::memcpy(W.P, Rec.Text.data(), Rec.Text.size());
    }
}

} // namespace

// Writes one cell's record without its 4-byte length prefix. A cell with no record is written from
// the storage's default record.
void SSWriteCellRecord(const TsxSSDataStorage& Storage, int Col, int Row, TsxSSFormulasCache* Formulas,
                       std::string& Out)
{
    TStyleBytesCache Styles;
    const TsxSSCellRec* Rec = Storage.RecordAt(Col, Row);
    std::string Entry;
    WriteCell(Storage, Rec ? *Rec : Storage.DefaultRec(), Formulas, Styles, Entry);
    Out.append(Entry, 4, std::string::npos);
}

std::string SSWriteClipBlock(const TsxSSDataStorage& Storage, const TRect& Source, TsxSSFormulasCache* Formulas)
{
    std::string Out;
    // The block header is the inclusive source rectangle (16 bytes) followed by a range count.
    // Each range takes another 16 bytes, with right and bottom written exclusive.
    Put<int32_t>(Out, Source.Left);
    Put<int32_t>(Out, Source.Top);
    Put<int32_t>(Out, Source.Right);
    Put<int32_t>(Out, Source.Bottom);
    // Merged ranges clipped to the source; what shrinks to one cell is no range.
    std::vector<TRect> Merged;
    for (TRect M : Storage.MergedCells().GetIntersecting(Source)) {
        M.Left = std::max(M.Left, Source.Left);
        M.Top = std::max(M.Top, Source.Top);
        M.Right = std::min(M.Right, Source.Right);
        M.Bottom = std::min(M.Bottom, Source.Bottom);
        // A range that clips down to a single cell is dropped. For example, a B2:D4 merge copied
        // through source C3:C3 is not written.
        if (M.Left <= M.Right && M.Top <= M.Bottom && (M.Left < M.Right || M.Top < M.Bottom))
            Merged.push_back(M);
    }
    Put<uint32_t>(Out, static_cast<uint32_t>(Merged.size()));
    for (const TRect& M : Merged) {
        Put<int32_t>(Out, M.Left);
        Put<int32_t>(Out, M.Top);
        Put<int32_t>(Out, M.Right + 1);
        Put<int32_t>(Out, M.Bottom + 1);
    }
    // Room for the whole block and the clipboard's CR LF and 0 byte, so the buffer is never moved.
    TStyleBytesCache Styles;
    const TsxSSCellRec& Empty = Storage.DefaultRec();
    // Each cell's estimate of 4 + style + 1 + 4 + max(text, 8), plus any token bytes, is never
    // smaller than what WriteCell appends. For example, a number needs 4 + style + 9, while the
    // estimate is at least 4 + style + 13.
    size_t Size = Out.size() + 3;
    for (int c = Source.Left; c <= Source.Right; ++c)
        for (int r = Source.Top; r <= Source.Bottom; ++r) {
            const TsxSSCellRec* Rec = Storage.RecordAt(c, r);
            const TsxSSCellRec& R = Rec ? *Rec : Empty;
            Size += 4 + Styles.Of(R.Style ? *R.Style : *Storage.Owner().StyleCache().Record0()).size() + 1 + 4 +
                    std::max<size_t>(R.Text.size(), 8);
            if (R.ValueType == vtFormula && Formulas)
                if (const TsxSSFormulaRec* F = Formulas->Record(R.FormulaHandle()))
                    Size += F->Tokens.size();
        }
    ReserveLargeString(Out, Size);
    // Cells are written column by column, top to bottom within each column; the reader fills
    // Block.Cells in that same sequence.
    for (int c = Source.Left; c <= Source.Right; ++c)
        for (int r = Source.Top; r <= Source.Bottom; ++r) {
            const TsxSSCellRec* Rec = Storage.RecordAt(c, r);
            WriteCell(Storage, Rec ? *Rec : Empty, Formulas, Styles, Out);
        }
    return Out;
}

bool SSReadClipBlock(std::string_view Data, const TsxSSTokenContext& Context, TsxSSClipBlock& Block)
{
    // The block is cleared first, so nothing from an earlier call mixes with this one.
    Block = {};
    size_t Size = Data.size();
    // The trailing 0 byte added by SetOwnDataAndText is dropped, and the CR LF before it must be
    // present. The minimum of 22 bytes is the 16-byte rectangle, the 4-byte count and CR LF.
    if (Size > 0 && Data[Size - 1] == '\0')
        --Size;
    // Offsets into the block are kept in 32 bits.
    if (Size < 22 || Size > UINT32_MAX || Data[Size - 2] != '\r' || Data[Size - 1] != '\n')
        return false;
    TByteCursor In{reinterpret_cast<const uint8_t*>(Data.data()), Size - 2};
    TRect& S = Block.Source;
    S.Left = In.Get<int32_t>();
    S.Top = In.Get<int32_t>();
    S.Right = In.Get<int32_t>();
    S.Bottom = In.Get<int32_t>();
    if (S.Left < 0 || S.Left > S.Right || S.Right > MaxCol || S.Top < 0 || S.Top > S.Bottom || S.Bottom > MaxRow)
        return false;
    const uint32_t N = In.Get<uint32_t>();
    // Each range takes 16 bytes, so a count larger than the remaining bytes allow is refused
    // before the loop.
    if (In.Fail || N > In.N / 16)
        return false;
    for (uint32_t i = 0; i < N; ++i) {
        TRect M;
        M.Left = In.Get<int32_t>();
        M.Top = In.Get<int32_t>();
        // Right and bottom are exclusive: below 1 they end no range (and taking 1 off must not overflow).
        const int32_t EndCol = In.Get<int32_t>(), EndRow = In.Get<int32_t>();
        if (EndCol < 1 || EndRow < 1)
            return false;
        M.Right = EndCol - 1;
        M.Bottom = EndRow - 1;
        if (M.Left < 0 || M.Left > M.Right || M.Right > MaxCol || M.Top < 0 || M.Top > M.Bottom || M.Bottom > MaxRow)
            return false;
        // The ranges are clipped to the source just as the writer does, so data produced by a
        // different writer cannot extend a merge beyond the block.
        M.Left = std::max(M.Left, S.Left);
        M.Top = std::max(M.Top, S.Top);
        M.Right = std::min(M.Right, S.Right);
        M.Bottom = std::min(M.Bottom, S.Bottom);
        if (M.Left <= M.Right && M.Top <= M.Bottom && (M.Left < M.Right || M.Top < M.Bottom))
            Block.Merged.push_back(M);
    }
    // For example, 3 columns by 2 rows give 6 entries; with 20 bytes left, 6 exceeds 20 / 4 = 5
    // and the block is refused.
    const size_t Count = static_cast<size_t>(S.Right - S.Left + 1) * static_cast<size_t>(S.Bottom - S.Top + 1);
    // Every entry takes at least its 4-byte length: a count the data cannot hold is refused at once.
    if (Count > In.N / 4)
        return false;
    Block.Cells.reserve(Count);
    const uint8_t* Base = reinterpret_cast<const uint8_t*>(Data.data());
    // Each distinct style part is decoded once; cells find theirs by its bytes.
    std::unordered_map<std::string_view, uint32_t> StyleIndex;
    std::string_view LastStyle;
    uint32_t LastIndex = 0;
    for (size_t i = 0; i < Count; ++i) {
        // An entry longer than the bytes that remain is refused.
        const uint32_t L = In.Get<uint32_t>();
        if (In.Fail || L > In.N)
            return false;
        // An entry of length zero stands for an empty cell.
        if (L == 0) {
            Block.Cells.emplace_back(0, TsxSSClipBlock::EmptyCell);
            continue;
        }
        // The style part, up to the flags, then at least the value-type byte.
        if (L < StyleHead)
            return false;
        uint32_t NameLength;
        // The name length is read in place from the last 4 bytes of the style head, without moving
        // the cursor.
        std::memcpy(&NameLength, In.P + StyleHead - 4, 4);
        // Testing NameLength against L − StyleHead first keeps the unsigned subtraction that
        // follows from wrapping. For example, L = 40 with a 5-byte name leaves 20, which covers
        // the 18-byte tail and the type byte.
        if (NameLength > L - StyleHead || L - StyleHead - NameLength < StyleTail + 1)
            return false;
        const size_t StyleLength = StyleHead + NameLength + StyleTail;
        const std::string_view Style(reinterpret_cast<const char*>(In.P), StyleLength);
        // The keys are views into Data, so they are valid only while Data lives. A LastStyle with
        // null data means no cell has been read yet.
        if (LastStyle.data() == nullptr || Style != LastStyle) {
            const auto [It, Added] = StyleIndex.try_emplace(Style, static_cast<uint32_t>(Block.Styles.size()));
            if (Added) {
                Block.Styles.emplace_back();
                ReadStyle(TByteCursor{In.P, StyleLength}, Block.Styles.back());
            }
            LastStyle = Style;
            LastIndex = It->second;
        }
        if (!CheckValue(TByteCursor{In.P + StyleLength, L - StyleLength}, Context))
            return false;
        // The stored offset runs from the start of Data to the value part; this is what
        // SSClipValueAt expects. The earlier size check keeps it within 32 bits.
        Block.Cells.emplace_back(static_cast<uint32_t>(In.P + StyleLength - Base), LastIndex);
        In.P += L;
        In.N -= L;
    }
    return In.N == 0 && !In.Fail;
}

TsxSSClipValue SSClipValueAt(std::string_view Data, uint32_t Offset)
{
    TsxSSClipValue V;
    // An offset past the end yields a default-constructed value. Unknown type bytes are read as
    // text, and Bytes is left unset when the length would overrun the data.
    if (Offset >= Data.size())
        return V;
    TByteCursor In{reinterpret_cast<const uint8_t*>(Data.data()) + Offset, Data.size() - Offset};
    V.ValueType = In.Get<uint8_t>();
    size_t Length = 0;
    switch (V.ValueType) {
    case vtNumber: V.Number = In.Get<double>(); return V;
    case vtFormula: Length = In.Get<uint16_t>(); break;
    default:
        V.ValueType = vtText;
        Length = In.Get<uint32_t>();
        break;
    }
    if (In.Need(Length))
        V.Bytes = std::string_view(reinterpret_cast<const char*>(In.P), Length);
    return V;
}

void TsxSSClipboard::SetOwnDataAndText(std::string Data, std::string Text)
{
    // Large blocks are moved, never copied, on their way to the platform.
    std::vector<TClipboardFormat> Formats;
    // An empty block places only the text on the clipboard. Otherwise a 0 byte is appended, which
    // SSReadClipBlock strips again.
    if (!Data.empty()) {
        Data.push_back('\0');
        Formats.push_back({SSClipboardMimeType, std::move(Data)});
    }
    Clipboard().SetTextAndFormats(std::move(Text), std::move(Formats));
}

std::string TsxSSClipboard::GetOwnData() const
{
    std::string Data;
    Clipboard().GetFormatInto(SSClipboardMimeType, Data);
    return Data;
}

void TsxSSClipboard::ReadOwnData(const std::function<void(std::string_view)>& Reader) const
{
    Clipboard().ReadFormat(SSClipboardMimeType, Reader);
}

std::string TsxSSClipboard::GetText() const { return Clipboard().GetText(); }

TsxSSClipboard& SSClipboard()
{
    // A function-local static is constructed on the first call, and C++ makes that construction
    // thread-safe.
    static TsxSSClipboard Instance;
    return Instance;
}

TCursorImage SSCellSelectCursor()
{
    // The plus: arms 5 pixels wide spanning 15 pixels, centred on (15, 15).
    auto InPlus = [](int x, int y) {
        if (x < 0 || y < 0 || x > 31 || y > 31)
            return false;
        const bool Across = x >= 8 && x <= 22 && y >= 13 && y <= 17;
        const bool Down = y >= 8 && y <= 22 && x >= 13 && x <= 17;
        return Across || Down;
    };
    auto NearPlus = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (InPlus(x + dx, y + dy))
                    return true;
        return false;
    };
    TCursorImage C;
    // Plus pixels set only the mask bit, while outline and shadow pixels set both bits; bit 31 − x
    // puts x = 0 in the highest bit. For example, (15, 15) lies in the plus and (7, 15) is
    // outline.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const uint32_t Bit = 1u << (31 - x);
            if (InPlus(x, y)) {
                C.Mask[y] |= Bit;  // white
            } else if (NearPlus(x, y) || NearPlus(x - 1, y - 1)) {
                C.Mask[y] |= Bit;  // outline, and the shadow one pixel right and below
                C.Image[y] |= Bit;
            }
        }
    C.HotX = 15;
    C.HotY = 15;
    return C;
}

void SSProgramStart()
{
    // Calling SSClipboard here creates the shared clipboard instance at program start.
    SSClipboard();
    RegisterCursor(crSSCellSelect, SSCellSelectCursor());
    // Styles measure their fonts through the engine's font service, before the first style cache exists.
    if (!SSFontService())
        SetSSFontService(std::make_unique<TsxSSFontService>());
}

} // namespace pendrel

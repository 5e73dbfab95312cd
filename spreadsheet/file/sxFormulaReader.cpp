// File formula reader: turns the parsed-expression tokens of a formula record back into formula text.
#include "spreadsheet/file/sxFormulaReader.h"

#include <cmath>
#include <cstring>

#include "platform/Cp1252.h"
#include "platform/SysUtils.h"
#include "spreadsheet/data/sxSSUtils.h"
#include "spreadsheet/formula/sxSSTokens.h"

namespace pendrel {

namespace {
// Push refuses to grow the operand stack past this many entries. Push and DoBinary also refuse any
// single text longer than MaxText bytes. A long token run therefore fails instead of growing
// without bound.
constexpr size_t MaxDepth = 1024;
constexpr size_t MaxText = 65535;
} // namespace

TsxFormulaReader::TsxFormulaReader()
{
    // Codes 0x03 through 0x11 all go to DoBinary, which picks the operator text from FCode, so one
    // handler covers every binary operator.
    for (uint8_t c = 0x03; c <= 0x11; ++c)
        SetHandler(c, &TsxFormulaReader::DoBinary);
    SetHandler(0x12, &TsxFormulaReader::DoUnaryPlus);
    SetHandler(0x13, &TsxFormulaReader::DoUnaryMinus);
    SetHandler(0x14, &TsxFormulaReader::DoPercent);
    SetHandler(0x15, &TsxFormulaReader::DoParen);
    SetHandler(0x17, &TsxFormulaReader::DoString);
    SetHandler(0x19, &TsxFormulaReader::DoAttribute);
    SetHandler(0x1D, &TsxFormulaReader::DoBoolean);
    SetHandler(0x1E, &TsxFormulaReader::DoInteger);
    SetHandler(0x1F, &TsxFormulaReader::DoNumber);
    // Operand and function tokens in their three classes (reference, value, array).
    for (uint8_t Class : {0x00, 0x20, 0x40}) {
        // Each operand and function code is registered at its base value and again at +0x20 and
        // +0x40, so all three classes of a token render the same way.
        SetHandler(static_cast<uint8_t>(0x21 + Class), &TsxFormulaReader::DoFunction);
        SetHandler(static_cast<uint8_t>(0x22 + Class), &TsxFormulaReader::DoFunctionVar);
        SetHandler(static_cast<uint8_t>(0x23 + Class), &TsxFormulaReader::DoName);
        SetHandler(static_cast<uint8_t>(0x24 + Class), &TsxFormulaReader::DoRef);
        SetHandler(static_cast<uint8_t>(0x25 + Class), &TsxFormulaReader::DoArea);
        SetHandler(static_cast<uint8_t>(0x2C + Class), &TsxFormulaReader::DoRefN);
        SetHandler(static_cast<uint8_t>(0x2D + Class), &TsxFormulaReader::DoAreaN);
        SetHandler(static_cast<uint8_t>(0x3A + Class), &TsxFormulaReader::DoRef3d);
        SetHandler(static_cast<uint8_t>(0x3B + Class), &TsxFormulaReader::DoArea3d);
    }
}

bool TsxFormulaReader::Dispatch(uint8_t Code)
{
    // FHandlers starts all null, so an unregistered code returns false here and ToText fails the
    // whole formula.
    const THandler H = FHandlers[Code];
    if (!H)
        return false;
    // FCode is stored before the call because DoBinary reads it to choose the operator text.
    FCode = Code;
    (this->*H)();
    return true;
}

void TsxFormulaReader::Push(std::string Text)
{
    if (FStack.size() >= MaxDepth || Text.size() > MaxText) {
        Fail();
        return;
    }
    FStack.push_back(std::move(Text));
}

bool TsxFormulaReader::Need(size_t Bytes)
{
    // FPos never passes FSize, so FSize - FPos cannot wrap. Once FError is set every later Need
    // fails too, so a handler stops reading after any earlier failure.
    if (FError || Bytes > FSize - FPos) {
        Fail();
        return false;
    }
    return true;
}

// Byte and Word do no bounds check; each caller must pass Need for those bytes first.
uint8_t TsxFormulaReader::Byte() { return FTokens[FPos++]; }

uint16_t TsxFormulaReader::Word()
{
    const uint16_t V = GetU16(FTokens + FPos);
    FPos += 2;
    return V;
}

bool TsxFormulaReader::ToText(int Col, int Row, std::string& Text, size_t Size, const uint8_t* Tokens)
{
    Text.clear();
    FStack.clear();
    FTokens = Tokens;
    // A null token pointer is treated as zero bytes, which leaves the stack empty and makes ToText
    // return false.
    FSize = Tokens ? Size : 0;
    FPos = 0;
    FCol = Col;
    FRow = Row;
    FError = false;
    while (FPos < FSize && !FError)
        if (!Dispatch(FTokens[FPos++]))
            Fail();
    // Exactly one text must remain; leftover operands, such as two constants with no operator
    // between them, fail.
    if (FError || FStack.size() != 1)
        return false;
    Text = "=" + FStack.back();
    FStack.clear();
    return true;
}

// ---- operators ------------------------------------------------------------------------------------

void TsxFormulaReader::DoBinary()
{
    if (FStack.size() < 2) {
        Fail();
        return;
    }
    // Stack [A, B] becomes [A op B]: B is popped and appended to A in place, so the left operand
    // keeps its slot.
    std::string B = std::move(FStack.back());
    FStack.pop_back();
    std::string& A = FStack.back();
    if (A.size() + B.size() > MaxText) {
        Fail();
        return;
    }
    A += OperatorText(FCode);
    A += B;
}

void TsxFormulaReader::DoUnaryPlus()
{
    // Unary plus leaves the operand text unchanged and only checks that an operand exists.
    if (FStack.empty())
        Fail();
}

void TsxFormulaReader::DoUnaryMinus()
{
    if (FStack.empty())
        Fail();
    else
        ReplaceTop("-" + Top());
}

void TsxFormulaReader::DoPercent()
{
    if (FStack.empty())
        Fail();
    else
        ReplaceTop(Top() + "%");
}

void TsxFormulaReader::DoParen()
{
    if (FStack.empty())
        Fail();
    else
        ReplaceTop("(" + Top() + ")");
}

// ---- constants ------------------------------------------------------------------------------------

void TsxFormulaReader::DoString()
{
    if (!Need(2))
        return;
    // The layout is one count byte, one option byte whose low bit selects 2-byte characters, then
    // the characters. Example: count 3 with the low bit set needs 6 more bytes.
    const size_t Count = Byte();
    const bool Wide = (Byte() & 1) != 0;
    if (!Need(Count * (Wide ? 2 : 1)))
        return;
    std::string Q = "\"";
    for (size_t i = 0; i < Count; ++i) {
        const char32_t C = Wide ? Word() : Byte();
        // Each character is mapped to cp1252 and a double quote is doubled, so a"b becomes "a""b".
        const char B = static_cast<char>(UnicodeToCp1252(C));
        if (B == '"')
            Q += '"';
        Q += B;
    }
    Push(Q + "\"");
}

void TsxFormulaReader::DoAttribute()
{
    if (!Need(3))
        return;
    const uint8_t Options = Byte();
    const uint16_t Data = Word();
    // With option bit 0x04 the token carries Data+1 further 2-byte words, which are skipped; Data
    // 2 skips 6 bytes. Bit 0x10 wraps the top operand in a call to function number 4. Other
    // options consume the 3 bytes and change nothing.
    if (Options & 0x04) {
        if (Need((static_cast<size_t>(Data) + 1) * 2))
            FPos += (static_cast<size_t>(Data) + 1) * 2;
    } else if (Options & 0x10) {
        if (FStack.empty())
            Fail();
        else
            ReplaceTop(std::string(FunctionByNumber(4)->Name) + "(" + Top() + ")");
    }
}

void TsxFormulaReader::DoBoolean()
{
    if (Need(1))
        Push(BoolToText(Byte() != 0));
}

void TsxFormulaReader::DoInteger()
{
    // The integer is unsigned 16-bit, so it prints as 0 to 65535.
    if (Need(2))
        Push(std::to_string(Word()));
}

void TsxFormulaReader::DoNumber()
{
    if (!Need(8))
        return;
    const double V = GetDouble(FTokens + FPos);
    FPos += 8;
    // Infinite or NaN values fail instead of producing text.
    if (!std::isfinite(V)) {
        Fail();
        return;
    }
    Push(NumberToText(V));
}

// ---- functions and names --------------------------------------------------------------------------

void TsxFormulaReader::Call(uint16_t Number, int Args, bool)
{
    const TsxSSFunctionRec* F = FunctionByNumber(Number);
    // The third parameter is unused: fixed and variable calls are checked the same way against
    // MinArgs and MaxArgs and against the stack depth.
    if (!F || Args < F->MinArgs || Args > F->MaxArgs ||
        static_cast<size_t>(Args) > FStack.size()) {
        Fail();
        return;
    }
    const std::string& Sep = OperatorText(ptg::Union);
    std::string Call = std::string(F->Name) + "(";
    // The last Args entries are the arguments in order. Stack [X, a, b] with Args 2 gives First 1
    // and leaves [X, F(a<sep>b)], with the union operator text as separator. Args 0 yields F().
    const size_t First = FStack.size() - static_cast<size_t>(Args);
    for (size_t i = First; i < FStack.size(); ++i) {
        if (i > First)
            Call += Sep;
        Call += FStack[i];
    }
    FStack.resize(First);
    Push(Call + ")");
}

void TsxFormulaReader::DoFunction()
{
    if (!Need(2))
        return;
    const uint16_t Number = Word();
    const TsxSSFunctionRec* F = FunctionByNumber(Number);
    if (!F) {
        Fail();
        return;
    }
    // For fixed calls the argument count comes from the function table, not from the tokens.
    Call(Number, F->ArgCount, true);
}

void TsxFormulaReader::DoFunctionVar()
{
    if (!Need(3))
        return;
    // Only the low 7 bits of the count byte and the low 15 bits of the number are used.
    const int Args = Byte() & 0x7F;
    const uint16_t Number = Word() & 0x7FFF;
    Call(Number, Args, false);
}

void TsxFormulaReader::DoName()
{
    if (!Need(4))
        return;
    const uint16_t Index = Word();
    // Two bytes after the name index are skipped unread.
    FPos += 2;
    // Index is 1-based into Names; 0, an index past the end or an empty (unusable) name fails.
    if (Index == 0 || Index > Names.size() || Names[Index - 1].empty()) {
        Fail();
        return;
    }
    Push(Names[Index - 1]);
}

// ---- references -----------------------------------------------------------------------------------

std::string TsxFormulaReader::CellRef(uint16_t ColWord, uint16_t Row, bool Relative)
{
    // Bits 0x4000 and 0x8000 of the column word flag a relative column and a relative row; the $
    // prefix is left off for those parts.
    const bool ColRel = (ColWord & 0x4000) != 0, RowRel = (ColWord & 0x8000) != 0;
    int C = ColWord & 0x3FFF;
    int R = Row;
    // In the N forms the low column byte and the row are signed offsets from (FCol, FRow), wrapped
    // to 256 columns and 65536 rows. Example: FCol 5 with low byte 0xFE gives column 3; FRow 10
    // with row 0xFFFF gives row 9, shown as 10.
    if (Relative) {
        if (ColRel)
            C = (FCol + static_cast<int8_t>(ColWord & 0xFF)) & 0xFF;
        if (RowRel)
            R = (FRow + static_cast<int16_t>(Row)) & 0xFFFF;
    }
    // Only a non-relative column can exceed 255 here, since the relative column is masked to a
    // byte.
    if (C > 255) {
        Fail();
        return {};
    }
    return std::string(ColRel ? "" : "$") + TsxSSUtils::ColumnNameByIndex(C, false) + (RowRel ? "" : "$") +
           std::to_string(R + 1);
}

std::string TsxFormulaReader::SheetName(uint16_t Index)
{
    // Indexes inside ExternSheets are mapped through it; larger ones are taken directly as sheet
    // positions. A -1 entry, an out-of-range position or an unloaded (empty) sheet fails.
    int Sheet = Index < ExternSheets.size() ? ExternSheets[Index] : Index;
    if (Sheet < 0 || static_cast<size_t>(Sheet) >= SheetNames.size() || SheetNames[Sheet].empty()) {
        Fail();
        return {};
    }
    const std::string& Name = SheetNames[Sheet];
    // Only names containing a space are quoted.
    return (Name.find(' ') != std::string::npos ? "'" + Name + "'" : Name) + "!";
}

void TsxFormulaReader::DoRef()
{
    if (!Need(4))
        return;
    // The row word comes before the column word.
    const uint16_t Row = Word(), Col = Word();
    std::string S = CellRef(Col, Row, false);
    if (!FError)
        Push(S);
}

void TsxFormulaReader::DoArea()
{
    if (!Need(8))
        return;
    // Areas store both rows first, then both columns.
    const uint16_t R1 = Word(), R2 = Word(), C1 = Word(), C2 = Word();
    std::string S = CellRef(C1, R1, false) + ":" + CellRef(C2, R2, false);
    // CellRef reports failure through FError and returns empty text, so this check keeps a bad
    // reference off the stack.
    if (!FError)
        Push(S);
}

void TsxFormulaReader::DoRefN()
{
    if (!Need(4))
        return;
    const uint16_t Row = Word(), Col = Word();
    std::string S = CellRef(Col, Row, true);
    if (!FError)
        Push(S);
}

void TsxFormulaReader::DoAreaN()
{
    if (!Need(8))
        return;
    const uint16_t R1 = Word(), R2 = Word(), C1 = Word(), C2 = Word();
    std::string S = CellRef(C1, R1, true) + ":" + CellRef(C2, R2, true);
    if (!FError)
        Push(S);
}

void TsxFormulaReader::DoRef3d()
{
    if (!Need(6))
        return;
    // The 3-D forms lead with the external-sheet index.
    const uint16_t Sheet = Word(), Row = Word(), Col = Word();
    std::string S = SheetName(Sheet);
    S += CellRef(Col, Row, false);
    if (!FError)
        Push(S);
}

void TsxFormulaReader::DoArea3d()
{
    if (!Need(10))
        return;
    const uint16_t Sheet = Word(), R1 = Word(), R2 = Word(), C1 = Word(), C2 = Word();
    std::string S = SheetName(Sheet);
    S += CellRef(C1, R1, false) + ":" + CellRef(C2, R2, false);
    if (!FError)
        Push(S);
}

} // namespace pendrel

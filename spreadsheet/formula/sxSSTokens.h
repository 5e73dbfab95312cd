// Formula tokens: the compiled token layout, the token stack, error codes, operator texts and the function table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SysUtils.h"
#include "spreadsheet/data/sxSSErrors.h"

namespace pendrel {

// A failure while compiling or evaluating a formula.
class ECalculationError : public ESpreadSheetError {
public:
    using ESpreadSheetError::ESpreadSheetError;
};

// Whole tokens back to back; the size of each follows from its first byte.
using TsxSSTokenBuffer = std::vector<uint8_t>;

// Token codes.
namespace ptg {
constexpr uint8_t Add = 0x03, Sub = 0x04, Mul = 0x05, Div = 0x06, Power = 0x07, Concat = 0x08;
constexpr uint8_t LT = 0x09, LE = 0x0A, EQ = 0x0B, GE = 0x0C, GT = 0x0D, NE = 0x0E;
constexpr uint8_t Isect = 0x0F, Union = 0x10, Range = 0x11, UPlus = 0x12, UMinus = 0x13, Percent = 0x14;
constexpr uint8_t Paren = 0x15, Str = 0x17, Bool = 0x1D, Num = 0x1F, Name = 0x23, Ref = 0x24, Area = 0x25;
constexpr uint8_t Ref3d = 0x3A, Area3d = 0x3B, Func = 0x42;
// File-form error references for coordinates that do not fit the file.
constexpr uint8_t RefErr = 0x2A, AreaErr = 0x2B, RefErr3d = 0x3C, AreaErr3d = 0x3D;
} // namespace ptg

// Internal error codes of formulas.
constexpr uint8_t errNull = 1, errDiv0 = 2, errValue = 3, errRef = 4, errNum = 5, errName = 6;

// The sheet's grid.
constexpr int sxMaxCol = 255;
constexpr int sxMaxRow = 65535;

// Limits of compiled formulas.
constexpr size_t sxMaxTokensSize = 65535;   // compiled form
constexpr size_t sxMaxBiffSize = 8202;      // file form
constexpr size_t sxMaxLiteral = 255;        // characters of a text constant
constexpr int sxMaxNesting = 64;            // nested parentheses and calls
constexpr int sxMaxArgs = 30;

// "#NULL!" ... "#NAME!" for 1..6; any other code gives an empty text.
std::string ErrorText(uint8_t Code);
// The code of an error text, 0 when the text is none.
uint8_t ErrorCodeOfText(std::string_view Text);

// Operator texts by code - 3; entry 13 (code 16) is the list separator in force.
extern std::string gOperatorTexts[18];
extern const char* const gAbsoluteMarks[2];
const std::string& OperatorText(uint8_t Code);

// Size of the token whose code is at Token (reads the length byte of a string token).
size_t TokenSizeAt(const uint8_t* Token);
// The same, bounded: 0 when the token does not fit in the Remaining bytes.
size_t TokenSizeChecked(const uint8_t* Token, size_t Remaining);

// Little-endian field access.
inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int32_t GetI32(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}
inline void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutI32(uint8_t* p, int32_t v)
{
    auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(u >> (8 * i));
}
double GetDouble(const uint8_t* p);

// A cell or area reference token decoded: coordinates as stored (offsets where relative,
// positions where absolute; always positions for tokens on a page).
struct TsxSSRefToken {
    uint8_t Code = 0;
    uint16_t Page = 0;
    bool RowAbs1 = false, ColAbs1 = false, RowAbs2 = false, ColAbs2 = false;
    int32_t Row1 = 0, Col1 = 0, Row2 = 0, Col2 = 0;
    bool IsArea() const { return Code == ptg::Area || Code == ptg::Area3d; }
    bool OnPage() const { return Code == ptg::Ref3d || Code == ptg::Area3d; }
};
TsxSSRefToken DecodeRef(const uint8_t* Token);
void EncodeRef(const TsxSSRefToken& Ref, TsxSSTokenBuffer& Out);

// The buffers the parser and the text builder work on, item 0 at the bottom.
class TsxTokensStack {
public:
    TsxTokensStack() = default;
    virtual ~TsxTokensStack() = default;
    virtual size_t GetTokenSize(const uint8_t* Token) const { return TokenSizeAt(Token); }

    int Count() const { return static_cast<int>(FItems.size()); }
    void Push(TsxSSTokenBuffer Buffer) { FItems.push_back(std::move(Buffer)); }
    TsxSSTokenBuffer Pop();
    TsxSSTokenBuffer Get(int Index, bool Remove);
    TsxSSTokenBuffer& At(int Index);
    void Clear() { FItems.clear(); }
    void MakeFunction(uint16_t Number, int First);
    void AppendTopToPrevious();
    void JoinRange(int Index, int N);
    void JoinOperation(int Index);
    void MakeUnary(int Index);

    static TsxSSTokenBuffer Join(TsxSSTokenBuffer First, const TsxSSTokenBuffer& Second);
    static TsxSSTokenBuffer NewNumber(double Value);
    static TsxSSTokenBuffer NewBoolean(bool Value);
    // Cp1252 text as 16-bit characters; at most 255 characters (longer texts are cut).
    static TsxSSTokenBuffer NewString(std::string_view Text);
    static TsxSSTokenBuffer NewOperator(uint8_t Code);
    static TsxSSTokenBuffer Copy(const uint8_t* Token);
    static std::string TokenString(const uint8_t* Token);
    static uint8_t BufferKind(const TsxSSTokenBuffer& Buffer);

private:
    std::vector<TsxSSTokenBuffer> FItems;
};

class TsxSSFunctionHandler;
using TsxSSFunctionProc = void (*)(TsxSSFunctionHandler&);

struct TsxSSFunctionRec {
    uint16_t Number;
    const char* Name;
    TsxSSFunctionProc Handler;
    uint8_t Kind;
    uint8_t ArgCount;   // the fixed-argument form of the file
    uint8_t MinArgs;    // argument counts a call may have
    uint8_t MaxArgs;
};

constexpr int sxFunctionCount = 81;
const TsxSSFunctionRec* FunctionTable();  // sxFunctionCount records in table order
const TsxSSFunctionRec* FunctionByNumber(uint16_t Number);
// ASCII case folding.
const TsxSSFunctionRec* FunctionByName(std::string_view Name);

// Context a token list is checked against.
struct TsxSSTokenContext {
    int NameCount = 0;
    int PageCount = 1;
};
// True when the list is one well-formed formula: bounds, known codes, string lengths,
// name indices, pages, known functions with an allowed argument count, coordinates within
// reach of the sheet, stack depth never below 0 and 1 at the end, nesting within limits.
bool ValidateTokens(const uint8_t* Data, size_t Size, const TsxSSTokenContext& Context);
inline bool ValidateTokens(const TsxSSTokenBuffer& Tokens, const TsxSSTokenContext& Context)
{
    return ValidateTokens(Tokens.data(), Tokens.size(), Context);
}

// The file form of a token list for a formula at (Col, Row). Coordinates that do not fit
// the file become error references.
std::vector<uint8_t> TokensToBiff(const TsxSSTokenBuffer& Tokens, int Col, int Row);

} // namespace pendrel

// Formula tokens: the compiled token layout, the token stack, error codes, operator texts and the function table.
#include "spreadsheet/formula/sxSSTokens.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/Cp1252.h"
#include "spreadsheet/formula/sxSSFunctions.h"

namespace pendrel {

namespace {
// Error code c maps to kErrorTexts[c - 1], so valid codes are 1..6 and 0 means no error.
const char* const kErrorTexts[6] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NUM!", "#NAME!"};
}

std::string ErrorText(uint8_t Code)
{
    // Codes outside 1..6 give empty text.
    if (Code >= 1 && Code <= 6)
        return kErrorTexts[Code - 1];
    return {};
}

uint8_t ErrorCodeOfText(std::string_view Text)
{
    // The match is exact and case-sensitive; unknown text gives 0.
    for (int i = 0; i < 6; ++i)
        if (Text == kErrorTexts[i])
            return static_cast<uint8_t>(i + 1);
    return 0;
}

// Indexed by operator code minus 3, covering codes 3..20. MakeUnary adds 15 to the first two
// codes, so their unary forms read the entries at indexes 15 and 16.
std::string gOperatorTexts[18] = {"+", "-", "*", "/", "^", "&", "<", "<=", "=", ">=", ">", "<>", " ", ",", ":", "", "-", "%"};
// Indexed by an absolute flag: 0 gives no mark, 1 gives "$".
const char* const gAbsoluteMarks[2] = {"", "$"};

const std::string& OperatorText(uint8_t Code)
{
    static const std::string empty;
    // Codes outside 3..20 get a shared empty string, so the reference returned is always valid.
    if (Code < 3 || Code > 20)
        return empty;
    return gOperatorTexts[Code - 3];
}

// Reads only Token[0], plus Token[1] for strings. A string takes three header bytes plus two per
// character. A reference size is 1 code byte, 2 page bytes if on a page, then 2 flag bytes and 8
// coordinate bytes, or 4 and 16 for an area, giving 11, 21, 13 and 23. Unknown codes count as one
// byte.
size_t TokenSizeAt(const uint8_t* Token)
{
    switch (Token[0]) {
    case ptg::Str: return 3 + 2 * static_cast<size_t>(Token[1]);
    case ptg::Bool: return 2;
    case ptg::Num: return 9;
    case ptg::Name: return 3;
    case ptg::Ref: return 11;
    case ptg::Area: return 21;
    case ptg::Ref3d: return 13;
    case ptg::Area3d: return 23;
    case ptg::Func: return 4;
    default: return 1;
    }
}

// Returns 0 when the token does not fit in Remaining; no real token has size 0, so 0 marks a
// truncated or malformed list.
size_t TokenSizeChecked(const uint8_t* Token, size_t Remaining)
{
    if (Remaining == 0)
        return 0;
    // A string's length byte must be present before TokenSizeAt reads it.
    if (Token[0] == ptg::Str && Remaining < 2)
        return 0;
    size_t n = TokenSizeAt(Token);
    return n <= Remaining ? n : 0;
}

// Reads eight bytes little-endian whatever the host byte order; memcpy moves the bits into the
// double without aliasing rules getting in the way.
double GetDouble(const uint8_t* p)
{
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | p[i];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

TsxSSRefToken DecodeRef(const uint8_t* t)
{
    TsxSSRefToken r;
    r.Code = t[0];
    const uint8_t* p = t + 1;
    // The page number, when present, comes right after the code and moves the flags and
    // coordinates two bytes further on.
    if (r.OnPage()) {
        r.Page = GetU16(p);
        p += 2;
    }
    if (r.IsArea()) {
        r.RowAbs1 = p[0] != 0;
        r.RowAbs2 = p[1] != 0;
        r.ColAbs1 = p[2] != 0;
        r.ColAbs2 = p[3] != 0;
        r.Row1 = GetI32(p + 4);
        r.Row2 = GetI32(p + 8);
        r.Col1 = GetI32(p + 12);
        r.Col2 = GetI32(p + 16);
    } else {
        // A single cell stores one corner, which fills both corners so callers can treat every
        // reference as an area.
        r.RowAbs1 = r.RowAbs2 = p[0] != 0;
        r.ColAbs1 = r.ColAbs2 = p[1] != 0;
        r.Row1 = r.Row2 = GetI32(p + 2);
        r.Col1 = r.Col2 = GetI32(p + 6);
    }
    return r;
}

void EncodeRef(const TsxSSRefToken& r, TsxSSTokenBuffer& Out)
{
    // Only the code byte is needed to size a reference token, so a two-byte probe is enough for
    // TokenSizeAt.
    size_t at = Out.size();
    uint8_t probe[2] = {r.Code, 0};
    Out.resize(at + TokenSizeAt(probe));
    uint8_t* p = Out.data() + at;
    *p++ = r.Code;
    if (r.OnPage()) {
        PutU16(p, r.Page);
        p += 2;
    }
    if (r.IsArea()) {
        p[0] = r.RowAbs1;
        p[1] = r.RowAbs2;
        p[2] = r.ColAbs1;
        p[3] = r.ColAbs2;
        PutI32(p + 4, r.Row1);
        PutI32(p + 8, r.Row2);
        PutI32(p + 12, r.Col1);
        PutI32(p + 16, r.Col2);
    } else {
        // Single cells write only the first corner; the second corner of r is not stored.
        p[0] = r.RowAbs1;
        p[1] = r.ColAbs1;
        PutI32(p + 2, r.Row1);
        PutI32(p + 6, r.Col1);
    }
}

// ---- the stack -----------------------------------------------------------------

TsxSSTokenBuffer TsxTokensStack::Pop()
{
    // Every stack access that finds no item throws the same syntax error, so a malformed
    // expression stops the compile.
    if (FItems.empty())
        throw ECalculationError("Error syntax in string expression");
    TsxSSTokenBuffer b = std::move(FItems.back());
    FItems.pop_back();
    return b;
}

TsxSSTokenBuffer TsxTokensStack::Get(int Index, bool Remove)
{
    if (Index < 0 || Index >= Count())
        throw ECalculationError("Error syntax in string expression");
    // Without Remove the item is copied and the stack is unchanged.
    if (!Remove)
        return FItems[Index];
    TsxSSTokenBuffer b = std::move(FItems[Index]);
    FItems.erase(FItems.begin() + Index);
    return b;
}

TsxSSTokenBuffer& TsxTokensStack::At(int Index)
{
    if (Index < 0 || Index >= Count())
        throw ECalculationError("Error syntax in string expression");
    return FItems[Index];
}

// Concatenates items First..top into one postfix buffer and ends it with a four-byte function
// token: code, argument count, then the number low byte first. Example: [A, B, C] with First 1
// becomes [A, B C Func 2 lo hi]. First equal to Count makes a call with no arguments.
void TsxTokensStack::MakeFunction(uint16_t Number, int First)
{
    if (First < 0 || First > Count())
        throw ECalculationError("Error syntax in string expression");
    TsxSSTokenBuffer joined;
    for (int i = First; i < Count(); ++i)
        joined.insert(joined.end(), FItems[i].begin(), FItems[i].end());
    uint8_t argc = static_cast<uint8_t>(Count() - First);
    joined.push_back(ptg::Func);
    joined.push_back(argc);
    joined.push_back(static_cast<uint8_t>(Number));
    joined.push_back(static_cast<uint8_t>(Number >> 8));
    FItems.resize(First);
    FItems.push_back(std::move(joined));
}

// Needs at least two items: the top is appended to the one beneath it.
void TsxTokensStack::AppendTopToPrevious()
{
    TsxSSTokenBuffer top = Pop();
    if (FItems.empty())
        throw ECalculationError("Error syntax in string expression");
    FItems.back().insert(FItems.back().end(), top.begin(), top.end());
}

// Merges N consecutive items from Index into the first of them, in order; N of 1 leaves the stack
// unchanged.
void TsxTokensStack::JoinRange(int Index, int N)
{
    if (Index < 0 || N < 1 || Index + N > Count())
        throw ECalculationError("Error syntax in string expression");
    for (int i = 1; i < N; ++i)
        FItems[Index].insert(FItems[Index].end(), FItems[Index + i].begin(), FItems[Index + i].end());
    FItems.erase(FItems.begin() + Index + 1, FItems.begin() + Index + N);
}

// Expects left operand, operator and right operand at Index, Index + 1 and Index + 2, and rewrites
// them as left, right, operator in postfix order.
void TsxTokensStack::JoinOperation(int Index)
{
    if (Index < 0 || Index + 2 >= Count())
        throw ECalculationError("Error syntax in string expression");
    TsxSSTokenBuffer& left = FItems[Index];
    left.insert(left.end(), FItems[Index + 2].begin(), FItems[Index + 2].end());
    left.insert(left.end(), FItems[Index + 1].begin(), FItems[Index + 1].end());
    FItems.erase(FItems.begin() + Index + 1, FItems.begin() + Index + 3);
}

// The item at Index must be a one-byte operator; adding 15 gives its unary code, which follows the
// operand.
void TsxTokensStack::MakeUnary(int Index)
{
    if (Index < 0 || Index + 1 >= Count() || FItems[Index].size() != 1)
        throw ECalculationError("Error syntax in string expression");
    TsxSSTokenBuffer op = {static_cast<uint8_t>(FItems[Index][0] + 15)};
    TsxSSTokenBuffer operand = std::move(FItems[Index + 1]);
    operand.insert(operand.end(), op.begin(), op.end());
    FItems[Index] = std::move(operand);
    FItems.erase(FItems.begin() + Index + 1);
}

TsxSSTokenBuffer TsxTokensStack::Join(TsxSSTokenBuffer First, const TsxSSTokenBuffer& Second)
{
    First.insert(First.end(), Second.begin(), Second.end());
    return First;
}

// The inverse of GetDouble: nine bytes, the code then the double's bits low byte first.
TsxSSTokenBuffer TsxTokensStack::NewNumber(double Value)
{
    TsxSSTokenBuffer b(9);
    b[0] = ptg::Num;
    uint64_t bits;
    std::memcpy(&bits, &Value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        b[1 + i] = static_cast<uint8_t>(bits >> (8 * i));
    return b;
}

TsxSSTokenBuffer TsxTokensStack::NewBoolean(bool Value) { return {ptg::Bool, static_cast<uint8_t>(Value ? 1 : 0)}; }

TsxSSTokenBuffer TsxTokensStack::NewString(std::string_view Text)
{
    // Text longer than sxMaxLiteral is cut; each Cp1252 byte becomes a 16-bit code unit, low byte
    // first.
    size_t n = std::min(Text.size(), sxMaxLiteral);
    TsxSSTokenBuffer b(3 + 2 * n);
    b[0] = ptg::Str;
    b[1] = static_cast<uint8_t>(n);
    // This flag byte is required to be 1; ValidateTokens rejects string tokens with any other
    // value.
    b[2] = 1;
    for (size_t i = 0; i < n; ++i) {
        char32_t u = Cp1252ToUnicode(static_cast<uint8_t>(Text[i]));
        b[3 + 2 * i] = static_cast<uint8_t>(u);
        b[4 + 2 * i] = static_cast<uint8_t>(u >> 8);
    }
    return b;
}

TsxSSTokenBuffer TsxTokensStack::NewOperator(uint8_t Code) { return {Code}; }

TsxSSTokenBuffer TsxTokensStack::Copy(const uint8_t* Token)
{
    return TsxSSTokenBuffer(Token, Token + TokenSizeAt(Token));
}

// No bounds check: Token must be a complete string token. Code units are mapped back to Cp1252,
// reversing NewString.
std::string TsxTokensStack::TokenString(const uint8_t* Token)
{
    size_t n = Token[1];
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(UnicodeToCp1252(static_cast<char32_t>(GetU16(Token + 3 + 2 * i))));
    return s;
}

// In postfix the last token decides what a buffer yields. A trailing Isect makes the first byte
// decide instead; empty buffers give 0.
uint8_t TsxTokensStack::BufferKind(const TsxSSTokenBuffer& Buffer)
{
    if (Buffer.empty())
        return 0;
    if (Buffer.size() > 1 && Buffer.back() == ptg::Isect)
        return Buffer.front();
    return Buffer.back();
}

// ---- the function table ----------------------------------------------------------

namespace {
// Marks functions that take a variable number of arguments, up to sxMaxArgs.
constexpr uint8_t kMany = sxMaxArgs;

// Names must be upper case, since FunctionByName upper-cases before lookup. Numbers must stay
// below 400 for the FunctionByNumber index.
const TsxSSFunctionRec kFunctions[sxFunctionCount] = {
    {24, "ABS", fnABS, 0, 1, 1, 1},
    {99, "ACOS", fnACOS, 0, 1, 1, 1},
    {233, "ACOSH", fnACOSH, 0, 1, 1, 1},
    {36, "AND", fnAND, 0, 1, 1, kMany},
    {98, "ASIN", fnASIN, 0, 1, 1, 1},
    {232, "ASINH", fnASINH, 0, 1, 1, 1},
    {18, "ATAN", fnATAN, 0, 1, 1, 1},
    {97, "ATAN2", fnATAN2, 0, 2, 2, 2},
    {234, "ATANH", fnATANH, 0, 1, 1, 1},
    {5, "AVERAGE", fnAVERAGE, 0, 1, 1, kMany},
    {361, "AVERAGEA", fnAVERAGEA, 0, 1, 1, kMany},
    {16, "COS", fnCOS, 0, 1, 1, 1},
    {230, "COSH", fnCOSH, 0, 1, 1, 1},
    {0, "COUNT", fnCOUNT, 0, 1, 1, kMany},
    {169, "COUNTA", fnCOUNTA, 0, 1, 1, kMany},
    {347, "COUNTBLANK", fnCOUNTBLANK, 0, 1, 1, 1},
    {346, "COUNTIF", fnCOUNTIF, 0, 2, 2, 2},
    {65, "DATE", fnDATE, 0, 3, 3, 3},
    {67, "DAY", fnDAY, 0, 1, 1, 1},
    {13, "DOLLAR", fnDOLLAR, 0, 1, 1, 2},
    {21, "EXP", fnEXP, 0, 1, 1, 1},
    {184, "FACT", fnFACT, 0, 1, 1, 1},
    {25, "INT", fnINT, 0, 1, 1, 1},
    {1, "IF", fnIF, 0, 2, 2, 3},
    {22, "LN", fnLN, 0, 1, 1, 1},
    {109, "LOG", fnLOG, 0, 1, 1, 2},
    {23, "LOG10", fnLOG10, 0, 1, 1, 1},
    {7, "MAX", fnMAX, 0, 1, 1, kMany},
    {6, "MIN", fnMIN, 0, 1, 1, kMany},
    {39, "MOD", fnMOD, 0, 2, 2, 2},
    {68, "MONTH", fnMONTH, 0, 1, 1, 1},
    {38, "NOT", fnNOT, 0, 1, 1, 1},
    {74, "NOW", fnNOW, 0, 0, 0, 0},
    {298, "ODD", fnODD, 0, 1, 1, 1},
    {37, "OR", fnOR, 0, 1, 1, kMany},
    {19, "PI", fnPI, 0, 0, 0, 0},
    {337, "POWER", fnPOWER, 0, 2, 2, 2},
    {342, "RADIANS", fnRADIANS, 0, 1, 1, 1},
    {63, "RAND", fnRAND, 0, 0, 0, 0},
    {27, "ROUND", fnROUND, 0, 2, 2, 2},
    {213, "ROUNDDOWN", fnROUNDDOWN, 0, 2, 2, 2},
    {212, "ROUNDUP", fnROUNDUP, 0, 2, 2, 2},
    {26, "SIGN", fnSIGN, 0, 1, 1, 1},
    {15, "SIN", fnSIN, 0, 1, 1, 1},
    {229, "SINH", fnSINH, 0, 1, 1, 1},
    {20, "SQRT", fnSQRT, 0, 1, 1, 1},
    {4, "SUM", fnSUM, 0, 1, 1, kMany},
    {321, "SUMSQ", fnSUMSQ, 0, 1, 1, kMany},
    {17, "TAN", fnTAN, 0, 1, 1, 1},
    {231, "TANH", fnTANH, 0, 1, 1, 1},
    {66, "TIME", fnTIME, 0, 3, 3, 3},
    {221, "TODAY", fnTODAY, 0, 0, 0, 0},
    {197, "TRUNC", fnTRUNC, 0, 1, 1, 2},
    {69, "YEAR", fnYEAR, 0, 1, 1, 1},
    {70, "WEEKDAY", fnWEEKDAY, 0, 1, 1, 2},
    {35, "FALSE", fnFALSE, 0, 0, 0, 0},
    {34, "TRUE", fnTRUE, 0, 0, 0, 0},
    {118, "TRIM", fnTRIM, 0, 1, 1, 1},
    {279, "EVEN", fnEVEN, 0, 1, 1, 1},
    {288, "CEILING", fnCEILING, 0, 2, 2, 2},
    {285, "FLOOR", fnFLOOR, 0, 2, 2, 2},
    {336, "CONCATENATE", fnCONCATENATE, 0, 1, 1, kMany},
    {343, "DEGREES", fnDEGREES, 0, 1, 1, 1},
    {14, "FIXED", fnFIXED, 0, 1, 1, 3},
    {71, "HOUR", fnHOUR, 0, 1, 1, 1},
    {72, "MINUTE", fnMINUTE, 0, 1, 1, 1},
    {73, "SECOND", fnSECOND, 0, 1, 1, 1},
    {198, "ISLOGICAL", fnISLOGICAL, 0, 1, 1, 1},
    {126, "ISERR", fnISERR, 0, 1, 1, 1},
    {3, "ISERROR", fnISERROR, 0, 1, 1, 1},
    {190, "ISNONTEXT", fnISNONTEXT, 0, 1, 1, 1},
    {129, "ISBLANK", fnISBLANK, 0, 1, 1, 1},
    {2, "ISNA", fnISNA, 0, 1, 1, 1},
    {128, "ISNUMBER", fnISNUMBER, 0, 1, 1, 1},
    {127, "ISTEXT", fnISTEXT, 0, 1, 1, 1},
    {32, "LEN", fnLEN, 0, 1, 1, 1},
    {115, "LEFT", fnLEFT, 0, 1, 1, 2},
    {116, "RIGHT", fnRIGHT, 0, 1, 1, 2},
    {31, "MID", fnMID, 0, 3, 3, 3},
    {112, "LOWER", fnLOWER, 0, 1, 1, 1},
    {113, "UPPER", fnUPPER, 0, 1, 1, 1},
};

// Only ASCII letters change; other bytes, Cp1252 accented letters included, stay as they are.
std::string AsciiUpper(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return r;
}

const std::unordered_map<std::string, const TsxSSFunctionRec*>& NameMap()
{
    static const auto map = [] {
        std::unordered_map<std::string, const TsxSSFunctionRec*> m;
        // emplace keeps the first entry when a name repeats.
        for (const auto& f : kFunctions)
            m.emplace(f.Name, &f);
        return m;
    }();
    return map;
}
} // namespace

const TsxSSFunctionRec* FunctionTable() { return kFunctions; }

// Built once on first use; each slot holds the first entry with that number, so 0 (COUNT) is a
// valid number. Numbers at or above 400 find nothing.
const TsxSSFunctionRec* FunctionByNumber(uint16_t Number)
{
    static const auto table = [] {
        std::vector<const TsxSSFunctionRec*> t(400, nullptr);
        for (const auto& f : kFunctions)
            if (!t[f.Number])
                t[f.Number] = &f;
        return t;
    }();
    return Number < table.size() ? table[Number] : nullptr;
}

const TsxSSFunctionRec* FunctionByName(std::string_view Name)
{
    // Empty names and names over 16 characters fail at once without building an upper-case copy.
    if (Name.empty() || Name.size() > 16)
        return nullptr;
    auto it = NameMap().find(AsciiUpper(Name));
    return it == NameMap().end() ? nullptr : it->second;
}

// ---- checking lists from outside ----------------------------------------------------

namespace {
// An absolute coordinate must lie in 0..max; a relative offset may reach max either way.
bool RelOk(int32_t v, bool abs, int max)
{
    return abs ? (v >= 0 && v <= max) : (v >= -max && v <= max);
}
} // namespace

// Checks a list from outside before use: each token must fit and hold legal fields, and a
// simulated stack must end with one value. Each entry of nesting is the depth of parentheses and
// calls inside that value. Example: Num Num Func(2) goes [0, 0] then [1] and passes.
bool ValidateTokens(const uint8_t* Data, size_t Size, const TsxSSTokenContext& Context)
{
    if (Size == 0 || Size > sxMaxTokensSize || !Data)
        return false;
    std::vector<int> nesting;  // nesting level of each value on the simulated stack
    nesting.reserve(64);
    size_t at = 0;
    while (at < Size) {
        const uint8_t* t = Data + at;
        size_t n = TokenSizeChecked(t, Size - at);
        if (n == 0)
            return false;
        uint8_t code = t[0];
        switch (code) {
        case ptg::Num:
            if (!std::isfinite(GetDouble(t + 1)))
                return false;
            nesting.push_back(0);
            break;
        case ptg::Bool:
            if (t[1] > 1)
                return false;
            nesting.push_back(0);
            break;
        case ptg::Str:
            if (t[2] != 1)
                return false;
            nesting.push_back(0);
            break;
        case ptg::Name:
            // Name tokens carry a 16-bit index that must be below Context.NameCount.
            if (GetU16(t + 1) >= Context.NameCount)
                return false;
            nesting.push_back(0);
            break;
        case ptg::Ref:
        case ptg::Area:
        case ptg::Ref3d:
        case ptg::Area3d: {
            TsxSSRefToken r = DecodeRef(t);
            const uint8_t* flags = t + (r.OnPage() ? 3 : 1);
            int nflags = r.IsArea() ? 4 : 2;
            for (int i = 0; i < nflags; ++i)
                if (flags[i] > 1)
                    return false;
            // References on a page must use coordinates inside the sheet bounds; references
            // without a page are checked per coordinate by its own flag through RelOk.
            if (r.OnPage()) {
                if (r.Page >= Context.PageCount)
                    return false;
                if (r.Row1 < 0 || r.Row1 > sxMaxRow || r.Row2 < 0 || r.Row2 > sxMaxRow || r.Col1 < 0 ||
                    r.Col1 > sxMaxCol || r.Col2 < 0 || r.Col2 > sxMaxCol)
                    return false;
            } else if (!RelOk(r.Row1, r.RowAbs1, sxMaxRow) || !RelOk(r.Row2, r.RowAbs2, sxMaxRow) ||
                       !RelOk(r.Col1, r.ColAbs1, sxMaxCol) || !RelOk(r.Col2, r.ColAbs2, sxMaxCol)) {
                return false;
            }
            nesting.push_back(0);
            break;
        }
        case ptg::Func: {
            const TsxSSFunctionRec* f = FunctionByNumber(GetU16(t + 2));
            int argc = t[1];
            // The argument count must fit the table entry and the values already on the simulated
            // stack.
            if (!f || argc < f->MinArgs || argc > f->MaxArgs || static_cast<int>(nesting.size()) < argc)
                return false;
            int level = 0;
            // A call is one level deeper than its deepest argument, and the total may not pass
            // sxMaxNesting.
            for (int i = 0; i < argc; ++i) {
                level = std::max(level, nesting.back());
                nesting.pop_back();
            }
            if (level + 1 > sxMaxNesting)
                return false;
            nesting.push_back(level + 1);
            break;
        }
        case ptg::Paren:
            if (nesting.empty() || nesting.back() + 1 > sxMaxNesting)
                return false;
            ++nesting.back();
            break;
        case ptg::UPlus:
        case ptg::UMinus:
        case ptg::Percent:
            // Unary operators need one value and leave the count and nesting unchanged.
            if (nesting.empty())
                return false;
            break;
        default:
            // Binary operators take two values and leave one with the deeper of the two levels;
            // codes outside this range and those handled above are rejected.
            if (code >= ptg::Add && code <= ptg::Range) {
                if (nesting.size() < 2)
                    return false;
                int level = nesting.back();
                nesting.pop_back();
                nesting.back() = std::max(nesting.back(), level);
                break;
            }
            return false;
        }
        at += n;
    }
    // Exactly one value must remain: an empty list or leftover operands fail.
    return nesting.size() == 1;
}

// ---- the file form -------------------------------------------------------------------

std::vector<uint8_t> TokensToBiff(const TsxSSTokenBuffer& Tokens, int Col, int Row)
{
    std::vector<uint8_t> out;
    out.reserve(Tokens.size());
    auto put16 = [&out](int v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    // Keeps only the column's low eight bits and marks a relative column with 0x4000 and a
    // relative row with 0x8000. Example: relative column 5 with relative row gives 5 | 0x4000 |
    // 0x8000.
    auto colWord = [](int64_t col, bool colAbs, bool rowAbs) {
        int w = static_cast<int>(col) & 0x00FF;
        if (!colAbs)
            w |= 0x4000;
        if (!rowAbs)
            w |= 0x8000;
        return w;
    };
    size_t at = 0;
    while (at < Tokens.size()) {
        const uint8_t* t = Tokens.data() + at;
        size_t n = TokenSizeChecked(t, Tokens.size() - at);
        if (n == 0)
            break;
        uint8_t code = t[0];
        if (code == ptg::Name) {
            out.push_back(0x43);
            // The index is written one higher, followed by a zero word.
            put16(GetU16(t + 1) + 1);
            put16(0);
        } else if (code == ptg::Ref || code == ptg::Area || code == ptg::Ref3d || code == ptg::Area3d) {
            TsxSSRefToken r = DecodeRef(t);
            // 64-bit sums keep an offset plus a cell position from overflowing before the range
            // check.
            int64_t r1 = r.Row1, r2 = r.Row2, c1 = r.Col1, c2 = r.Col2;
            if (!r.OnPage()) {
                if (!r.RowAbs1) r1 += Row;
                if (!r.RowAbs2) r2 += Row;
                if (!r.ColAbs1) c1 += Col;
                if (!r.ColAbs2) c2 += Col;
            }
            auto rowOk = [](int64_t v) { return v >= 0 && v <= sxMaxRow; };
            auto colOk = [](int64_t v) { return v >= 0 && v <= sxMaxCol; };
            // The second corner is checked only for areas.
            bool ok = rowOk(r1) && colOk(c1) && (!r.IsArea() || (rowOk(r2) && colOk(c2)));
            if (!r.IsArea()) {
                if (!ok) {
                    // A cell that lands outside the sheet becomes an error reference with zeroed
                    // row and column, keeping the page if there is one.
                    out.push_back(r.OnPage() ? ptg::RefErr3d : ptg::RefErr);
                    if (r.OnPage())
                        put16(r.Page);
                    put16(0);
                    put16(0);
                } else {
                    out.push_back(static_cast<uint8_t>(code + 0x20));
                    if (r.OnPage())
                        put16(r.Page);
                    put16(static_cast<int>(r1));
                    put16(colWord(c1, r.ColAbs1, r.RowAbs1));
                }
            } else if (!ok) {
                out.push_back(r.OnPage() ? ptg::AreaErr3d : ptg::AreaErr);
                if (r.OnPage())
                    put16(r.Page);
                for (int i = 0; i < 4; ++i)
                    put16(0);
            } else {
                out.push_back(code);
                if (r.OnPage())
                    put16(r.Page);
                put16(static_cast<int>(r1));
                put16(static_cast<int>(r2));
                put16(colWord(c1, r.ColAbs1, r.RowAbs1));
                put16(colWord(c2, r.ColAbs2, r.RowAbs2));
            }
        } else {
            // All other tokens, function calls included, are copied unchanged.
            out.insert(out.end(), t, t + n);
        }
        at += n;
    }
    return out;
}

} // namespace pendrel

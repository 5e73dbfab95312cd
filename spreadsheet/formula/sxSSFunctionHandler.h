// Formula handler: compiles formula text into tokens, builds text from tokens and evaluates token lists.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "spreadsheet/formula/sxSSTokens.h"

namespace pendrel {

// The number a value keeps when it passes through its 15-digit general text (-0 becomes 0).
double Round15(double X);

// A value of the evaluator and the result of a formula. Empty: not calculated (as a
// result) or an empty cell (as a cell read). A reference is a page and an inclusive
// rectangle of cells.
enum class TsxSSValueKind : uint8_t { Empty, Number, Boolean, Text, Error, Ref };

struct TsxSSValue {
    TsxSSValueKind Kind = TsxSSValueKind::Empty;
    uint8_t Error = 0;
    double Number = 0;  // also the Boolean, as 0 or 1
    std::string Text;
    int Page = 0, Left = 0, Top = 0, Right = 0, Bottom = 0;

    static TsxSSValue MakeNumber(double V)
    {
        TsxSSValue r;
        r.Kind = TsxSSValueKind::Number;
        r.Number = V;
        return r;
    }
    static TsxSSValue MakeBoolean(bool B)
    {
        TsxSSValue r;
        r.Kind = TsxSSValueKind::Boolean;
        r.Number = B ? 1 : 0;
        return r;
    }
    static TsxSSValue MakeText(std::string S)
    {
        TsxSSValue r;
        r.Kind = TsxSSValueKind::Text;
        r.Text = std::move(S);
        return r;
    }
    static TsxSSValue MakeError(uint8_t Code)
    {
        TsxSSValue r;
        r.Kind = TsxSSValueKind::Error;
        r.Error = Code;
        return r;
    }
    bool IsArea() const { return Kind == TsxSSValueKind::Ref && (Left != Right || Top != Bottom); }
};

// A defined name: a rectangle on a page. A deleted name keeps its slot.
struct TsxSSNameRec {
    std::string Name;
    int Page = 0;
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Deleted = false;
};

// A compiled formula and its value, owned by the formula cache.
struct TsxSSFormulaRec {
    uint32_t Page = 0;
    int32_t Col = 0;
    int32_t Row = 0;
    TsxSSTokenBuffer Tokens;
    TsxSSValue Result;  // Empty until calculated
    int32_t CalcDepth = 0;
    uint8_t State = 2;  // 2 calculated value, 0 error result
    int32_t CalcMark = 0;
    uint8_t Broken = 0;
    // Bookkeeping of the cache.
    uint32_t Handle = 0;
    bool OnCycle = false;
};

// What a handler needs of the book: names, pages, cells, the clock and the random source.
class IsxSSFormulaContext {
public:
    virtual ~IsxSSFormulaContext() = default;
    virtual int NameCount() const = 0;
    virtual const TsxSSNameRec* NameAt(int Index) const = 0;
    // Index of a live name (case-insensitive), -1 when none.
    virtual int FindName(std::string_view Name) const = 0;
    virtual int PageCount() const = 0;
    // The caption of a page as written in formulas (single quotes when it holds a space).
    virtual std::string PageNameText(int Page) const = 0;
    virtual bool R1C1() const = 0;
    // Shows a compile message, or in silent mode only sets the abort flag.
    virtual void ReportError(const std::string& Message) = 0;
    virtual bool Aborted() const = 0;
    // A cell for evaluation: Empty, Text (a plain cell's text), or a formula's result
    // (Number, Boolean, Text, Error; Empty for a formula on a cycle).
    virtual TsxSSValue ReadCell(int Page, int Col, int Row) = 0;
    // Columns and rows in use on a page: cells beyond are empty.
    virtual void UsedExtent(int Page, int& Cols, int& Rows) const = 0;
    virtual double Now() = 0;
    virtual double Random() = 0;
};

class TsxSSFunctionHandler {
public:
    explicit TsxSSFunctionHandler(IsxSSFormulaContext* Context);
    virtual ~TsxSSFunctionHandler() = default;

    void Prepare(TsxSSFormulaRec* Record, bool FreeResult);
    // Compiles Text into the record's Tokens; false (Tokens empty) when it was refused.
    bool Compile(std::string_view Text, TsxSSFormulaRec& Record);
    // "=" + the expression; empty (and reported) when the list does not make one expression.
    std::string TokensToText(TsxSSFormulaRec& Record);
    std::vector<uint8_t> TokensToBiff(TsxSSFormulaRec& Record);
    // Computes the record's Result; never throws.
    void Evaluate(TsxSSFormulaRec& Record);
    // Leading blanks and "=" skipped, trailing blanks removed; balanced parentheses outside
    // literals and terminated literals required.
    bool CheckText(std::string_view Text, std::string& Cleaned);
    void ReportError(const std::string& Message);
    // The list separator and operator characters for the locale in force.
    void PrepareSeparators();
    char ListSeparator() const { return FListSep; }
    char DecimalSeparator() const { return FDecimalSep; }

    // ---- what the built-in functions use ----
    int ArgCount() const { return FArgCount; }
    void LowerArgCount() { if (FArgCount > 0) --FArgCount; }
    TsxSSValue PopValue();
    double PopNumber();
    std::string PopString();
    bool PopBoolean();
    // Integer argument: rounded, range-checked (#VALUE! outside the 32-bit range).
    int PopInt(bool Truncate = false);
    void PushNumber(double X);
    void PushString(std::string S);
    void PushBoolean(bool B);
    void PushValue(TsxSSValue V);
    void SetError(uint8_t Code);
    uint8_t CallError() const { return FCallError; }
    void ClearError() { FCallError = 0; }
    // The arguments of the call (from the last to the first), as numbers (Mode 0, 2) or texts
    // (Mode 1). Repeat counts runs of equal empty cells.
    void ForEachNumber(const std::function<void(double Value, double Repeat)>& Callback);
    void ForEachText(const std::function<void(const std::string& Value, double Repeat)>& Callback);
    double ValueCount() const { return FValueCount; }
    IsxSSFormulaContext* Context() const { return FContext; }
    // Texts of values as the evaluator gives them.
    std::string ValueText(const TsxSSValue& V);
    // A cell as text: an error formula reads as "#VALUE!".
    std::string CellText(int Page, int Col, int Row);
    bool CellNumber(int Page, int Col, int Row, double& Value);
    bool CellBoolean(int Page, int Col, int Row);

private:
    struct TItem;
    bool ParseSequence(std::string_view Text, int Depth, std::vector<TsxSSTokenBuffer>& Parts);
    bool Lex(std::string_view Text, int Depth, std::vector<TItem>& Items);
    bool ParseExpression(std::vector<TItem>& Items, size_t& At, size_t End, int MinPrec, TsxSSTokenBuffer& Out);
    bool ParseUnary(std::vector<TItem>& Items, size_t& At, size_t End, TsxSSTokenBuffer& Out);
    bool ParseWord(std::string_view Word, TsxSSTokenBuffer& Out);
    bool ParseReference(std::string_view Word, TsxSSTokenBuffer& Out);
    bool ParseArea(std::string_view Text, bool OnPage, TsxSSRefToken& Ref);
    bool ParseCell(std::string_view& Text, bool OnPage, int32_t& Row, int32_t& Col, bool& RowAbs, bool& ColAbs);
    bool Fail(const std::string& Message);
    bool IsOperatorChar(char C) const { return FOperatorChars[static_cast<uint8_t>(C)]; }
    std::string CellAddressText(int32_t Row, int32_t Col, bool RowAbs, bool ColAbs, bool OnPage) const;
    std::string RefText(const uint8_t* Token) const;

    void ApplyOperator(uint8_t Code);
    void CallFunction(const uint8_t* Token);
    void PushOperand(const uint8_t* Token);
    TsxSSValue Deref(TsxSSValue V);
    double ToNumber(const TsxSSValue& V, uint8_t& Err);
    std::string ToText(const TsxSSValue& V, uint8_t& Err);
    bool ToBoolean(const TsxSSValue& V, uint8_t& Err);
    void ForEachArg(bool TextMode, const std::function<void(double, double)>& OnNumber,
                    const std::function<void(const std::string&, double)>& OnText);

    IsxSSFormulaContext* FContext;
    TsxSSFormulaRec* FRecord = nullptr;
    int FPage = 0, FCol = 0, FRow = 0;
    bool FFailed = false;
    char FListSep = ',';
    char FDecimalSep = '.';
    bool FOperatorChars[256] = {};
    std::vector<TsxSSValue> FStack;
    size_t FArgBase = 0;
    int FArgCount = 0;
    uint8_t FCallError = 0;
    double FValueCount = 0;
};

} // namespace pendrel

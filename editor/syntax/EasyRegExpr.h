// Pattern matcher: the engine's small pattern language, compiled to a flat element list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/base/EasyUtils.h"
#include "platform/Classes.h"

namespace pendrel {

// Raised for a pattern that does not compile: "%s is invalid mask at (%d)".
class EEasyRegExprError : public EEasyEditError {
public:
    EEasyRegExprError(std::string Message, int Position) : EEasyEditError(std::move(Message)), FPosition(Position) {}
    // 1-based position of the offending character (length + 1 at the end).
    int Position() const { return FPosition; }

private:
    int FPosition;
};

// Element kinds of a compiled pattern.
namespace rek {
constexpr uint8_t Literal = 0, AnyChar = 1, CharSet = 2, LineStart = 3, TextEnd = 4, GroupStart = 5, GroupEnd = 6,
                  Escape = 7, OneOrMore = 8, ZeroOrOne = 9, ZeroOrMore = 10;
}

struct TEasyRegElement {
    int32_t Link = -1;       // last element of the repeated sequence this element starts, or -1
    uint8_t Negated = 0;     // the negation flag in force when the element was added
    uint8_t Kind = 0;
    uint8_t Char = 0;        // kinds 0 and 7; upper-cased unless case-sensitive
    uint8_t SetNegated = 0;  // kind 2: written with a leading "^"
    uint8_t CharSet[32] = {};

    bool InSet(uint8_t C) const { return (CharSet[C >> 3] >> (C & 7)) & 1; }
    void AddToSet(uint8_t C) { CharSet[C >> 3] = static_cast<uint8_t>(CharSet[C >> 3] | (1u << (C & 7))); }
};

class TEasyRegExpr : public TObject {
public:
    // Compiles Pattern; raises EEasyRegExprError (or the integer conversion error for "#"
    // without digits) when it is invalid.
    TEasyRegExpr(std::string_view Pattern, bool CaseSensitive);
    std::string ClassName() const override { return "TEasyRegExpr"; }

    const std::string& Pattern() const { return FPattern; }
    bool CaseSensitive() const { return FCaseSensitive; }
    const std::vector<TEasyRegElement>& Elements() const { return FElements; }

    // Matches at Line[Index]; the end of Line is the end of the text. On success Len is the
    // number of characters matched, at least 1 (never more than the rest of the line).
    bool MatchAt(std::string_view Line, size_t Index, bool AtLineStart, int& Len);
    // Searches the line for a match. Pos is 1-based: the start on input (clamped to the
    // length), the match on output; MatchLen is 0 for nothing found or an empty match.
    bool SearchBuf(std::string_view Text, bool Forward, int& MatchLen, int& Pos);
    // The pattern is exactly "^", "$" or "^$".
    bool IsAnchorOnly() const;
    // The first element of kind 0, 1, 2 or 7 (never the end element), or nullptr.
    const TEasyRegElement* FirstElement() const;

    // Limits of one match attempt: popped states and element tests.
    static constexpr int MaxPops = 100000;
    static constexpr int64_t MaxSteps = 20000000;
    static constexpr int MaxGroupDepth = 64;

private:
    void Compile();
    [[noreturn]] void Fail(size_t Position) const;
    uint8_t Fold(uint8_t C) const { return (!FCaseSensitive && C >= 'a' && C <= 'z') ? static_cast<uint8_t>(C - 32) : C; }
    // Runs the top-level match with backtracking from Index; true when matched.
    bool Match(size_t Index, bool AtLineStart, size_t LineStart);
    bool MatchRange(int From, int To, size_t& P);
    bool MatchOnce(int From, int To, size_t& P);
    void Push(size_t P, int Element);

    struct TStackRec {
        uint32_t P;  // lines are shorter than 2 GB
        int32_t Element;
    };

    std::string FPattern;
    bool FCaseSensitive;
    std::vector<TEasyRegElement> FElements;
    int FEnd = 0;  // index of the end element
    std::vector<TStackRec> FStack;
    // The match in progress.
    const uint8_t* FText = nullptr;
    size_t FLen = 0;
    size_t FLineStart = 0;
    size_t FStart = 0;
    bool FAtLineStart = false;
    int64_t FMatchLen = -1;
    int64_t FSteps = 0;
    size_t FStackCap = 0;
    bool FExhausted = false;
};

} // namespace pendrel

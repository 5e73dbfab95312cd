// Pattern matcher: the engine's small pattern language, compiled to a flat element list.
#include "editor/syntax/EasyRegExpr.h"

#include <algorithm>
#include <climits>

#include "platform/SysUtils.h"

namespace pendrel {

namespace {

// '|' is the zero-or-one operator here, not an alternation: Compile maps it to ZeroOrOne.
bool IsRepeatOp(char C) { return C == '*' || C == '+' || C == '|'; }

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// Characters a backslash stands for inside a set; before anything else it is itself a member.
bool IsSetEscapable(char C)
{
    switch (C) {
    case '!': case '$': case '*': case '+': case '-': case '.': case '[': case '\\':
    case ']': case '^': case '{': case '|': case '}':
        return true;
    default:
        return false;
    }
}

// "#" and decimal digits at I: the character code modulo 256; I moves past the digits.
uint8_t ReadCharCode(std::string_view P, size_t& I)
{
    size_t j = I + 1;
    unsigned v = 0;
    while (j < P.size() && IsDigit(P[j])) {
        v = (v * 10 + static_cast<unsigned>(P[j] - '0')) % 256;
        ++j;
    }
    if (j == I + 1)
        throw EConvertError(std::string("'") + std::string(P.substr(j, 0)) + "' is not a valid integer value");
    I = j;
    return static_cast<uint8_t>(v);
}

} // namespace

TEasyRegExpr::TEasyRegExpr(std::string_view Pattern, bool CaseSensitive)
    : FPattern(Pattern), FCaseSensitive(CaseSensitive)
{
    FStack.reserve(16);
    // Compiling in the constructor means an invalid pattern throws before any match can run.
    Compile();
}

void TEasyRegExpr::Fail(size_t Position) const
{
    // The message carries the full position; the exception's int field is clamped to INT_MAX.
    throw EEasyRegExprError(Format("%s is invalid mask at (%d)", {FPattern, static_cast<int64_t>(Position)}),
                            static_cast<int>(std::min<size_t>(Position, INT_MAX)));
}

void TEasyRegExpr::Compile()
{
    // Each pass of the loop reads one token and appends its elements; a repeat operator also links
    // the elements it covers. Positions given to Fail are 1-based, and n + 1 means the pattern
    // ended too soon.
    FElements.clear();
    const std::string_view p = FPattern;
    const size_t n = p.size();
    int depth = 0;
    std::vector<int> groups;
    bool neg = false;
    int negDepth = -1;    // the depth just inside a negated group, or -1
    int lastClosed = -1;  // start of the group closed by the previous step

    // Every element takes the negation flag in force when it is appended, including the GroupStart
    // and GroupEnd of a negated group.
    auto add = [&](TEasyRegElement E) {
        E.Negated = neg ? 1 : 0;
        FElements.push_back(E);
        return static_cast<int>(FElements.size()) - 1;
    };
    auto kindOnly = [](uint8_t Kind) {
        TEasyRegElement e;
        e.Kind = Kind;
        return e;
    };

    size_t i = 0;
    while (i < n) {
        const char c = p[i];
        int closed = -1;
        if (c == '!') {
            if (i + 1 >= n)
                Fail(n + 1);
            neg = true;
            // After "!{" the flag lasts until that group closes. For "!{ab}c", negDepth becomes 1
            // and '{' raises depth to 1, so the check at the end of the loop keeps the flag for
            // 'a' and 'b'. The '}' drops depth to 0 after adding its GroupEnd, so the flag clears
            // and 'c' is not negated. A plain "!a" negates only the next step.
            negDepth = p[i + 1] == '{' ? depth + 1 : -1;
            ++i;
            continue;  // the flag is not cleared by its own step
        }
        if (c == '^' || c == '$' || c == '.') {
            add(kindOnly(c == '^' ? rek::LineStart : c == '$' ? rek::TextEnd : rek::AnyChar));
            ++i;
        } else if (c == '{') {
            // Nesting is limited to MaxGroupDepth levels.
            if (depth >= MaxGroupDepth)
                Fail(i + 1);
            ++depth;
            groups.push_back(add(kindOnly(rek::GroupStart)));
            ++i;
        } else if (c == '}') {
            // A '}' with no open '{' fails at its own position.
            if (depth == 0)
                Fail(i + 1);
            add(kindOnly(rek::GroupEnd));
            // The matching GroupStart index becomes this step's closed group, so a repeat right
            // after it covers the whole group.
            closed = groups.back();
            groups.pop_back();
            --depth;
            ++i;
        } else if (IsRepeatOp(c)) {
            // A repeat applies to the group closed by the previous step, else to the last single
            // element. It cannot follow nothing, an anchor, an escape marker or another repeat. In
            // "a**" the second '*' fails: the first left no closed group, and the last element is
            // a repeat operator.
            int target = lastClosed;
            int last = static_cast<int>(FElements.size()) - 1;
            if (target < 0) {
                if (last < 0)
                    Fail(i + 1);
                uint8_t k = FElements[static_cast<size_t>(last)].Kind;
                if (k == rek::LineStart || k == rek::TextEnd || k == rek::Escape || k >= rek::OneOrMore)
                    Fail(i + 1);
                target = last;
            }
            // Each covered element that has no link yet gets Link = last, the element just before
            // the operator; elements of inner repeats keep their own link. For "a*" the elements
            // are GroupStart 0, 'a' 1, GroupEnd 2 and ZeroOrMore 3, and elements 0 to 2 are linked
            // to 2. At match time Link + 1 is therefore the operator and Link + 2 the next
            // element.
            for (int j = target; j <= last; ++j)
                if (FElements[static_cast<size_t>(j)].Link == -1)
                    FElements[static_cast<size_t>(j)].Link = last;
            add(kindOnly(c == '*' ? rek::ZeroOrMore : c == '+' ? rek::OneOrMore : rek::ZeroOrOne));
            ++i;
        } else {
            // A literal, an escaped literal or a set; wrapped in a group when a repetition follows.
            std::vector<TEasyRegElement> items;
            if (c == '\\') {
                if (i + 1 >= n)
                    Fail(n + 1);
                // An escape emits a marker, which matches without consuming and is what
                // FirstElement reports, then a literal that does the matching.
                TEasyRegElement marker = kindOnly(rek::Escape);
                marker.Char = Fold(static_cast<uint8_t>(p[i + 1]));
                TEasyRegElement lit = kindOnly(rek::Literal);
                lit.Char = marker.Char;
                items = {marker, lit};
                i += 2;
            } else if (c == '#') {
                TEasyRegElement lit = kindOnly(rek::Literal);
                lit.Char = Fold(ReadCharCode(p, i));
                items = {lit};
            } else if (c == '[') {
                TEasyRegElement set = kindOnly(rek::CharSet);
                size_t j = i + 1;
                // A '^' right after '[' inverts the set.
                if (j < n && p[j] == '^') {
                    set.SetNegated = 1;
                    ++j;
                }
                int prev = -1;
                bool range = false;
                int members = 0;
                while (j < n && p[j] != ']') {
                    int m;
                    if (p[j] == '\\') {
                        if (j + 1 >= n)
                            Fail(n + 1);
                        // Before a character that is not escapable, the backslash is itself a
                        // member and the next character is read on its own, so "[\a]" holds '\'
                        // and 'a'.
                        if (IsSetEscapable(p[j + 1])) {
                            m = static_cast<uint8_t>(p[j + 1]);
                            j += 2;
                        } else {
                            m = '\\';
                            ++j;
                        }
                    } else if (p[j] == '#') {
                        m = ReadCharCode(p, j);
                    } else if (p[j] == '-' && !range && j + 1 < n && p[j + 1] != ']') {
                        if (prev < 0)
                            Fail(j + 1);
                        range = true;
                        ++j;
                        continue;
                    } else {
                        m = static_cast<uint8_t>(p[j]);
                        ++j;
                    }
                    ++members;
                    if (range) {
                        // The range runs from the previous member to this one inclusive, each one
                        // folded: "[a-c]" adds a, b and c.
                        for (int k = prev; k <= m; ++k)
                            set.AddToSet(Fold(static_cast<uint8_t>(k)));
                        range = false;
                    } else {
                        set.AddToSet(Fold(static_cast<uint8_t>(m)));
                    }
                    prev = m;
                }
                if (j >= n)
                    Fail(n + 1);
                // An empty set, "[]" or "[^]", fails at the 1-based position of its ']'.
                if (members == 0)
                    Fail(j + 1);
                items = {set};
                i = j + 1;
            } else {
                TEasyRegElement lit = kindOnly(rek::Literal);
                lit.Char = Fold(static_cast<uint8_t>(c));
                items = {lit};
                ++i;
            }
            // An item followed by a repeat is wrapped in its own group, so the repeat covers an
            // escape pair as one unit. The GroupStart index is passed on as the closed group.
            if (i < n && IsRepeatOp(p[i])) {
                closed = add(kindOnly(rek::GroupStart));
                for (const TEasyRegElement& e : items)
                    add(e);
                add(kindOnly(rek::GroupEnd));
            } else {
                for (const TEasyRegElement& e : items)
                    add(e);
            }
        }
        // Only the step right before a repeat can supply its group; any other step resets it.
        lastClosed = closed;
        // The flag ends after one step, unless the step is inside the "!{" group that set it.
        if (neg && !(negDepth >= 0 && depth == negDepth)) {
            neg = false;
            negDepth = -1;
        }
    }
    if (depth != 0)
        Fail(n + 1);
    neg = false;
    // The end element is a non-negated literal at FEnd; MatchRange stops when it reaches it and
    // never tests it.
    FEnd = add(kindOnly(rek::Literal));
}

bool TEasyRegExpr::IsAnchorOnly() const { return FPattern == "^" || FPattern == "$" || FPattern == "^$"; }

const TEasyRegElement* TEasyRegExpr::FirstElement() const
{
    // Group markers, anchors and repeat operators are skipped. The pointer points into FElements.
    for (int i = 0; i < FEnd; ++i) {
        const TEasyRegElement& e = FElements[static_cast<size_t>(i)];
        if (e.Kind == rek::Literal || e.Kind == rek::AnyChar || e.Kind == rek::CharSet || e.Kind == rek::Escape)
            return &e;
    }
    return nullptr;
}

void TEasyRegExpr::Push(size_t P, int Element)
{
    // A full stack sets FExhausted, which makes every later MatchRange call in this attempt fail.
    // Match then reports no match rather than growing the stack further.
    if (FStack.size() >= FStackCap) {
        FExhausted = true;
        return;
    }
    FStack.push_back({static_cast<uint32_t>(P), Element});
}

bool TEasyRegExpr::MatchOnce(int From, int To, size_t& P)
{
    // A repetition counts only if it consumed something. Otherwise P is restored, which ends loops
    // over empty bodies such as "{^}*".
    size_t saved = P;
    if (MatchRange(From, To, P) && P > saved)
        return true;
    P = saved;
    return false;
}

bool TEasyRegExpr::MatchRange(int From, int To, size_t& P)
{
    // MatchRange walks the elements From..To, advancing P. It expands linked repeats greedily and
    // pushes backtrack states. It returns true at the end element, with FMatchLen set, or when it
    // runs past To.
    const TEasyRegElement* E = nullptr;  // the element that began the current step
    int i = From;
    // A failure of the step: a negated step consumes one character and ends the range.
    auto failStep = [&]() {
        // Match takes the length from P in this case, since FMatchLen stays -1.
        if (E->Negated && P <= FLen) {
            ++P;
            return true;
        }
        return false;
    };
    while (i <= To) {
        // Every element visit counts against MaxSteps; once exhausted, the whole attempt fails.
        if (FExhausted || ++FSteps > MaxSteps) {
            FExhausted = true;
            return false;
        }
        E = &FElements[static_cast<size_t>(i)];
        // An element linked to something other than To starts a repeated sequence. When To equals
        // its link, the range is one repetition of that sequence, and its elements are matched as
        // plain ones.
        if (E->Link != -1 && E->Link != To) {
            const int link = E->Link;
            const uint8_t op = FElements[static_cast<size_t>(link) + 1].Kind;
            // At the end of the text no repetition is tried: '*' and '|' are skipped and '+'
            // fails.
            if (P < FLen) {
                if (op == rek::OneOrMore && !MatchOnce(i, link, P))
                    return failStep();
                // The state after zero repetitions (one for '+') is pushed, then one state per
                // further repetition, and matching goes on from the longest. A later pop resumes
                // the most recent state, so shorter counts are tried in turn. For "a*b" on "aab"
                // this pushes P = 0, 1 and 2 at element 4; then 'b' matches at 2 and the match
                // length is 3.
                Push(P, link + 2);
                while (P < FLen && !FExhausted) {
                    if (!MatchOnce(i, link, P))
                        break;
                    // No state is pushed once the text is used up.
                    if (P < FLen)
                        Push(P, link + 2);
                    if (op == rek::ZeroOrOne)
                        break;
                }
            } else if (op == rek::OneOrMore) {
                return failStep();
            }
            i = link + 2;
            continue;
        }
        if (i == FEnd) {
            // End of pattern: the match ends here.
            FMatchLen = static_cast<int64_t>(P) - static_cast<int64_t>(FStart);
            return true;
        }
        bool ok;
        bool consume = false;
        switch (E->Kind) {
        case rek::Literal:
            // Char was folded at compile time, so only the text character needs folding.
            ok = P < FLen && Fold(FText[P]) == E->Char;
            consume = true;
            break;
        case rek::AnyChar:
            ok = true;
            consume = true;
            break;
        case rek::CharSet:
            // At the end of the text only a negated set succeeds, and like '.' it then consumes
            // the terminator.
            ok = P < FLen ? (E->InSet(Fold(FText[P])) != (E->SetNegated != 0)) : E->SetNegated != 0;
            consume = true;
            break;
        case rek::LineStart:
            // MatchAt passes the match index as the line start and SearchBuf passes 0, so "^"
            // holds only there, and only when FAtLineStart is set.
            ok = P == FLineStart && FAtLineStart;
            break;
        case rek::TextEnd:
            ok = P >= FLen;
            break;
        default:
            ok = true;
            break;
        }
        if (ok && consume) {
            // One consumption at the end of the text is allowed (its terminator); a second fails.
            if (P > FLen)
                ok = false;
            else
                ++P;
        }
        if (!ok)
            return failStep();
        ++i;
    }
    // When the loop runs past To, the result is true unless the last element read carried the
    // negation flag. With From > To nothing is read, and the result is true.
    return E == nullptr || !E->Negated;
}

bool TEasyRegExpr::Match(size_t Index, bool AtLineStart, size_t LineStart)
{
    FStack.clear();
    FStart = Index;
    FLineStart = LineStart;
    FAtLineStart = AtLineStart;
    FMatchLen = -1;
    FSteps = 0;
    FExhausted = false;
    // The stack limit grows with the text left and the pattern size: 10 characters left and 6
    // elements give 4 * 11 + 24 + 64 = 132 states.
    FStackCap = 4 * (FLen - std::min(Index, FLen) + 1) + 4 * FElements.size() + 64;
    size_t p = Index;
    int i = 0;
    int pops = 0;
    for (;;) {
        FMatchLen = -1;
        if (MatchRange(i, FEnd, p) && !FExhausted) {
            // FMatchLen is still -1 when a negated step ended the match early; the length then
            // comes from P.
            if (FMatchLen < 0)
                FMatchLen = static_cast<int64_t>(p) - static_cast<int64_t>(FStart);
            return true;
        }
        // Backtracking resumes the most recently pushed state. The attempt gives up when nothing
        // is left, when a limit was hit or after MaxPops pops.
        if (FExhausted || FStack.empty() || ++pops > MaxPops)
            return false;
        p = FStack.back().P;
        i = FStack.back().Element;
        FStack.pop_back();
    }
}

bool TEasyRegExpr::MatchAt(std::string_view Line, size_t Index, bool AtLineStart, int& Len)
{
    FText = reinterpret_cast<const uint8_t*>(Line.data());
    // The length is capped at INT_MAX - 1 so that positions and lengths fit in an int.
    FLen = std::min<size_t>(Line.size(), INT_MAX - 1);
    Len = 0;
    if (Index > FLen)
        return false;
    if (!Match(Index, AtLineStart, Index))
        return false;
    int64_t rest = static_cast<int64_t>(FLen) - static_cast<int64_t>(Index);
    // A match that took the terminator is cut to the rest of the line, and an empty match is
    // reported as 1: "$" at index 3 of "abc" gives Len 1.
    int64_t len = std::min(FMatchLen, rest);
    Len = static_cast<int>(std::clamp<int64_t>(len, 1, INT_MAX));
    return true;
}

bool TEasyRegExpr::SearchBuf(std::string_view Text, bool Forward, int& MatchLen, int& Pos)
{
    const int len = static_cast<int>(std::min<size_t>(Text.size(), INT_MAX - 1));
    Pos = std::min(Pos, len);
    FStack.clear();
    MatchLen = 0;
    // A pattern of "$" alone is answered without matching. Forward, or backward from the end, it
    // is found just past the last character, at Pos = length + 1.
    if (FPattern == "$" && (Forward || Pos == len)) {
        Pos = len + 1;
        return true;
    }
    FText = reinterpret_cast<const uint8_t*>(Text.data());
    FLen = static_cast<size_t>(len);
    // start is 1-based, so the matcher runs at start - 1, and a Pos of 0 starts at column 1. Each
    // start is a full attempt with its own limits.
    int start = std::max(Pos, 1);
    for (;;) {
        if (Match(static_cast<size_t>(start - 1), true, 0)) {
            Pos = start;
            // MatchLen is clamped to the characters left from the match start.
            MatchLen = static_cast<int>(std::clamp<int64_t>(FMatchLen, 0, len - (start - 1)));
            return true;
        }
        if (Forward) {
            if (++start > len)
                break;
        } else if (--start < 1) {
            break;
        }
    }
    return false;
}

} // namespace pendrel

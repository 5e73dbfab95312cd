// Formula handler: compiles formula text into tokens, builds text from tokens and evaluates token lists.
#include "spreadsheet/formula/sxSSFunctionHandler.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "spreadsheet/data/sxSSUtils.h"

namespace pendrel {

namespace {
// Used both as the compile failure message and as the text of the ECalculationError thrown when an
// evaluation stack does not hold what a token needs; Evaluate turns any such throw into #VALUE!.
const char* const kSyntax = "Error syntax in string expression";
const char* const kTooLong = "Formula too long or too deeply nested";


// These five codes are the operands that stand for cells. Lex uses this to mark an operand as a
// reference, so that a space between two of them becomes an intersection. Evaluate uses it to send
// the token to PushOperand.
bool IsRefCode(uint8_t c)
{
    return c == ptg::Name || c == ptg::Ref || c == ptg::Area || c == ptg::Ref3d || c == ptg::Area3d;
}

// A higher number binds tighter, and -1 marks a code that is not a binary operator, which callers
// reject as a syntax error. For example, in "1+2*3" Mul (4) outranks Add (3), so ParseExpression
// emits 1 2 3 Mul Add.
int BinaryPrecedence(uint8_t Code)
{
    switch (Code) {
    case ptg::LT: case ptg::LE: case ptg::EQ: case ptg::GE: case ptg::GT: case ptg::NE: return 1;
    case ptg::Concat: return 2;
    case ptg::Add: case ptg::Sub: return 3;
    case ptg::Mul: case ptg::Div: return 4;
    case ptg::Power: return 5;
    default: return -1;
    }
}
// Percent ranks above Power, so in "2^50%" the percent is taken while parsing the right operand: 2
// 50 Percent Power.
constexpr int kPercentPrecedence = 6;

// The lengths are compared first, so only equal-length texts reach CompareText.
bool SameTextAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    return CompareText(a, b) == 0;
}

// Index of the ")" matching the "(" at Open, skipping literals; npos when none.
size_t MatchingParen(std::string_view s, size_t Open)
{
    int depth = 0;
    for (size_t i = Open; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            size_t q = s.find('"', i + 1);
            if (q == std::string_view::npos)
                return std::string_view::npos;
            i = q;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0)
                return i;
        }
    }
    return std::string_view::npos;
}

// A zero exponent gives 1 even for 0^0. Zero raised to a negative power sets errDiv0. A non-finite
// result sets errNum, such as NaN from (-8)^0.5 or overflow from 10^400. Err is left untouched
// when nothing goes wrong.
double PowerOf(double a, double b, uint8_t& err)
{
    if (b == 0)
        return 1;
    if (a == 0) {
        if (b > 0)
            return 0;
        err = errDiv0;
        return 0;
    }
    double r = std::pow(a, b);
    if (!std::isfinite(r))
        err = errNum;
    return r;
}
} // namespace

// Rounds to 15 significant digits by printing with to_chars and reading the text back. For
// example, 0.1+0.2 = 0.30000000000000004 prints "0.3" and returns 0.3. Integers below 1e15 and
// non-finite values are returned as they are, and a zero result comes back as plain 0.
double Round15(double x)
{
    if (x == 0)
        return 0;
    if (x == std::trunc(x) && std::fabs(x) < 1e15)
        return x;
    if (!std::isfinite(x))
        return x;
    char buf[40];
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 15);
    double r = x;
    std::from_chars(buf, res.ptr, r);
    return r == 0 ? 0 : r;
}

// One lexed element. An Operand holds an already finished postfix token buffer in Buf, an Op holds
// its operator Code, and Space, Sep and Percent are only markers. IsRef is set when the operand's
// first token is a reference code.
struct TsxSSFunctionHandler::TItem {
    enum class TKind { Operand, Op, Space, Sep, Percent } Kind;
    uint8_t Code = 0;
    TsxSSTokenBuffer Buf;
    bool IsRef = false;
};

// Context may be null; every use of FContext below checks it first.
TsxSSFunctionHandler::TsxSSFunctionHandler(IsxSSFormulaContext* Context) : FContext(Context) { PrepareSeparators(); }

// Reads both separators from Locale and forces them to differ: a decimal ";" becomes ".", and
// otherwise the list separator becomes ";". For example, a locale giving "," for both ends with
// list ";" and decimal ",". The list separator is added to the word-ending characters, and the
// operator text table (indexed from code 3) gets it as the text of code 16.
void TsxSSFunctionHandler::PrepareSeparators()
{
    FListSep = Locale().ListSeparator;
    FDecimalSep = Locale().DecimalSeparator;
    if (FListSep == FDecimalSep) {
        if (FDecimalSep == ';')
            FDecimalSep = '.';
        else
            FListSep = ';';
    }
    std::fill(std::begin(FOperatorChars), std::end(FOperatorChars), false);
    for (char c : std::string_view("+-*/^<=>&%\"() "))
        FOperatorChars[static_cast<uint8_t>(c)] = true;
    FOperatorChars[static_cast<uint8_t>(FListSep)] = true;
    gOperatorTexts[16 - 3] = std::string(1, FListSep);
}

// Called before each compile or text build. Separators are read again because the locale may have
// changed since the last call. The position comes from the record, and only the low 16 bits of
// Page are kept.
void TsxSSFunctionHandler::Prepare(TsxSSFormulaRec* Record, bool FreeResult)
{
    FStack.clear();
    FCallError = 0;
    FFailed = false;
    PrepareSeparators();
    FRecord = Record;
    if (Record) {
        if (FreeResult)
            Record->Result = TsxSSValue();
        FPage = static_cast<int>(Record->Page & 0xFFFF);
        FCol = Record->Col;
        FRow = Record->Row;
    } else {
        FPage = FCol = FRow = 0;
    }
}

void TsxSSFunctionHandler::ReportError(const std::string& Message)
{
    if (FContext)
        FContext->ReportError(Message);
}

// Only the first failure after Prepare is reported, so nested parse levels that fail in turn show
// one message. It always returns false, so callers can write return Fail(...).
bool TsxSSFunctionHandler::Fail(const std::string& Message)
{
    if (!FFailed) {
        FFailed = true;
        ReportError(Message);
    }
    return false;
}

// ---- compiling -------------------------------------------------------------------------

bool TsxSSFunctionHandler::CheckText(std::string_view Text, std::string& Cleaned)
{
    size_t b = 0;
    while (b < Text.size() && (Text[b] == ' ' || Text[b] == '='))
        ++b;
    size_t e = Text.size();
    while (e > b && Text[e - 1] == ' ')
        --e;
    std::string_view t = Text.substr(b, e - b);
    int depth = 0;
    bool unterminated = false;
    for (size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (c == '"') {
            size_t q = t.find('"', i + 1);
            if (q == std::string_view::npos) {
                unterminated = true;
                break;
            }
            i = q;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        }
    }
    if (depth != 0)
        return Fail("Error - symbol ')' expected!");
    if (unterminated)
        return Fail("Error - unterminated string!");
    Cleaned.assign(t);
    return true;
}

// Runs CheckText, then ParseSequence, then requires exactly one top-level part, since a list
// separator outside parentheses gives several. It then checks the size of both the token buffer
// and its BIFF form at the record's cell. Tokens are cleared first, so a failed compile leaves the
// record with no tokens and an emptied Result.
bool TsxSSFunctionHandler::Compile(std::string_view Text, TsxSSFormulaRec& Record)
{
    if (FContext && FContext->Aborted())
        return false;
    Prepare(&Record, true);
    Record.Tokens.clear();
    std::string cleaned;
    if (!CheckText(Text, cleaned))
        return false;
    std::vector<TsxSSTokenBuffer> parts;
    if (!ParseSequence(cleaned, 0, parts))
        return false;
    if (parts.size() != 1)
        return Fail(kSyntax);
    if (parts[0].size() > sxMaxTokensSize)
        return Fail(kTooLong);
    if (pendrel::TokensToBiff(parts[0], FCol, FRow).size() > sxMaxBiffSize)
        return Fail(kTooLong);
    Record.Tokens = std::move(parts[0]);
    FStack.clear();
    return true;
}

// Lexes the text, turns spaces into intersection operators only between two references, and then
// splits at list separators. Each piece is parsed as one whole expression and appended to Parts.
// Empty text adds no part and succeeds, which gives a function call with zero arguments. An empty
// piece, as in "1;;2" or a leading separator, is a syntax error.
bool TsxSSFunctionHandler::ParseSequence(std::string_view Text, int Depth, std::vector<TsxSSTokenBuffer>& Parts)
{
    std::vector<TItem> items;
    if (!Lex(Text, Depth, items))
        return false;
    // Spaces mean intersection only between two references; elsewhere they are dropped.
    std::vector<TItem> kept;
    kept.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].Kind != TItem::TKind::Space) {
            kept.push_back(std::move(items[i]));
            continue;
        }
        // The left side is taken from what is already kept, while the right side is the raw next
        // item. Lex has already merged each run of spaces into one Space item.
        bool before = !kept.empty() && kept.back().Kind == TItem::TKind::Operand && kept.back().IsRef;
        bool after = i + 1 < items.size() && items[i + 1].Kind == TItem::TKind::Operand && items[i + 1].IsRef;
        if (before && after) {
            TItem op{TItem::TKind::Op, ptg::Isect, {}, false};
            kept.push_back(std::move(op));
        }
    }
    if (kept.empty())
        return true;
    // The loop runs one past the end so that the last piece is closed without a trailing
    // separator.
    size_t start = 0;
    for (size_t i = 0; i <= kept.size(); ++i) {
        if (i < kept.size() && kept[i].Kind != TItem::TKind::Sep)
            continue;
        if (i == start)
            return Fail(kSyntax);
        size_t at = start;
        TsxSSTokenBuffer out;
        if (!ParseExpression(kept, at, i, 0, out))
            return false;
        if (at != i)
            return Fail(kSyntax);
        if (out.size() > sxMaxTokensSize)
            return Fail(kTooLong);
        Parts.push_back(std::move(out));
        start = i + 1;
    }
    return true;
}

// Collects any leading + and - signs; adding 15 to each operator code gives its unary code. The
// signs are emitted after the operand and its intersections, innermost first, so "-+A1" becomes A1
// UPlus UMinus. Because of this a sign binds tighter than every binary operator: "-2^2" gives 2
// UMinus 2 Power, which is 4.
bool TsxSSFunctionHandler::ParseUnary(std::vector<TItem>& Items, size_t& At, size_t End, TsxSSTokenBuffer& Out)
{
    std::vector<uint8_t> signs;
    while (At < End && Items[At].Kind == TItem::TKind::Op &&
           (Items[At].Code == ptg::Add || Items[At].Code == ptg::Sub)) {
        signs.push_back(static_cast<uint8_t>(Items[At].Code + 15));
        ++At;
    }
    // A sign or an operator with no value after it, as in "*2" or "1+", fails here.
    if (At >= End || Items[At].Kind != TItem::TKind::Operand)
        return Fail(kSyntax);
    Out = std::move(Items[At].Buf);
    ++At;
    // Intersections bind tightest.
    while (At < End && Items[At].Kind == TItem::TKind::Op && Items[At].Code == ptg::Isect) {
        ++At;
        if (At >= End || Items[At].Kind != TItem::TKind::Operand)
            return Fail(kSyntax);
        Out.insert(Out.end(), Items[At].Buf.begin(), Items[At].Buf.end());
        Out.push_back(ptg::Isect);
        ++At;
    }
    for (auto it = signs.rbegin(); it != signs.rend(); ++it)
        Out.push_back(*it);
    return true;
}

// Precedence climbing. The right operand is parsed with MinPrec set to prec+1, so operators of
// equal rank group to the left: "8-2-1" gives 8 2 Sub 1 Sub = 5, and "2^3^2" gives 64. Out grows
// in postfix order and is checked against sxMaxTokensSize after each operator.
bool TsxSSFunctionHandler::ParseExpression(std::vector<TItem>& Items, size_t& At, size_t End, int MinPrec,
                                           TsxSSTokenBuffer& Out)
{
    if (!ParseUnary(Items, At, End, Out))
        return false;
    while (At < End) {
        const TItem& item = Items[At];
        // The postfix percent applies to everything parsed so far at this level, as in "A1+B1%",
        // where it attaches to B1 inside the recursive call.
        if (item.Kind == TItem::TKind::Percent) {
            if (kPercentPrecedence < MinPrec)
                break;
            Out.push_back(ptg::Percent);
            ++At;
            continue;
        }
        // Two operands with no operator between them, as in "1 2" (the space is dropped because
        // neither is a reference), fail here.
        if (item.Kind != TItem::TKind::Op)
            return Fail(kSyntax);
        int prec = BinaryPrecedence(item.Code);
        if (prec < 0)
            return Fail(kSyntax);
        // The loop stops at a lower-ranked operator and leaves At on it for the calling level to
        // consume.
        if (prec < MinPrec)
            break;
        uint8_t code = item.Code;
        ++At;
        TsxSSTokenBuffer rhs;
        if (!ParseExpression(Items, At, End, prec + 1, rhs))
            return false;
        Out.insert(Out.end(), rhs.begin(), rhs.end());
        Out.push_back(code);
        if (Out.size() > sxMaxTokensSize)
            return Fail(kTooLong);
    }
    return true;
}

// Splits the text into items. Space runs become one item; words run up to the next operator
// character. Each word is compiled right away by ParseWord, and parenthesised groups and function
// calls are compiled recursively into one operand each, so Items holds finished operands between
// operators.
bool TsxSSFunctionHandler::Lex(std::string_view s, int Depth, std::vector<TItem>& Items)
{
    const size_t n = s.size();
    size_t p = 0;
    while (p < n) {
        if (FContext && FContext->Aborted())
            return false;
        if (s[p] == ' ') {
            while (p < n && s[p] == ' ')
                ++p;
            Items.push_back({TItem::TKind::Space, ptg::Isect, {}, false});
            continue;
        }
        const size_t start = p;
        size_t q = p;
        // A page caption followed by "!" is stepped over whole.
        if (FContext) {
            size_t best = 0;
            for (int pg = 0; pg < FContext->PageCount(); ++pg) {
                std::string cap = FContext->PageNameText(pg);
                if (!cap.empty() && cap.size() > best && cap.size() < n - p && s[p + cap.size()] == '!' &&
                    SameTextAscii(s.substr(p, cap.size()), cap))
                    best = cap.size();
            }
            if (best)
                q = p + best + 1;
        }
        while (q < n) {
            char ch = s[q];
            // A "-" right after "[" stays inside the word, so R1C1 offsets such as "R[-1]C" are
            // read as one word.
            if (!IsOperatorChar(ch) || (ch == '-' && q - start >= 2 && s[q - 1] == '[')) {
                ++q;
                continue;
            }
            break;
        }
        // The rest of the text is one word, so no operator or parenthesis follows it.
        if (q == n) {
            TsxSSTokenBuffer buf;
            if (!ParseWord(s.substr(start), buf))
                return false;
            if (buf.size() == 1)
                return Fail(kSyntax);  // an operator where a value belongs (":")
            Items.push_back({TItem::TKind::Operand, 0, std::move(buf), false});
            Items.back().IsRef = IsRefCode(Items.back().Buf[0]);
            p = n;
            continue;
        }
        const char c = s[q];
        // A "(" at the start of a word opens a group: it must hold exactly one part, and it is
        // closed with a Paren token so the parentheses come back in TokensToText. Otherwise the
        // word before it is a function name. Its arguments are concatenated, then Func, the
        // argument count and the 16-bit function number low byte first, and the count is checked
        // against MinArgs and MaxArgs.
        if (c == '(') {
            size_t close = MatchingParen(s, q);
            if (close == std::string_view::npos)
                return Fail("Error - symbol ')' expected!");
            if (Depth + 1 > sxMaxNesting)
                return Fail(kTooLong);
            std::vector<TsxSSTokenBuffer> parts;
            if (!ParseSequence(s.substr(q + 1, close - q - 1), Depth + 1, parts))
                return false;
            TsxSSTokenBuffer buf;
            if (q == start) {
                if (parts.size() != 1)
                    return Fail(kSyntax);
                buf = std::move(parts[0]);
                buf.push_back(ptg::Paren);
            } else {
                std::string_view name = s.substr(start, q - start);
                const TsxSSFunctionRec* f = FunctionByName(name);
                if (!f)
                    return Fail(kSyntax);
                if (static_cast<int>(parts.size()) < f->MinArgs || static_cast<int>(parts.size()) > f->MaxArgs)
                    return Fail(std::string("Wrong number of arguments - ") + f->Name);
                for (auto& part : parts)
                    buf.insert(buf.end(), part.begin(), part.end());
                buf.push_back(ptg::Func);
                buf.push_back(static_cast<uint8_t>(parts.size()));
                buf.push_back(static_cast<uint8_t>(f->Number));
                buf.push_back(static_cast<uint8_t>(f->Number >> 8));
            }
            if (buf.size() > sxMaxTokensSize)
                return Fail(kTooLong);
            Items.push_back({TItem::TKind::Operand, 0, std::move(buf), false});
            p = close + 1;
            continue;
        }
        // A literal is recognised only at the start of a word. For example, the text "a""b" gives
        // the literal a"b.
        if (c == '"' && q == start) {
            // Each doubled quote is one quote; a single quote ends the literal.
            std::string lit;
            size_t i = q + 1;
            bool closed = false;
            while (i < n) {
                if (s[i] == '"') {
                    if (i + 1 < n && s[i + 1] == '"') {
                        lit.push_back('"');
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                lit.push_back(s[i++]);
            }
            if (!closed)
                return Fail("Error - unterminated string!");
            if (lit.size() > sxMaxLiteral)
                return Fail("Text constant longer than 255 characters");
            Items.push_back({TItem::TKind::Operand, 0, TsxTokensStack::NewString(lit), false});
            p = i;
            continue;
        }
        // A "<" or ">" followed by "=" or ">" is read as a two-character word, so "<=", ">=" and
        // "<>" become one operator. A word that names no operator fails in ParseWord.
        if (q == start) {
            size_t len = 1;
            if ((c == '<' || c == '>') && q + 1 < n && (s[q + 1] == '=' || s[q + 1] == '>'))
                len = 2;
            std::string_view word = s.substr(q, len);
            p = q + len;
            // The list separator and "%" become markers here without going through ParseWord.
            if (len == 1 && c == FListSep) {
                Items.push_back({TItem::TKind::Sep, ptg::Union, {}, false});
                continue;
            }
            if (len == 1 && c == '%') {
                Items.push_back({TItem::TKind::Percent, ptg::Percent, {}, false});
                continue;
            }
            TsxSSTokenBuffer buf;
            if (!ParseWord(word, buf))
                return false;
            // The word must be a single-byte token of a binary operator. For example, "&" gives
            // Concat at rank 2, while any other single-token word is refused.
            if (buf.size() != 1 || BinaryPrecedence(buf[0]) < 0)
                return Fail(kSyntax);
            Items.push_back({TItem::TKind::Op, buf[0], {}, false});
            continue;
        }
        // A number with a signed exponent: "1E+5".
        std::string_view word = s.substr(start, q - start);
        if ((c == '+' || c == '-') && (word.back() == 'E' || word.back() == 'e') &&
            IsNumberText(word.substr(0, word.size() - 1))) {
            size_t r = q + 1;
            while (r < n && s[r] >= '0' && s[r] <= '9')
                ++r;
            q = r;
            word = s.substr(start, q - start);
        }
        TsxSSTokenBuffer buf;
        if (!ParseWord(word, buf))
            return false;
        // A one-byte result means the word named an operator, which is not valid where a value is
        // expected.
        if (buf.size() == 1)
            return Fail(kSyntax);
        Items.push_back({TItem::TKind::Operand, 0, std::move(buf), false});
        Items.back().IsRef = IsRefCode(Items.back().Buf[0]);
        p = q;
    }
    return true;
}

// Tries, in order: an operator text (one character over codes 3 to 20, two characters over codes 9
// to 14), a number, a boolean, and finally a name or reference. Because references come last, a
// word that reads as a number or boolean never becomes a cell or a name.
bool TsxSSFunctionHandler::ParseWord(std::string_view Word, TsxSSTokenBuffer& Out)
{
    if (Word.size() == 1) {
        for (uint8_t code = 3; code <= 20; ++code)
            if (OperatorText(code) == Word) {
                Out = TsxTokensStack::NewOperator(code);
                return true;
            }
    } else if (Word.size() == 2) {
        for (uint8_t code = 9; code <= 14; ++code)
            if (OperatorText(code) == Word) {
                Out = TsxTokensStack::NewOperator(code);
                return true;
            }
    }
    double x = 0;
    if (!Word.empty() && Word.size() < 400) {
        std::string w(Word);
        // When PrepareSeparators changed the decimal separator, the text is rewritten to the
        // locale's separator before TextToNumber. For example, with a locale using ";" for both,
        // "1.5" is read as "1;5".
        if (FDecimalSep != Locale().DecimalSeparator)
            std::replace(w.begin(), w.end(), FDecimalSep, Locale().DecimalSeparator);
        if (TextToNumber(w, x) && std::isfinite(x)) {
            // Numbers keep what their 15-digit text says, so that built texts read back alike.
            Out = TsxTokensStack::NewNumber(Round15(x));
            return true;
        }
    }
    bool b = false;
    if (TextToBool(Word, b)) {
        Out = TsxTokensStack::NewBoolean(b);
        return true;
    }
    if (ParseReference(Word, Out))
        return true;
    return Fail("Unknown string expression - " + std::string(Word));
}

// A word with "!" needs a context and the longest page caption that ends right before the "!". Its
// address is parsed with OnPage set, so the coordinates are stored as plain positions, and the
// code becomes the 3D variant. Without "!", defined names are looked up first using the word as
// typed, and a match gives a Name token with a 16-bit index, low byte first. Otherwise the word is
// a reference relative to the current cell.
bool TsxSSFunctionHandler::ParseReference(std::string_view Word, TsxSSTokenBuffer& Out)
{
    if (Word.empty() || Word.size() > 600)
        return false;
    std::string w = UpperCase(Word);
    TsxSSRefToken ref;
    size_t bang = w.find('!');
    if (bang != std::string::npos) {
        if (!FContext)
            return false;
        int page = -1;
        size_t best = 0;
        for (int pg = 0; pg < FContext->PageCount(); ++pg) {
            std::string cap = FContext->PageNameText(pg);
            if (!cap.empty() && cap.size() > best && cap.size() < w.size() && w[cap.size()] == '!' &&
                SameTextAscii(std::string_view(w).substr(0, cap.size()), cap)) {
                best = cap.size();
                page = pg;
            }
        }
        if (page < 0 || page > 0xFFFF)
            return false;
        if (!ParseArea(std::string_view(w).substr(best + 1), true, ref))
            return false;
        ref.Page = static_cast<uint16_t>(page);
        ref.Code = ref.Code == ptg::Area ? ptg::Area3d : ptg::Ref3d;
        Out.clear();
        EncodeRef(ref, Out);
        return true;
    }
    if (FContext) {
        int idx = FContext->FindName(Word);
        if (idx >= 0 && idx <= 0xFFFF) {
            Out = {ptg::Name, static_cast<uint8_t>(idx), static_cast<uint8_t>(idx >> 8)};
            return true;
        }
    }
    if (!ParseArea(w, false, ref))
        return false;
    Out.clear();
    EncodeRef(ref, Out);
    return true;
}

// ParseCell advances the view it is given. Each side must be used up completely, so "A1X" or
// "A1:B2C" is refused. A single cell copies its corner into the second corner, so later code
// treats Ref and Area alike.
bool TsxSSFunctionHandler::ParseArea(std::string_view Text, bool OnPage, TsxSSRefToken& Ref)
{
    size_t colon = Text.find(':');
    std::string_view first = Text.substr(0, colon);
    if (!ParseCell(first, OnPage, Ref.Row1, Ref.Col1, Ref.RowAbs1, Ref.ColAbs1) || !first.empty())
        return false;
    if (colon == std::string_view::npos) {
        Ref.Code = ptg::Ref;
        Ref.Row2 = Ref.Row1;
        Ref.Col2 = Ref.Col1;
        Ref.RowAbs2 = Ref.RowAbs1;
        Ref.ColAbs2 = Ref.ColAbs1;
        return true;
    }
    std::string_view second = Text.substr(colon + 1);
    if (!ParseCell(second, OnPage, Ref.Row2, Ref.Col2, Ref.RowAbs2, Ref.ColAbs2) || !second.empty())
        return false;
    Ref.Code = ptg::Area;
    return true;
}

// Reads one address from the front of t and advances t past it. In A1 style it reads an optional
// "$", one or two letters, an optional "$", and at most seven digits. Relative parts are stored as
// offsets from the current cell unless OnPage is set. For example, at FRow 4 and FCol 2, "A1"
// gives Row -4, Col -2, and "$A1" gives Col 0, Row -4.
bool TsxSSFunctionHandler::ParseCell(std::string_view& t, bool OnPage, int32_t& Row, int32_t& Col, bool& RowAbs,
                                     bool& ColAbs)
{
    const int curRow = OnPage ? 0 : FRow;
    const int curCol = OnPage ? 0 : FCol;
    // Reads at most seven digits, and an eighth digit fails, so the value can never overflow
    // before the range check.
    auto readDigits = [&t](int64_t& v) {
        size_t i = 0;
        v = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9' && i < 7) {
            v = v * 10 + (t[i] - '0');
            ++i;
        }
        if (i == 0 || (i < t.size() && t[i] >= '0' && t[i] <= '9'))
            return false;
        t.remove_prefix(i);
        return true;
    };
    // Steps over "[", an optional sign and up to seven digits, and requires "]". The value must
    // lie within plus or minus max.
    auto readOffset = [&t](int64_t& v, int64_t max) {
        // "[" signed integer "]"
        t.remove_prefix(1);
        bool neg = false;
        if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
            neg = t[0] == '-';
            t.remove_prefix(1);
        }
        size_t i = 0;
        v = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9' && i < 7)
            v = v * 10 + (t[i++] - '0');
        if (i == 0 || i >= t.size() || t[i] != ']')
            return false;
        t.remove_prefix(i + 1);
        if (neg)
            v = -v;
        return v >= -max && v <= max;
    };
    // In R1C1 style a number is an absolute 1-based position and "[n]" is a relative offset stored
    // as it stands. A missing number means an offset of 0. The row part may be left out, but "C"
    // is required. For example, "R[-1]C2" gives Row -1 relative and Col 1 absolute.
    if (FContext && FContext->R1C1()) {
        RowAbs = ColAbs = false;
        Row = Col = 0;
        if (!t.empty() && t[0] == 'R') {
            t.remove_prefix(1);
            int64_t v = 0;
            if (t.empty() || t[0] == 'C') {
                Row = OnPage ? curRow : 0;
            } else if (t[0] >= '1' && t[0] <= '9') {
                if (!readDigits(v) || v > sxMaxRow + 1)
                    return false;
                RowAbs = true;
                Row = static_cast<int32_t>(v - 1);
            } else if (t[0] == '[') {
                if (!readOffset(v, sxMaxRow))
                    return false;
                Row = static_cast<int32_t>(v);
            } else {
                return false;
            }
        }
        if (t.empty() || t[0] != 'C')
            return false;
        t.remove_prefix(1);
        int64_t v = 0;
        if (t.empty()) {
            Col = 0;
        } else if (t[0] >= '1' && t[0] <= '9') {
            if (!readDigits(v) || v > sxMaxCol + 1)
                return false;
            ColAbs = true;
            Col = static_cast<int32_t>(v - 1);
        } else if (t[0] == '[') {
            if (!readOffset(v, sxMaxCol))
                return false;
            Col = static_cast<int32_t>(v);
        } else {
            return false;
        }
        return true;
    }
    ColAbs = !t.empty() && t[0] == '$';
    if (ColAbs)
        t.remove_prefix(1);
    size_t letters = 0;
    while (letters < t.size() && t[letters] >= 'A' && t[letters] <= 'Z')
        ++letters;
    if (letters == 0 || letters > 2)
        return false;
    int col = 0;
    for (size_t i = 0; i < letters; ++i)
        col = col * 26 + (t[i] - 'A' + 1);
    col -= 1;
    if (col > sxMaxCol)
        return false;
    t.remove_prefix(letters);
    RowAbs = !t.empty() && t[0] == '$';
    if (RowAbs)
        t.remove_prefix(1);
    int64_t v = 0;
    if (!readDigits(v) || v > sxMaxRow + 1)
        return false;
    int row = v >= 1 ? static_cast<int>(v - 1) : 0;
    Row = RowAbs || OnPage ? row : row - curRow;
    Col = ColAbs || OnPage ? col : col - curCol;
    return true;
}

// ---- text from tokens ---------------------------------------------------------------------

std::string TsxSSFunctionHandler::CellAddressText(int32_t Row, int32_t Col, bool RowAbs, bool ColAbs,
                                                  bool OnPage) const
{
    int64_t row = (RowAbs || OnPage) ? Row : int64_t{Row} + FRow;
    int64_t col = (ColAbs || OnPage) ? Col : int64_t{Col} + FCol;
    if (FContext && FContext->R1C1()) {
        auto part = [](int64_t stored, int64_t pos, bool abs) -> std::string {
            if (abs)
                return std::to_string(pos + 1);
            if (stored == 0)
                return {};
            return "[" + std::to_string(stored) + "]";
        };
        return "R" + part(Row, row, RowAbs) + "C" + part(Col, col, ColAbs);
    }
    if (row < 0 || row > sxMaxRow || col < 0 || col > sxMaxCol)
        return "#REF!";
    return std::string(gAbsoluteMarks[ColAbs]) + TsxSSUtils::ColumnNameByIndex(static_cast<int>(col), false) +
           gAbsoluteMarks[RowAbs] + TsxSSUtils::RowNameByIndex(static_cast<int>(row));
}

// A page-qualified reference is prefixed with its caption and "!", or with "#REF!" when the page
// index is past the page count. An area adds ":" and its second corner.
std::string TsxSSFunctionHandler::RefText(const uint8_t* Token) const
{
    TsxSSRefToken r = DecodeRef(Token);
    std::string s;
    if (r.OnPage())
        s = (FContext && r.Page < FContext->PageCount() ? FContext->PageNameText(r.Page) : std::string("#REF")) + "!";
    s += CellAddressText(r.Row1, r.Col1, r.RowAbs1, r.ColAbs1, r.OnPage());
    if (r.IsArea())
        s += ":" + CellAddressText(r.Row2, r.Col2, r.RowAbs2, r.ColAbs2, r.OnPage());
    return s;
}

// Replays the postfix tokens onto a stack of strings. The result is saved around Prepare, because
// Prepare clears it. For example, the tokens 1 2 Add Paren 3 Mul build "1+2", then "(1+2)", then
// "(1+2)*3", and return "=(1+2)*3". A token with too few strings below it leaves a "Missing
// tokens" text instead of failing. Anything other than one string at the end reports an error and
// returns an empty text.
std::string TsxSSFunctionHandler::TokensToText(TsxSSFormulaRec& Record)
{
    TsxSSValue saved = std::move(Record.Result);
    Prepare(&Record, true);
    Record.Result = std::move(saved);
    std::vector<std::string> st;
    const std::string missing = "Missing tokens";
    const TsxSSTokenBuffer& tk = Record.Tokens;
    size_t at = 0;
    while (at < tk.size()) {
        const uint8_t* t = tk.data() + at;
        // A size of 0 means the token does not fit in the rest of the buffer, so building stops
        // there and the final count check decides the result.
        size_t n = TokenSizeChecked(t, tk.size() - at);
        if (n == 0)
            break;
        uint8_t code = t[0];
        switch (code) {
        case ptg::Num: st.push_back(NumberToText(GetDouble(t + 1))); break;
        case ptg::Bool: st.push_back(BoolToText(t[1] != 0)); break;
        case ptg::Str: {
            std::string lit = TsxTokensStack::TokenString(t);
            std::string q = "\"";
            for (char c : lit) {
                // Each quote in the literal is doubled again, which reverses what Lex did.
                if (c == '"')
                    q += '"';
                q += c;
            }
            st.push_back(q + "\"");
            break;
        }
        case ptg::Name: {
            const TsxSSNameRec* nm = FContext ? FContext->NameAt(GetU16(t + 1)) : nullptr;
            st.push_back(nm ? nm->Name : std::string("#NAME!"));
            break;
        }
        case ptg::Ref:
        case ptg::Area:
        case ptg::Ref3d:
        case ptg::Area3d: st.push_back(RefText(t)); break;
        case ptg::Func: {
            const TsxSSFunctionRec* f = FunctionByNumber(GetU16(t + 2));
            // The argument count is capped at the stack size. A function reads its arguments from
            // the top of the stack and joins them with the list separator.
            size_t argc = std::min<size_t>(t[1], st.size());
            std::string args;
            for (size_t i = st.size() - argc; i < st.size(); ++i) {
                if (i > st.size() - argc)
                    args += FListSep;
                args += st[i];
            }
            st.resize(st.size() - argc);
            st.push_back(std::string(f ? f->Name : "#NAME!") + "(" + args + ")");
            break;
        }
        case ptg::Paren:
            if (st.empty())
                st.push_back(missing);
            else
                st.back() = "(" + st.back() + ")";
            break;
        default:
            if (code == ptg::Percent) {
                if (st.empty())
                    st.push_back(missing);
                else
                    st.back() += "%";
            } else if (code == ptg::UPlus || code == ptg::UMinus) {
                if (st.empty())
                    st.push_back(missing);
                else
                    st.back() = (code == ptg::UMinus ? "-" : "+") + st.back();
            } else if (code >= ptg::Add && code <= ptg::Range) {
                if (st.size() < 2) {
                    if (st.empty())
                        st.push_back(missing);
                    else
                        st.back() = missing;
                } else {
                    std::string right = std::move(st.back());
                    st.pop_back();
                    st.back() += (code == ptg::Union ? std::string(1, FListSep) : OperatorText(code));
                    st.back() += right;
                }
            }
            break;
        }
        at += n;
    }
    if (st.size() != 1) {
        ReportError("Error constructing formula. Parsed expression error offset at");
        return {};
    }
    return "=" + st[0];
}

std::vector<uint8_t> TsxSSFunctionHandler::TokensToBiff(TsxSSFormulaRec& Record)
{
    return pendrel::TokensToBiff(Record.Tokens, Record.Col, Record.Row);
}

// ---- evaluation ------------------------------------------------------------------------------

std::string TsxSSFunctionHandler::ValueText(const TsxSSValue& V)
{
    switch (V.Kind) {
    case TsxSSValueKind::Number: return NumberToText(V.Number);
    case TsxSSValueKind::Boolean: return BoolToText(V.Number != 0);
    case TsxSSValueKind::Text: return V.Text;
    case TsxSSValueKind::Error: return ErrorText(V.Error);
    default: return {};
    }
}

// Any error in the cell is reported as the text of errValue, whatever the cell's own error code
// is.
std::string TsxSSFunctionHandler::CellText(int Page, int Col, int Row)
{
    TsxSSValue v = FContext ? FContext->ReadCell(Page, Col, Row) : TsxSSValue();
    if (v.Kind == TsxSSValueKind::Error)
        return ErrorText(errValue);
    return ValueText(v);
}

// Returns true for values that count as numbers: empty cells and empty text count as 0, and
// boolean text counts as 1 or 0. Returns false for other text and for errors, which ForEachArg
// then skips.
bool TsxSSFunctionHandler::CellNumber(int Page, int Col, int Row, double& Value)
{
    TsxSSValue v = FContext ? FContext->ReadCell(Page, Col, Row) : TsxSSValue();
    Value = 0;
    switch (v.Kind) {
    case TsxSSValueKind::Empty: return true;
    case TsxSSValueKind::Number:
    case TsxSSValueKind::Boolean: Value = v.Number; return true;
    case TsxSSValueKind::Text: {
        if (v.Text.empty())
            return true;
        if (TextToNumber(v.Text, Value))
            return true;
        bool b = false;
        if (TextToBool(v.Text, b)) {
            Value = b ? 1 : 0;
            return true;
        }
        Value = 0;
        return false;
    }
    default: return false;
    }
}

// Wraps the cell in a one-cell reference so that ToBoolean applies its rules for cell contents;
// the error code is dropped.
bool TsxSSFunctionHandler::CellBoolean(int Page, int Col, int Row)
{
    TsxSSValue ref;
    ref.Kind = TsxSSValueKind::Ref;
    ref.Page = Page;
    ref.Left = ref.Right = Col;
    ref.Top = ref.Bottom = Row;
    uint8_t err = 0;
    return ToBoolean(ref, err);
}

// An area cannot stand for one value and becomes #VALUE!. A single cell is read through the
// context, and with no context it reads as empty.
TsxSSValue TsxSSFunctionHandler::Deref(TsxSSValue V)
{
    if (V.Kind != TsxSSValueKind::Ref)
        return V;
    if (V.IsArea())
        return TsxSSValue::MakeError(errValue);
    return FContext ? FContext->ReadCell(V.Page, V.Left, V.Top) : TsxSSValue();
}

// Cell contents convert more loosely than direct values. From a cell, empty text is 0 and boolean
// text is 1 or 0, while a direct text such as "x" sets errValue. For example, ="5"+1 gives 6 and
// ="x"+1 gives #VALUE!. Err is only ever set here, never cleared.
double TsxSSFunctionHandler::ToNumber(const TsxSSValue& V, uint8_t& Err)
{
    bool fromCell = V.Kind == TsxSSValueKind::Ref;
    TsxSSValue v = Deref(V);
    switch (v.Kind) {
    case TsxSSValueKind::Empty: return 0;
    case TsxSSValueKind::Number:
    case TsxSSValueKind::Boolean: return v.Number;
    case TsxSSValueKind::Text: {
        double x = 0;
        if (fromCell && v.Text.empty())
            return 0;
        if (TextToNumber(v.Text, x))
            return x;
        bool b = false;
        if (fromCell && TextToBool(v.Text, b))
            return b ? 1 : 0;
        Err = errValue;
        return 0;
    }
    case TsxSSValueKind::Error: Err = v.Error; return 0;
    default: Err = errValue; return 0;
    }
}

std::string TsxSSFunctionHandler::ToText(const TsxSSValue& V, uint8_t& Err)
{
    TsxSSValue v = Deref(V);
    if (v.Kind == TsxSSValueKind::Error)
        Err = v.Error;
    else if (v.Kind == TsxSSValueKind::Ref)
        Err = errValue;
    return ValueText(v);
}

// Boolean text comes first, and numeric text counts only when it comes from a cell. Text that is
// neither, and empty values, give false without setting an error.
bool TsxSSFunctionHandler::ToBoolean(const TsxSSValue& V, uint8_t& Err)
{
    bool fromCell = V.Kind == TsxSSValueKind::Ref;
    TsxSSValue v = Deref(V);
    switch (v.Kind) {
    case TsxSSValueKind::Number:
    case TsxSSValueKind::Boolean: return v.Number != 0;
    case TsxSSValueKind::Text: {
        bool b = false;
        if (TextToBool(v.Text, b))
            return b;
        double x = 0;
        if (fromCell && TextToNumber(v.Text, x))
            return x != 0;
        return false;
    }
    case TsxSSValueKind::Error: Err = v.Error; return false;
    default: return false;
    }
}

// Values below FArgBase belong to outer expressions, so a function handler cannot pop past its own
// arguments. The throw ends the evaluation, which then gives #VALUE!.
TsxSSValue TsxSSFunctionHandler::PopValue()
{
    if (FStack.size() <= FArgBase)
        throw ECalculationError(kSyntax);
    TsxSSValue v = std::move(FStack.back());
    FStack.pop_back();
    return v;
}

double TsxSSFunctionHandler::PopNumber()
{
    uint8_t err = 0;
    // Conversion errors in the Pop methods go to FCallError instead of throwing, and CallFunction
    // later replaces the function's result with that error.
    double x = ToNumber(PopValue(), err);
    if (err)
        FCallError = err;
    return x;
}

std::string TsxSSFunctionHandler::PopString()
{
    uint8_t err = 0;
    std::string s = ToText(PopValue(), err);
    if (err)
        FCallError = err;
    return s;
}

bool TsxSSFunctionHandler::PopBoolean()
{
    uint8_t err = 0;
    bool b = ToBoolean(PopValue(), err);
    if (err)
        FCallError = err;
    return b;
}

int TsxSSFunctionHandler::PopInt(bool Truncate)
{
    double x = PopNumber();
    // Truncate cuts toward zero; otherwise nearbyint uses the current rounding mode, which by
    // default sends 2.5 to 2. NaN fails the range test too, so it also gives errValue and 0.
    x = Truncate ? std::trunc(x) : std::nearbyint(x);
    if (!(x >= -2147483648.0 && x <= 2147483647.0)) {
        SetError(errValue);
        return 0;
    }
    return static_cast<int>(x);
}

void TsxSSFunctionHandler::PushNumber(double X)
{
    // A non-finite number is pushed as 0 with errNum set, so the call's result becomes #NUM!.
    if (!std::isfinite(X)) {
        SetError(errNum);
        X = 0;
    }
    FStack.push_back(TsxSSValue::MakeNumber(X));
}

void TsxSSFunctionHandler::PushString(std::string S) { FStack.push_back(TsxSSValue::MakeText(std::move(S))); }
void TsxSSFunctionHandler::PushBoolean(bool B) { FStack.push_back(TsxSSValue::MakeBoolean(B)); }
void TsxSSFunctionHandler::PushValue(TsxSSValue V) { FStack.push_back(std::move(V)); }
void TsxSSFunctionHandler::SetError(uint8_t Code) { FCallError = Code; }

// Pops FArgCount arguments, the last one first. The second callback argument is a weight. For a
// range, only cells inside the page's used extent are read, and the rest are reported once as a
// batch. For example, A1:A10 with four used rows reads four cells and then calls OnNumber(0, 6).
// FValueCount adds up the weights. Errors, and in number mode text that is not numeric, set the
// call error instead.
void TsxSSFunctionHandler::ForEachArg(bool TextMode, const std::function<void(double, double)>& OnNumber,
                                      const std::function<void(const std::string&, double)>& OnText)
{
    FValueCount = 0;
    for (int i = 0; i < FArgCount; ++i) {
        TsxSSValue v = PopValue();
        switch (v.Kind) {
        case TsxSSValueKind::Ref: {
            int cols = 0, rows = 0;
            if (FContext)
                FContext->UsedExtent(v.Page, cols, rows);
            // With an extent of zero, right or bottom falls below the start, so no cell is read
            // and the whole range counts as empty.
            const int right = std::min(v.Right, cols - 1), bottom = std::min(v.Bottom, rows - 1);
            double visited = 0;
            for (int r = v.Top; r <= bottom; ++r)
                for (int c = v.Left; c <= right; ++c) {
                    ++visited;
                    if (TextMode) {
                        OnText(CellText(v.Page, c, r), 1);
                        FValueCount += 1;
                    } else {
                        double x = 0;
                        if (CellNumber(v.Page, c, r, x)) {
                            OnNumber(x, 1);
                            FValueCount += 1;
                        }
                    }
                }
            double total = (double(v.Right) - v.Left + 1) * (double(v.Bottom) - v.Top + 1);
            double empties = total - visited;
            if (empties > 0) {
                if (TextMode)
                    OnText(std::string(), empties);
                else
                    OnNumber(0, empties);
                FValueCount += empties;
            }
            break;
        }
        case TsxSSValueKind::Text:
            if (TextMode) {
                OnText(v.Text, 1);
                FValueCount += 1;
            } else {
                double x = 0;
                if (TextToNumber(v.Text, x)) {
                    OnNumber(x, 1);
                    FValueCount += 1;
                } else {
                    SetError(errValue);
                }
            }
            break;
        case TsxSSValueKind::Number:
        case TsxSSValueKind::Boolean:
            if (TextMode)
                OnText(ValueText(v), 1);
            else
                OnNumber(v.Number, 1);
            FValueCount += 1;
            break;
        case TsxSSValueKind::Error: SetError(v.Error); break;
        // Empty arguments are skipped and do not add to FValueCount.
        default: break;
        }
    }
}

void TsxSSFunctionHandler::ForEachNumber(const std::function<void(double, double)>& Callback)
{
    // ForEachArg calls only the callback that matches its mode, so the null one is never used.
    ForEachArg(false, Callback, nullptr);
}

void TsxSSFunctionHandler::ForEachText(const std::function<void(const std::string&, double)>& Callback)
{
    ForEachArg(true, nullptr, Callback);
}

// Numbers, booleans and literals are pushed as values. A name that is missing or deleted pushes
// errName. A name whose corners are negative or off the grid, or whose page is out of range,
// pushes errRef; otherwise its corners are put in order. A reference without a page has its
// relative parts added to the current cell in 64 bits: at FRow 4, a stored relative Row -4 gives
// row 0.
void TsxSSFunctionHandler::PushOperand(const uint8_t* t)
{
    switch (t[0]) {
    case ptg::Num: FStack.push_back(TsxSSValue::MakeNumber(GetDouble(t + 1))); return;
    case ptg::Bool: FStack.push_back(TsxSSValue::MakeBoolean(t[1] != 0)); return;
    case ptg::Str: FStack.push_back(TsxSSValue::MakeText(TsxTokensStack::TokenString(t))); return;
    case ptg::Name: {
        const TsxSSNameRec* nm = FContext ? FContext->NameAt(GetU16(t + 1)) : nullptr;
        if (!nm || nm->Deleted) {
            FStack.push_back(TsxSSValue::MakeError(errName));
            return;
        }
        if (nm->Top < 0 || nm->Bottom < 0 || nm->Left < 0 || nm->Right < 0 || nm->Page < 0 ||
            nm->Page >= FContext->PageCount() || nm->Right > sxMaxCol || nm->Bottom > sxMaxRow) {
            FStack.push_back(TsxSSValue::MakeError(errRef));
            return;
        }
        TsxSSValue v;
        v.Kind = TsxSSValueKind::Ref;
        v.Page = nm->Page;
        v.Left = std::min(nm->Left, nm->Right);
        v.Right = std::max(nm->Left, nm->Right);
        v.Top = std::min(nm->Top, nm->Bottom);
        v.Bottom = std::max(nm->Top, nm->Bottom);
        FStack.push_back(std::move(v));
        return;
    }
    default: break;
    }
    TsxSSRefToken r = DecodeRef(t);
    int64_t r1 = r.Row1, r2 = r.Row2, c1 = r.Col1, c2 = r.Col2;
    int page = FPage;
    if (r.OnPage()) {
        page = r.Page;
    } else {
        if (!r.RowAbs1) r1 += FRow;
        if (!r.RowAbs2) r2 += FRow;
        if (!r.ColAbs1) c1 += FCol;
        if (!r.ColAbs2) c2 += FCol;
    }
    auto rowOk = [](int64_t v) { return v >= 0 && v <= sxMaxRow; };
    auto colOk = [](int64_t v) { return v >= 0 && v <= sxMaxCol; };
    // A position off the grid or a page past the count gives #REF! instead of a reference.
    if (!rowOk(r1) || !rowOk(r2) || !colOk(c1) || !colOk(c2) || (FContext && page >= FContext->PageCount())) {
        FStack.push_back(TsxSSValue::MakeError(errRef));
        return;
    }
    TsxSSValue v;
    v.Kind = TsxSSValueKind::Ref;
    v.Page = page;
    v.Left = static_cast<int>(std::min(c1, c2));
    v.Right = static_cast<int>(std::max(c1, c2));
    v.Top = static_cast<int>(std::min(r1, r2));
    v.Bottom = static_cast<int>(std::max(r1, r2));
    FStack.push_back(std::move(v));
}

// FArgBase is set to zero while the operands are popped, so the stack guard checks only the whole
// stack, and it is restored right after. The right operand is popped first because it was pushed
// last.
void TsxSSFunctionHandler::ApplyOperator(uint8_t Code)
{
    const size_t saveBase = FArgBase;
    FArgBase = 0;
    if (Code == ptg::UPlus || Code == ptg::UMinus || Code == ptg::Percent) {
        uint8_t err = 0;
        double b = ToNumber(PopValue(), err);
        FArgBase = saveBase;
        if (err) {
            FStack.push_back(TsxSSValue::MakeError(err));
            return;
        }
        double r = Code == ptg::UMinus ? -b : Code == ptg::Percent ? b / 100 : b;
        FStack.push_back(TsxSSValue::MakeNumber(r));
        return;
    }
    TsxSSValue bv = PopValue();
    TsxSSValue av = PopValue();
    FArgBase = saveBase;
    uint8_t ea = 0, eb = 0;
    switch (Code) {
    case ptg::Add:
    case ptg::Sub:
    case ptg::Mul:
    case ptg::Div:
    case ptg::Power: {
        double b = ToNumber(bv, eb);
        double a = ToNumber(av, ea);
        // When both sides fail, the error of the left operand wins.
        if (ea || eb) {
            FStack.push_back(TsxSSValue::MakeError(ea ? ea : eb));
            return;
        }
        uint8_t err = 0;
        double r = 0;
        switch (Code) {
        case ptg::Add: r = a + b; break;
        case ptg::Sub: r = a - b; break;
        case ptg::Mul: r = a * b; break;
        case ptg::Div:
            if (b == 0)
                err = errDiv0;
            else
                r = a / b;
            break;
        // Only Power reaches this default branch.
        default: r = PowerOf(a, b, err); break;
        }
        // Catches overflow of the basic operations, such as 1e308*10, as #NUM!.
        if (!err && !std::isfinite(r))
            err = errNum;
        FStack.push_back(err ? TsxSSValue::MakeError(err) : TsxSSValue::MakeNumber(r));
        return;
    }
    case ptg::Concat: {
        std::string b = ToText(bv, eb);
        std::string a = ToText(av, ea);
        if (ea || eb) {
            FStack.push_back(TsxSSValue::MakeError(ea ? ea : eb));
            return;
        }
        FStack.push_back(TsxSSValue::MakeText(a + b));
        return;
    }
    // Keeps the overlap of the two rectangles: A1:C3 with B2:D4 gives B2:C3. Different pages or no
    // overlap give #REF!, and a value that is not a reference gives #VALUE!.
    case ptg::Isect: {
        if (av.Kind == TsxSSValueKind::Error || bv.Kind == TsxSSValueKind::Error) {
            FStack.push_back(TsxSSValue::MakeError(av.Kind == TsxSSValueKind::Error ? av.Error : bv.Error));
            return;
        }
        if (av.Kind != TsxSSValueKind::Ref || bv.Kind != TsxSSValueKind::Ref) {
            FStack.push_back(TsxSSValue::MakeError(errValue));
            return;
        }
        TsxSSValue v = av;
        v.Left = std::max(av.Left, bv.Left);
        v.Top = std::max(av.Top, bv.Top);
        v.Right = std::min(av.Right, bv.Right);
        v.Bottom = std::min(av.Bottom, bv.Bottom);
        if (av.Page != bv.Page || v.Left > v.Right || v.Top > v.Bottom)
            v = TsxSSValue::MakeError(errRef);
        FStack.push_back(std::move(v));
        return;
    }
    default: break;
    }
    // Two numbers are compared after rounding to 15 digits, so 0.1+0.2=0.3 is TRUE. Otherwise both
    // sides are compared as texts: numerically when the right side reads as a number and the left
    // is empty or numeric, with empty counting as 0 (so an empty cell < 5 is TRUE); as booleans
    // when both read as booleans; and otherwise through SSCompareText.
    if (Code >= ptg::LT && Code <= ptg::NE) {
        int cmp = 0;
        TsxSSValue bd = Deref(bv), ad = Deref(av);
        if (bd.Kind == TsxSSValueKind::Number && ad.Kind == TsxSSValueKind::Number) {
            double a = Round15(ad.Number), b = Round15(bd.Number);
            cmp = a < b ? -1 : a > b ? 1 : 0;
        } else {
            std::string b = ToText(bd, eb);
            std::string a = ToText(ad, ea);
            if (ea || eb) {
                FStack.push_back(TsxSSValue::MakeError(ea ? ea : eb));
                return;
            }
            double x = 0, y = 0;
            bool ba = false, bb = false;
            if (TextToNumber(b, y) && (a.empty() || TextToNumber(a, x))) {
                if (a.empty())
                    x = 0;
                x = Round15(x);
                y = Round15(y);
                cmp = x < y ? -1 : x > y ? 1 : 0;
            } else if (TextToBool(a, ba) && TextToBool(b, bb)) {
                cmp = int(ba) - int(bb);
            } else {
                cmp = SSCompareText(a, b);
                cmp = cmp < 0 ? -1 : cmp > 0 ? 1 : 0;
            }
        }
        bool r = false;
        switch (Code) {
        case ptg::LT: r = cmp < 0; break;
        case ptg::LE: r = cmp <= 0; break;
        case ptg::EQ: r = cmp == 0; break;
        case ptg::GE: r = cmp >= 0; break;
        case ptg::GT: r = cmp > 0; break;
        default: r = cmp != 0; break;
        }
        FStack.push_back(TsxSSValue::MakeBoolean(r));
        return;
    }
    // Union and range operators have no meaning for the evaluator.
    FStack.push_back(TsxSSValue::MakeError(errValue));
}

// The top argc stack entries are the arguments. An unknown function or one with no handler drops
// them and pushes #VALUE!. Afterwards the handler must leave at least the stack it was given. If
// it pushed nothing, FCallError becomes the result, and without one the call throws. If it pushed
// more than one value, only the top one is kept. Any FCallError set during the call replaces the
// result.
void TsxSSFunctionHandler::CallFunction(const uint8_t* Token)
{
    const int argc = Token[1];
    const TsxSSFunctionRec* f = FunctionByNumber(GetU16(Token + 2));
    if (static_cast<int>(FStack.size()) < argc)
        throw ECalculationError(kSyntax);
    const size_t base = FStack.size() - argc;
    if (!f || !f->Handler) {
        FStack.resize(base);
        FStack.push_back(TsxSSValue::MakeError(errValue));
        return;
    }
    FArgBase = base;
    FArgCount = argc;
    FCallError = 0;
    f->Handler(*this);
    FArgBase = 0;
    if (FStack.size() < base)
        throw ECalculationError(kSyntax);
    if (FStack.size() == base) {
        if (!FCallError)
            throw ECalculationError("Function need result");
        FStack.push_back(TsxSSValue::MakeError(FCallError));
    } else if (FStack.size() > base + 1) {
        TsxSSValue top = std::move(FStack.back());
        FStack.resize(base);
        FStack.push_back(std::move(top));
    }
    if (FCallError)
        FStack.back() = TsxSSValue::MakeError(FCallError);
    FCallError = 0;
}

// Runs the postfix tokens on FStack without calling Prepare, so separators are not read again.
// Codes 3 to 20 are operators and Paren has no effect. Any std::exception, including
// ECalculationError and errors from function handlers, gives #VALUE!. An area as the final value
// gives #VALUE!, a single reference gives the cell's value as text, and a number is rounded to 15
// digits. State is 0 for an error result and 2 otherwise.
void TsxSSFunctionHandler::Evaluate(TsxSSFormulaRec& Record)
{
    // Separators play no part in evaluation; only the position and the stack are set up.
    FStack.clear();
    FCallError = 0;
    FRecord = &Record;
    Record.Result = TsxSSValue();
    FPage = static_cast<int>(Record.Page & 0xFFFF);
    FCol = Record.Col;
    FRow = Record.Row;
    TsxSSValue result;
    try {
        const TsxSSTokenBuffer& tk = Record.Tokens;
        size_t at = 0;
        while (at < tk.size()) {
            const uint8_t* t = tk.data() + at;
            size_t n = TokenSizeChecked(t, tk.size() - at);
            if (n == 0)
                throw ECalculationError(kSyntax);
            uint8_t code = t[0];
            if (code >= 3 && code <= 20)
                ApplyOperator(code);
            else if (code == ptg::Paren)
                ;
            else if (code == ptg::Func)
                CallFunction(t);
            else if (code == ptg::Num || code == ptg::Bool || code == ptg::Str || IsRefCode(code))
                PushOperand(t);
            else
                throw ECalculationError("Unknown token in expression");
            at += n;
        }
        // A well-formed list leaves exactly one value; more or fewer means the tokens did not form
        // one expression.
        if (FStack.size() != 1)
            throw ECalculationError(kSyntax);
        TsxSSValue v = std::move(FStack.back());
        if (v.Kind == TsxSSValueKind::Ref) {
            if (v.IsArea()) {
                result = TsxSSValue::MakeError(errValue);
            } else {
                TsxSSValue c = Deref(v);
                result = c.Kind == TsxSSValueKind::Error ? c : TsxSSValue::MakeText(ValueText(c));
            }
        } else if (v.Kind == TsxSSValueKind::Number) {
            result = std::isfinite(v.Number) ? TsxSSValue::MakeNumber(Round15(v.Number)) : TsxSSValue::MakeError(errNum);
        } else if (v.Kind == TsxSSValueKind::Empty) {
            // A formula that yields nothing stores empty text instead of an Empty result.
            result = TsxSSValue::MakeText({});
        } else {
            result = std::move(v);
        }
    } catch (const std::exception&) {
        result = TsxSSValue::MakeError(errValue);
    }
    FStack.clear();
    FArgBase = 0;
    Record.State = result.Kind == TsxSSValueKind::Error ? 0 : 2;
    Record.Result = std::move(result);
}

} // namespace pendrel

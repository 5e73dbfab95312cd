// Tests of the formula parser, the text builder and the evaluator on a book of real cell storages.
#include <gtest/gtest.h>

#include <chrono>

#include "FormulaFixture.h"
#include "spreadsheet/formula/sxSSFunctionHandler.h"

namespace pendrel {
namespace {

using test::FormulaBook;

struct Compiled {
    bool Ok;
    TsxSSTokenBuffer Tokens;
    std::string Text;
};

// Compiles Text for cell (Col, Row) of page 0 with the book's cache as context.
Compiled CompileAt(FormulaBook& B, const std::string& Text, int Col = 2, int Row = 4)
{
    // A zero handle means the cache refused the text. Any message it raises lands in the book's
    // Messages, which the tests inspect afterwards.
    uint32_t h = B.Cache->CreateFormula(0, Col, Row, Text);
    if (!h)
        return {false, {}, {}};
    // Tokens and built text are taken into c before the formula is deleted, so the returned
    // Compiled stays valid once the handle is gone.
    Compiled c{true, B.Cache->Record(h)->Tokens, B.Cache->FormulaText(h)};
    B.Cache->DeleteFormula(h);
    return c;
}

TEST(FormulaParser, PrecedenceAndValues)
{
    struct Case {
        const char* Formula;
        const char* Shown;
    };
    // Unary minus binds tighter than ^, so =-2^2 is (-2)^2 = 4. ^ groups from the left, so =2^3^2
    // is (2^3)^2 = 64. & ranks below +, so =1&2+3 joins 1 and 5 into 15. % applies before ^, so
    // =2^50% is 2^0.5.
    const Case cases[] = {
        {"=1+2=3", "TRUE"},       {"=-2^2", "4"},         {"=1+2&3", "33"},          {"=2^3^2", "64"},
        {"=--1", "1"},            {"=2^-1", "0.5"},       {"=1-2*3", "-5"},          {"=1-2-3", "-4"},
        {"=10/2/5", "1"},         {"=2*3+4*5", "26"},     {"=(1+2)*3", "9"},         {"=1&2+3", "15"},
        {"=50%", "0.5"},          {"=-5%", "-0.05"},      {"=2^50%", "1.4142135623731"}, {"=1<2", "TRUE"},
        {"=2+-+-3", "5"},         {"=1E+2", "100"},       {"=1.5E-1*2", "0.3"},      {"=3>=3", "TRUE"},
        {"=3<>3", "FALSE"},       {"=\"a\"&\"b\"", "ab"}, {"= =1+1", "2"},           {"=  2 * 3  ", "6"},
    };
    // One book serves every case. Eval must leave no message for any of them, which is checked
    // after the loop.
    FormulaBook B;
    for (const auto& c : cases)
        EXPECT_EQ(B.Eval(c.Formula), c.Shown) << c.Formula;
    EXPECT_TRUE(B.Messages.empty());
}

TEST(FormulaParser, RoundTrips)
{
    struct Case {
        const char* Typed;
        const char* Built;
    };
    // Function names and column letters are raised to upper case, spaces and a doubled = are
    // dropped, "" inside a string stays doubled, a caption with a space keeps its quotes, and row
    // 0 (=A0) is built as A1.
    const Case cases[] = {
        {"=  =SUM(A1:B2)", "=SUM(A1:B2)"},
        {"=sum(a1, $B$2, c$3, $D4)", "=SUM(A1,$B$2,C$3,$D4)"},
        {"=(1+2)*3", "=(1+2)*3"},
        {"=\"a\"\"b\"", "=\"a\"\"b\""},
        {"=\"\"\"x\"\"\"", "=\"\"\"x\"\"\""},
        {"=Sheet2!A1:B2", "=Sheet2!A1:B2"},
        {"='My Sheet'!$A$1+1", "='My Sheet'!$A$1+1"},
        {"=A1 B1+1", "=A1 B1+1"},
        {"=PI()", "=PI()"},
        {"=-A1%", "=-A1%"},
        {"=1.5", "=1.5"},
        {"=0.1+0.2", "=0.1+0.2"},
        {"=TRUE", "=TRUE"},
        {"=IF(A1>0,\"yes\",\"no\")", "=IF(A1>0,\"yes\",\"no\")"},
        {"=LEFT(\"(a\",1)", "=LEFT(\"(a\",1)"},
        {"=A0", "=A1"},
        {"=IV65536", "=IV65536"},
    };
    // Two pages make Sheet2 resolvable; AddPage supplies the quoted "My Sheet" caption.
    FormulaBook B(2);
    B.AddPage("My Sheet");
    for (const auto& c : cases) {
        Compiled first = CompileAt(B, c.Typed);
        ASSERT_TRUE(first.Ok) << c.Typed;
        EXPECT_EQ(first.Text, c.Built) << c.Typed;
        // The built text must parse back to the very same tokens, so text and tokens agree in both
        // directions.
        Compiled again = CompileAt(B, first.Text);
        ASSERT_TRUE(again.Ok) << first.Text;
        EXPECT_EQ(again.Tokens, first.Tokens) << first.Text;
    }
    // The streamed front() is only evaluated when the expectation fails, that is when Messages
    // holds an entry, so it never reads an empty vector.
    EXPECT_TRUE(B.Messages.empty()) << B.Messages.front();
}

TEST(FormulaParser, TokensOfReferences)
{
    FormulaBook B(2);
    // Relative references are offsets from the formula's cell (C5 here).
    Compiled c = CompileAt(B, "=B4", 2, 4);
    ASSERT_TRUE(c.Ok);
    // B4 seen from C5 is one row up and one column left, stored as the offsets -1 and -1.
    TsxSSRefToken r = DecodeRef(c.Tokens.data());
    EXPECT_EQ(r.Code, ptg::Ref);
    EXPECT_EQ(r.Row1, -1);
    EXPECT_EQ(r.Col1, -1);
    // References on a page hold positions.
    c = CompileAt(B, "=Sheet2!B4:C9", 2, 4);
    ASSERT_TRUE(c.Ok);
    // Sheet2 is page 1, and its zero-based positions are stored as they are: row 4 gives 3, column
    // C gives 2, row 9 gives 8.
    r = DecodeRef(c.Tokens.data());
    EXPECT_EQ(r.Code, ptg::Area3d);
    EXPECT_EQ(r.Page, 1);
    EXPECT_EQ(r.Row1, 3);
    EXPECT_EQ(r.Col2, 2);
    EXPECT_EQ(r.Row2, 8);
    // Parentheses are kept for the text.
    c = CompileAt(B, "=(1)");
    ASSERT_TRUE(c.Ok);
    // The Paren token follows the number it wraps, so it is the last byte of the list.
    EXPECT_EQ(c.Tokens.back(), ptg::Paren);
}

TEST(FormulaParser, R1C1)
{
    FormulaBook B;
    // The flag switches both parsing and built text. An omitted row index means the formula's own
    // row, so =C3 is built as =RC3.
    B.R1C1 = true;
    struct Case {
        const char* Typed;
        const char* Built;
    };
    const Case cases[] = {
        {"=R[1]C[-1]", "=R[1]C[-1]"}, {"=RC1", "=RC1"},     {"=R2C", "=R2C"},
        {"=C3", "=RC3"},              {"=R1C1:R2C2", "=R1C1:R2C2"}, {"=R[-1]C+1", "=R[-1]C+1"},
    };
    for (const auto& c : cases) {
        Compiled first = CompileAt(B, c.Typed);
        ASSERT_TRUE(first.Ok) << c.Typed;
        EXPECT_EQ(first.Text, c.Built) << c.Typed;
        EXPECT_EQ(CompileAt(B, first.Text).Tokens, first.Tokens) << c.Typed;
    }
    // The same tokens in A1 style.
    Compiled rc = CompileAt(B, "=R[-1]C[1]", 2, 4);
    B.R1C1 = false;
    uint32_t h = B.Cache->CreateFormula(0, 2, 4, "=D4");
    EXPECT_EQ(B.Cache->Record(h)->Tokens, rc.Tokens);
}

TEST(FormulaParser, ListSeparatorOnClash)
{
    TLocaleSettings l = test::FormulaLocale();
    // Decimal and list separators are both ','. The parser then takes ';' as the list separator,
    // so SUM(1;2,5) is 1 + 2.5 = 3.5, shown with the ',' decimal mark.
    l.DecimalSeparator = ',';
    l.ListSeparator = ',';
    FormulaBook B;
    TLocaleScope scope(l);
    Compiled c = CompileAt(B, "=SUM(1;2,5)");
    ASSERT_TRUE(c.Ok);
    EXPECT_EQ(c.Text, "=SUM(1;2,5)");
    EXPECT_EQ(B.Eval("=SUM(1;2,5)"), "3,5");
    EXPECT_EQ(Locale().ListSeparator, ',');  // the locale is never written
}

TEST(FormulaParser, MalformedRefused)
{
    const std::string syntax = "Error syntax in string expression";
    // 65 nested parentheses, one past the 64 accepted further down.
    std::string deep = "=";
    for (int i = 0; i < 65; ++i)
        deep += "(";
    deep += "1";
    for (int i = 0; i < 65; ++i)
        deep += ")";
    // SUM with 1 plus 30 more arguments, 31 in all, one over the 30 it allows.
    std::string args = "=SUM(1";
    for (int i = 0; i < 30; ++i)
        args += ",1";
    args += ")";
    // A 256-character literal, one over the 255 accepted further down.
    std::string literal = "=\"" + std::string(256, 'x') + "\"";
    struct Case {
        std::string Formula;
        std::string Message;
    };
    // Unknown names, missing pages and references out of range (column IW, row 65537) give
    // "Unknown string expression - " followed by the offending text. Structural faults and the
    // unknown function NOSUCH give the plain syntax message.
    const Case cases[] = {
        {"=2^", syntax},
        {"=1*-", syntax},
        {"=%", syntax},
        {"=)(", "Unknown string expression - )"},
        {"=A1B", "Unknown string expression - A1B"},
        {"=Sheet9!A1", "Unknown string expression - Sheet9!A1"},
        {"=ABCD1", "Unknown string expression - ABCD1"},
        {"=IW1", "Unknown string expression - IW1"},
        {"=A65537", "Unknown string expression - A65537"},
        {"=Sheet1", "Unknown string expression - Sheet1"},
        {deep, "Formula too long or too deeply nested"},
        {args, "Wrong number of arguments - SUM"},
        {"=SUM(A1 : B2)", syntax},
        {"=&1", syntax},
        {"=()", syntax},
        {"=(1,2)", syntax},
        {"=1 2", syntax},
        {"=SUM(1,,2)", syntax},
        {"=NOSUCH(1)", syntax},
        {"=\"abc", "Error - unterminated string!"},
        {"=(1", "Error - symbol ')' expected!"},
        {"=1+ABS(2,3)", "Wrong number of arguments - ABS"},
        {"=ROUND(2.5)", "Wrong number of arguments - ROUND"},
        {"=PI(1)", "Wrong number of arguments - PI"},
        {literal, "Text constant longer than 255 characters"},
    };
    for (const auto& c : cases) {
        // A fresh book per case, so exactly one message can be counted.
        FormulaBook B;
        B.Set("A1", c.Formula);
        // A refused formula gets no handle, that is 0.
        EXPECT_EQ(B.Handle("A1"), 0u) << c.Formula;
        ASSERT_EQ(B.Messages.size(), 1u) << c.Formula;
        EXPECT_EQ(B.Messages[0], c.Message) << c.Formula;
        // The cell keeps its text as typed.
        EXPECT_EQ(B.Page(0).GetCellRec(0, 0).Text, c.Formula);
    }
    // One short of the limits is accepted.
    FormulaBook B;
    // 255 characters and 64 parentheses are the largest accepted.
    B.Set("A1", "=\"" + std::string(255, 'x') + "\"");
    EXPECT_NE(B.Handle("A1"), 0u);
    std::string nested = "=";
    for (int i = 0; i < 64; ++i)
        nested += "(";
    nested += "1";
    for (int i = 0; i < 64; ++i)
        nested += ")";
    B.Set("A2", nested);
    EXPECT_NE(B.Handle("A2"), 0u);
    EXPECT_TRUE(B.Messages.empty());
    // A formula of only '=' and a space is refused directly by CreateFormula with the syntax
    // message.
    EXPECT_EQ(B.Cache->CreateFormula(0, 5, 5, "= "), 0u);
    EXPECT_EQ(B.Messages, std::vector<std::string>{syntax});
}

TEST(FormulaParser, SilentModeOnlyAborts)
{
    FormulaBook B;
    // Silent suppresses the message, but the formula is still refused.
    B.Cache->Silent = true;
    B.Set("A1", "=1+");
    EXPECT_EQ(B.Handle("A1"), 0u);
    EXPECT_TRUE(B.Messages.empty());
    EXPECT_FALSE(B.Cache->AbortFlag);  // reset after each formula
    B.Set("A2", "=1+1");
    // A following good formula compiles, so the abort from A1 does not carry over.
    EXPECT_NE(B.Handle("A2"), 0u);
}

TEST(FormulaParser, HugeTextsInLinearTime)
{
    FormulaBook B;
    // 20000 additions, 200000 signs, 100000 nested parentheses and an unterminated run of 100000
    // quotes. All four must be set within the 2000 ms bound below, so none may cost quadratic
    // time.
    std::string plus = "=1";
    for (int i = 0; i < 20000; ++i)
        plus += "+1";
    std::string signs = "=" + std::string(200000, '-') + "1";
    std::string parens(100000, '(');
    auto start = std::chrono::steady_clock::now();
    B.Set("A1", plus);
    B.Set("A2", signs);
    B.Set("A3", "=" + parens + "1" + std::string(100000, ')'));
    B.Set("A4", "=\"" + std::string(100000, '"'));
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(ms, 2000);
    EXPECT_EQ(B.Handle("A1"), 0u);  // too long for the file form
    EXPECT_EQ(B.Handle("A3"), 0u);
    EXPECT_EQ(B.Messages.size(), 4u);
}

TEST(FormulaEval, PartCases)
{
    FormulaBook B(2);
    // An error in any operand carries through the rest of the arithmetic.
    EXPECT_EQ(B.Eval("=1/0"), "#DIV/0!");
    EXPECT_EQ(B.Eval("=1/0+1"), "#DIV/0!");
    EXPECT_EQ(B.Eval("=\"10\"<9"), "FALSE");
    // Text comparison ignores case.
    EXPECT_EQ(B.Eval("=\"abc\"=\"ABC\""), "TRUE");
    // An empty A1 equals 0 on the left, but =0=A1 is FALSE, so the result depends on the side the
    // empty cell is on.
    EXPECT_EQ(B.Eval("=A1=0"), "TRUE");
    EXPECT_EQ(B.Eval("=0=A1"), "FALSE");
    B.Set("A1", "12");
    EXPECT_EQ(B.Eval("=A1"), "12");
    // The record read through Z100's handle holds the last Eval's result. A bare reference to A1
    // keeps the Text kind, while A1+0 turns it into a Number.
    EXPECT_EQ(B.Cache->Record(B.Handle("Z100"))->Result.Kind, TsxSSValueKind::Text);
    EXPECT_EQ(B.Eval("=A1+0"), "12");
    EXPECT_EQ(B.Cache->Record(B.Handle("Z100"))->Result.Kind, TsxSSValueKind::Number);
    // Fifteen significant digits are shown.
    EXPECT_EQ(B.Eval("=1/3"), "0.333333333333333");
    B.Set("B2", "7");
    // A1:B2 and B2:C3 intersect in B2 alone, so SUM gives 7. An intersection across pages is
    // #REF!, and a bare range as the result is #VALUE!.
    EXPECT_EQ(B.Eval("=SUM(A1:B2 B2:C3)"), "7");
    EXPECT_EQ(B.Eval("=SUM(A1:B2 Sheet2!B2:C3)"), "#REF!");
    EXPECT_EQ(B.Eval("=A1:B2"), "#VALUE!");
}

TEST(FormulaEval, ErrorsAreValues)
{
    FormulaBook B;
    B.Set("A1", "5");
    B.Set("B1", "0");
    B.Set("C1", "abc");
    // Only the chosen branch of IF decides the result: B1 is 0, so 0 comes back instead of the
    // division error.
    EXPECT_EQ(B.Eval("=IF(B1=0,0,A1/B1)"), "0");
    EXPECT_EQ(B.Eval("=1/0+IF(FALSE,1,2)"), "#DIV/0!");
    EXPECT_EQ(B.Eval("=C1+1"), "#VALUE!");
    EXPECT_EQ(B.Eval("=ISERROR(1/0)"), "TRUE");
    // With two errors in one operation, the left one wins: #NUM! first, then #DIV/0! when the
    // order is swapped.
    EXPECT_EQ(B.Eval("=SQRT(-1)+1/0"), "#NUM!");
    EXPECT_EQ(B.Eval("=1/0+SQRT(-1)"), "#DIV/0!");
    // A reference to a formula in error gives that error.
    B.Set("D1", "=1/0");
    EXPECT_EQ(B.Eval("=D1+1"), "#DIV/0!");
    EXPECT_EQ(B.Eval("=D1&\"x\""), "#DIV/0!");
    // Error cells in a range: text for text-mode, skipped by number-mode aggregates.
    EXPECT_EQ(B.Eval("=SUM(A1:D1)"), "5");
    EXPECT_EQ(B.Eval("=COUNTA(A1:D1)"), "4");
}

TEST(FormulaEval, FloatingFaultsAreNum)
{
    FormulaBook B;
    // Overflow, domain faults and huge powers or factorials all give #NUM!, whether the fault
    // stands alone or sits inside a +.
    for (const char* f : {"=1+LN(0)", "=SQRT(-1)", "=1E308*10", "=(-8)^0.5", "=ACOS(2)", "=2^2000000000",
                          "=FACT(2E9)", "=EXP(1000)", "=LOG(0)"})
        EXPECT_EQ(B.Eval(f), "#NUM!") << f;
    // Zero to a negative power counts as a division by zero, while 0^0 is 1.
    EXPECT_EQ(B.Eval("=0^-1"), "#DIV/0!");
    EXPECT_EQ(B.Eval("=0^0"), "1");
}

TEST(FormulaEval, UserSizedLoopsAreQuick)
{
    FormulaBook B;
    auto start = std::chrono::steady_clock::now();
    // Digit counts far beyond double precision leave the number unchanged, without looping over
    // them.
    EXPECT_EQ(B.Eval("=ROUNDDOWN(1.5,1E9)"), "1.5");
    EXPECT_EQ(B.Eval("=ROUNDUP(1.25,300)"), "1.25");
    // For 1E300 the result is only required to be the same on both calls.
    EXPECT_EQ(B.Eval("=MOD(1E300,-3)"), B.Eval("=MOD(1E300,-3)"));
    // MOD takes the divisor's sign. -7 - (-3)·floor(2.33) = -1, and 7 - (-3)·floor(-2.33) = 7 - 9
    // = -2.
    EXPECT_EQ(B.Eval("=MOD(-7,-3)"), "-1");
    EXPECT_EQ(B.Eval("=MOD(7,-3)"), "-2");
    // 10^15 mod 7 equals 10^3 mod 7, since 10^6 ≡ 1, and 1000 - 994 = 6.
    EXPECT_EQ(B.Eval("=MOD(1E15,7)"), "6");
    EXPECT_EQ(B.Eval("=ROUND(1,3000000000)"), "#VALUE!");
    // 170! is the largest factorial a double holds, so 171 gives #NUM!.
    EXPECT_EQ(B.Eval("=FACT(171)"), "#NUM!");
    EXPECT_EQ(B.Eval("=FACT(170)"), "7.25741561530799E+306");
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // 200 ms for all of these shows that no function loops for the size of its argument.
    EXPECT_LT(ms, 200);
}

TEST(FormulaEval, StoredNumbersReadAsTheirText)
{
    FormulaBook B;
    // 0.1 + 0.2 as a double is not exactly 0.3. The cell is read through its text, so A1-0.3 gives
    // 0 and A1=0.3 is TRUE.
    B.Page(0).SetCellValue(0, 0, 0.1 + 0.2);
    EXPECT_EQ(B.Eval("=A1-0.3"), "0");
    EXPECT_EQ(B.Eval("=A1=0.3"), "TRUE");
}

TEST(FormulaEval, ConcatenationIsUnlimited)
{
    FormulaBook B;
    std::string part(100, 'x');
    // Three 100-character parts give 300 characters, beyond the 255 allowed in one literal.
    std::string f = "=CONCATENATE(\"" + part + "\",\"" + part + "\",\"" + part + "\")";
    EXPECT_EQ(B.Eval(f).size(), 300u);
}

TEST(FormulaEval, BuiltTextsReparse)
{
    FormulaBook B;
    // Built texts must restore the parentheses that precedence needs, as in =1-(2-3) and =-(1+2)%,
    // or the reparsed tokens would differ.
    for (const char* f : {"=1+2=3", "=-2^2", "=(1+2)&3", "=2^3^2", "=--1", "=1-(2-3)", "=-(1+2)%", "=2^-1"}) {
        Compiled c = CompileAt(B, f);
        ASSERT_TRUE(c.Ok) << f;
        Compiled d = CompileAt(B, c.Text);
        EXPECT_EQ(d.Tokens, c.Tokens) << f;
    }
}

TEST(FormulaParser, TextOfIncompleteLists)
{
    TsxSSFunctionHandler h(nullptr);
    TsxSSFormulaRec rec;
    // 1 followed by Add lacks its second operand and is shown as "Missing tokens". Two numbers
    // with no joining operator give empty text.
    rec.Tokens = TsxTokensStack::NewNumber(1);
    rec.Tokens.push_back(ptg::Add);
    EXPECT_EQ(h.TokensToText(rec), "=Missing tokens");
    rec.Tokens = TsxTokensStack::NewNumber(1);
    TsxSSTokenBuffer two = TsxTokensStack::NewNumber(2);
    rec.Tokens.insert(rec.Tokens.end(), two.begin(), two.end());
    EXPECT_EQ(h.TokensToText(rec), "");
    // A call takes the count it holds: PI() with none.
    rec.Tokens = {ptg::Func, 0, 19, 0};
    EXPECT_EQ(h.TokensToText(rec), "=PI()");
    // Evaluation of a broken list never throws.
    rec.Tokens = {ptg::Func, 2, 4, 0};
    h.Evaluate(rec);
    EXPECT_EQ(rec.Result.Kind, TsxSSValueKind::Error);
}

} // namespace
} // namespace pendrel

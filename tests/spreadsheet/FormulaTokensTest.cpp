// Tests of formula tokens: layout, token stack, function table, file form and checking of lists from outside.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "spreadsheet/formula/sxSSTokens.h"

namespace pendrel {
namespace {

// Builds one Ref token with both corners at (Row, Col). With the absolute flags false, the
// coordinates are offsets from the formula's cell, as TokensToBiff reads them below.
TsxSSTokenBuffer RefToken(int32_t Row, int32_t Col, bool RowAbs = false, bool ColAbs = false)
{
    TsxSSRefToken r;
    r.Code = ptg::Ref;
    r.Row1 = r.Row2 = Row;
    r.Col1 = r.Col2 = Col;
    r.RowAbs1 = r.RowAbs2 = RowAbs;
    r.ColAbs1 = r.ColAbs2 = ColAbs;
    TsxSSTokenBuffer b;
    EncodeRef(r, b);
    return b;
}

TEST(FormulaTokens, SizesFollowTheFirstByte)
{
    struct Case {
        std::vector<uint8_t> Token;
        size_t Size;
    };
    // A Str token with flag 1 takes 3 bytes plus two per character, so length 4 gives 3 + 4·2 =
    // 11. An unknown code such as 0x77 counts as one byte.
    const Case cases[] = {{{ptg::Str, 0, 1}, 3}, {{ptg::Str, 4, 1}, 11}, {{ptg::Bool}, 2},  {{ptg::Num}, 9},
                          {{ptg::Name}, 3},      {{ptg::Ref}, 11},       {{ptg::Area}, 21}, {{ptg::Ref3d}, 13},
                          {{ptg::Area3d}, 23},   {{ptg::Func}, 4},       {{ptg::Add}, 1},   {{0x77}, 1}};
    TsxTokensStack st;
    for (const auto& c : cases) {
        std::vector<uint8_t> t = c.Token;
        // Padding to 32 bytes keeps GetTokenSize within the buffer when it reads beyond the first
        // byte.
        t.resize(32, 0);
        EXPECT_EQ(st.GetTokenSize(t.data()), c.Size) << int(c.Token[0]);
    }
    // An empty string is still a full 3-byte token whose last byte, the flag, is 1.
    EXPECT_EQ(TsxTokensStack::NewString("").size(), 3u);
    EXPECT_EQ(TsxTokensStack::NewString("").back(), 1);
}

TEST(FormulaTokens, ErrorAndOperatorTexts)
{
    EXPECT_EQ(ErrorText(1), "#NULL!");
    EXPECT_EQ(ErrorText(2), "#DIV/0!");
    EXPECT_EQ(ErrorText(3), "#VALUE!");
    EXPECT_EQ(ErrorText(4), "#REF!");
    EXPECT_EQ(ErrorText(5), "#NUM!");
    EXPECT_EQ(ErrorText(6), "#NAME!");
    EXPECT_EQ(ErrorText(0), "");
    EXPECT_EQ(ErrorText(7), "");
    const char* ops[] = {"+", "-", "*", "/", "^", "&", "<", "<=", "=", ">=", ">", "<>", " ", ",", ":", "", "-", "%"};
    for (int i = 0; i < 18; ++i)
        if (i != 13)
            EXPECT_EQ(gOperatorTexts[i], ops[i]) << i;
    EXPECT_STREQ(gAbsoluteMarks[0], "");
    EXPECT_STREQ(gAbsoluteMarks[1], "$");
}

TEST(FormulaTokens, StackOperations)
{
    TsxTokensStack st;
    // The inner catch checks the message and rethrows, so EXPECT_THROW still sees the type.
    // Popping an empty stack is a syntax error.
    EXPECT_THROW(
        {
            try {
                st.Pop();
            } catch (const ECalculationError& e) {
                EXPECT_EQ(e.Message(), "Error syntax in string expression");
                throw;
            }
        },
        ECalculationError);
    // A1 B1 with the intersection: the kind is that of the first token.
    st.Push(RefToken(0, 0));
    st.Push(TsxTokensStack::NewOperator(ptg::Isect));
    st.Push(RefToken(0, 1));
    // JoinOperation folds operand, operator and operand into one postfix buffer: two 11-byte Refs
    // plus the Isect byte make 23, with the operator last.
    st.JoinOperation(0);
    ASSERT_EQ(st.Count(), 1);
    EXPECT_EQ(TsxTokensStack::BufferKind(st.At(0)), ptg::Ref);
    EXPECT_EQ(st.At(0).size(), 23u);
    EXPECT_EQ(st.At(0).back(), ptg::Isect);
    st.Clear();
    // 1, 2, 3 joined into a call of SUM.
    for (double d : {1.0, 2.0, 3.0})
        st.Push(TsxTokensStack::NewNumber(d));
    // Three 9-byte numbers make 27 bytes. Func follows, then the count 3, then the 16-bit number 4
    // of SUM: 31 bytes in all.
    st.MakeFunction(4, 0);
    ASSERT_EQ(st.Count(), 1);
    const auto& f = st.At(0);
    ASSERT_EQ(f.size(), 31u);
    EXPECT_EQ(f[27], ptg::Func);
    EXPECT_EQ(f[28], 3);
    EXPECT_EQ(GetU16(&f[29]), 4);
    st.Clear();
    // "-" then 5: unary minus after its operand.
    st.Push(TsxTokensStack::NewOperator(ptg::Sub));
    st.Push(TsxTokensStack::NewNumber(5));
    // The operator was pushed before its operand, yet MakeUnary puts it after as UMinus.
    st.MakeUnary(0);
    ASSERT_EQ(st.Count(), 1);
    EXPECT_EQ(st.At(0).back(), ptg::UMinus);
    // TokenString returns the stored characters with a single, undoubled quote.
    EXPECT_EQ(TsxTokensStack::TokenString(TsxTokensStack::NewString("a\"b").data()), "a\"b");
}

TEST(FormulaTokens, FunctionTable)
{
    const TsxSSFunctionRec* t = FunctionTable();
    std::set<std::string> names;
    std::set<int> numbers;
    // Each entry must be found again by its own number and by its own name, which also proves
    // names and numbers unique. The sets hold 81 of each.
    for (int i = 0; i < sxFunctionCount; ++i) {
        names.insert(t[i].Name);
        numbers.insert(t[i].Number);
        EXPECT_EQ(t[i].Kind, 0);
        EXPECT_NE(t[i].Handler, nullptr);
        EXPECT_EQ(FunctionByNumber(t[i].Number), &t[i]);
        EXPECT_EQ(FunctionByName(t[i].Name), &t[i]);
        EXPECT_LE(t[i].MinArgs, t[i].MaxArgs);
    }
    EXPECT_EQ(names.size(), 81u);
    EXPECT_EQ(numbers.size(), 81u);
    // Names are looked up without regard to case.
    ASSERT_NE(FunctionByName("sum"), nullptr);
    EXPECT_EQ(FunctionByName("sum")->Number, 4);
    EXPECT_STREQ(FunctionByNumber(0)->Name, "COUNT");
    EXPECT_EQ(FunctionByName("NOSUCH"), nullptr);
    EXPECT_EQ(FunctionByNumber(9999), nullptr);
    // Stored counts and allowed counts of a few.
    EXPECT_EQ(FunctionByName("IF")->ArgCount, 2);
    EXPECT_EQ(FunctionByName("IF")->MaxArgs, 3);
    EXPECT_EQ(FunctionByName("SUM")->MaxArgs, 30);
    EXPECT_EQ(FunctionByName("PI")->MaxArgs, 0);
    EXPECT_EQ(FunctionByName("FIXED")->MaxArgs, 3);
    EXPECT_EQ(FunctionByName("MID")->MinArgs, 3);
}

TEST(FormulaTokens, FileForm)
{
    // A name is 0x43, index + 1, 0.
    TsxSSTokenBuffer name = {ptg::Name, 0, 0};
    // Index 0 becomes 1 in the file and two zero bytes follow, so the 3-byte token grows to 5.
    EXPECT_EQ(TokensToBiff(name, 0, 0), (std::vector<uint8_t>{0x43, 1, 0, 0, 0}));
    // One row above a formula in row 10: row 8, bit 15 for the relative row.
    auto ref = TokensToBiff(RefToken(-1, 0), 2, 9);
    ASSERT_EQ(ref.size(), 5u);
    EXPECT_EQ(ref[0], 0x44);
    EXPECT_EQ(GetU16(&ref[1]), 8);
    EXPECT_EQ(GetU16(&ref[3]), 0x8000 | 0x4000 | 2);
    // Absolute coordinates carry no bits.
    auto abs = TokensToBiff(RefToken(4, 3, true, true), 0, 0);
    EXPECT_EQ(GetU16(&abs[3]), 3);
    // Out of the grid: the error reference of the file.
    auto bad = TokensToBiff(RefToken(-5, 0), 0, 2);
    EXPECT_EQ(bad, (std::vector<uint8_t>{ptg::RefErr, 0, 0, 0, 0}));
    TsxSSRefToken a;
    a.Code = ptg::Area3d;
    a.Page = 2;
    a.Row1 = 0;
    // Row 70000 is beyond the file's rows. The area turns into AreaErr3d of 11 bytes, yet its
    // first word keeps page 2.
    a.Row2 = 70000;
    a.RowAbs1 = a.RowAbs2 = a.ColAbs1 = a.ColAbs2 = true;
    TsxSSTokenBuffer area;
    EncodeRef(a, area);
    auto badArea = TokensToBiff(area, 0, 0);
    ASSERT_EQ(badArea.size(), 11u);
    EXPECT_EQ(badArea[0], ptg::AreaErr3d);
    EXPECT_EQ(GetU16(&badArea[1]), 2);
    // Calls and strings pass unchanged.
    TsxSSTokenBuffer call = TsxTokensStack::NewString("ab");
    // Func with count 1 and function 32 after a string. Neither token carries coordinates, so the
    // bytes come through as they are.
    call.insert(call.end(), {ptg::Func, 1, 32, 0});
    EXPECT_EQ(TokensToBiff(call, 0, 0), call);
}

TEST(FormulaTokens, ValidateCraftedLists)
{
    // With this context, names 0–1 and pages 0–1 are in range, as the name and page cases below
    // show.
    TsxSSTokenContext ctx{2, 2};
    auto num = [](double d) { return TsxTokensStack::NewNumber(d); };
    auto cat = [](std::initializer_list<TsxSSTokenBuffer> parts) {
        TsxSSTokenBuffer r;
        for (const auto& p : parts)
            r.insert(r.end(), p.begin(), p.end());
        return r;
    };
    struct Case {
        const char* Name;
        TsxSSTokenBuffer Tokens;
        bool Ok;
    };
    TsxSSTokenBuffer sum2 = cat({num(1), num(2), {ptg::Func, 2, 4, 0}});
    // PI allows no arguments, so one pushed before it is refused.
    TsxSSTokenBuffer pi1 = cat({num(1), {ptg::Func, 1, 19, 0}});
    TsxSSTokenBuffer truncated = num(1);
    // Dropping the last byte leaves the 9-byte number short.
    truncated.pop_back();
    // The token claims 10 characters but only one follows.
    TsxSSTokenBuffer longStr = {ptg::Str, 10, 1, 'a', 0};
    TsxSSTokenBuffer nan = num(std::nan(""));
    // As with parsing, 64 parentheses are the most accepted.
    TsxSSTokenBuffer deep = num(1);
    for (int i = 0; i < 65; ++i)
        deep.push_back(ptg::Paren);
    TsxSSTokenBuffer deepOk = num(1);
    for (int i = 0; i < 64; ++i)
        deepOk.push_back(ptg::Paren);
    // The list must leave exactly one value. "two values" leaves two, "operator alone" has nothing
    // to work on, and "too few on the stack" calls SUM with no operands.
    const Case cases[] = {
        {"number", num(1), true},
        {"1+2", cat({num(1), num(2), {ptg::Add}}), true},
        {"empty", {}, false},
        {"operator alone", {ptg::Add}, false},
        {"two values", cat({num(1), num(2)}), false},
        {"SUM(1,2)", sum2, true},
        {"PI with an argument", pi1, false},
        {"unknown function", cat({num(1), {ptg::Func, 1, 0x55, 0x01}}), false},
        {"too few on the stack", {ptg::Func, 2, 4, 0}, false},
        {"truncated number", truncated, false},
        {"string longer than the list", longStr, false},
        {"string flag not 1", {ptg::Str, 0, 0}, false},
        {"NaN number", nan, false},
        {"name in range", {ptg::Name, 1, 0}, true},
        {"name out of range", {ptg::Name, 2, 0}, false},
        {"unknown code", {0x60}, false},
        {"error byte", {0x02}, false},
        {"boolean 2", {ptg::Bool, 2}, false},
        {"65 parentheses", deep, false},
        {"64 parentheses", deepOk, true},
        {"unary minus", cat({num(1), {ptg::UMinus}}), true},
        {"cell", RefToken(-1, 3), true},
        {"cell far away", RefToken(-70000, 0), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValidateTokens(c.Tokens, ctx), c.Ok) << c.Name;
    TsxSSRefToken r;
    r.Code = ptg::Ref3d;
    r.Page = 2;
    TsxSSTokenBuffer page2;
    EncodeRef(r, page2);
    // A Ref3d on page 2 is refused, while the same token on page 1 is accepted.
    EXPECT_FALSE(ValidateTokens(page2, ctx));
    r.Page = 1;
    TsxSSTokenBuffer page1;
    EncodeRef(r, page1);
    EXPECT_TRUE(ValidateTokens(page1, ctx));
}

} // namespace
} // namespace pendrel

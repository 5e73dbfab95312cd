// Formulas compared with two JavaScript spreadsheet engines run in Node (skipped when they are missing).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FormulaFixture.h"
#include "spreadsheet/data/sxSSUtils.h"

// The process environment, handed unchanged to the spawned node.
extern char** environ;

namespace pendrel {
namespace {

using test::FormulaBook;

// The data both sides see: A1 2, A2 5, A3 abc, A4 empty, A5 10, A6 6, A7 4, B1 x, B2 y, B3 TRUE.
struct DataCell {
    // An A1-style position; Text is what our side types in, and Js is the same value as a
    // JavaScript literal.
    const char* Cell;
    const char* Text;
    const char* Js;
};
// A4 is left out, so both sides see it as empty.
const DataCell kData[] = {{"A1", "2", "2"},       {"A2", "5", "5"},     {"A3", "abc", "'abc'"},
                          {"A5", "10", "10"},     {"A6", "6", "6"},     {"A7", "4", "4"},
                          {"B1", "x", "'x'"},     {"B2", "y", "'y'"},   {"B3", "TRUE", "true"}};

// Cases where both engines must agree with ours.
const char* const kAgreeing[] = {
    "=ABS(-2.5)", "=ABS(A1)", "=ABS(\"x\")", "=ACOS(0.5)", "=ACOS(2)", "=ACOSH(2)", "=ACOSH(0.5)",
    "=AND(TRUE,FALSE)", "=AND(1,1)", "=AND(TRUE,TRUE,TRUE)", "=ASIN(0.5)", "=ASIN(-2)", "=ASINH(1)", "=ATAN(1)",
    "=ATAN2(1,2)", "=ATAN2(-1,-1)", "=ATANH(0.5)", "=ATANH(1)", "=AVERAGE(1,2,3,4)", "=AVERAGE(A1:A2)",
    "=AVERAGE(1/0)", "=AVERAGEA(1,2)", "=AVERAGEA(A1:A3)", "=COS(0)", "=COS(PI())", "=COSH(1)", "=COUNT(A1:A3)",
    "=COUNT(1,2,3)", "=COUNTA(A1:A4)", "=COUNTA(1,\"a\")", "=COUNTBLANK(A1:A4)", "=COUNTIF(A5:A7,\"6\")",
    "=COUNTIF(B1:B2,\"x\")", "=DATE(2003,5,17)", "=DATE(2000,1,1)", "=DATE(1900,3,1)", "=DAY(37758)",
    "=DAY(\"x\")", "=EXP(1)", "=EXP(-1)", "=FACT(5)", "=FACT(0)", "=FACT(10)", "fj:=INT(-2.5)", "=INT(2.5)",
    "=IF(1>0,2,3)", "=IF(FALSE,1)", "=IF(1<0,\"a\",\"b\")", "=IF(FALSE,1/0,1)", "=LN(10)",
    "=LN(0)", "=LN(-1)", "=LOG(8,2)", "=LOG(100)", "=LOG(-1)", "=LOG(8,-2)", "=LOG10(1000)", "=LOG10(0.01)",
    "=MAX(1,5,3)", "=MAX(A1:A3)", "=MAX(-1,-5)", "=MIN(1,5,3)", "=MIN(A1:A3)", "=MOD(7,3)", "=MOD(10,5)",
    "=MOD(5,0)", "=MOD(7,-3)", "=MOD(-7,-3)", "=MONTH(37758)", "=NOT(TRUE)", "=NOT(0)", "=NOW()>40000",
    "=ODD(1.5)", "=ODD(2)", "=ODD(-2)", "=ODD(0)", "=ODD(3)", "=OR(FALSE,TRUE)", "=OR(FALSE,FALSE)", "=PI()",
    "=POWER(2,10)", "=POWER(2,-1)", "=POWER(-8,1/3)", "=RADIANS(180)", "=RAND()<1", "=RAND()>=0",
    "=ROUND(2.5,0)", "=ROUND(-2.5,0)", "=ROUND(1234,-2)", "=ROUND(2.345,2)",
    "=ROUNDDOWN(2.345,2)", "=ROUNDDOWN(2.5,0)", "=ROUNDUP(2.1,0)", "=ROUNDUP(2.341,2)", "=SIGN(-3)", "=SIGN(0)",
    "=SIN(1)", "=SIN(-0.5)", "=SINH(1)", "=SQRT(16)", "=SQRT(2)", "=SQRT(-1)", "=SUM(1,2,3)", "=SUM(A1:A3)",
    "=SUM(\"3\",4)", "=SUM(1/0,1)", "=SUMSQ(2,3)", "=SUMSQ(A1:A2)", "=TAN(1)", "=TANH(0.5)", "=TIME(12,30,0)",
    "=TIME(0,0,1)", "=TODAY()>40000", "=TRUNC(2.789,2)", "=TRUNC(-2.7)", "=YEAR(37758)", "=YEAR(1)",
    "=WEEKDAY(37758)", "=WEEKDAY(37758,2)", "=WEEKDAY(37758,3)", "=WEEKDAY(37759)", "=FALSE()", "=TRUE()",
    "=TRIM(\"  a  \")", "=EVEN(1.5)", "=EVEN(3)", "=EVEN(-1)", "=EVEN(0)", "=CEILING(2.5,1)",
    "=CEILING(0.234,0.01)", "=CEILING(-2.5,-2)", "=FLOOR(2.5,1)", "=FLOOR(-2.5,-2)", "=FLOOR(7,2)",
    "=CEILING(2.5,0)", "=CONCATENATE(\"a\",\"b\",\"c\")", "=CONCATENATE(A1,\"-\",B1)", "=DEGREES(PI())",
    "=HOUR(0.75)", "=MINUTE(0.7525)", "=SECOND(0.7525)", "=HOUR(\"x\")", "=ISLOGICAL(TRUE)", "=ISLOGICAL(1)",
    "=ISERR(1/0)", "=ISERR(1)", "=ISNA(1)", "=ISERROR(1/0)", "=ISERROR(\"a\")", "=ISNONTEXT(1)", "=ISNONTEXT(\"a\")",
    "=ISNONTEXT(A2)", "=ISBLANK(A4)", "=ISBLANK(A1)", "=ISNUMBER(5)", "=ISNUMBER(\"a\")", "=ISTEXT(\"a\")",
    "=ISTEXT(1)", "=ISTEXT(A3)", "=LEN(\"abc\")", "=LEN(\"\")", "=LEFT(\"abc\",2)", "=LEFT(\"abc\",9)",
    "=RIGHT(\"abc\",2)", "=RIGHT(\"abc\",0)", "=MID(\"abcdef\",2,3)", "=MID(\"abc\",2,9)", "=LOWER(\"AbC\")",
    "=UPPER(\"aBc\")", "=1+2*3", "=2^10", "=-2^2", "=2^3^2", "=1+2=3", "=\"a\"&\"b\"", "=1/0", "=10%",
    "=\"abc\"=\"ABC\"", "=A1=0", "=A1+A2*A5", "=B3+1", "=A3+1", "=(1+2)*3", "=1-2-3", "=10/2/5", "=2^-1",
    "=--1", "=1/3", "=0.1+0.2", "=DOLLAR(1234.5)", "=DOLLAR(1234.567,1)", "=DOLLAR(0.5,0)",
};

// Known differences from the other engines: our own semantics, checked on our side only.
struct Known {
    const char* Formula;
    // The text our side must show for the formula.
    const char* Ours;
};
// Only our side is checked against these texts, in ExpectedDifferencesHoldOnOurSide.
const Known kKnown[] = {
    {"=POWER(0,0)", "1"},       {"=0^0", "1"},
    {"=FACT(-1)", "1"},         {"=MOD(5.5,2)", "1"},
    {"=MOD(-1.5,3)", "-2"},     {"=ROUNDDOWN(-2.5,0)", "-3"},
    {"=ROUNDUP(-2.5,0)", "-2"}, {"=ROUNDDOWN(1234,-2)", "1234"},
    {"=TRUNC(1234,-2)", "1234"}, {"=FIXED(1234.567,1)", "1234.567"},
    {"=LEFT(\"abc\")", "abc"},  {"=RIGHT(\"abc\")", "abc"},
    {"=TRIM(\"a b\")", "ab"},   {"=ISNUMBER(\"12\")", "TRUE"},
    {"=ISBLANK(\" \")", "TRUE"}, {"=COUNT(A1:A4)", "3"},
    {"=AVERAGE(A1:A4)", "2.33333333333333"}, {"=MIN(A1:A4)", "0"},
    {"=COUNTIF(A5:A7,\">5\")", "1"}, {"=CONCATENATE(B1:B2)", "yx"},
    {"=DATE(2003,2,29)", "#VALUE!"}, {"=TIME(25,0,0)", "#VALUE!"},
    {"=MID(\"abc\",1,0)", "#VALUE!"}, {"=CEILING(0,1)", "#NUM!"},
    {"=SIN(1E19)", "0"},        {"=0=A4", "FALSE"},
    {"=DOLLAR(-1234.5)", "($1,234.50)"},
};

// Runs Node on Script; its standard output, or false when it did not run.
bool RunNode(const std::string& Script, std::string& Out)
{
    std::string dir = std::filesystem::temp_directory_path().string();
    std::string js = dir + "/pendrel-oracle-" + std::to_string(::getpid()) + ".js";
    std::string out = js + ".out";
    // The script goes into a temporary file named by the process id.
    std::ofstream(js) << Script;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output is sent to a fresh, truncated .out file.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string a0 = "node", a1 = js;
    char* argv[] = {a0.data(), a1.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp looks node up on the PATH; ok is false here only when the spawn itself fails.
    bool ok = posix_spawnp(&pid, "node", &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (ok) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A nonzero exit code or a death by signal makes the result false, but the output is still
        // read into Out.
        ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        std::ifstream in(out);
        std::stringstream ss;
        ss << in.rdbuf();
        Out = ss.str();
    }
    // Both files are removed either way. When the spawn fails, Out is left unchanged.
    std::remove(js.c_str());
    std::remove(out.c_str());
    return ok;
}

std::string JsString(const std::string& s)
{
    // Quotes s as a JavaScript string literal, escaping only quotes and backslashes.
    std::string r = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            r += '\\';
        r += c;
    }
    return r + "\"";
}

bool SameShown(const std::string& Ours, const std::string& Theirs)
{
    double a = 0, b = 0;
    // A relative tolerance of 1e-12 lets number texts printed differently by the engines, such as
    // 0.30000000000000004 and 0.3, count as equal.
    if (TextToNumber(Ours, a) && TextToNumber(Theirs, b))
        return a == b || std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
    return Ours == Theirs;
}

class FormulaOracle : public ::testing::Test {
protected:
    void SetUp() override
    {
        // PENDREL_SOURCE_DIR is supplied by the build; the engines are looked for under
        // tests/oracle.
        Modules = std::string(PENDREL_SOURCE_DIR) + "/tests/oracle/node_modules";
        if (!std::filesystem::exists(Modules + "/hyperformula") ||
            !std::filesystem::exists(Modules + "/@formulajs/formulajs")) {
            // Skipping in SetUp keeps the test body from running.
            GTEST_SKIP() << "hyperformula or @formulajs/formulajs not installed in tests/oracle (npm install --prefix tests/oracle)";
        }
        std::string out;
        // A trivial script shows that node runs before the real one is built.
        if (!RunNode("console.log('ok')", out))
            GTEST_SKIP() << "node not available";
    }
    std::string Modules;
};

TEST_F(FormulaOracle, FunctionsAgree)
{
    FormulaBook B;
    // Our book gets the same data block that the engines receive below.
    for (const auto& d : kData)
        B.Set(d.Cell, d.Text);
    std::vector<std::string> ours;
    for (std::string f : kAgreeing)
        ours.push_back(B.Eval(f.rfind("fj:", 0) == 0 ? f.substr(3) : f, "Z100"));
    // The sheet for the engines: the data block, then one formula per row of column Z.
    std::string script = "const req = require('module').createRequire(" + JsString(Modules + "/../package.json") + ");\n" +
                         "const { HyperFormula } = req('hyperformula');\n" +
                         "const fj = req('@formulajs/formulajs');\n" +
                         "const formulas = [";
    for (const char* f : kAgreeing)
        script += JsString(f) + ",";
    // Eight rows cover data rows 0 to 6, which are A1 to A7.
    script += "];\nconst data = [];\nfor (let i = 0; i < 8; i++) data.push([]);\n";
    for (const auto& d : kData)
        script += "data[" + std::to_string(FormulaBook::RowOf(d.Cell)) + "][" +
                  std::to_string(FormulaBook::ColOf(d.Cell)) + "] = " + d.Js + ";\n";
    // Formula i sits in column D at row 10+i, below the three data columns. hfText turns bare TRUE
    // and FALSE into calls. shown maps #NAME? to our #NAME!. second runs a single call with
    // literal arguments through the second engine; it is used for fj: cases and when the first
    // engine reports an unknown name.
    script += R"JS(
const sheet = data.map(r => { const a = []; for (let c = 0; c < 3; c++) a.push(r[c] === undefined ? null : r[c]); return a; });
// Truth literals are calls there.
const hfText = f => f.replace(/\b(TRUE|FALSE)\b(?!\()/g, '$1()');
formulas.forEach((f, i) => { while (sheet.length <= 10 + i) sheet.push([null, null, null]); sheet[10 + i][3] = f.startsWith('fj:') ? null : hfText(f); });
const hf = HyperFormula.buildFromArray(sheet, { licenseKey: 'gpl-v3', nullDate: { year: 1899, month: 12, day: 30 }, smartRounding: false });
function shown(v) {
  if (v === null || v === undefined) return '';
  if (typeof v === 'boolean') return v ? 'TRUE' : 'FALSE';
  if (typeof v === 'number') return String(v);
  if (typeof v === 'object' && v.value !== undefined) return v.value === '#NAME?' ? '#NAME!' : v.value;
  return String(v);
}
// A call of literal arguments the first engine does not know goes to the second.
function second(f) {
  const m = /^=([A-Z0-9]+)\((.*)\)$/.exec(f);
  if (!m || !fj[m[1]]) return null;
  try {
    const args = eval('[' + m[2].replace(/TRUE/g, 'true').replace(/FALSE/g, 'false') + ']');
    const v = fj[m[1]](...args);
    if (v instanceof Error) return v.message;
    return shown(v);
  } catch (e) { return null; }
}
formulas.forEach((f, i) => {
  let s;
  if (f.startsWith('fj:')) s = second(f.substring(3));
  else {
    s = shown(hf.getCellValue({ sheet: 0, col: 3, row: 10 + i }));
    if (s === '#NAME!') { const t = second(f); if (t !== null) s = t; }
  }
  console.log(JSON.stringify(s));
});
)JS";
    std::string out;
    // Unlike the probe in SetUp, a failed run here fails the test.
    ASSERT_TRUE(RunNode(script, out));
    std::istringstream lines(out);
    std::string line;
    size_t i = 0;
    int differences = 0;
    // Our results and the printed lines both follow the order of kAgreeing, so index i pairs them
    // up.
    while (std::getline(lines, line) && i < ours.size()) {
        std::string theirs = line.size() >= 2 ? line.substr(1, line.size() - 2) : line;
        if (!SameShown(ours[i], theirs)) {
            ++differences;
            ADD_FAILURE() << kAgreeing[i] << ": ours " << ours[i] << ", theirs " << theirs;
        }
        ++i;
    }
    EXPECT_EQ(i, ours.size());
    EXPECT_EQ(differences, 0);
}

// A plain TEST rather than the fixture, so it runs even when node or the engines are missing.
TEST(FormulaOracleKnown, ExpectedDifferencesHoldOnOurSide)
{
    FormulaBook B;
    // Same data as FunctionsAgree, so ranges such as A1:A4 mean the same in both tests.
    for (const auto& d : kData)
        B.Set(d.Cell, d.Text);
    for (const auto& k : kKnown)
        EXPECT_EQ(B.Eval(k.Formula, "Z100"), k.Ours) << k.Formula;
}

} // namespace
} // namespace pendrel

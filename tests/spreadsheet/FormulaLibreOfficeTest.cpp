// Formula sheets recalculated by a headless office suite through its Python bridge and compared (skipped when missing).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FormulaFixture.h"
#include "spreadsheet/data/sxSSUtils.h"
#include "tests/platform/ProgramRun.h"

namespace pendrel {
namespace {

using test::FormulaBook;

// A fixed interpreter path, whose existence is checked before anything runs.
const char* const kPython = "/usr/bin/python3";

// Reads JSON {"sheets": [...], "cells": [[page, col, row, text]], "read": [[page, col, row]]} and prints
// one JSON text per read cell.
const char* const kBridge = R"PY(
import json, os, subprocess, sys, tempfile, time
import uno
from com.sun.star.beans import PropertyValue
data = json.load(open(sys.argv[1]))
profile = tempfile.mkdtemp()
pipe = "pendrel_oracle_%d" % os.getpid()
office = subprocess.Popen(["soffice", "--headless", "--invisible", "--nologo", "--norestore", "--nodefault",
                           "-env:UserInstallation=file://" + profile, "--accept=pipe,name=%s;urp;" % pipe],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
try:
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    ctx = None
    for i in range(240):
        try:
            ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
            break
        except Exception:
            time.sleep(0.5)
    desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
    hidden = PropertyValue()
    hidden.Name = "Hidden"
    hidden.Value = True
    doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (hidden,))
    sheets = doc.Sheets
    while sheets.Count < len(data["sheets"]):
        sheets.insertNewByName("tmp%d" % sheets.Count, sheets.Count)
    for i, name in enumerate(data["sheets"]):
        sheets.getByIndex(i).Name = name
    doc.enableAutomaticCalculation(False)
    # One call per column: the bridge is slow per cell.
    columns = {}
    for page, col, row, text in data["cells"]:
        columns.setdefault((page, col), {})[row] = text
    for (page, col), rows in columns.items():
        lo, hi = min(rows), max(rows)
        block = tuple((rows.get(r, ""),) for r in range(lo, hi + 1))
        sheets.getByIndex(page).getCellRangeByPosition(col, lo, col, hi).setFormulaArray(block)
    doc.calculateAll()
    errors = {532: "#DIV/0!", 519: "#VALUE!", 503: "#NUM!", 524: "#REF!", 502: "#NUM!"}
    for page, col, row in data["read"]:
        cell = sheets.getByIndex(page).getCellByPosition(col, row)
        err = cell.getError()
        if err:
            print(json.dumps(errors.get(err, "Err:%d" % err)))
        elif cell.getString() in ("TRUE", "FALSE"):
            print(json.dumps(cell.getString()))
        elif cell.FormulaResultType2 == 1 or cell.getType().value == "VALUE":
            print(json.dumps(repr(cell.getValue())))
        else:
            print(json.dumps(cell.getString()))
    doc.close(True)
finally:
    office.terminate()
)PY";


std::string Json(const std::string& s)
{
    // Quotes s as a JSON string, escaping only quotes and backslashes, which is enough for the
    // formula texts built in this test.
    std::string r = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            r += '\\';
        r += c;
    }
    return r + "\"";
}

// Our formula text in the suite's own grammar: ";" between arguments, "$Sheet.A1" for other pages.
std::string TheirText(std::string f)
{
    std::string r;
    bool inString = false;
    for (size_t i = 0; i < f.size(); ++i) {
        char c = f[i];
        // A quote flips the in-string state, so commas inside literals stay as they are:
        // =IF(A2>1,"big","small") becomes =IF(A2>1;"big";"small").
        if (c == '"')
            inString = !inString;
        if (!inString && c == ',') {
            r += ';';
            continue;
        }
        r += c;
    }
    // Only the two page names this test uses are rewritten, so =SUM(Sheet2!A1:B10) becomes
    // =SUM($Sheet2.A1:B10).
    for (const char* page : {"Sheet1", "Sheet2"}) {
        std::string from = std::string(page) + "!", to = std::string("$") + page + ".";
        size_t at = 0;
        while ((at = r.find(from, at)) != std::string::npos) {
            r.replace(at, from.size(), to);
            // The search resumes after the inserted text, so that text is never matched again.
            at += to.size();
        }
    }
    return r;
}

bool SameShown(const std::string& Ours, const std::string& Theirs)
{
    double a = 0, b = 0;
    // Two numbers agree within a relative 1e-12, so a printed 2001.0 matches our 2001 and tiny
    // rounding gaps pass. Anything that is not two numbers must match exactly as text.
    if (TextToNumber(Ours, a) && TextToNumber(Theirs, b))
        return a == b || std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
    return Ours == Theirs;
}

TEST(FormulaOracleLibreOffice, GeneratedSheetsAgree)
{
    // Each missing piece skips the test instead of failing it.
    if (!std::filesystem::exists(kPython)) {
        GTEST_SKIP() << "python3 not available";
    }
    std::string probe;
    // probe only collects output; the checks depend only on whether both commands ran.
    if (!RunProgram({kPython, "-c", "import uno"}, &probe, true) || !RunProgram({"soffice", "--version"}, &probe, true))
        GTEST_SKIP() << "LibreOffice headless or its Python bridge not installed (libreoffice-calc-nogui, python3-uno)";

    // Two pages, Sheet1 and Sheet2, matching the sheet names the bridge gives its document.
    FormulaBook B(2);
    struct Cell {
        int Page, Col, Row;
        std::string Text;
    };
    std::vector<Cell> cells;
    std::vector<Cell> reads;
    // Every cell goes both into our book and into the list sent to the suite, so both sides hold
    // the same texts.
    auto put = [&](int p, int c, int r, const std::string& t) {
        cells.push_back({p, c, r, t});
        B.Page(p).SetCellText(c, r, t);
    };
    // Chain in column A of Sheet1, built bottom-up.
    const int chain = 2000;
    // The text A{k} names row index k-1, so each row adds 1 to the row above it. The column is
    // written from the bottom, so each formula names a cell not yet filled. With 1 in row 0, row
    // 2000 should show 2001.
    for (int k = chain; k >= 1; --k)
        put(0, 0, k, "=A" + std::to_string(k) + "+1");
    put(0, 0, 0, "1");
    reads.push_back({0, 0, chain, {}});
    // Chain in column B built top-down.
    put(0, 1, 0, "3");
    // Written top-down: row k holds 3 + 2k, so row 2000 should show 4003.
    for (int k = 1; k <= chain; ++k)
        put(0, 1, k, "=B" + std::to_string(k) + "*1+2");
    reads.push_back({0, 1, chain, {}});
    // Sheet A, 1000 rows, on Sheet2.
    for (int c = 0; c < 5; ++c)
        put(1, c, 0, std::to_string(c + 1));
    // Column A counts up and B holds 3. Columns C to E are formulas mixing references to row k-1
    // and row k, which gives a long chain of dependencies down the page.
    for (int k = 1; k < 1000; ++k) {
        std::string a = std::to_string(k), a1 = std::to_string(k + 1);
        put(1, 0, k, a1);
        put(1, 1, k, "3");
        put(1, 2, k, "=A" + a + "*A" + a);
        put(1, 3, k, "=C" + a1 + "*A" + a + "+B" + a);
        put(1, 4, k, "=C" + a + "-D" + a + "*D" + a + "+D" + a + "*C" + a + "/7+C" + a + "*C" + a + "*3+7*2");
        // Reads every tenth row and the last nine rows, 991 to 999, to keep the bridge output
        // short.
        if (k % 10 == 0 || k > 990)
            for (int c = 2; c < 5; ++c)
                reads.push_back({1, c, k, {}});
    }
    // References between pages and a few functions.
    const char* const formulas[] = {"=Sheet2!A5*2", "=SUM(Sheet2!A1:B10)", "=Sheet1!A2+Sheet2!C3", "=SUM(A1:A10)",
                                    "=AVERAGE(A1:A4)", "=MAX(Sheet2!C1:C999)", "=ROUND(2.5,0)", "=ROUND(-2.5,0)",
                                    "=MOD(7,3)", "=SQRT(16)", "=1/0", "=SQRT(-1)", "=IF(A2>1,\"big\",\"small\")",
                                    "=CONCATENATE(\"a\",\"b\")", "=LEN(\"abcd\")", "=UPPER(\"ab\")",
                                    "=DATE(2003,5,17)", "=YEAR(37758)", "=WEEKDAY(37758)", "=TIME(12,30,0)",
                                    "=ABS(-3)", "=EXP(1)", "=LN(10)", "=PI()", "=SIN(1)", "=ATAN2(1,2)",
                                    "=CEILING(2.5,1)", "=FLOOR(7,2)", "=EVEN(1.5)", "=ODD(2)", "=FACT(5)",
                                    "=POWER(2,10)", "=SUMSQ(2,3)", "=COUNTA(A1:A3)", "=-2^2", "=2^3^2", "=1+2=3"};
    // The formulas go down column F of Sheet1, one per row from row 0.
    int row = 0;
    for (const char* f : formulas) {
        put(0, 5, row, f);
        reads.push_back({0, 5, row, {}});
        ++row;
    }
    // Our results are computed once here; the comparison below only reads them.
    B.Cache->RecalcAll();
    EXPECT_TRUE(B.Messages.empty());

    std::string dir = std::filesystem::temp_directory_path().string();
    // The process id in both file names keeps concurrent runs apart.
    std::string json = dir + "/pendrel-lo-" + std::to_string(::getpid()) + ".json";
    std::string py = dir + "/pendrel-lo-" + std::to_string(::getpid()) + ".py";
    {
        std::ofstream f(json);
        // Builds the input the bridge expects, with each text first converted to the suite's
        // grammar.
        f << "{\"sheets\": [\"Sheet1\", \"Sheet2\"], \"cells\": [";
        for (size_t i = 0; i < cells.size(); ++i)
            f << (i ? "," : "") << "[" << cells[i].Page << "," << cells[i].Col << "," << cells[i].Row << ","
              << Json(TheirText(cells[i].Text)) << "]";
        f << "], \"read\": [";
        for (size_t i = 0; i < reads.size(); ++i)
            f << (i ? "," : "") << "[" << reads[i].Page << "," << reads[i].Col << "," << reads[i].Row << "]";
        f << "]}";
    }
    std::ofstream(py) << kBridge;
    std::string out;
    bool ran = RunProgram({kPython, py, json}, &out, true);
    // Both files are removed before the assertion, so they do not stay behind when the run fails.
    std::remove(json.c_str());
    std::remove(py.c_str());
    ASSERT_TRUE(ran) << out;
    std::istringstream lines(out);
    std::string line;
    size_t i = 0;
    int differences = 0;
    // The bridge prints one JSON string per read cell, in the order of reads; the loop stops at
    // whichever list ends first.
    while (std::getline(lines, line) && i < reads.size()) {
        // Drops the surrounding quotes without undoing escapes; a line shorter than two characters
        // is taken as it is.
        std::string theirs = line.size() >= 2 ? line.substr(1, line.size() - 2) : line;
        const Cell& c = reads[i++];
        // Reads our shown text at that position without recalculating.
        uint32_t h = B.Cache->HandleAt(c.Page, c.Col, c.Row);
        std::string ours = B.Cache->DisplayText(h, false);
        // Every difference is counted, but only the first 20 are reported.
        if (!SameShown(ours, theirs) && ++differences <= 20)
            ADD_FAILURE() << "page " << c.Page << " col " << c.Col << " row " << c.Row << ": ours " << ours
                          << ", theirs " << theirs;
    }
    // Fewer lines than reads means the bridge stopped before the end.
    EXPECT_EQ(i, reads.size());
    EXPECT_EQ(differences, 0);
}

} // namespace
} // namespace pendrel

// Number formats against an outside reference formatter (the npm package ssf, run in Node).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "SSFakes.h"
#include "spreadsheet/data/sxSSUtils.h"

namespace pendrel {
namespace {

namespace fs = std::filesystem;

// Index is the format number given to ValueToText, and Picture is what the reference formatter
// receives; Scale and Decimals are used only by Clean.
struct TOracleFormat {
    int Index;
    const char* Picture;
    double Scale;  // 100 for percent
    int Decimals;  // -1: scientific with two mantissa decimals
};

// The order here sets the order of both the job's formats and the expected output lines.
const TOracleFormat OracleFormats[] = {{1, "0", 1, 0},       {2, "0.00", 1, 2}, {3, "#,##0", 1, 0},
                                       {4, "#,##0.00", 1, 2}, {9, "0%", 100, 0}, {10, "0.00%", 100, 2},
                                       {11, "0.00E+00", 1, -1}};

// Far from a decimal tie and not rounding to zero under every format.
// Ties count as seen through 15 significant digits, where our formats round.
bool Clean(double V)
{
    // "%.14e" keeps one digit before the point and 14 after, which is 15 significant digits; the
    // tie check runs on that rounded value.
    char Buf[40];
    std::snprintf(Buf, sizeof Buf, "%.14e", V);
    V = std::strtod(Buf, nullptr);
    for (const TOracleFormat& F : OracleFormats) {
        double X = std::fabs(V) * F.Scale;
        // Normalises the value to [1, 10) and scales by 100 for two mantissa decimals, so 12345
        // becomes 1.2345 and then 123.45.
        if (F.Decimals < 0)
            X = X / std::pow(10.0, std::floor(std::log10(X))) * 100;
        else
            X *= std::pow(10.0, F.Decimals);
        // Rejects values that would show as zero, for example 0.004 under "0.00" gives 0.4.
        if (X < 1)
            return false;
        const double Frac = X - std::floor(X);
        // Rejects values within 0.01 of a half, for example 2.505 under "0.00" gives 250.5.
        if (std::fabs(Frac - 0.5) < 0.01)
            return false;
    }
    return true;
}

std::string Quote(const std::string& S) { return "\"" + S + "\""; }

TEST(SSOracle, FormatsMatchTheReference)
{
    const fs::path Dir = fs::path(PENDREL_SOURCE_DIR) / "tests" / "oracle";
    // Skips the test when either the ssf package or node is missing.
    if (!fs::exists(Dir / "node_modules" / "ssf") || std::system("node --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ssf not installed";
    TLocaleScope Scope(test::PinnedLocale());
    // A fixed seed makes the same value set on every run.
    std::mt19937_64 Rng(20261213);
    std::uniform_real_distribution<double> Mantissa(1.0, 10.0);
    // Magnitudes range from 1e-2 up to just under 1e9, with a random sign.
    std::uniform_int_distribution<int> Exponent(-2, 8), Sign(0, 1);
    std::vector<double> Values;
    // Rejection sampling continues until 10000 values pass Clean.
    while (Values.size() < 10000) {
        double V = Mantissa(Rng) * std::pow(10.0, Exponent(Rng));
        if (Sign(Rng))
            V = -V;
        if (Clean(V))
            Values.push_back(V);
    }
    std::ostringstream Job;
    Job << "{\"formats\":[";
    for (size_t i = 0; i < std::size(OracleFormats); ++i)
        Job << (i ? "," : "") << Quote(OracleFormats[i].Picture);
    Job << "],\"values\":[";
    char Buf[64];
    for (size_t i = 0; i < Values.size(); ++i) {
        // "%.17g" writes each double with enough digits to read back exactly.
        std::snprintf(Buf, sizeof Buf, "%.17g", Values[i]);
        Job << (i ? "," : "") << Buf;
    }
    Job << "]}";
    // The process id in the name keeps parallel runs from sharing one job file.
    const fs::path In = fs::temp_directory_path() / ("pendrel_ssf_" + std::to_string(::getpid()) + ".json");
    std::ofstream(In) << Job.str();
    // The script reads the JSON job on stdin, and its stdout is collected in 64-byte chunks.
    const std::string Cmd = "node \"" + (Dir / "ssf_format.js").string() + "\" < \"" + In.string() + "\"";
    FILE* P = popen(Cmd.c_str(), "r");
    ASSERT_NE(P, nullptr);
    std::string Out;
    while (fgets(Buf, sizeof Buf, P))
        Out += Buf;
    const int Status = pclose(P);
    fs::remove(In);
    ASSERT_EQ(Status, 0) << "node failed";
    std::istringstream Lines(Out);
    std::string Line;
    int Mismatches = 0;
    // Expects one reference line per format and value, format by format, in table order.
    for (const TOracleFormat& F : OracleFormats)
        for (double V : Values) {
            ASSERT_TRUE(std::getline(Lines, Line)) << "reference output too short";
            TsxSSColor C = 0;
            // The colour output is ignored; only the text is compared.
            const std::string Ours = TsxSSUtils::ValueToText(F.Index, 2, V, C);
            // Every mismatch is counted, but only the first ten are reported.
            if (Ours != Line && ++Mismatches <= 10)
                ADD_FAILURE() << "format " << F.Picture << " value " << V << ": ours " << Ours << ", reference " << Line;
        }
    EXPECT_EQ(Mismatches, 0);
}

} // namespace
} // namespace pendrel

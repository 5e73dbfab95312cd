// Sorting through the sheet: formulas go with their rows, and LibreOffice sorts the same rows into the same order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "SSBookFixture.h"

namespace pendrel {
namespace {

using namespace test;
namespace fs = std::filesystem;

class SSSheetSort : public ::testing::Test, public BookFixture {};

// Rows move whole as records: each formula goes with its row. A relative reference keeps its distance
// (a row's own cells stay its own), an absolute one its cell; every formula survives and recalculates.
TEST_F(SSSheetSort, FormulasMoveWithTheirRows)
{
    const char* Rows[][3] = {{"c", "3", "=B1*2+$E$1"}, {"a", "1", "=B2*2+$E$1"}, {"b", "2", "=B3*2+$E$1"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            Set(std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1), Rows[r][c]);
    Set("E1", "100");
    Sheet().Sort({0, 0, 2, 2}, {TsxSSSortDirection::sdAscending});
    EXPECT_EQ(Text("A1") + Text("A2") + Text("A3"), "abc");
    EXPECT_EQ(Text("C1"), "=B1*2+$E$1");
    EXPECT_EQ(Text("C3"), "=B3*2+$E$1");
    EXPECT_EQ(Value("C1") + " " + Value("C2") + " " + Value("C3"), "102 104 106");
    Set("B2", "10");
    Set("E1", "0");
    EXPECT_EQ(Value("C1") + " " + Value("C2") + " " + Value("C3"), "2 20 6");
    EXPECT_EQ(Book.FormulasCache().FormulaCount(), 3);
}

int Shell(const std::string& Command, std::string& Out)
{
    Out.clear();
    FILE* P = popen((Command + " 2>&1").c_str(), "r");
    if (!P)
        return -1;
    char Buf[4096];
    size_t N;
    while ((N = fread(Buf, 1, sizeof Buf, P)) > 0)
        Out.append(Buf, N);
    return pclose(P);
}

std::string Quote(const fs::path& P) { return "'" + P.string() + "'"; }

// A letter key with repeats (mixed case, compared without case) and a distinct number key: LibreOffice
// Calc, driven through UNO, puts the rows in the same order as the sheet's sort (letters ascending, numbers
// descending within a letter key).
TEST_F(SSSheetSort, LibreOfficeSortsIntoTheSameRowOrder)
{
    std::string Out;
    if (Shell("command -v soffice && /usr/bin/python3 -c 'import uno'", Out) != 0)
        GTEST_SKIP() << "LibreOffice (soffice) or python3-uno not installed";
    const char* Words[] = {"apple", "Berry", "cherry", "Date", "elder", "FIG", "grape", "hazel", "Iris", "juniper"};
    constexpr int Rows = 300;
    std::mt19937 Rng(5);
    std::vector<int> Numbers(Rows * 7);
    for (size_t i = 0; i < Numbers.size(); ++i)
        Numbers[i] = static_cast<int>(i);
    std::shuffle(Numbers.begin(), Numbers.end(), Rng);
    const fs::path Dir = fs::temp_directory_path() / ("pendrel-sort-oracle-" + std::to_string(::getpid()));
    fs::create_directories(Dir);
    {
        std::ofstream F(Dir / "in.tsv");
        for (int r = 0; r < Rows; ++r) {
            const std::string Key = Words[Rng() % 10];
            const std::string Number = std::to_string(Numbers[static_cast<size_t>(r)]) + ".5";
            Set("A" + std::to_string(r + 1), Key);
            Set("B" + std::to_string(r + 1), Number);
            Set("C" + std::to_string(r + 1), std::to_string(r));
            F << Key << '\t' << Number << '\t' << r << '\n';
        }
    }
    Sheet().Sort({0, 0, 2, Rows - 1}, {TsxSSSortDirection::sdAscending, TsxSSSortDirection::sdDescending});
    ASSERT_EQ(Shell("/usr/bin/python3 " + Quote(fs::path(PENDREL_SOURCE_DIR) / "tests/oracle/lo_sort.py") + " " +
                        Quote(Dir / "in.tsv") + " " + Quote(Dir / "out.tsv") + " 0a,1d",
                    Out),
              0)
        << Out;
    std::ifstream F(Dir / "out.tsv");
    std::string Line;
    int r = 0;
    for (; std::getline(F, Line) && r < Rows; ++r) {
        // The row's id, the third field, as LibreOffice wrote it ("17.0").
        const std::string Id = Line.substr(Line.rfind('\t') + 1);
        EXPECT_EQ(std::stod(Id), std::stod(Text("C" + std::to_string(r + 1)))) << "row " << r + 1 << ": " << Line;
        if (HasFailure())
            break;
    }
    EXPECT_EQ(r, Rows);
    fs::remove_all(Dir);
}

} // namespace
} // namespace pendrel

// The workbook clipboard on the real X clipboard: copied text read by xclip, private blocks offered by xclip.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "SSBookFixture.h"
#include "X11Input.h"
#include "platform/Clipboard.h"
#include "platform/qt/QtClipboard.h"
#include "spreadsheet/control/sxSSClipboard.h"

namespace pendrel {
namespace {

using namespace test;
using namespace x11test;

// Both paste tests read this fixture, and the disabled writer test below overwrites it.
const std::string GoldenBlock = std::string(PENDREL_FIXTURES) + "/xls/clipboard_block.bin";

// Reads the whole file as raw bytes. A missing or unreadable file gives an empty string, because
// the stream iterator then starts at its end. The tests check for that before offering anything.
std::string ReadFile(const std::string& Path)
{
    std::ifstream In(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

class SSClipboardX11 : public ::testing::Test, public BookFixture {
protected:
    // The clipboard service that was installed before SetUp, as handed back by
    // SetClipboardService; TearDown puts it back.
    std::unique_ptr<IClipboardService> Old;
    std::string Xclip;
    // Both skip checks run before the service is swapped, so a test skipped for want of a display
    // or of xclip never replaces the clipboard service.
    void SetUp() override
    {
        if (!DisplayAvailable())
            GTEST_SKIP() << "no X display (run under xvfb-run -a)";
        Xclip = FindTool("xclip");
        if (Xclip.empty())
            GTEST_SKIP() << "xclip is not installed";
        Old = SetClipboardService(CreateQtClipboard());
    }
    // Puts back the service that SetUp replaced. With no display nothing was swapped, so nothing
    // is restored.
    void TearDown() override
    {
        if (DisplayAvailable())
            SetClipboardService(std::move(Old));
    }
    // Offers Bytes under the private type only, as another process would.
    void Offer(const std::string& Bytes)
    {
        // xclip -i reads from a file path, so the bytes go through a temporary file.
        const std::string Path = testing::TempDir() + "/offered_block.bin";
        std::ofstream(Path, std::ios::binary).write(Bytes.data(), std::streamsize(Bytes.size()));
        // With -t only the private type is offered and no text target. A paste can therefore
        // succeed only by reading the block.
        ASSERT_TRUE(RunTool(Xclip, {"-i", "-selection", "clipboard", "-t", SSClipboardMimeType, Path}).Ok);
        // Gives this process time to see the new clipboard owner before HasFormat is asked.
        Spin(200);
        ASSERT_TRUE(Clipboard().HasFormat(SSClipboardMimeType));
    }
    // Serialises each stored record as "col,row=edit text/format;". Two snapshots match only if no
    // cell's text or stored format changed, and no cell was added or removed. A cell with no style
    // reports format 0.
    std::string State()
    {
        std::string R;
        TsxSSDataStorage& S = Sheet().Storage();
        S.ForEachRecord([&](int C, int Row, const TsxSSCellRec& Rec) {
            R += std::to_string(C) + "," + std::to_string(Row) + "=" + S.GetCellEditText(C, Row) + "/" +
                 std::to_string(Rec.Style ? Rec.Style->Format : 0) + ";";
        });
        return R;
    }
};

TEST_F(SSClipboardX11, CopiedCellsReachOtherProgramsAsTabbedLines)
{
    Set("A1", "a");
    Set("B1", "b");
    Set("A2", "c");
    Set("B2", "d");
    // The rectangle is {Left, Top, Right, Bottom}, zero-based, so this copies A1:B2.
    Sheet().Copy({0, 0, 1, 1}, false);
    // Reads the text back from a separate process, as any other program would.
    const TToolResult Out = RunTool(Xclip, {"-o", "-selection", "clipboard", "-t", "text/plain"});
    ASSERT_TRUE(Out.Ok);
    // The platform clipboard hands text to other programs with LF line ends.
    EXPECT_EQ(Out.Output, "a\tb\nc\td\n");
    // TARGETS lists every offered type. The private type must be among them beside the text.
    const TToolResult Targets = RunTool(Xclip, {"-o", "-selection", "clipboard", "-t", "TARGETS"});
    EXPECT_NE(Targets.Output.find(SSClipboardMimeType), std::string::npos);
}

TEST_F(SSClipboardX11, AnOfferedBlockPastesWithStylesAndFormulas)
{
    // The golden block holds A1 "a" in bold, B1 2 with format 2, A2 =B1*3 with a thick left border, B2 "x".
    const std::string Golden = ReadFile(GoldenBlock);
    ASSERT_FALSE(Golden.empty()) << GoldenBlock;
    Offer(Golden);
    // Pasting onto the single cell C5 ({2,4,2,4}) places the 2x2 block at C5:D6: A1 goes to C5, B1
    // to D5, A2 to C6 and B2 to D6.
    Sheet().Paste({2, 4, 2, 4});
    // Recalc gives the pasted formula its value before the checks read it.
    Book.Recalc();
    EXPECT_EQ(Text("C5"), "a");
    EXPECT_TRUE(Obj("C5")->CellStyle().Font().Style() & sxfsBold);
    EXPECT_EQ(Value("D5"), "2");
    EXPECT_EQ(Obj("D5")->CellStyle().StoredFormat(), 2);
    // The reference moves by the same offset as the cell, two columns and four rows, so B1 becomes
    // D5 and the value is 2*3 = 6.
    EXPECT_EQ(Text("C6"), "=D5*3");
    EXPECT_EQ(Value("C6"), "6");
    EXPECT_EQ(Obj("C6")->CellStyle().Borders().Left().Style(), TsxSSEdgeLineStyle::lsThick);
    EXPECT_EQ(Text("D6"), "x");
}

TEST_F(SSClipboardX11, AMalformedBlockPastesNothing)
{
    const std::string Golden = ReadFile(GoldenBlock);
    ASSERT_FALSE(Golden.empty()) << GoldenBlock;
    // A value already on the paste target, so an unwanted partial paste would show up in the
    // snapshot.
    Set("C5", "keep");
    const std::string Before = State();
    // Dropping the last ten bytes leaves a block that is still offered under the private type,
    // since Offer asserts HasFormat. The paste therefore does see it and must reject it.
    Offer(Golden.substr(0, Golden.size() - 10));
    Sheet().Paste({2, 4, 2, 4});
    EXPECT_EQ(State(), Before);
}

// Writes the golden block from a headless copy (run by hand with --gtest_also_run_disabled_tests).
TEST_F(SSClipboardX11, DISABLED_WriteGolden)
{
    // A headless clipboard keeps the copy inside this process, so GetFormat returns exactly the
    // bytes the copy produced.
    SetClipboardService(std::make_unique<THeadlessClipboard>());
    Set("A1", "a");
    // Each style set here matches the golden block's description in the paste test.
    Obj("A1")->CellStyle().Font().SetStyle(sxfsBold);
    Set("B1", "2");
    Obj("B1")->CellStyle().SetStoredFormat(2);
    Set("A2", "=B1*3");
    Obj("A2")->CellStyle().Borders().Left().SetStyle(TsxSSEdgeLineStyle::lsThick);
    Set("B2", "x");
    Sheet().Copy({0, 0, 1, 1}, false);
    const std::string B = Clipboard().GetFormat(SSClipboardMimeType);
    // Overwrites the fixture that the other tests read.
    std::ofstream(GoldenBlock, std::ios::binary).write(B.data(), std::streamsize(B.size()));
}

} // namespace
} // namespace pendrel

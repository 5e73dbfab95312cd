// Real clipboard input to a rich editor window under X: a rich copy offers RTF to other programs, and
// RTF another program offers pastes with its formats.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "X11Input.h"
#include "editor/rich/EasyRichEdit.h"
#include "platform/Clipboard.h"
#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtEditorHost.h"

using namespace pendrel;
using namespace pendrel::x11test;

namespace {

// A rich editor in a focused window, with the system clipboard installed.
class X11RichClipboard : public ::testing::Test {
protected:
    // The test is skipped when there is no display or either tool is missing, before any clipboard
    // or window state is changed.
    void SetUp() override
    {
        if (!DisplayAvailable())
            GTEST_SKIP() << "no X display: run under xvfb-run";
        Xdotool = FindTool("xdotool");
        Xclip = FindTool("xclip");
        if (Xdotool.empty() || Xclip.empty())
            GTEST_SKIP() << "xdotool or xclip is not installed";
        FSavedClipboard = SetClipboardService(CreateQtClipboard());
        Window = std::make_unique<QWidget>();
        Window->setWindowTitle("pendrel x11 rich clipboard test");
        Window->resize(640, 320);
        // Host is a Qt child of Window, so it is deleted along with Window.
        Host = new TQtEditorHost(Window.get());
        Host->setGeometry(0, 0, 640, 320);
        Host->setFocusPolicy(Qt::StrongFocus);
        Edit = std::make_unique<TEasyRichEdit>();
        Edit->SetHost(Host);
        Window->show();
        Window->activateWindow();
        Host->setFocus();
        Spin(300);
        Wid = std::to_string(Window->winId());
        RunTool(Xdotool, {"windowfocus", "--sync", Wid});
        Host->setFocus();
        Spin(200);
    }
    void TearDown() override
    {
        // The editor is detached from Host before Window is destroyed, since that destroys Host as
        // well.
        if (Edit)
            Edit->SetHost(nullptr);
        Edit.reset();
        Window.reset();
        if (FSavedClipboard || DisplayAvailable())
            SetClipboardService(std::move(FSavedClipboard));
    }
    bool Xdo(const std::vector<std::string>& Args)
    {
        const bool ok = RunTool(Xdotool, Args).Ok;
        Spin(150);
        return ok;
    }
    // BoldAt maps the style index stored at (X, Y) to its font entry. It returns false when there
    // is no entry or the entry lacks fsBold.
    bool BoldAt(int X, int Y)
    {
        const TEasyEditorAttributes* a = Edit->FontEntry(Edit->RichSource().StyleAt(X, Y));
        return a && a->Style().Contains(fsBold);
    }

    std::string Xdotool;
    std::string Xclip;
    std::string Wid;
    std::unique_ptr<QWidget> Window;
    TQtEditorHost* Host = nullptr;
    std::unique_ptr<TEasyRichEdit> Edit;

private:
    std::unique_ptr<IClipboardService> FSavedClipboard;
};

TEST_F(X11RichClipboard, ARichCopyOffersTextAndRtf)
{
    TStringList lines;
    lines.Add("plain bold");
    Edit->SetLines(lines);
    Edit->SetCaretPos({0, 0});
    // Columns 6 to 10 ("bold") are made bold through the current attributes, and then the whole
    // line is selected for the copy.
    Edit->SelectBlock({6, 0, 10, 0}, TEasyBlockMode::bmStream);
    Edit->GetCurrentAttributes().SetStyle({fsBold});
    Edit->SelectBlock({0, 0, 10, 0}, TEasyBlockMode::bmStream);
    ASSERT_TRUE(Xdo({"key", "ctrl+c"}));
    const TToolResult rtf = RunTool(Xclip, {"-o", "-selection", "clipboard", "-t", "text/rtf"});
    ASSERT_TRUE(rtf.Ok);
    // rfind with a start position of 0 only matches at the very beginning, so this checks that the
    // output starts with the RTF header.
    EXPECT_EQ(rtf.Output.rfind("{\\rtf1", 0), 0u) << rtf.Output;
    EXPECT_NE(rtf.Output.find("\\b "), std::string::npos) << rtf.Output;
    const TToolResult text = RunTool(Xclip, {"-o", "-selection", "clipboard"});
    ASSERT_TRUE(text.Ok);
    EXPECT_EQ(text.Output, "plain bold");
}

TEST_F(X11RichClipboard, RtfFromAnotherProgramPastesBold)
{
    TStringList lines;
    lines.Add("[]");
    Edit->SetLines(lines);
    Edit->SetCaretPos({1, 0});
    // The RTF sets "x", then bold "bold", then "y". It is pasted at column 1, between the
    // brackets.
    ASSERT_TRUE(RunTool(Xclip, {"-selection", "clipboard", "-t", "text/rtf", "-i"},
                        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 x{\\b bold}y}")
                    .Ok);
    Spin(300);
    ASSERT_TRUE(Xdo({"key", "ctrl+v"}));
    ASSERT_EQ(Edit->RichSource().GetRawText(0), "[xboldy]");
    // Column 1 holds 'x' and column 6 holds 'y', both plain, while columns 2 through 5 hold the
    // bold word.
    EXPECT_FALSE(BoldAt(1, 0));
    EXPECT_TRUE(BoldAt(2, 0));
    EXPECT_TRUE(BoldAt(5, 0));
    EXPECT_FALSE(BoldAt(6, 0));
}

} // namespace

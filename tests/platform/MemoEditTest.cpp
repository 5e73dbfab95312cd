// The in-place memo: the Qt one off-screen (positions, lines, keys, paste) and the headless one's focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>

#include "platform/EditorHost.h"
#include "platform/MemoEdit.h"
#include "platform/qt/QtEditorHost.h"
#include "platform/qt/QtMemoEdit.h"

namespace pendrel {
namespace {

using namespace vk;

// Recorder logs every client callback as a string so tests can check what arrived and in what
// order; with ConsumeX set it zeroes an 'x' key press, which the memo must then not type.
struct Recorder : IMemoEditClient {
    std::vector<std::string> Events;
    bool ConsumeX = false;
    void Changed() override { Events.push_back("change"); }
    void FocusLost() override { Events.push_back("focus lost"); }
    // The key is logged as its decimal value, so Tab shows up as "down 9".
    void KeyDown(uint16_t& Key, TShiftState) override { Events.push_back("down " + std::to_string(Key)); }
    void KeyPress(char& Key) override
    {
        Events.push_back(std::string("press ") + Key);
        // Setting the key to 0 is how the client consumes a character.
        if (ConsumeX && Key == 'x')
            Key = 0;
    }
};

TEST(MemoEditQt, LinesAndPositionsCountTwoPerBreak)
{
    TQtEditorHost host;
    auto memo = host.CreateMemoEdit();
    ASSERT_NE(memo, nullptr);
    EXPECT_FALSE(memo->Visible());
    memo->SetText("ab\r\ncd\r\nef");
    EXPECT_EQ(memo->LineCount(), 3);
    EXPECT_EQ(memo->Line(1), "cd");
    EXPECT_EQ(memo->Text(), "ab\r\ncd\r\nef");
    memo->SetSelStart(5);  // "ab" CR LF "c|d"
    EXPECT_EQ(memo->CaretPos(), (TPoint{1, 1}));
    EXPECT_EQ(memo->SelStart(), 5);
    // From position 5, four characters cover 'd', CR, LF and 'e'.
    memo->SetSelLength(4);  // "d" CR LF "e"
    EXPECT_EQ(memo->SelLength(), 4);
    // A line set with an embedded break becomes two lines, raising the count from 3 to 4.
    memo->SetLine(0, "a\r\nb");
    EXPECT_EQ(memo->Text(), "a\r\nb\r\ncd\r\nef");
    memo->InsertLine(0, "top");
    // Inserting at LineCount appends after the last line.
    memo->InsertLine(memo->LineCount(), "end");
    EXPECT_EQ(memo->Text(), "top\r\na\r\nb\r\ncd\r\nef\r\nend");
}

TEST(MemoEditQt, KeysGoToTheClientFirstAndConsumedKeysTypeNothing)
{
    TQtEditorHost host;
    host.resize(200, 100);
    auto memo = host.CreateMemoEdit();
    Recorder rec;
    rec.ConsumeX = true;
    memo->SetClient(&rec);
    memo->Show();
    // The cast relies on the Qt host handing out a TQtMemoEdit; its widget takes raw key events.
    auto& w = static_cast<TQtMemoEdit&>(*memo).Widget();
    // An ASCII letter, the consumed 'x', and a two-byte UTF-8 character.
    for (const char* t : {"a", "x", "\xC3\xA9"}) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8(t));
        QApplication::sendEvent(&w, &press);
    }
    EXPECT_EQ(memo->Text(), "a\xE9") << "x was consumed; é arrives in Windows-1252";
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t");
    QApplication::sendEvent(&w, &tab);
    EXPECT_NE(std::find(rec.Events.begin(), rec.Events.end(), "down 9"), rec.Events.end()) << "Tab reaches the memo";
    // Pasted text goes through the Windows-1252 table: the euro sign is in it, the CJK sign is not.
    memo->SetText("");
    QApplication::clipboard()->setText(QString::fromUtf8("\xE2\x82\xAC\xE4\xB8\xAD"));
    w.paste();
    EXPECT_EQ(memo->Text(), "\x80?");
}

TEST(MemoEditHeadless, TakingTheHostsFocusTakesTheMemos)
{
    THeadlessHost host;
    auto memo = host.CreateMemoEdit();
    Recorder rec;
    memo->SetClient(&rec);
    memo->Show();
    memo->SetFocus();
    EXPECT_TRUE(memo->Focused());
    // Memo focus and host focus exclude each other.
    EXPECT_FALSE(host.Focused());
    host.SetFocus();
    EXPECT_FALSE(memo->Focused());
    EXPECT_TRUE(host.Focused());
    // Moving focus to the host reports the memo's loss to the client.
    EXPECT_EQ(rec.Events.back(), "focus lost");
    // Only CR LF splits lines: an empty line between breaks is kept, and a lone CR stays inside
    // its line.
    EXPECT_EQ(SplitMemoText("a\r\n\r\nb\rc"), (std::vector<std::string>{"a", "", "b\rc"}));
}

} // namespace
} // namespace pendrel

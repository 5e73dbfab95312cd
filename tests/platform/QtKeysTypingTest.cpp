// Tests of typed characters and key translation of the Qt window: system keys, the code page, the digit row.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <string>
#include <vector>

#include "platform/Keys.h"
#include "platform/qt/QtEditorHost.h"
#include "platform/qt/QtKeys.h"

using namespace pendrel;

namespace {

TEST(KeysTableTyping, TypedCharacters)
{
    struct Row {
        int Key;
        Qt::KeyboardModifiers Mods;
        QString Text;
        std::optional<uint8_t> Expected;
    };
    const std::vector<Row> rows = {
        {Qt::Key_A, Qt::NoModifier, "a", uint8_t{'a'}},
        // Alt without Ctrl is a system key: nothing typed.
        {Qt::Key_A, Qt::AltModifier, "a", std::nullopt},
        {Qt::Key_Return, Qt::AltModifier, "\r", std::nullopt},
        // Ctrl+Alt (AltGr on some layouts) types its character.
        {Qt::Key_At, Qt::ControlModifier | Qt::AltModifier, "@", uint8_t{'@'}},
        {Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x20AC)), uint8_t{0x80}},
        {Qt::Key_unknown, Qt::NoModifier, QString(QChar(0xE9)), uint8_t{0xE9}},
        // Outside the code page: "?".
        {Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x0100)), uint8_t{'?'}},
        {Qt::Key_unknown, Qt::NoModifier, QString::fromUcs4(U"\U0001F600", 1), uint8_t{'?'}},
        // Controls and DEL never become text.
        {Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x7F)), std::nullopt},
        {Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x85)), std::nullopt},
        {Qt::Key_Left, Qt::NoModifier, "", std::nullopt},
        {Qt::Key_unknown, Qt::NoModifier, "ab", std::nullopt},
    };
    for (const Row& r : rows)
        EXPECT_EQ(TypedChar(r.Key, r.Mods, r.Text), r.Expected) << r.Text.toStdString();
}

TEST(KeysTableTyping, CommittedCharacters)
{
    EXPECT_EQ(CommittedChar(U'\u00E9'), uint8_t{0xE9});
    EXPECT_EQ(CommittedChar(U'\u20AC'), uint8_t{0x80});
    EXPECT_EQ(CommittedChar(U'\u4E00'), uint8_t{'?'});
    EXPECT_EQ(CommittedChar(U'\n'), std::nullopt);
    EXPECT_EQ(CommittedChar(0x110000), std::nullopt);
}

TEST(KeysTableTyping, DigitRowByKeycodeAndUsSymbols)
{
    // A layout whose Shift+3 is not "#": the X11 keycode names the digit.
    TVirtualKey v = KeyEventToVirtualKey(Qt::Key_section, Qt::ShiftModifier | Qt::ControlModifier, 12);
    EXPECT_EQ(v.Key, '3');
    EXPECT_TRUE(v.Shift.Contains(ssCtrl));
    EXPECT_EQ(KeyEventToVirtualKey(Qt::Key_unknown, Qt::NoModifier, 19).Key, '0');
    EXPECT_EQ(KeyEventToVirtualKey(Qt::Key_unknown, Qt::NoModifier, 20).Key, 0);
    // A known key keeps its own translation whatever the keycode.
    EXPECT_EQ(KeyEventToVirtualKey(Qt::Key_NumberSign, Qt::ShiftModifier, 12).Key, '3');
    EXPECT_EQ(KeyEventToVirtualKey(Qt::Key_A, Qt::NoModifier, 12).Key, 'A');
    EXPECT_EQ(KeyEventToVirtualKey(Qt::Key_BraceLeft, Qt::ShiftModifier, 34).Key, 219);
    EXPECT_EQ(KeyEventToVirtualKey(Qt::Key_BraceRight, Qt::ShiftModifier, 35).Key, 221);
    EXPECT_EQ(KeyEventToVirtualKey(Qt::Key_Asterisk, Qt::KeypadModifier, 63).Key, 106);
    EXPECT_EQ(KeyEventToVirtualKey(Qt::Key_Plus, Qt::KeypadModifier, 86).Key, 107);
    EXPECT_EQ(KeyEventToVirtualKey(Qt::Key_Minus, Qt::KeypadModifier, 82).Key, 109);
    // The key that types "[" answers 219 without shift keys.
    EXPECT_EQ(VkKeyScan('['), 219);
}

// A client that records keys and characters and wants no returns.
struct TTypingClient : IEditorHostClient {
    std::vector<std::string> Keys;
    void KeyDown(uint16_t& Key, TShiftState) override { Keys.push_back("down " + std::to_string(Key)); }
    void KeyPress(char& Key) override { Keys.push_back("char " + std::to_string(static_cast<uint8_t>(Key))); }
    bool WantReturns() const override { return false; }
};

TEST(QtHostTyping, SystemKeysTypeNothingAndEnterGoesToTheParent)
{
    TQtEditorHost host;
    TTypingClient client;
    host.SetClient(&client);
    QKeyEvent euro(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x0101)));
    QApplication::sendEvent(&host, &euro);
    EXPECT_EQ(client.Keys, (std::vector<std::string>{"char 63"}));
    client.Keys.clear();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(&host, &enter);
    EXPECT_EQ(client.Keys, (std::vector<std::string>{"down 13"}));
    EXPECT_FALSE(enter.isAccepted());
    host.SetClient(nullptr);
}

} // namespace

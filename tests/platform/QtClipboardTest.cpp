// Tests of the system clipboard through Qt: text, the editor block marker and foreign content.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <string>
#include <unistd.h>

#include "platform/Clipboard.h"
#include "platform/qt/QtClipboard.h"

using namespace pendrel;

namespace {

TEST(ShellQtClipboard, EditorTextCarriesTheBlockModeAndCp1252Text)
{
    auto board = CreateQtClipboard();
    board->SetEditorText("caf\xE9\r\n\x80", 2);
    ASSERT_TRUE(board->HasText());
    EXPECT_EQ(board->GetText(), "caf\xE9\n\x80");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("caf\u00E9\n\u20AC"));
    uint8_t mode = 0;
    EXPECT_TRUE(board->IsOwnText(mode));
    EXPECT_EQ(mode, 2);
}

TEST(ShellQtClipboard, LineBreaksGoOutAsLf)
{
    struct Case {
        const char* In;
        const char* Out;
    } const cases[] = {
        {"a\r\nb", "a\nb"},       {"a\rb", "a\nb"},     {"a\nb", "a\nb"},
        {"a\r\n\r\nb\r", "a\n\nb\n"}, {"\r\r\n\n", "\n\n\n"}, {"no break", "no break"},
    };
    auto board = CreateQtClipboard();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.In);
        board->SetText(c.In);
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), c.Out);
        board->SetEditorText(c.In, 1);
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), c.Out);
    }
}

TEST(ShellQtClipboard, PlainTextAndOtherProcessesAreForeign)
{
    auto board = CreateQtClipboard();
    uint8_t mode = 0;
    board->SetText("plain");
    EXPECT_FALSE(board->IsOwnText(mode));
    EXPECT_EQ(board->GetText(), "plain");

    auto data = new QMimeData;  // the clipboard takes ownership
    data->setText("theirs");
    data->setData(EditorBlockMimeType, QByteArray::fromStdString(std::to_string(::getpid() + 1) + " 2"));
    QGuiApplication::clipboard()->setMimeData(data);
    EXPECT_TRUE(board->HasText());
    EXPECT_FALSE(board->IsOwnText(mode));
}

TEST(ShellQtClipboard, AnImageIsNoTextAndClearEmpties)
{
    auto board = CreateQtClipboard();
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(image);
    EXPECT_FALSE(board->HasText());
    EXPECT_EQ(board->GetText(), "");
    board->SetText("x");
    board->Clear();
    EXPECT_FALSE(board->HasText());
}

TEST(ShellQtClipboard, TheDefaultClipboardIsTheSystemOneUnderAGuiApplication)
{
    Clipboard().SetText("through the default");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("through the default"));
}

} // namespace

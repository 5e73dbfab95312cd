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

// SetEditorText turns CRLF into LF and maps the cp1252 bytes 0xE9 and 0x80 to é and € on the
// system clipboard. GetText maps them back to bytes. The block marker lets IsOwnText report the
// mode that was passed in, here 2.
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
    // Every break becomes one LF. A lone CR, a CRLF pair and a lone LF each count once, so
    // "\r\r\n\n" gives three LFs.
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
        // Both writers normalise breaks the same way.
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
    // Plain SetText writes no block marker, so the text does not count as the editor's own.
    board->SetText("plain");
    EXPECT_FALSE(board->IsOwnText(mode));
    EXPECT_EQ(board->GetText(), "plain");

    // IsOwnText fails here because the marker names a different pid, own pid plus one, with mode 2
    // after the space.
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
    // The clipboard holds only an image. It therefore reports no text, and GetText yields an empty
    // string rather than failing.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(image);
    EXPECT_FALSE(board->HasText());
    EXPECT_EQ(board->GetText(), "");
    board->SetText("x");
    board->Clear();
    EXPECT_FALSE(board->HasText());
}

// A write of text plus named formats, read back through the interface, on both clipboards.
void CheckTextAndFormats(IClipboardService& Board)
{
    // The value contains NUL bytes, so it is built with an explicit length of 6. Formats are
    // compared as byte strings.
    const std::string binary("\x00\x01\xFFzz\x00", 6);
    // A format written under "text/rtf" also answers HasRtf and GetRtf.
    Board.SetTextAndFormats("caf\xE9", {{"application/x-pendrel-spreadsheet", binary}, {"text/rtf", "{\\rtf1 x}"}});
    EXPECT_EQ(Board.GetText(), "caf\xE9");
    EXPECT_TRUE(Board.HasFormat("application/x-pendrel-spreadsheet"));
    EXPECT_EQ(Board.GetFormat("application/x-pendrel-spreadsheet"), binary);
    EXPECT_TRUE(Board.HasRtf());
    EXPECT_EQ(Board.GetRtf(), "{\\rtf1 x}");
    EXPECT_FALSE(Board.HasFormat("image/png"));
    EXPECT_EQ(Board.GetFormat("image/png"), "");
    uint8_t mode = 0;
    // Writing formats adds no block marker.
    EXPECT_FALSE(Board.IsOwnText(mode));

    // Plain text replaces every format of the earlier write.
    Board.SetText("plain");
    EXPECT_FALSE(Board.HasFormat("application/x-pendrel-spreadsheet"));
    EXPECT_FALSE(Board.HasRtf());
    EXPECT_EQ(Board.GetRtf(), "");

    // One trailing zero byte of RTF is stripped; an empty format is still offered.
    Board.SetTextAndRtf("t", std::string("{\\rtf1 y}\0", 10));
    EXPECT_EQ(Board.GetRtf(), "{\\rtf1 y}");
    Board.SetTextAndFormats("t", {{"application/x-empty", ""}});
    EXPECT_TRUE(Board.HasFormat("application/x-empty"));
    EXPECT_EQ(Board.GetFormat("application/x-empty"), "");
    Board.Clear();
    EXPECT_FALSE(Board.HasFormat("application/x-empty"));
}

// The same checks run against the system clipboard and against THeadlessClipboard.
TEST(ShellQtClipboard, TextAndNamedFormatsInOneWrite)
{
    auto board = CreateQtClipboard();
    CheckTextAndFormats(*board);
}

TEST(ShellQtClipboard, RtfOfOtherProgramsIsReadUnderEachType)
{
    auto board = CreateQtClipboard();
    // RTF from other programs is found under any of these three types. No text was set, so HasText
    // is false.
    for (const char* type : {"text/rtf", "text/richtext", "application/rtf"}) {
        SCOPED_TRACE(type);
        auto data = new QMimeData;  // the clipboard takes ownership
        data->setData(type, QByteArray("{\\rtf1 theirs}"));
        QGuiApplication::clipboard()->setMimeData(data);
        EXPECT_TRUE(board->HasRtf());
        EXPECT_EQ(board->GetRtf(), "{\\rtf1 theirs}");
        EXPECT_FALSE(board->HasText());
    }
    // The clipboard's own RTF goes out under "text/rtf", next to the plain text.
    board->SetTextAndRtf("x", "{\\rtf1 ours}");
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data("text/rtf").toStdString(), "{\\rtf1 ours}");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("x"));
}

TEST(ShellHeadlessClipboard, TextAndNamedFormatsInOneWrite)
{
    THeadlessClipboard board;
    CheckTextAndFormats(board);
    // SetFormatsOnly offers formats with no text at all.
    board.SetFormatsOnly({{"application/rtf", "{\\rtf1 z}"}});
    EXPECT_FALSE(board.HasText());
    EXPECT_EQ(board.GetRtf(), "{\\rtf1 z}");
    // The block marker answers HasFormat while Formats stays empty, so the marker is kept apart
    // from the named formats. The earlier RTF is gone.
    board.SetEditorText("e", 1);
    EXPECT_TRUE(board.HasFormat(EditorBlockMimeType));
    EXPECT_FALSE(board.HasRtf());
    EXPECT_EQ(board.Formats.size(), 0u);
}

TEST(ShellQtClipboard, TheDefaultClipboardIsTheSystemOneUnderAGuiApplication)
{
    // Clipboard() with no setup writes through to QGuiApplication::clipboard().
    Clipboard().SetText("through the default");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString("through the default"));
}

} // namespace

// The Qt in-place memo: a borderless, unwrapped plain-text child of a host window.
#include "platform/qt/QtMemoEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPalette>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>

#include "platform/Guard.h"
#include "platform/qt/QtGraphics.h"
#include "platform/qt/QtKeys.h"
#include "platform/qt/QtText.h"

namespace pendrel {

class TQtMemoWidget : public QPlainTextEdit {
public:
    explicit TQtMemoWidget(QWidget* Parent) : QPlainTextEdit(Parent)
    {
        setFrameStyle(QFrame::NoFrame);
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setTabChangesFocus(false);
        document()->setDocumentMargin(0);
        // The memo starts hidden until Show.
        hide();
        // Every edit, including SetText and SetLine, notifies the client through the guard.
        connect(this, &QPlainTextEdit::textChanged, this, [this] {
            if (Client)
                Guard([&] { Client->Changed(); });
        });
    }
    IMemoEditClient* Client = nullptr;

protected:
    // Without this, QWidget::event would use Tab and Backtab to move focus before keyPressEvent
    // ever saw them.
    bool event(QEvent* E) override
    {
        // Tab and Backtab reach the memo instead of moving the focus.
        if (E->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(E);
            if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
                keyPressEvent(k);
                return true;
            }
        }
        return QPlainTextEdit::event(E);
    }
    void keyPressEvent(QKeyEvent* E) override
    {
        // The client sees the virtual key first and the character second. If the key was nonzero
        // and reads zero after the client call, the event is consumed and no character is
        // produced.
        const TVirtualKey v = KeyEventToVirtualKey(*E);
        uint16_t key = v.Key;
        if (key && Client)
            Guard([&] { Client->KeyDown(key, v.Shift); });
        if (v.Key && key == 0) {
            E->accept();
            return;
        }
        if (std::optional<uint8_t> ch = KeyPressChar(*E)) {
            char c = static_cast<char>(*ch);
            if (Client)
                Guard([&] { Client->KeyPress(c); });
            // A character that is zero after the client call is consumed without inserting
            // anything.
            if (c == 0) {
                E->accept();
                return;
            }
            const uint8_t b = static_cast<uint8_t>(c);
            if (b >= 32) {
                // The character as the client left it, in Windows-1252.
                textCursor().insertText(ToQString(std::string(1, c)));
                E->accept();
                return;
            }
            // Character 13 (Enter) starts a new line, and 9 inserts a tab. Other control
            // characters, such as Backspace, fall through to QPlainTextEdit.
            if (b == 13) {
                textCursor().insertBlock();
                E->accept();
                return;
            }
            if (b == 9) {
                textCursor().insertText("\t");
                E->accept();
                return;
            }
        }
        QPlainTextEdit::keyPressEvent(E);
        // The memo's keys are its own: one it leaves (a lone Shift, F9) must not reach the window
        // beneath, which would act on it as the control's key while the edit goes on.
        E->accept();
    }
    void keyReleaseEvent(QKeyEvent* E) override
    {
        const TVirtualKey v = KeyEventToVirtualKey(*E);
        uint16_t key = v.Key;
        if (key && Client)
            Guard([&] { Client->KeyUp(key, v.Shift); });
        if (v.Key && key == 0) {
            E->accept();
            return;
        }
        QPlainTextEdit::keyReleaseEvent(E);
        E->accept();
    }
    void focusOutEvent(QFocusEvent* E) override
    {
        QPlainTextEdit::focusOutEvent(E);
        if (Client)
            Guard([&] { Client->FocusLost(); });
    }
    void insertFromMimeData(const QMimeData* Source) override
    {
        // Pasted text through Windows-1252: characters outside it become "?".
        if (Source && Source->hasText())
            textCursor().insertText(ToQString(FromQString(Source->text())));
    }
};

TQtMemoEdit::TQtMemoEdit(QWidget& Parent) : FWidget(new TQtMemoWidget(&Parent)) {}

// The client is cleared before deleting, so signals or focus-out events during teardown reach no
// client.
TQtMemoEdit::~TQtMemoEdit()
{
    FWidget->Client = nullptr;
    delete FWidget;
}

QPlainTextEdit& TQtMemoEdit::Widget() const { return *FWidget; }
void TQtMemoEdit::SetClient(IMemoEditClient* Client) { FWidget->Client = Client; }
int TQtMemoEdit::LineCount() const { return FWidget->document()->blockCount(); }

std::string TQtMemoEdit::Line(int Index) const
{
    // An index outside the lines gives an empty string.
    const QTextBlock b = FWidget->document()->findBlockByNumber(Index);
    return b.isValid() ? FromQString(b.text()) : std::string();
}

void TQtMemoEdit::SetLine(int Index, const std::string& Text)
{
    // SetLine does nothing for a line that does not exist. Otherwise the whole text of line Index
    // is selected and replaced, and a CR LF in Text is converted to LF, which adds line breaks.
    const QTextBlock b = FWidget->document()->findBlockByNumber(Index);
    if (!b.isValid())
        return;
    QTextCursor c(b);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    QString t = ToQString(Text);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    c.insertText(t);
}

void TQtMemoEdit::InsertLine(int Index, const std::string& Text)
{
    QTextDocument* d = FWidget->document();
    QString t = ToQString(Text);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // An index at or past the end appends a new last line. Otherwise the text plus a break goes in
    // at the start of line Index, pushing the old line down. A negative index counts as 0.
    if (Index >= d->blockCount()) {
        QTextCursor c(d);
        c.movePosition(QTextCursor::End);
        c.insertBlock();
        c.insertText(t);
        return;
    }
    QTextCursor c(d->findBlockByNumber(std::max(Index, 0)));
    c.movePosition(QTextCursor::StartOfBlock);
    c.insertText(t);
    c.insertBlock();
}

// Lines are joined with CR LF and encoded in Windows-1252.
std::string TQtMemoEdit::Text() const
{
    QString t = FWidget->toPlainText();
    t.replace("\n", "\r\n");
    return FromQString(t);
}

void TQtMemoEdit::SetText(const std::string& Text)
{
    QString t = ToQString(Text);
    t.replace("\r\n", "\n");
    FWidget->setPlainText(t);
}

// Our positions count each line break as two characters (CR LF), Qt's as one, so block number n
// adds n. In "ab\ncd", Qt position 4 (before "d") is in block 1 and maps to 5.
int TQtMemoEdit::ToOurs(int QtPos) const
{
    const QTextBlock b = FWidget->document()->findBlock(QtPos);
    return QtPos + (b.isValid() ? b.blockNumber() : 0);
}

int TQtMemoEdit::ToQt(int Ours) const
{
    // Walk the blocks: each break counts two of ours and one of Qt's.
    int ours = 0, qt = 0;
    for (QTextBlock b = FWidget->document()->begin(); b.isValid(); b = b.next()) {
        const int len = b.length() - 1;
        // b.length() includes the separator, so len is the line's text length. With "ab\ncd" and
        // Ours 5, block 0 fails (5 > 2), ours becomes 4 and qt 3, and block 1 gives 3 + 1 = 4. An
        // Ours between CR and LF clamps to the next line's start, and an Ours past the end clamps
        // to the end.
        if (Ours <= ours + len || !b.next().isValid())
            return qt + std::clamp(Ours - ours, 0, len);
        ours += len + 2;
        qt += len + 1;
    }
    return 0;
}

TPoint TQtMemoEdit::CaretPos() const
{
    const QTextCursor c = FWidget->textCursor();
    return {c.positionInBlock(), c.blockNumber()};
}

int TQtMemoEdit::SelStart() const { return ToOurs(FWidget->textCursor().selectionStart()); }

void TQtMemoEdit::SetSelStart(int Value)
{
    QTextCursor c = FWidget->textCursor();
    c.setPosition(ToQt(Value));
    FWidget->setTextCursor(c);
}

int TQtMemoEdit::SelLength() const
{
    const QTextCursor c = FWidget->textCursor();
    return ToOurs(c.selectionEnd()) - ToOurs(c.selectionStart());
}

// Keeps the selection's start as the anchor and extends Value of our characters from it; a
// negative Value collapses the selection to that start.
void TQtMemoEdit::SetSelLength(int Value)
{
    QTextCursor c = FWidget->textCursor();
    const int start = ToOurs(c.selectionStart());
    c.setPosition(ToQt(start));
    c.setPosition(ToQt(start + std::max(Value, 0)), QTextCursor::KeepAnchor);
    FWidget->setTextCursor(c);
}

void TQtMemoEdit::SetFont(const TFont& Font)
{
    // FFont keeps its own copy of Font. Text colour changes only when ToQColor succeeds.
    FFont.Assign(&Font);
    FWidget->setFont(FontFace(Font).Font);
    QPalette p = FWidget->palette();
    QColor c;
    if (ToQColor(Font.Color(), c))
        p.setColor(QPalette::Text, c);
    FWidget->setPalette(p);
}

void TQtMemoEdit::SetColor(TColor Color)
{
    FColor = Color;
    QPalette p = FWidget->palette();
    QColor c;
    // The colour goes to the Base role, the edit's background, and is left unchanged when ToQColor
    // fails.
    if (ToQColor(Color, c))
        p.setColor(QPalette::Base, c);
    FWidget->setPalette(p);
}

void TQtMemoEdit::SetBounds(const TRect& R) { FWidget->setGeometry(R.Left, R.Top, R.Width(), R.Height()); }

TRect TQtMemoEdit::Bounds() const
{
    const QRect g = FWidget->geometry();
    // TRect is built from left, top, right and bottom, with right and bottom computed as left +
    // width and top + height.
    return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void TQtMemoEdit::Show() { FWidget->show(); }
void TQtMemoEdit::Hide() { FWidget->hide(); }
bool TQtMemoEdit::Visible() const { return FWidget->isVisible(); }
void TQtMemoEdit::SetFocus() { FWidget->setFocus(Qt::OtherFocusReason); }
bool TQtMemoEdit::Focused() const { return FWidget->hasFocus(); }
void TQtMemoEdit::Lower() { FWidget->lower(); }

} // namespace pendrel

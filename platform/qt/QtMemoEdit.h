// The Qt in-place memo: a borderless, unwrapped plain-text child of a host window.
#pragma once

#include <QPlainTextEdit>

#include "platform/MemoEdit.h"

namespace pendrel {

// Declared here only so that TQtMemoEdit can hold a pointer to it.
class TQtMemoWidget;

// Implements IMemoEdit on a Qt widget. Font and Color return the copies kept in FFont and FColor,
// not values read back from the widget.
class TQtMemoEdit : public IMemoEdit {
public:
    explicit TQtMemoEdit(QWidget& Parent);
    ~TQtMemoEdit() override;
    void SetClient(IMemoEditClient* Client) override;
    int LineCount() const override;
    std::string Line(int Index) const override;
    void SetLine(int Index, const std::string& Text) override;
    void InsertLine(int Index, const std::string& Text) override;
    std::string Text() const override;
    void SetText(const std::string& Text) override;
    TPoint CaretPos() const override;
    int SelStart() const override;
    void SetSelStart(int Value) override;
    int SelLength() const override;
    void SetSelLength(int Value) override;
    void SetFont(const TFont& Font) override;
    const TFont& Font() const override { return FFont; }
    void SetColor(TColor Color) override;
    TColor Color() const override { return FColor; }
    void SetBounds(const TRect& R) override;
    TRect Bounds() const override;
    void Show() override;
    void Hide() override;
    bool Visible() const override;
    void SetFocus() override;
    bool Focused() const override;
    void Lower() override;
    // Reports true unconditionally.
    bool HandleAllocated() const override { return true; }
    QPlainTextEdit& Widget() const;

private:
    // Our index (two per line break) and Qt's (one per block separator).
    int ToOurs(int QtPos) const;
    // Converts in the other direction from ToOurs. With the text "ab", a line break, then "cd",
    // the 'c' is at 4 in our index and at 3 in Qt's.
    int ToQt(int Ours) const;
    TQtMemoWidget* FWidget;
    TFont FFont;
    // Stays clWindow until SetColor is called.
    TColor FColor = clWindow;
};

} // namespace pendrel

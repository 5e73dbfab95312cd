// The About box: the program's version and build, and the maker's mail and web addresses as links.
#pragma once

#include <QLabel>

#include <functional>

#include "platform/qt/QtFixedForm.h"

class QPushButton;

namespace pendrel {

class TFileVersionInfo;

// A label that runs OnClick when clicked with the left button.
class TLinkLabel : public QLabel {
public:
    explicit TLinkLabel(QWidget* Parent);
    std::function<void()> OnClick;

protected:
    void mouseReleaseEvent(QMouseEvent* Event) override;
};

class TAbout : public TQtFixedForm {
public:
    // The version shown is the running program's own.
    explicit TAbout(QWidget* Parent = nullptr);
    // The version shown is Info's (tests).
    TAbout(const TFileVersionInfo& Info, QWidget* Parent = nullptr);

    void LabelMailClick();
    void LabelWebClick();

    QLabel* LabelHeading = nullptr;
    QLabel* Version = nullptr;
    QLabel* Build = nullptr;
    TLinkLabel* LabelMail = nullptr;
    TLinkLabel* LabelWeb = nullptr;
    QPushButton* ButtonOK = nullptr;

private:
    void FormCreate(const TFileVersionInfo& Info);
};

} // namespace pendrel

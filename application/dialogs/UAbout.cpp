// The About box: the program's version and build, and the maker's mail and web addresses as links.
#include "application/dialogs/UAbout.h"

#include <QMouseEvent>
#include <QPushButton>

#include "application/UGetFileVersion.h"
#include "platform/AppShell.h"
#include "platform/Guard.h"
#include "platform/Services.h"
#include "platform/qt/QtText.h"

namespace pendrel {

TLinkLabel::TLinkLabel(QWidget* Parent) : QLabel(Parent)
{
    // Plain text keeps an address from being read as rich text; the underline and the blue (0, 0,
    // 255) give it the look of a link.
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(p);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* Event)
{
    // A click counts only when the left button is released inside the label's own rectangle, so
    // pressing and then dragging off the label does nothing; an empty OnClick is skipped.
    QLabel::mouseReleaseEvent(Event);
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()) && OnClick)
        Guard(OnClick);
}

// Reads the version information of the running program's own file and delegates to the Info
// constructor.
TAbout::TAbout(QWidget* Parent) : TAbout(TFileVersionInfo(TFileVersionInfo::ProgramFileName()), Parent) {}

TAbout::TAbout(const TFileVersionInfo& Info, QWidget* Parent) : TQtFixedForm("TAbout", "About program", 297, 178, Parent)
{
    setObjectName(QStringLiteral("About"));
    LabelHeading = AddLabel(this, "About Program", {16, 12, 265, 24});
    QFont big = LabelHeading->font();
    big.setPixelSize(18);
    big.setBold(true);
    LabelHeading->setFont(big);
    Version = AddLabel(this, "", {16, 48, 265, 16});
    Version->setObjectName(QStringLiteral("Version"));
    Build = AddLabel(this, "", {16, 66, 265, 16});
    Build->setObjectName(QStringLiteral("Build"));
    LabelMail = new TLinkLabel(this);
    LabelMail->setObjectName(QStringLiteral("LabelMail"));
    Place(LabelMail, {16, 94, 265, 16});
    // The lambdas capture this; the labels are children of the form and so do not outlive it.
    LabelMail->OnClick = [this] { LabelMailClick(); };
    LabelWeb = new TLinkLabel(this);
    LabelWeb->setObjectName(QStringLiteral("LabelWeb"));
    Place(LabelWeb, {16, 112, 265, 16});
    LabelWeb->OnClick = [this] { LabelWebClick(); };
    ButtonOK = AddButton(this, "&OK", {111, 144, 75, 25}, mrOk);
    SetDefaultButton(ButtonOK);
    // OK serves as both the default and the cancel button, so Enter and Escape both close the box
    // with mrOk.
    SetCancelButton(ButtonOK);
    SetActiveControl(ButtonOK);
    FormCreate(Info);
}

void TAbout::FormCreate(const TFileVersionInfo& Info)
{
    Version->setText(ToQString(ApplicationTitle() + " " + Info.Format("%d.%d%t.%d")));
    const std::string full = Info.Format("%d.%d.%d.%d");
    const size_t dot = full.rfind('.');
    // With no dot in the string, the build is empty and the label reads "( Build  )".
    const std::string build = dot == std::string::npos ? std::string() : full.substr(dot + 1);
    Build->setText(ToQString("( Build " + build + " )"));
    // An address this build has none of is not shown.
    LabelMail->setText(ToQString(ContactMail()));
    // Each link is hidden when its address is empty.
    LabelMail->setVisible(!ContactMail().empty());
    LabelWeb->setText(ToQString(ContactWeb()));
    LabelWeb->setVisible(!ContactWeb().empty());
}

// The mail label shows the bare address, and "mailto:" is added only when it is opened; the web
// label's text is opened as it stands.
void TAbout::LabelMailClick() { OpenSafeUrl("mailto:" + FromQString(LabelMail->text())); }

void TAbout::LabelWebClick() { OpenSafeUrl(FromQString(LabelWeb->text())); }

} // namespace pendrel

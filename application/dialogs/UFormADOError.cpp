// The "Database Error" dialog: pages through the errors the database reported.
#include "application/dialogs/UFormADOError.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "application/storage/PDRApplicationUtils.h"
#include "application/storage/PDRPlacement.h"
#include "platform/qt/QtGuard.h"
#include "platform/qt/QtText.h"

namespace pendrel {

// The errors are moved in and kept unchanged; FormActivate builds the displayed texts from them.
TFormADOError::TFormADOError(std::vector<TDBError> Errors, QWidget* Parent)
    : TQtFixedForm("TFormADOError", "Database Error", 541, 195, Parent), FErrors(std::move(Errors))
{
    setObjectName(QStringLiteral("FormADOError"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    Place(Image1, {8, 8, 32, 32});
    Label1 = AddLabel(this, "Description", {52, 8, 200, 16});
    LabelErrorNumber = AddLabel(this, "Error ", {300, 8, 170, 16});
    LabelErrorNumber->setObjectName(QStringLiteral("LabelErrorNumber"));
    SpeedButtonPrevious = new QToolButton(this);
    SpeedButtonPrevious->setObjectName(QStringLiteral("SpeedButtonPrevious"));
    SpeedButtonPrevious->setArrowType(Qt::LeftArrow);
    SpeedButtonPrevious->setToolTip(QStringLiteral("Previous error"));
    // Both arrows start disabled; FormActivate enables Next when there is more than one error.
    SpeedButtonPrevious->setEnabled(false);
    Place(SpeedButtonPrevious, {484, 4, 24, 22});
    SpeedButtonNext = new QToolButton(this);
    SpeedButtonNext->setObjectName(QStringLiteral("SpeedButtonNext"));
    SpeedButtonNext->setArrowType(Qt::RightArrow);
    SpeedButtonNext->setToolTip(QStringLiteral("Next error"));
    SpeedButtonNext->setEnabled(false);
    Place(SpeedButtonNext, {510, 4, 24, 22});
    MemoError = new QPlainTextEdit(this);
    MemoError->setObjectName(QStringLiteral("MemoError"));
    MemoError->setReadOnly(true);
    MemoError->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Place(MemoError, {52, 30, 482, 122});
    sxButtonOK = AddButton(this, "&OK", {459, 162, 75, 25}, mrOk);
    SetDefaultButton(sxButtonOK);
    SetCancelButton(sxButtonOK);
    GuardedConnect(SpeedButtonNext, &QToolButton::clicked, this, [this] { SpeedButtonNextClick(); });
    GuardedConnect(SpeedButtonPrevious, &QToolButton::clicked, this, [this] { SpeedButtonPreviousClick(); });
    // The storage is created after the controls, and its form position is kept under section "DB
    // Error" of the shared key.
    FRoot = std::make_unique<TFormRoot>(this, "TFormADOError");
    FRoot->SetName("FormADOError");
    PDRStorage = FRoot->Own(std::make_unique<TPDRStorage>(FRoot.get()));
    PDRStorage->SetName("PDRStorage");
    PDRStorage->SetIniFileName("Software\\Pendrel Software\\Common");
    PDRStorage->SetIniSection("DB Error");
    PDRStorage->SetUseRegistry(true);
    FRoot->Loaded();
    // Called once here, so the first error shows as soon as the dialog is built.
    FormActivate();
}

TFormADOError::~TFormADOError()
{
    // The root and the storage it owns are freed before the other members and before the base form
    // deletes its child widgets.
    FRoot.reset();
}

void TFormADOError::showEvent(QShowEvent* Event)
{
    TQtFixedForm::showEvent(Event);
    // The restore runs after the base show on every showing, so the stored position replaces the
    // base placement.
    PDRStorage->RestoreAll();
}

void TFormADOError::FormActivate()
{
    FItems.clear();
    for (const TDBError& e : FErrors)
        FItems.push_back(std::to_string(e.Number) + ":\r" + e.Text);
    // FShown counts from 1 and 0 means nothing to show: with 3 errors it starts at 1 and reads
    // "Error: 1/3" with Next enabled, while with none it reads "Error: 0/0" and both arrows are
    // disabled.
    FShown = FItems.empty() ? 0 : 1;
    ShowItem();
    SpeedButtonNext->setEnabled(FItems.size() > 1);
    SpeedButtonPrevious->setEnabled(false);
}

void TFormADOError::ShowItem()
{
    // The CR between the number and the description becomes a line feed, so "42:\rText" shows as
    // "42:" above "Text".
    MemoError->setPlainText(FShown > 0 ? ToQString(FItems[static_cast<size_t>(FShown - 1)]).replace(QLatin1Char('\r'), QLatin1Char('\n'))
                                       : QString());
    LabelErrorNumber->setText(
        ToQString("Error: " + std::to_string(FShown) + "/" + std::to_string(FItems.size())));
}

void TFormADOError::SpeedButtonNextClick()
{
    // At the last error nothing changes; with 3 errors at 2, Next moves to 3 and then disables
    // itself.
    if (FShown >= static_cast<int>(FItems.size()))
        return;
    ++FShown;
    ShowItem();
    SpeedButtonPrevious->setEnabled(true);
    SpeedButtonNext->setEnabled(FShown < static_cast<int>(FItems.size()));
}

void TFormADOError::SpeedButtonPreviousClick()
{
    // At the first error, or when there are none, Previous does nothing.
    if (FShown <= 1)
        return;
    --FShown;
    ShowItem();
    SpeedButtonNext->setEnabled(true);
    SpeedButtonPrevious->setEnabled(FShown > 1);
}

} // namespace pendrel

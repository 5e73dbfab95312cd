// Fixed-layout forms: dialogs measured in pixels at 96 dpi, with modal results per button.
#include "platform/qt/QtFixedForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>

#include "platform/Guard.h"
#include "platform/qt/QtText.h"

namespace pendrel {

namespace {

// A pixel size, not a point size, so the text keeps the same pixel height at any screen dpi.
QFont FormFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    return font;
}

} // namespace

// ---- TQtRadioGroup --------------------------------------------------------------------------------
TQtRadioGroup::TQtRadioGroup(QWidget* Parent, const std::string& Caption, const std::vector<std::string>& Items)
    : QGroupBox(ToQString(Caption), Parent)
{
    // All buttons share the group as parent, which is what makes Qt's auto-exclusive radio buttons
    // uncheck one another.
    for (const std::string& item : Items)
        FItems.push_back(new QRadioButton(ToQString(item), this));
}

int TQtRadioGroup::ItemIndex() const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->isChecked())
            return static_cast<int>(i);
    return -1;
}

// Any value outside 0..Count()-1, such as -1, falls through to clearing every button.
void TQtRadioGroup::SetItemIndex(int Value)
{
    if (Value >= 0 && Value < Count()) {
        FItems[static_cast<size_t>(Value)]->setChecked(true);
        return;
    }
    // None checked: the buttons are exclusive only while one is.
    for (QRadioButton* item : FItems) {
        item->setAutoExclusive(false);
        item->setChecked(false);
        item->setAutoExclusive(true);
    }
}

void TQtRadioGroup::resizeEvent(QResizeEvent* Event)
{
    QGroupBox::resizeEvent(Event);
    // The items share the height below the caption evenly.
    const int n = Count();
    // An empty group skips layout, which also avoids dividing by zero.
    if (n == 0)
        return;
    const int top = 14;
    // Each row is 17 pixels high, inset 8 on both sides: height 100 with 3 items gives
    // (100-14-4)/3 = 27, rows at 14, 41 and 68; height 50 gives 10, raised to 17.
    const int step = std::max((height() - top - 4) / n, 17);
    for (int i = 0; i < n; ++i)
        FItems[static_cast<size_t>(i)]->setGeometry(8, top + i * step, width() - 16, 17);
}

// ---- TQtFixedForm ---------------------------------------------------------------------------------
TQtFixedForm::TQtFixedForm(std::string FormName, const std::string& Caption, int ClientWidth, int ClientHeight,
                           QWidget* Parent)
    : QDialog(Parent), FFormName(std::move(FormName))
{
    setWindowTitle(ToQString(Caption));
    setFont(FormFont());
    // A fixed size, together with the disabled size grip, means the user cannot resize the form.
    setFixedSize(ClientWidth, ClientHeight);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(false);
}

int TQtFixedForm::Run()
{
    // Cleared first so a form run again does not report the previous result while open.
    FModalResult = 0;
    const int result = exec();
    // A plain rejection (0) becomes mrCancel; any other code passed to done comes back unchanged.
    return result == QDialog::Rejected ? mrCancel : result;
}

void TQtFixedForm::done(int Result)
{
    FModalResult = Result == QDialog::Rejected ? mrCancel : Result;
    QDialog::done(Result);
}

// Escape and closing the window end up here, so they also go through done and set FModalResult.
void TQtFixedForm::reject() { done(mrCancel); }

void TQtFixedForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // Centred on the primary screen's available area each time it is shown; with no screen the
    // position is left as Qt chose it.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    if (FActive) {
        FActive->setFocus(Qt::ActiveWindowFocusReason);
        // In an editable combo box the text is selected, so typing replaces it.
        if (auto* combo = qobject_cast<QComboBox*>(FActive); combo && combo->lineEdit())
            combo->lineEdit()->selectAll();
    }
}

void TQtFixedForm::Place(QWidget* Control, TRect Bounds)
{
    // Right and Bottom are used as width and height, not as edges.
    Control->setGeometry(Bounds.Left, Bounds.Top, Bounds.Right, Bounds.Bottom);
}

QLabel* TQtFixedForm::AddLabel(QWidget* Parent, const std::string& Text, TRect Bounds, QWidget* Buddy)
{
    auto* label = new QLabel(ToQString(Text), Parent);
    label->setTextFormat(Qt::PlainText);
    Place(label, Bounds);
    // Labels size themselves to their text, which our font may draw wider.
    label->resize(std::max(Bounds.Right, label->sizeHint().width()), Bounds.Bottom);
    if (Buddy)
        label->setBuddy(Buddy);
    return label;
}

QPushButton* TQtFixedForm::AddButton(QWidget* Parent, const std::string& Text, TRect Bounds, int ModalResult,
                                     std::function<void(QObject* Sender)> OnClick)
{
    auto* button = new QPushButton(ToQString(Text), Parent);
    // Off so that focus alone never makes a button the default; only SetDefaultButton does.
    button->setAutoDefault(false);
    Place(button, Bounds);
    QObject::connect(button, &QPushButton::clicked, this, [this, button, ModalResult, OnClick] {
        bool ok = false;
        Guard([&] {
            if (OnClick)
                OnClick(button);
            // Set only when the handler returns normally; if Guard catches a failure, ok stays
            // false.
            ok = true;
        });
        // A failed handler keeps the form open.
        if (ok && ModalResult != 0)
            done(ModalResult);
    });
    return button;
}

QCheckBox* TQtFixedForm::AddCheckBox(QWidget* Parent, const std::string& Text, TRect Bounds)
{
    auto* box = new QCheckBox(ToQString(Text), Parent);
    Place(box, Bounds);
    return box;
}

QRadioButton* TQtFixedForm::AddRadioButton(QWidget* Parent, const std::string& Text, TRect Bounds)
{
    auto* button = new QRadioButton(ToQString(Text), Parent);
    Place(button, Bounds);
    return button;
}

QGroupBox* TQtFixedForm::AddGroupBox(QWidget* Parent, const std::string& Caption, TRect Bounds)
{
    auto* box = new QGroupBox(ToQString(Caption), Parent);
    Place(box, Bounds);
    return box;
}

TQtRadioGroup* TQtFixedForm::AddRadioGroup(QWidget* Parent, const std::string& Caption,
                                          const std::vector<std::string>& Items, TRect Bounds)
{
    auto* group = new TQtRadioGroup(Parent, Caption, Items);
    Place(group, Bounds);
    return group;
}

void TQtFixedForm::SetDefaultButton(QPushButton* Button)
{
    // The previous default is cleared, so at most one button answers Enter.
    if (FDefault)
        FDefault->setDefault(false);
    FDefault = Button;
    if (Button) {
        Button->setAutoDefault(true);
        Button->setDefault(true);
    }
}

void TQtFixedForm::SetCancelButton(QPushButton* Button) { FCancel = Button; }

void TQtFixedForm::SetTabOrder(const std::vector<QWidget*>& Controls)
{
    // Links neighbouring pairs: {a, b, c} sets a→b, then b→c; fewer than two controls changes
    // nothing.
    for (size_t i = 1; i < Controls.size(); ++i)
        QWidget::setTabOrder(Controls[i - 1], Controls[i]);
}

} // namespace pendrel

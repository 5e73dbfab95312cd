// Fixed-layout forms: dialogs measured in pixels at 96 dpi, with modal results per button.
#pragma once

#include <QDialog>
#include <QGroupBox>

#include <functional>
#include <string>
#include <vector>

#include "platform/Services.h"
#include "platform/Types.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace pendrel {

// A group box of radio buttons, one per item, laid out top to bottom.
class TQtRadioGroup : public QGroupBox {
public:
    TQtRadioGroup(QWidget* Parent, const std::string& Caption, const std::vector<std::string>& Items);
    // The checked item, -1 for none.
    int ItemIndex() const;
    void SetItemIndex(int Value);
    QRadioButton* Item(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
    int Count() const { return static_cast<int>(FItems.size()); }

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    std::vector<QRadioButton*> FItems;
};

// The base of our custom forms. Client size and child bounds are pixels, never scaled; the
// font is "MS Sans Serif" -11 (Liberation Sans at 11 pixels); the form opens centred on the
// screen. A button with a modal result closes the form with it (done(n)) after its click
// handler ran; a handler that raises keeps the form open and hands the error to the guard.
class TQtFixedForm : public QDialog, public IModalForm {
public:
    TQtFixedForm(std::string FormName, const std::string& Caption, int ClientWidth, int ClientHeight,
                 QWidget* Parent = nullptr);
    std::string FormName() const override { return FFormName; }
    // Shows the form modally; a form closed without a result answers mrCancel.
    int Run() override;

    // Children at (left, top, width, height) of Parent's client area; "&" marks the accelerator.
    static QLabel* AddLabel(QWidget* Parent, const std::string& Text, TRect Bounds, QWidget* Buddy = nullptr);
    QPushButton* AddButton(QWidget* Parent, const std::string& Text, TRect Bounds, int ModalResult,
                           std::function<void(QObject* Sender)> OnClick = {});
    static QCheckBox* AddCheckBox(QWidget* Parent, const std::string& Text, TRect Bounds);
    static QRadioButton* AddRadioButton(QWidget* Parent, const std::string& Text, TRect Bounds);
    static QGroupBox* AddGroupBox(QWidget* Parent, const std::string& Caption, TRect Bounds);
    static TQtRadioGroup* AddRadioGroup(QWidget* Parent, const std::string& Caption,
                                        const std::vector<std::string>& Items, TRect Bounds);
    static void Place(QWidget* Control, TRect Bounds);
    // The default button answers Enter, the cancel button Escape.
    void SetDefaultButton(QPushButton* Button);
    void SetCancelButton(QPushButton* Button);
    QPushButton* DefaultButton() const { return FDefault; }
    QPushButton* CancelButton() const { return FCancel; }
    // Tab order of the controls, in this order.
    void SetTabOrder(const std::vector<QWidget*>& Controls);
    // The control that has the focus when the form opens.
    void SetActiveControl(QWidget* Control) { FActive = Control; }
    // The modal result the form closed with (0 while open).
    int ModalResult() const { return FModalResult; }

protected:
    void done(int Result) override;
    void showEvent(QShowEvent* Event) override;
    void reject() override;

private:
    std::string FFormName;
    QPushButton* FDefault = nullptr;
    QPushButton* FCancel = nullptr;
    QWidget* FActive = nullptr;
    int FModalResult = 0;
};

} // namespace pendrel

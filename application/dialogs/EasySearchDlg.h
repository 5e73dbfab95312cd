// The find dialog: the search text and options, copied to and from the global search settings.
#pragma once

#include <QWidget>

#include <string>

#include "platform/qt/QtFixedForm.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace pendrel {

class TEasyHistoryEditor;

class TFrmFindDlg : public TQtFixedForm {
public:
    explicit TFrmFindDlg(QWidget* Parent = nullptr);
    // Settings into the controls, and back.
    virtual void ReadSettings();
    virtual void WriteSettings();
    virtual void btOKClick(QObject* Sender);

    QLabel* lbTextToFind = nullptr;
    TEasyHistoryEditor* cbTextToFind = nullptr;
    QGroupBox* gbOptions = nullptr;
    QCheckBox* cbCaseSensitive = nullptr;
    QCheckBox* cbWholeWord = nullptr;
    QCheckBox* cbRegularExpr = nullptr;
    QGroupBox* gbDirection = nullptr;
    QRadioButton* rbForward = nullptr;
    QRadioButton* rbBackward = nullptr;
    TQtRadioGroup* rgScope = nullptr;
    TQtRadioGroup* rgOrigin = nullptr;
    QWidget* plButtons = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;
    QPushButton* btHelp = nullptr;

protected:
    // The replace dialog's frame: its own caption and size; the controls are made by BuildControls.
    TFrmFindDlg(std::string FormName, const std::string& Caption, int Width, int Height, QWidget* Parent);
    void BuildControls();
    void FormCreate();
};

// Registers the find, replace and go-to forms with the dialog service by their class names.
void RegisterSearchDialogs();

// The file histories would use ("dialogs.ini" in the temporary folder).
std::string DialogsIniName();

} // namespace pendrel

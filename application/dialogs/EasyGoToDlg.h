// The go-to-line dialog: the line number, copied to and from the global search settings.
#pragma once

#include "platform/qt/QtFixedForm.h"

class QLabel;
class QPushButton;

namespace pendrel {

class TEasyHistoryEditor;

class TFrmGoToDlg : public TQtFixedForm {
public:
    explicit TFrmGoToDlg(QWidget* Parent = nullptr);
    virtual void ReadSettings();
    // Raises "'%s' is not a valid integer value" for an entry that is not an integer.
    virtual void WriteSettings();
    void btOkClick(QObject* Sender);

    QLabel* lbEnterNewLineNamber = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;
    QPushButton* btHelp = nullptr;
    TEasyHistoryEditor* cbNewLineNumber = nullptr;
};

} // namespace pendrel

// The insert/delete cells dialog: how the cells around the selection shift.
#pragma once

#include "application/dialogs/sxSSDialogCtrls.h"
#include "platform/qt/QtFixedForm.h"
#include "spreadsheet/control/sxSSCtrls.h"
#include "spreadsheet/data/sxSSData.h"

class QPushButton;
class QRadioButton;

namespace pendrel {

class TCellsModify : public TQtFixedForm {
public:
    explicit TCellsModify(QWidget* Parent = nullptr);
    // Captions for inserting or deleting, then the dialog; True on OK, with Mode set.
    bool Execute(bool IsInsert);

    TQtControlHost<TsxLabelBevel>* sxLB = nullptr;  // the caption over a line
    QRadioButton* rbShiftCol = nullptr;
    QRadioButton* rbShiftRw = nullptr;
    QRadioButton* rbRw = nullptr;
    QRadioButton* rbCol = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    TsxSSShiftMode Mode = TsxSSShiftMode::smCellsHorizontal;
};

} // namespace pendrel

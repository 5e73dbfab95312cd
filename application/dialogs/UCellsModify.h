// The insert/delete cells dialog: how the cells around the selection shift.
#pragma once

#include "platform/qt/QtFixedForm.h"
#include "spreadsheet/data/sxSSData.h"

class QLabel;
class QPushButton;
class QRadioButton;

namespace pendrel {

class TCellsModify : public TQtFixedForm {
public:
    explicit TCellsModify(QWidget* Parent = nullptr);
    // Captions for inserting or deleting, then the dialog; True on OK, with Mode set.
    bool Execute(bool IsInsert);

    QLabel* sxLB = nullptr;
    QRadioButton* rbShiftCol = nullptr;
    QRadioButton* rbShiftRw = nullptr;
    QRadioButton* rbRw = nullptr;
    QRadioButton* rbCol = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    TsxSSShiftMode Mode = TsxSSShiftMode::smCellsHorizontal;
};

} // namespace pendrel

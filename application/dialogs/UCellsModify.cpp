// The insert/delete cells dialog: how the cells around the selection shift.
#include "application/dialogs/UCellsModify.h"

#include <QPushButton>
#include <QRadioButton>

#include "platform/qt/QtText.h"

namespace pendrel {

// "Insert" is only the starting caption; Execute sets the caption on every call.
TCellsModify::TCellsModify(QWidget* Parent) : TQtFixedForm("TCellsModify", "Insert", 193, 160, Parent)
{
    setObjectName(QStringLiteral("CellsModify"));
    sxLB = new TQtControlHost<TsxLabelBevel>(this);
    sxLB->setObjectName(QStringLiteral("sxLB"));
    Place(sxLB, {8, 6, 177, 15});
    sxLB->Control().Font().SetName("MS Sans Serif");
    sxLB->Control().Font().SetHeight(-11);
    sxLB->Control().SetCaptionText("Insert");
    rbShiftCol = AddRadioButton(this, "Shift cells left", {16, 26, 169, 17});
    rbShiftCol->setObjectName(QStringLiteral("rbShiftCol"));
    rbShiftRw = AddRadioButton(this, "Shift cells top", {16, 46, 169, 17});
    rbShiftRw->setObjectName(QStringLiteral("rbShiftRw"));
    rbRw = AddRadioButton(this, "Entire row", {16, 66, 169, 17});
    rbRw->setObjectName(QStringLiteral("rbRw"));
    rbCol = AddRadioButton(this, "Entire column", {16, 86, 169, 17});
    rbCol->setObjectName(QStringLiteral("rbCol"));
    // Shift cells left is checked first, matching Mode's starting value smCellsHorizontal.
    rbShiftCol->setChecked(true);
    btnOk = AddButton(this, "Ok", {16, 124, 75, 25}, mrOk);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = AddButton(this, "Cancel", {102, 124, 75, 25}, mrCancel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    SetDefaultButton(btnOk);
    SetCancelButton(btnCancel);
    SetTabOrder({rbShiftCol, rbShiftRw, rbRw, rbCol, btnOk, btnCancel});
    SetActiveControl(rbShiftCol);
}

bool TCellsModify::Execute(bool IsInsert)
{
    // A single caption string serves as both the window title and the bevel label's text.
    const char* caption = IsInsert ? "Insert" : "Delete";
    setWindowTitle(QString::fromLatin1(caption));
    sxLB->Control().SetCaptionText(caption);
    // Every text is set again on each call, so each showing starts with these captions.
    rbShiftCol->setText(QStringLiteral("Shift cells left"));
    rbShiftRw->setText(QStringLiteral("Shift cells top"));
    rbRw->setText(QStringLiteral("Entire row"));
    rbCol->setText(QStringLiteral("Entire column"));
    btnOk->setText(QStringLiteral("Ok"));
    btnCancel->setText(QStringLiteral("Cancel"));
    // Any result other than mrOk, such as Cancel or closing the window, returns false and leaves
    // Mode at its previous value.
    if (Dialogs().ShowModal(*this) != mrOk)
        return false;
    // The radio buttons map in order: left shift gives horizontal, top shift gives vertical, then
    // rows; the last branch also covers the case where no button is checked.
    if (rbShiftCol->isChecked())
        Mode = TsxSSShiftMode::smCellsHorizontal;
    else if (rbShiftRw->isChecked())
        Mode = TsxSSShiftMode::smCellsVertical;
    else if (rbRw->isChecked())
        Mode = TsxSSShiftMode::smEntireRows;
    else
        Mode = TsxSSShiftMode::smEntireColumns;
    return true;
}

} // namespace pendrel

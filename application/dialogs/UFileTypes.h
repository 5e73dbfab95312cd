// The file-type association dialog: the user's extensions, checked while they open with the program.
#pragma once

#include <memory>

#include "platform/qt/QtFixedForm.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace pendrel {

class TFormRoot;
class TPDRFileAssociate;
class TPDRStorage;
class TsxCheckListBox;

class TFileTypes : public TQtFixedForm {
public:
    explicit TFileTypes(QWidget* Parent = nullptr);
    ~TFileTypes() override;

    void FormCreate();
    // After the storage restored the list: the items associated now are checked.
    void PDRStorageRestorePlacement();
    void ButtonAddClick();
    void ButtonRemoveClick();
    void sxCheckListBoxClickCheck(int Index);

    TsxCheckListBox* sxCheckListBox = nullptr;
    TPDRStorage* PDRStorage = nullptr;
    TPDRFileAssociate* PDRFileAssociate = nullptr;
    QLabel* LabelHeading = nullptr;
    QLabel* LabelFileExt = nullptr;
    QLineEdit* EditFileExt = nullptr;
    QPushButton* ButtonAdd = nullptr;
    QPushButton* ButtonRemove = nullptr;
    QPushButton* ButtonClose = nullptr;

protected:
    // Every way out stores the list.
    void done(int Result) override;

private:
    std::unique_ptr<TFormRoot> FRoot;
};

} // namespace pendrel

// The replace dialog: the find dialog with the replacement text, the prompt and Replace All.
#pragma once

#include "application/dialogs/EasySearchDlg.h"

namespace pendrel {

class TFrmReplDlg : public TFrmFindDlg {
public:
    explicit TFrmReplDlg(QWidget* Parent = nullptr);
    void ReadSettings() override;
    void WriteSettings() override;
    // Both OK and Replace All: the settings, then ReplaceAll by the button.
    void btOKClick(QObject* Sender) override;

    QLabel* lbReplaceWith = nullptr;
    TEasyHistoryEditor* cbReplaceWith = nullptr;
    QCheckBox* chbPromptOnReplace = nullptr;
    QPushButton* btReplaceAll = nullptr;
};

} // namespace pendrel

// The "Database Error" dialog: pages through the errors the database reported.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/DataAccess.h"
#include "platform/qt/QtFixedForm.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace pendrel {

class TFormRoot;
class TPDRStorage;

class TFormADOError : public TQtFixedForm {
public:
    TFormADOError(std::vector<TDBError> Errors, QWidget* Parent = nullptr);
    ~TFormADOError() override;

    QPlainTextEdit* MemoError = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* LabelErrorNumber = nullptr;
    QLabel* Image1 = nullptr;
    QToolButton* SpeedButtonNext = nullptr;
    QToolButton* SpeedButtonPrevious = nullptr;
    QPushButton* sxButtonOK = nullptr;
    // Keeps the dialog's place in the store, section "DB Error".
    TPDRStorage* PDRStorage = nullptr;

    void FormActivate();
    void SpeedButtonNextClick();
    void SpeedButtonPreviousClick();
    int Shown() const { return FShown; }
    const std::vector<std::string>& Items() const { return FItems; }

protected:
    // Centred as every fixed form, then placed where the store says.
    void showEvent(QShowEvent* Event) override;

private:
    void ShowItem();
    std::vector<TDBError> FErrors;
    std::vector<std::string> FItems;  // one per error: "number:" CR description
    int FShown = 0;
    std::unique_ptr<TFormRoot> FRoot;
};

} // namespace pendrel

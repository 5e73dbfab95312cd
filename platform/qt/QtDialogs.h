// The Qt dialog service: message boxes, input, file, font and colour dialogs, and named modal forms.
#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

#include "platform/Services.h"

namespace pendrel {

// A filter "desc|pat;pat|desc|pat" as Qt name filters "desc (pat pat)": the patterns come from the
// pattern part, a description's own trailing "(...)" is dropped and "*.*" becomes "*".
QStringList QtNameFilters(const std::string& Filter);

// Custom modal forms by name. A factory builds the form; ShowModal runs it and answers its result
// (QDialog::Accepted is mrOk, a rejected form mrCancel, done(mrYes) and the like pass through).
using TModalFormFactory = std::function<std::unique_ptr<QDialog>(QWidget* Parent)>;
void RegisterModalForm(const std::string& Name, TModalFormFactory Factory);
void UnregisterModalForm(const std::string& Name);

// The dialog service that shows real Qt dialogs.
std::unique_ptr<IDialogService> CreateQtDialogService();

} // namespace pendrel

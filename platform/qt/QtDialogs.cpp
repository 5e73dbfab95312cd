// The Qt dialog service: message boxes, input, file, font and colour dialogs, and named modal forms.
#include "platform/qt/QtDialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

#include <algorithm>
#include <map>
#include <string_view>
#include <vector>

#include "platform/AppShell.h"
#include "platform/Guard.h"
#include "platform/qt/QtPrinter.h"
#include "platform/qt/QtText.h"

namespace pendrel {

namespace {

std::string_view TrimBlanks(std::string_view S)
{
    // Only spaces and tabs count as blanks.
    while (!S.empty() && (S.front() == ' ' || S.front() == '\t'))
        S.remove_prefix(1);
    while (!S.empty() && (S.back() == ' ' || S.back() == '\t'))
        S.remove_suffix(1);
    return S;
}

// Empty parts are kept: "a||b" gives "a", "", "b", and an empty input gives a single empty part.
std::vector<std::string_view> Split(std::string_view S, char Separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t pos = S.find(Separator, start);
        if (pos == std::string_view::npos) {
            parts.push_back(S.substr(start));
            return parts;
        }
        parts.push_back(S.substr(start, pos - start));
        start = pos + 1;
    }
}

// "Text files (*.txt)" -> "Text files": the description's own pattern list goes, ours replaces it.
std::string_view DropTrailingGroup(std::string_view Desc)
{
    Desc = TrimBlanks(Desc);
    if (Desc.empty() || Desc.back() != ')')
        return Desc;
    int depth = 0;
    // The scan runs backward and counts nested parentheses, so "Logs (old (v1))" gives "Logs", not
    // "Logs (old".
    for (size_t i = Desc.size(); i-- > 0;) {
        if (Desc[i] == ')')
            ++depth;
        else if (Desc[i] == '(' && --depth == 0)
            return TrimBlanks(Desc.substr(0, i));
    }
    return Desc;  // unbalanced: keep it as it is
}

std::map<std::string, TModalFormFactory>& FormRegistry()
{
    // A function-local static exists on first use, so registrations made during static
    // initialisation of other files still find it.
    static std::map<std::string, TModalFormFactory> registry;
    return registry;
}

// This can be null when no window of the application is active; the dialogs then have no parent.
QWidget* DialogParent() { return QApplication::activeWindow(); }

// Gives the focus back to where it was when a modal dialog closes, so that the next shortcut acts
// at once; the window is activated again too, as no window manager may do it for us.
class TFocusReturn {
public:
    // Both are captured before the dialog opens; QPointer turns them null if the widgets are
    // destroyed meanwhile.
    TFocusReturn() : FFocus(QApplication::focusWidget()), FWindow(QApplication::activeWindow()) {}
    ~TFocusReturn()
    {
        // The window that was active is preferred; otherwise the window of the focused widget is
        // used.
        QWidget* window = FWindow ? FWindow.data() : (FFocus ? FFocus->window() : nullptr);
        if (!window || !window->isVisible())
            return;
        window->activateWindow();
        // The widget is refocused only if it is still visible and still in the window just
        // activated.
        if (FFocus && FFocus->isVisible() && FFocus->window() == window)
            FFocus->setFocus(Qt::ActiveWindowFocusReason);
    }
    TFocusReturn(const TFocusReturn&) = delete;
    TFocusReturn& operator=(const TFocusReturn&) = delete;

private:
    QPointer<QWidget> FFocus;
    QPointer<QWidget> FWindow;
};

// Qt would read "<b>" in a message as markup; our texts are plain.
void MakeLabelsPlain(QWidget& Dialog)
{
    for (QLabel* label : Dialog.findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
}

struct TButtonInfo {
    TMsgDlgBtn Button;
    // The standard button to add, or NoButton when the entry needs a button with its own Text.
    QMessageBox::StandardButton Standard;  // NoButton: a button of our own with Text
    const char* Text;
    // The value MessageDlg returns when this button is clicked.
    int Result;
};

// Help is shown only while a help handler is installed; it runs the handler and leaves the box open.
constexpr TButtonInfo ButtonTable[] = {
    {TMsgDlgBtn::mbYes, QMessageBox::Yes, nullptr, mrYes},
    {TMsgDlgBtn::mbNo, QMessageBox::No, nullptr, mrNo},
    {TMsgDlgBtn::mbOK, QMessageBox::Ok, nullptr, mrOk},
    {TMsgDlgBtn::mbCancel, QMessageBox::Cancel, nullptr, mrCancel},
    {TMsgDlgBtn::mbAbort, QMessageBox::Abort, nullptr, mrAbort},
    {TMsgDlgBtn::mbRetry, QMessageBox::Retry, nullptr, mrRetry},
    {TMsgDlgBtn::mbIgnore, QMessageBox::Ignore, nullptr, mrIgnore},
    {TMsgDlgBtn::mbAll, QMessageBox::NoButton, "&All", mrAll},
    {TMsgDlgBtn::mbNoToAll, QMessageBox::NoToAll, nullptr, mrNoToAll},
    {TMsgDlgBtn::mbYesToAll, QMessageBox::YesToAll, nullptr, mrYesToAll},
    {TMsgDlgBtn::mbHelp, QMessageBox::Help, nullptr, mrNone},
};

// The Help button of a box: calls the help handler instead of closing the box.
void MakeHelpButton(QMessageBox& Box, QAbstractButton* Button, int HelpCtx)
{
    if (!Button)
        return;
    if (auto* buttons = Box.findChild<QDialogButtonBox*>())
        QObject::disconnect(Button, &QAbstractButton::clicked, buttons, nullptr);
    QObject::connect(Button, &QAbstractButton::clicked, &Box, [HelpCtx] { Guard([&] { InvokeHelp(HelpCtx); }); });
}

// A chosen file whose folder is missing; empty when the folder exists.
QString MissingFolder(const QString& FileName)
{
    // A name that is itself an existing folder counts as fine. Otherwise the parent folder is
    // checked: "/tmp/nope/a.txt" with /tmp/nope missing returns "/tmp/nope" in native separators.
    const QFileInfo info(FileName);
    if (info.isDir())
        return {};
    const QString folder = info.absolutePath();
    return QFileInfo(folder).isDir() ? QString() : QDir::toNativeSeparators(folder);
}

QMessageBox::Icon IconOf(TMsgDlgType DlgType)
{
    switch (DlgType) {
    case TMsgDlgType::mtWarning:
        return QMessageBox::Warning;
    case TMsgDlgType::mtError:
        return QMessageBox::Critical;
    case TMsgDlgType::mtInformation:
        return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation:
        return QMessageBox::Question;
    default:
        return QMessageBox::NoIcon;
    }
}

bool RunFileDialog(TFileDialogParams& Params, bool Save)
{
    const TFocusReturn focusReturn;
    QFileDialog dialog(DialogParent(), ToQString(Params.Title), FileNameToQString(Params.InitialDir));
    dialog.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving always allows any name. Opening uses the existing-file modes only when FileMustExist
    // is set, so AllowMultiSelect matters only then.
    if (Save)
        dialog.setFileMode(QFileDialog::AnyFile);
    else if (Params.FileMustExist)
        dialog.setFileMode(Params.AllowMultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    else
        dialog.setFileMode(QFileDialog::AnyFile);
    if (!Params.OverwritePrompt)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    std::string_view ext = Params.DefaultExt;
    // Qt wants the suffix without its dot, so ".txt" becomes "txt".
    if (!ext.empty() && ext.front() == '.')
        ext.remove_prefix(1);
    if (!ext.empty())
        dialog.setDefaultSuffix(FileNameToQString(ext));

    const QStringList filters = QtNameFilters(Params.Filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // FilterIndex counts from 1 and is clamped: with three filters, 0 selects the first and 9
        // selects the third.
        const int index = std::clamp(Params.FilterIndex, 1, static_cast<int>(filters.size()));
        dialog.selectNameFilter(filters[index - 1]);
    }
    if (!Params.FileName.empty())
        dialog.selectFile(FileNameToQString(Params.FileName));

    QStringList chosen;
    // The dialog is shown again until the user cancels or picks a name whose folder exists.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            return false;
        chosen = dialog.selectedFiles();
        if (chosen.isEmpty())
            return false;
        // A save needs an existing folder: the user is told and asked again.
        const QString missing = Save && Params.PathMustExist ? MissingFolder(chosen.front()) : QString();
        if (missing.isEmpty())
            break;
        QMessageBox box(QMessageBox::Warning, dialog.windowTitle(),
                        QStringLiteral("The folder \"%1\" does not exist.").arg(missing), QMessageBox::Ok,
                        DialogParent());
        box.setTextFormat(Qt::PlainText);
        box.exec();
        // Selecting the chosen name again keeps what the user typed when the dialog reopens.
        dialog.selectFile(chosen.front());
    }
    Params.Files.clear();
    for (const QString& name : chosen)
        Params.Files.push_back(FileNameFromQString(name));
    Params.FileName = Params.Files.front();
    if (!filters.isEmpty()) {
        // The filter the user ended on is written back, counting from 1 like the input.
        const auto index = filters.indexOf(dialog.selectedNameFilter());
        if (index >= 0)
            Params.FilterIndex = static_cast<int>(index) + 1;
    }
    return true;
}

class TQtDialogs : public IDialogService {
public:
    int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) override
    {
        const TFocusReturn focusReturn;
        QMessageBox box(DialogParent());
        box.setWindowTitle(ToQString(MessageDlgCaption(DlgType)));
        box.setTextFormat(Qt::PlainText);
        box.setText(ToQString(Msg));
        box.setIcon(IconOf(DlgType));

        // A set that is empty, or holds only Help, gets OK added, so the box always has a way to
        // close.
        if ((Buttons - TMsgDlgButtons{TMsgDlgBtn::mbHelp}).Empty())
            Buttons.Include(TMsgDlgBtn::mbOK);
        std::vector<std::pair<QAbstractButton*, const TButtonInfo*>> shown;
        // Buttons are added in table order whatever order the caller listed them in.
        for (const TButtonInfo& info : ButtonTable) {
            if (!Buttons.Contains(info.Button))
                continue;
            if (info.Button == TMsgDlgBtn::mbHelp && !HasHelpHandler())
                continue;
            QAbstractButton* button = info.Standard != QMessageBox::NoButton
                                          ? static_cast<QAbstractButton*>(box.addButton(info.Standard))
                                          : box.addButton(QString::fromLatin1(info.Text), QMessageBox::AcceptRole);
            // Help is kept out of shown, so clicking it can never become the box's result.
            if (info.Button == TMsgDlgBtn::mbHelp)
                MakeHelpButton(box, button, HelpCtx);
            else
                shown.emplace_back(button, &info);
        }
        auto find = [&](TMsgDlgBtn which) -> QAbstractButton* {
            for (const auto& [button, info] : shown)
                if (info->Button == which)
                    return button;
            return nullptr;
        };
        // The default is OK, else Yes, else Retry; Escape means Cancel, else No, else OK.
        for (TMsgDlgBtn which : {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbYes, TMsgDlgBtn::mbRetry})
            if (auto* button = qobject_cast<QPushButton*>(find(which))) {
                box.setDefaultButton(button);
                break;
            }
        for (TMsgDlgBtn which : {TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbOK})
            if (QAbstractButton* button = find(which)) {
                box.setEscapeButton(button);
                break;
            }

        box.exec();
        QAbstractButton* clicked = box.clickedButton();
        for (const auto& [button, info] : shown)
            if (button == clicked)
                return info->Result;
        // No recorded button was clicked, e.g. the box was closed with no escape button set, so
        // the result is mrCancel.
        return mrCancel;
    }

    void ShowException(const std::string& Msg) override
    {
        const TFocusReturn focusReturn;
        QMessageBox box(DialogParent());
        box.setWindowTitle(ToQString(ApplicationTitle()));
        box.setTextFormat(Qt::PlainText);
        box.setText(ToQString(Msg));
        box.setIcon(QMessageBox::Critical);
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
    }

    void ShowMessage(const std::string& Msg) override
    {
        const TFocusReturn focusReturn;
        QMessageBox box(DialogParent());
        box.setWindowTitle(ToQString(ApplicationTitle()));
        box.setTextFormat(Qt::PlainText);
        box.setText(ToQString(Msg));
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
    }

    bool InputQuery(const std::string& Caption, const std::string& Prompt, std::string& Value) override
    {
        const TFocusReturn focusReturn;
        QInputDialog dialog(DialogParent());
        dialog.setInputMode(QInputDialog::TextInput);
        dialog.setWindowTitle(ToQString(Caption));
        dialog.setLabelText(ToQString(Prompt));
        dialog.setTextValue(ToQString(Value));
        MakeLabelsPlain(dialog);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        Value = FromQString(dialog.textValue());
        return true;
    }

    bool PasswordQuery(const std::string& Caption, const std::string& User, std::string& Password) override
    {
        const TFocusReturn focusReturn;
        QInputDialog dialog(DialogParent());
        dialog.setInputMode(QInputDialog::TextInput);
        dialog.setTextEchoMode(QLineEdit::Password);
        dialog.setWindowTitle(ToQString(Caption));
        // With no user name the label reads "Password :"; otherwise it reads "Password for name
        // :".
        dialog.setLabelText(User.empty() ? QStringLiteral("Password :")
                                         : QStringLiteral("Password for %1 :").arg(ToQString(User)));
        MakeLabelsPlain(dialog);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        Password = FromQString(dialog.textValue());
        return true;
    }

    bool OpenDialog(TFileDialogParams& Params) override { return RunFileDialog(Params, false); }
    bool SaveDialog(TFileDialogParams& Params) override { return RunFileDialog(Params, true); }

    // Qt's font dialog gets a colour row above its buttons: the sixteen basic colours, plus
    // the colour it was given when that is none of them.
    bool FontDialog(TFontDialogParams& Params) override
    {
        const TFocusReturn focusReturn;
        QFont initial(ToQString(Params.Name));
        if (Params.Size > 0)
            initial.setPointSize(Params.Size);
        initial.setBold(Params.Bold);
        initial.setItalic(Params.Italic);
        initial.setUnderline(Params.Underline);
        initial.setStrikeOut(Params.StrikeOut);
        QFontDialog dialog(initial, DialogParent());
        // The colour row goes into Qt's own widget layout, which a native dialog would not have.
        dialog.setOption(QFontDialog::DontUseNativeDialog);
        auto* colors = new QComboBox(&dialog);
        colors->setObjectName("FontColor");
        static const std::pair<const char*, TColor> Basic[] = {
            {"Black", clBlack}, {"Maroon", clMaroon}, {"Green", clGreen},   {"Olive", clOlive},
            {"Navy", clNavy},   {"Purple", clPurple}, {"Teal", clTeal},     {"Gray", clGray},
            {"Silver", clSilver}, {"Red", clRed},     {"Lime", clLime},     {"Yellow", clYellow},
            {"Blue", clBlue},   {"Fuchsia", clFuchsia}, {"Aqua", clAqua},   {"White", clWhite}};
        const auto swatch = [](TColor C) {
            QPixmap pm(12, 12);
            pm.fill(QColor(GetRValue(C), GetGValue(C), GetBValue(C)));
            return QIcon(pm);
        };
        // The colour is converted to plain RGB first, so a symbolic colour can still match one of
        // the basic entries.
        const TColor given = ColorToRGB(Params.Color);
        for (const auto& [name, color] : Basic)
            colors->addItem(swatch(color), name, QVariant::fromValue<qulonglong>(color));
        int current = -1;
        for (int i = 0; i < colors->count(); ++i)
            if (colors->itemData(i).toULongLong() == given)
                current = i;
        // clNone and clDefault get no Custom entry; current stays -1, the combo shows nothing, and
        // Params.Color is left unchanged on return.
        if (current < 0 && given != clNone && given != clDefault) {
            colors->addItem(swatch(given), "Custom", QVariant::fromValue<qulonglong>(given));
            current = colors->count() - 1;
        }
        colors->setCurrentIndex(current);
        auto* label = new QLabel("Co&lor:", &dialog);
        label->setBuddy(colors);
        // Insert the row above the button box when the dialog's grid is as expected; otherwise at the end.
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            auto* row = new QHBoxLayout;
            row->addWidget(label);
            row->addWidget(colors, 1);
            int at = grid->rowCount();
            auto* buttons = dialog.findChild<QDialogButtonBox*>();
            const int index = buttons ? grid->indexOf(buttons) : -1;
            if (index >= 0) {
                int r = 0, c = 0, rs = 1, cs = 1;
                // The button box moves down one row, and the colour row takes its old row across
                // every column.
                grid->getItemPosition(index, &r, &c, &rs, &cs);
                grid->removeWidget(buttons);
                grid->addLayout(row, r, 0, 1, grid->columnCount());
                grid->addWidget(buttons, r + 1, c, rs, cs);
            } else {
                grid->addLayout(row, at, 0, 1, grid->columnCount());
            }
        }
        if (dialog.exec() != QDialog::Accepted)
            return false;
        const QFont chosen = dialog.selectedFont();
        Params.Name = FromQString(chosen.family());
        // Qt gives -1 for a font sized in pixels, so the previous size is kept.
        if (chosen.pointSize() > 0)
            Params.Size = chosen.pointSize();
        Params.Bold = chosen.bold();
        Params.Italic = chosen.italic();
        Params.Underline = chosen.underline();
        Params.StrikeOut = chosen.strikeOut();
        if (colors->currentIndex() >= 0)
            Params.Color = static_cast<TColor>(colors->currentData().toULongLong());
        return true;
    }

    bool ColorDialog(TColor& Color) override
    {
        const TFocusReturn focusReturn;
        const TColor rgb = ColorToRGB(Color);
        // clNone and clDefault have no RGB value, so the dialog starts at black.
        const QColor initial = (rgb == clNone || rgb == clDefault)
                                   ? QColor(Qt::black)
                                   : QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
        const QColor chosen = QColorDialog::getColor(initial, DialogParent());
        // getColor returns an invalid colour when the user cancels.
        if (!chosen.isValid())
            return false;
        Color = RGB(chosen.red(), chosen.green(), chosen.blue());
        return true;
    }

    bool PrintDialog(TPrintDialogParams& Params) override
    {
        const TFocusReturn focusReturn;
        std::unique_ptr<QPrinter> printer = CreatePrinter(Params);
        QPrintDialog dialog(printer.get(), DialogParent());
        // The whole document is always printed: no page range, no selection.
        dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize |
                          QAbstractPrintDialog::PrintCollateCopies);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // Output to a PDF file sets FileName and clears PrinterName; any other output is the
        // reverse.
        if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()) {
            Params.FileName = FileNameFromQString(printer->outputFileName());
            Params.PrinterName.clear();
        } else {
            Params.FileName.clear();
            Params.PrinterName = FromQString(printer->printerName());
        }
        Params.Copies = printer->copyCount();
        // The chosen layout is merged onto the previous Page, which is passed in as the base.
        Params.Page = FromPageLayout(printer->pageLayout(), Params.Page);
        return true;
    }

    int ShowModal(const std::string& FormName) override
    {
        const TFocusReturn focusReturn;
        const auto it = FormRegistry().find(FormName);
        // An unknown name, an empty factory or a factory that returns no form all give mrCancel.
        if (it == FormRegistry().end() || !it->second)
            return mrCancel;
        std::unique_ptr<QDialog> form = it->second(DialogParent());
        if (!form)
            return mrCancel;
        const int result = form->exec();
        // Rejected maps to mrCancel, and any other exec code passes through unchanged, so a form
        // that ends with done(mrOk) returns mrOk.
        return result == QDialog::Rejected ? mrCancel : result;
    }
};

} // namespace

QStringList QtNameFilters(const std::string& Filter)
{
    QStringList filters;
    if (Filter.empty())
        return filters;
    // "Text files (*.txt)|*.txt;*.text|All|*.*" gives "Text files (*.txt *.text)" and "All (*)".
    // Blank patterns are skipped, and a list left empty becomes "*".
    const std::vector<std::string_view> parts = Split(Filter, '|');
    // Descriptions and patterns alternate; a description without a pattern part is ignored.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns;
        for (std::string_view pattern : Split(parts[i + 1], ';')) {
            pattern = TrimBlanks(pattern);
            if (pattern.empty())
                continue;
            if (!patterns.empty())
                patterns += ' ';
            patterns += pattern == "*.*" ? std::string_view("*") : pattern;
        }
        if (patterns.empty())
            patterns.push_back('*');
        const std::string_view desc = DropTrailingGroup(parts[i]);
        std::string entry(desc);
        // An empty description yields just the pattern group, e.g. "(*.txt)".
        if (!entry.empty())
            entry += ' ';
        entry += '(';
        entry += patterns;
        entry += ')';
        filters.append(ToQString(entry));
    }
    return filters;
}

// Registering a name that already exists replaces its earlier factory.
void RegisterModalForm(const std::string& Name, TModalFormFactory Factory) { FormRegistry()[Name] = std::move(Factory); }

void UnregisterModalForm(const std::string& Name) { FormRegistry().erase(Name); }

std::unique_ptr<IDialogService> CreateQtDialogService() { return std::make_unique<TQtDialogs>(); }

} // namespace pendrel

// History combo: an editable combo box whose list is the history of the texts entered, kept in the store or a file.
#include "application/dialogs/EasyHistoryEditor.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "editor/base/EasyProps.h"
#include "editor/base/EasyUtils.h"
#include "platform/Guard.h"
#include "platform/qt/QtFixedForm.h"
#include "platform/qt/QtText.h"

namespace pendrel {

namespace {

// Joins RegistryRoot and "History" with exactly one backslash: a root of "A\B" and a root of
// "A\B\" both give "A\B\History".
std::string HistoryKey()
{
    std::string key = RegistryRoot;
    if (key.empty() || key.back() != '\\')
        key += '\\';
    return key + "History";
}

} // namespace

// With no Parent, the Owner also becomes the Qt parent. NoInsert stops Qt from adding entries on
// Enter, because AddToHistory does that itself. The filter on the line edit is needed because
// typed keys and focus changes go to that inner editor, not to the combo.
TCustomEasyHistoryEditor::TCustomEasyHistoryEditor(QWidget* Owner, QWidget* Parent)
    : QComboBox(Parent ? Parent : Owner), FOwner(Owner)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(8);
    if (QLineEdit* edit = lineEdit())
        edit->installEventFilter(this);
}

TCustomEasyHistoryEditor::~TCustomEasyHistoryEditor()
{
    // The history is written on destruction, so destroying the combo saves its list without an
    // explicit call.
    Guard([this] { SaveHistory(); });
}

// An explicit registry key wins. Otherwise the name is the owner's name followed by the combo's
// own, so "Form1" and "Edit1" give "Form1Edit1". When both are empty the name is "Default".
std::string TCustomEasyHistoryEditor::GetHistoryName() const
{
    if (!FRegistryKey.empty())
        return FRegistryKey;
    std::string name = (FOwner ? FromQString(FOwner->objectName()) : std::string()) + FromQString(objectName());
    return name.empty() ? "Default" : name;
}

std::string TCustomEasyHistoryEditor::Text() const { return FromQString(currentText()); }

void TCustomEasyHistoryEditor::SetText(const std::string& Value) { setEditText(ToQString(Value)); }

// Every item, the last one included, is followed by CR LF, so ["a","b"] gives "a\r\nb\r\n" and an
// empty list gives "".
std::string TCustomEasyHistoryEditor::ItemsText() const
{
    std::string text;
    for (int i = 0; i < count(); ++i) {
        text += FromQString(itemText(i));
        text += "\r\n";
    }
    return text;
}

void TCustomEasyHistoryEditor::SetItemsText(const std::string& Text)
{
    // One item per line; CR LF, LF and CR all end a line.
    QStringList items;
    // A final line end adds no empty item, but one in the middle does: "a\r\r\nb" gives "a", "",
    // "b".
    size_t start = 0;
    const size_t n = Text.size();
    while (start < n) {
        size_t end = start;
        while (end < n && Text[end] != '\r' && Text[end] != '\n')
            ++end;
        items.append(ToQString(std::string_view(Text).substr(start, end - start)));
        if (end < n && Text[end] == '\r' && end + 1 < n && Text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    // clear() also empties the edit text, so the text is saved here and put back after the new
    // items are added.
    const QString edit = currentText();
    clear();
    addItems(items);
    setEditText(edit);
}

void TCustomEasyHistoryEditor::LoadHistory()
{
    const std::string name = GetHistoryName();
    if (FStoreInRegistry) {
        const TVariant value = ReadVariantValue(HistoryKey(), name, TVariant(std::string()));
        // A value of another kind gives an empty history.
        SetItemsText(value.IsString() ? value.AsString() : std::string());
        return;
    }
    TEasyIniFile file(FFileName);
    // The ini value is hex-encoded text, and it is decoded before being split into lines.
    SetItemsText(HexToStr(file.ReadString(name, "")));
}

void TCustomEasyHistoryEditor::SaveHistory()
{
    const std::string name = GetHistoryName();
    std::string text = ItemsText();
    if (FStoreInRegistry) {
        WriteVariantValue(HistoryKey(), name, TVariant(text));
        return;
    }
    // Only the ini form strips trailing line ends before hex-encoding; the registry form keeps
    // them. SetItemsText ignores a final line end, so both return the same items, except that
    // trailing empty items are lost in the ini form.
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    TEasyIniFile file(FFileName);
    file.WriteString(name, StrToHex(text));
}

// Moves the typed text to the front of the list. The match ignores case, so typing "ABC" while
// "abc" is listed replaces it with "ABC" at index 0. Empty text is not added and leaves no item
// selected.
void TCustomEasyHistoryEditor::AddToHistory()
{
    const QString t = currentText();
    const int found = findText(t, Qt::MatchFixedString);
    if (found >= 0)
        removeItem(found);
    if (!t.isEmpty())
        insertItem(0, t);
    setCurrentIndex(t.isEmpty() ? -1 : 0);
    // setCurrentIndex rewrites the edit text (to the item, or to empty for -1), so the typed text
    // is put back here.
    setEditText(t);
}

// Only Return, Enter and Escape are taken. If the list is open, the key just closes it. Otherwise
// Enter records the text and then clicks the form's default button or accepts a plain QDialog,
// while Escape clicks the cancel button or rejects. Both keys return true even when no window acts
// on them.
bool TCustomEasyHistoryEditor::HandleKey(int Key)
{
    const bool enter = Key == Qt::Key_Return || Key == Qt::Key_Enter;
    if (!enter && Key != Qt::Key_Escape)
        return false;
    if (view() && view()->isVisible()) {
        hidePopup();
        return true;
    }
    auto* form = dynamic_cast<TQtFixedForm*>(window());
    if (enter) {
        AddToHistory();
        if (form && form->DefaultButton())
            form->DefaultButton()->click();
        else if (auto* dialog = qobject_cast<QDialog*>(window()))
            dialog->accept();
    } else if (form && form->CancelButton()) {
        form->CancelButton()->click();
    } else if (auto* dialog = qobject_cast<QDialog*>(window())) {
        dialog->reject();
    }
    return true;
}

bool TCustomEasyHistoryEditor::eventFilter(QObject* Watched, QEvent* Event)
{
    // Key presses in the editable field reach this filter before the combo sees them; a handled
    // key is swallowed here.
    if (Watched == lineEdit()) {
        if (Event->type() == QEvent::KeyPress) {
            bool taken = false;
            Guard([&] { taken = HandleKey(static_cast<QKeyEvent*>(Event)->key()); });
            if (taken)
                return true;
        } else if (Event->type() == QEvent::FocusOut &&
                   static_cast<QFocusEvent*>(Event)->reason() != Qt::PopupFocusReason) {
            // Losing focus to the combo's own popup is not a real leave, so only other focus
            // losses record the text.
            Guard([this] { AddToHistory(); });
        }
    }
    return QComboBox::eventFilter(Watched, Event);
}

// Applies the same key handling to keys that reach the combo itself rather than its line edit.
void TCustomEasyHistoryEditor::keyPressEvent(QKeyEvent* Event)
{
    bool taken = false;
    Guard([&] { taken = HandleKey(Event->key()); });
    if (taken) {
        Event->accept();
        return;
    }
    QComboBox::keyPressEvent(Event);
}

void TCustomEasyHistoryEditor::focusOutEvent(QFocusEvent* Event)
{
    // The base handler runs first; the text is then recorded, with the same popup exception as the
    // filter.
    QComboBox::focusOutEvent(Event);
    if (Event->reason() != Qt::PopupFocusReason)
        Guard([this] { AddToHistory(); });
}

} // namespace pendrel

// A check list box: items with text, check state and enabled flag, kept as a collection that stored properties persist.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Classes.h"
#include "platform/Collections.h"

class QListWidget;
class QListWidgetItem;
class QWidget;

namespace pendrel {

enum class TCheckBoxState { cbsUnchecked, cbsChecked, cbsGrayed };

class TsxCheckListItem : public TCollectionItem {
public:
    std::string ClassName() const override { return "TsxCheckListItem"; }
    const TPropertyTable* PropertyTable() const override;
    std::string DisplayName() const override { return FText; }

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }
    TCheckBoxState State() const { return FState; }
    void SetState(TCheckBoxState Value) { FState = Value; }
    const std::string& Text() const { return FText; }
    void SetText(const std::string& Value) { FText = Value; }

private:
    bool FEnabled = true;
    TCheckBoxState FState = TCheckBoxState::cbsUnchecked;
    std::string FText;
};

// The component (owned by a form root) and its list widget. The collection is the truth;
// the widget shows it and reports the user's check clicks.
class TsxCheckListBox : public TComponent {
public:
    TsxCheckListBox(TComponent* Owner, QWidget* Parent);
    ~TsxCheckListBox() override;
    std::string ClassName() const override { return "TsxCheckListBox"; }
    const TPropertyTable* PropertyTable() const override;

    TCollection* Items() const { return FItems.get(); }
    QListWidget* View() const { return FView; }
    int Count() const { return FItems->Count(); }
    TsxCheckListItem* Item(int Index) const { return FItems->ItemsAs<TsxCheckListItem>(Index); }
    bool Checked(int Index) const { return Item(Index)->State() == TCheckBoxState::cbsChecked; }
    void SetChecked(int Index, bool Value);
    // Index of the first item whose text is Text exactly; -1 when none.
    int IndexOf(const std::string& Text) const;
    int Add(const std::string& Text, bool Checked);
    void Delete(int Index);
    // The selected item, -1 for none.
    int ItemIndex() const;
    void SetItemIndex(int Index);
    // The widget again from the collection (after a load).
    void Refresh();

    // A user's click changed the check of item Index.
    std::function<void(int Index)> OnClickCheck;

private:
    void ViewItemChanged(QListWidgetItem* Item);
    std::unique_ptr<TCollection> FItems;
    QListWidget* FView = nullptr;
    bool FUpdating = false;
};

} // namespace pendrel

// A check list box: items with text, check state and enabled flag, kept as a collection that stored properties persist.
#include "application/dialogs/sxCheckListBox.h"

#include <QListWidget>

#include "platform/Guard.h"
#include "platform/TypInfo.h"
#include "platform/qt/QtText.h"

namespace pendrel {

const TPropertyTable* TsxCheckListItem::PropertyTable() const
{
    // Built once on first call and shared by every item. The state names must keep the enum's
    // declaration order.
    static const TPropertyTable Table =
        TPropertyTable::Of<TsxCheckListItem>("TsxCheckListItem", TCollectionItem::PropertyTable())
            .Boolean("Enabled", &TsxCheckListItem::Enabled, &TsxCheckListItem::SetEnabled)
            .NoDefault()
            .Enum("State", &TsxCheckListItem::State, &TsxCheckListItem::SetState,
                  {"cbsUnchecked", "cbsChecked", "cbsGrayed"})
            .NoDefault()
            .String("Text", &TsxCheckListItem::Text, &TsxCheckListItem::SetText)
            .Build();
    return &Table;
}

TsxCheckListBox::TsxCheckListBox(TComponent* Owner, QWidget* Parent)
    : TComponent(Owner), FItems(std::make_unique<TCollection>(TCollection::FactoryOf<TsxCheckListItem>(), this)),
      FView(new QListWidget(Parent))
{
    SetName("sxCheckListBox");
    FView->setObjectName(QStringLiteral("sxCheckListBox"));
    // itemChanged also fires for changes that Refresh makes; ViewItemChanged filters those out
    // through FUpdating.
    QObject::connect(FView, &QListWidget::itemChanged, FView, [this](QListWidgetItem* Item) {
        Guard([&] { ViewItemChanged(Item); });
    });
}

TsxCheckListBox::~TsxCheckListBox() = default;

const TPropertyTable* TsxCheckListBox::PropertyTable() const
{
    static const TPropertyTable Table = TPropertyTable::Of<TsxCheckListBox>("TsxCheckListBox", TComponent::PropertyTable())
                                            .Collection("Items", &TsxCheckListBox::Items)
                                            .Build();
    return &Table;
}

void TsxCheckListBox::Refresh()
{
    // Suppresses itemChanged while the rows are rebuilt. The current row is kept by index: with
    // row 3 selected and only 3 items left, nothing is selected afterwards.
    FUpdating = true;
    const int selected = ItemIndex();
    FView->clear();
    for (int i = 0; i < Count(); ++i) {
        const TsxCheckListItem* item = Item(i);
        auto* row = new QListWidgetItem(ToQString(item->Text()), FView);
        // A disabled item keeps the selectable and checkable flags but lacks ItemIsEnabled, so the
        // user cannot toggle it.
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
        if (item->Enabled())
            flags |= Qt::ItemIsEnabled;
        row->setFlags(flags);
        row->setCheckState(item->State() == TCheckBoxState::cbsChecked   ? Qt::Checked
                           : item->State() == TCheckBoxState::cbsGrayed ? Qt::PartiallyChecked
                                                                          : Qt::Unchecked);
    }
    if (selected >= 0 && selected < Count())
        FView->setCurrentRow(selected);
    FUpdating = false;
}

void TsxCheckListBox::SetChecked(int Index, bool Value)
{
    Item(Index)->SetState(Value ? TCheckBoxState::cbsChecked : TCheckBoxState::cbsUnchecked);
    Refresh();
}

int TsxCheckListBox::IndexOf(const std::string& Text) const
{
    for (int i = 0; i < Count(); ++i)
        if (Item(i)->Text() == Text)
            return i;
    return -1;
}

int TsxCheckListBox::Add(const std::string& Text, bool Checked)
{
    // The new item is appended, so its index is Count() - 1.
    auto* item = static_cast<TsxCheckListItem*>(FItems->Add());
    item->SetText(Text);
    item->SetState(Checked ? TCheckBoxState::cbsChecked : TCheckBoxState::cbsUnchecked);
    Refresh();
    return Count() - 1;
}

void TsxCheckListBox::Delete(int Index)
{
    // The selection is restored by index, so the item after the deleted one becomes current.
    FItems->Delete(Index);
    Refresh();
}

int TsxCheckListBox::ItemIndex() const { return FView->currentRow(); }

void TsxCheckListBox::SetItemIndex(int Index) { FView->setCurrentRow(Index); }

void TsxCheckListBox::ViewItemChanged(QListWidgetItem* Row)
{
    // Also skips the rollback's own setCheckState below.
    if (FUpdating)
        return;
    const int index = FView->row(Row);
    if (index < 0 || index >= Count())
        return;
    // Anything other than Qt::Checked is stored as unchecked.
    const TCheckBoxState state = Row->checkState() == Qt::Checked ? TCheckBoxState::cbsChecked : TCheckBoxState::cbsUnchecked;
    // A row change that leaves the check as stored, such as a text edit, is not reported.
    if (Item(index)->State() == state)
        return;
    const TCheckBoxState old = Item(index)->State();
    Item(index)->SetState(state);
    // Selects the row first, so ItemIndex() inside OnClickCheck is the clicked item.
    FView->setCurrentRow(index);
    // If the handler throws, the old state is put back in both the collection and the widget, and
    // the exception is rethrown.
    try {
        if (OnClickCheck)
            OnClickCheck(index);
    } catch (...) {
        // What failed is not shown as done.
        Item(index)->SetState(old);
        FUpdating = true;
        Row->setCheckState(old == TCheckBoxState::cbsChecked ? Qt::Checked : Qt::Unchecked);
        FUpdating = false;
        throw;
    }
}

} // namespace pendrel

// Collections: owned items, their order, identities, change notification and copying.
#include "platform/Collections.h"

#include <algorithm>

#include "platform/TypInfo.h"

namespace pendrel {

TCollectionItem::~TCollectionItem() = default;

// The item finds its position by scanning its collection's list for its own address, so the cost
// grows with the count; an item outside any collection answers -1.
int TCollectionItem::Index() const
{
    if (!FCollection)
        return -1;
    const auto& items = FCollection->FItems;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == this)
            return static_cast<int>(i);
    return -1;
}

void TCollectionItem::SetIndex(int Value)
{
    int cur = Index();
    if (cur < 0)
        return;
    // Example: with three items, SetIndex(7) moves the item to 2 and SetIndex(-4) moves it to 0;
    // an item outside any collection is left alone.
    int last = FCollection->Count() - 1;
    Value = std::clamp(Value, 0, last);
    if (Value != cur)
        FCollection->MoveItem(cur, Value);
}

void TCollectionItem::Assign(const TPersistent* Source)
{
    // The two class names must be equal and this class must publish a property table; any other
    // source goes to the TPersistent rule.
    if (Source && Source->ClassName() == ClassName() && PropertyTable()) {
        AssignProperties(*this, *Source);
        return;
    }
    TPersistent::Assign(Source);
}

void TCollectionItem::Changed(bool AllItems)
{
    // Passing nullptr is how OnUpdate learns that several items changed; ItemChanged drops the
    // call while an update is open.
    if (FCollection)
        FCollection->ItemChanged(AllItems ? nullptr : this);
}

TCollection::TCollection(TItemFactory Factory, TPersistent* Owner) : FFactory(std::move(Factory)), FOwner(Owner)
{
    // A missing factory falls back to plain TCollectionItem. One item is built and thrown away
    // just to learn the class name that ExchangeItems compares.
    if (!FFactory)
        FFactory = FactoryOf<TCollectionItem>();
    FItemClassName = FFactory()->ClassName();
}

TCollection::~TCollection()
{
    // Items must not call back into a collection that is going away.
    for (auto& item : FItems)
        item->FCollection = nullptr;
}

TCollectionItem* TCollection::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(Format("List index out of bounds (%d)", {Index}));
    return FItems[static_cast<size_t>(Index)].get();
}

std::unique_ptr<TCollectionItem> TCollection::CreateItem() const
{
    return FFactory();
}

// Callers check Index first. IDs come from a counter that only grows, so an ID freed by Delete is
// not handed out again. Notify runs once the item is in the list, before Changed.
void TCollection::InsertItem(int Index, std::unique_ptr<TCollectionItem> Item)
{
    Item->FCollection = this;
    Item->FID = FNextID++;
    TCollectionItem* raw = Item.get();
    FItems.insert(FItems.begin() + Index, std::move(Item));
    Notify(raw, TCollectionNotification::cnAdded);
    Changed();
}

TCollectionItem* TCollection::Add()
{
    TCollectionItem* raw;
    auto item = CreateItem();
    raw = item.get();
    InsertItem(Count(), std::move(item));
    return raw;
}

TCollectionItem* TCollection::Insert(int Index)
{
    // Index may equal Count, which appends.
    if (Index < 0 || Index > Count())
        throw EListError(Format("List index out of bounds (%d)", {Index}));
    auto item = CreateItem();
    TCollectionItem* raw = item.get();
    InsertItem(Index, std::move(item));
    return raw;
}

void TCollection::Delete(int Index)
{
    TCollectionItem* item = Items(Index);
    // Notify sees the item still listed and attached. The back pointer is cleared before the item
    // is destroyed, so its destructor cannot reach this collection.
    Notify(item, TCollectionNotification::cnDeleting);
    std::unique_ptr<TCollectionItem> gone = std::move(FItems[static_cast<size_t>(Index)]);
    FItems.erase(FItems.begin() + Index);
    gone->FCollection = nullptr;
    gone.reset();
    Changed();
}

void TCollection::Clear()
{
    if (FItems.empty())
        return;
    // The guard turns the whole clear into one Update(nullptr) instead of one per item. Deleting
    // from the end means no item has to shift.
    TCollectionUpdate update(*this);
    while (!FItems.empty())
        Delete(Count() - 1);
}

TCollectionItem* TCollection::FindItemID(int ID) const
{
    for (const auto& item : FItems)
        if (item->FID == ID)
            return item.get();
    return nullptr;
}

void TCollection::ExchangeItems(TCollection& Other)
{
    if (Other.FItemClassName != FItemClassName)
        throw EConvertError("Cannot assign a " + Other.FItemClassName + " to a " + FItemClassName);
    std::swap(FItems, Other.FItems);
    // The ID counter travels with the items, so each collection keeps handing out IDs above those
    // of its own items. Each item's back pointer is then reset to its new owner.
    std::swap(FNextID, Other.FNextID);
    for (auto& item : FItems)
        item->FCollection = this;
    for (auto& item : Other.FItems)
        item->FCollection = &Other;
    Changed();
    Other.Changed();
}

void TCollection::MoveItem(int From, int To)
{
    // To counts positions after the removal. Example: [A,B,C] with From 0 and To 2 gives [B,C],
    // then [B,C,A].
    auto item = std::move(FItems[static_cast<size_t>(From)]);
    FItems.erase(FItems.begin() + From);
    FItems.insert(FItems.begin() + To, std::move(item));
    Changed();
}

void TCollection::BeginUpdate()
{
    ++FUpdateCount;
}

void TCollection::EndUpdate()
{
    // An EndUpdate with no open update is ignored. Only the outermost EndUpdate sends a change, so
    // two BeginUpdate calls and one EndUpdate send none.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed();
}

void TCollection::Changed()
{
    if (FUpdateCount == 0)
        Update(nullptr);
}

void TCollection::ItemChanged(TCollectionItem* Item)
{
    if (FUpdateCount == 0)
        Update(Item);
}

void TCollection::Update(TCollectionItem* Item)
{
    if (OnUpdate)
        OnUpdate(this, Item);
}

void TCollection::Assign(const TPersistent* Source)
{
    auto* src = dynamic_cast<const TCollection*>(Source);
    if (!src) {
        TPersistent::Assign(Source);
        return;
    }
    // Without this check Clear would destroy the source's items before they were copied.
    if (src == this)
        return;
    TCollectionUpdate update(*this);
    Clear();
    // Each copy is a fresh item with a new ID. Only its properties come from the source.
    for (const auto& item : src->FItems)
        Add()->Assign(item.get());
}

} // namespace pendrel

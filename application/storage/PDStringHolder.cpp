// String holder: a component keeping named string lists, looked up by name, persisted as a collection.
#include "application/storage/PDStringHolder.h"

#include "platform/TypInfo.h"

namespace pendrel {

namespace {

char FoldAscii(char C)
{
    // Only 'a' to 'z' are folded; other bytes, including those of 128 and above, must match
    // exactly.
    return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C;
}

// Object text and the stored-properties machinery create holders by class name.
const bool Registered = [] {
    // These registrations run while Registered is initialized.
    RegisterClass<TPDStringHolder>("TPDStringHolder");
    RegisterClass<TStringDataItem>("TStringDataItem");
    return true;
}();

} // namespace

bool SameNameAscii(std::string_view A, std::string_view B)
{
    // Folding never changes a byte's length, so unequal lengths can be rejected before any byte is
    // compared.
    if (A.size() != B.size())
        return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (FoldAscii(A[i]) != FoldAscii(B[i]))
            return false;
    return true;
}

// ---- TStringDataItem ----------------------------------------------------------

TStringDataItem::TStringDataItem() : FValue(std::make_unique<TStringList>()) {}

TStringDataItem::~TStringDataItem() = default;

const TPropertyTable* TStringDataItem::PropertyTable() const
{
    // Built once, on the first call, on top of the collection-item table; Name is given both
    // getter and setter, Value only its getter.
    static const TPropertyTable Table =
        TPropertyTable::Of<TStringDataItem>("TStringDataItem", TCollectionItem::PropertyTable())
            .String("Name", &TStringDataItem::Name, &TStringDataItem::SetName)
            .Strings("Value", &TStringDataItem::Value)
            .Build();
    return &Table;
}

void TStringDataItem::Assign(const TPersistent* Source)
{
    if (const auto* src = dynamic_cast<const TStringDataItem*>(Source)) {
        // Assigning an item to itself is a no-op, so its list is never copied onto itself.
        if (src == this)
            return;
        FName = src->FName;
        FValue->Assign(src->FValue.get());
        return;
    }
    // Sources that are not string items go to the collection-item base.
    TCollectionItem::Assign(Source);
}

std::string TStringDataItem::DisplayName() const
{
    // An unnamed item shows the base class's display name.
    return FName.empty() ? TCollectionItem::DisplayName() : FName;
}

void TStringDataItem::SetValue(const TStrings* Value)
{
    // Passing the item's own list changes nothing; any other list is copied line by line.
    if (Value == FValue.get())
        return;
    if (Value)
        FValue->Assign(Value);
    else
        FValue->Clear();
}

// ---- TStringData --------------------------------------------------------------

TStringData::TStringData(TPDStringHolder* Holder)
    : TCollection(TCollection::FactoryOf<TStringDataItem>(), Holder), FHolder(Holder)
{
}

// ---- TPDStringHolder ----------------------------------------------------------

TPDStringHolder::TPDStringHolder(TComponent* Owner) : TComponent(Owner), FStringData(std::make_unique<TStringData>(this))
{
    static_cast<void>(Registered);
}

TPDStringHolder::~TPDStringHolder() = default;

const TPropertyTable* TPDStringHolder::PropertyTable() const
{
    static const TPropertyTable Table =
        TPropertyTable::Of<TPDStringHolder>("TPDStringHolder", TComponent::PropertyTable())
            .Collection("StringData", &TPDStringHolder::StringData)
            .Build();
    return &Table;
}

void TPDStringHolder::SetStringData(const TStringData* Value)
{
    // Passing the holder's own collection changes nothing; other collections are copied item by
    // item.
    if (Value == FStringData.get())
        return;
    if (Value)
        FStringData->Assign(Value);
    else
        FStringData->Clear();
}

TStringDataItem* TPDStringHolder::ItemByName(std::string_view Name) const
{
    // A linear scan in collection order, so with duplicate names the earliest item wins.
    for (int i = 0; i < FStringData->Count(); ++i) {
        TStringDataItem* item = FStringData->GetItem(i);
        if (SameNameAscii(item->Name(), Name))
            return item;
    }
    return nullptr;
}

TStrings* TPDStringHolder::StringsByName(std::string_view Name) const
{
    TStringDataItem* item = ItemByName(Name);
    return item ? item->Value() : nullptr;
}

TStringDataItem* TPDStringHolder::AddItem(const std::string& Name, std::string_view Text)
{
    // The collection creates and owns the new item, appended last.
    TStringDataItem* item = FStringData->Add();
    item->SetName(Name);
    // SetText splits Text into lines.
    item->Value()->SetText(Text);
    return item;
}

} // namespace pendrel

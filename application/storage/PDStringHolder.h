// String holder: a component keeping named string lists, looked up by name, persisted as a collection.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/Classes.h"
#include "platform/Collections.h"

namespace pendrel {

class TPDStringHolder;

// One named list of lines. Names need not be unique.
class TStringDataItem : public TCollectionItem {
public:
    TStringDataItem();
    ~TStringDataItem() override;
    std::string ClassName() const override { return "TStringDataItem"; }
    const TPropertyTable* PropertyTable() const override;
    // Another item: its name and a copy of its lines; anything else as a collection item.
    void Assign(const TPersistent* Source) override;
    std::string DisplayName() const override;

    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    // The item's own list; it lives as long as the item.
    TStrings* Value() const { return FValue.get(); }
    // Copies the lines of Value (nullptr empties the list); the item never adopts it.
    void SetValue(const TStrings* Value);

private:
    std::string FName;
    std::unique_ptr<TStringList> FValue;
};

// The items of a holder, in order; the holder is the collection's owner.
class TStringData : public TCollection {
public:
    explicit TStringData(TPDStringHolder* Holder = nullptr);
    std::string ClassName() const override { return "TStringData"; }

    TPDStringHolder* Holder() const { return FHolder; }
    // Raises EListError "List index out of bounds (%d)".
    TStringDataItem* GetItem(int Index) const { return ItemsAs<TStringDataItem>(Index); }
    TStringDataItem* Items(int Index) const { return GetItem(Index); }
    TStringDataItem* Add() { return static_cast<TStringDataItem*>(TCollection::Add()); }

private:
    TPDStringHolder* FHolder;
};

// A non-visual component holding any number of named string lists.
class TPDStringHolder : public TComponent {
public:
    explicit TPDStringHolder(TComponent* Owner = nullptr);
    ~TPDStringHolder() override;
    std::string ClassName() const override { return "TPDStringHolder"; }
    const TPropertyTable* PropertyTable() const override;

    TStringData* StringData() const { return FStringData.get(); }
    // Copies the items of Value into the holder's own collection; the holder keeps
    // owning exactly one collection.
    void SetStringData(const TStringData* Value);

    // The first item whose name equals Name with only ASCII letters folded; nullptr when none.
    TStringDataItem* ItemByName(std::string_view Name) const;
    // That item's list, or nullptr.
    TStrings* StringsByName(std::string_view Name) const;
    // Appends an item named Name whose lines are Text split at CR LF, CR or LF; an item of
    // the same name already there stays first.
    TStringDataItem* AddItem(const std::string& Name, std::string_view Text);

private:
    std::unique_ptr<TStringData> FStringData;
};

// True when A and B have the same length and equal bytes, ASCII letters compared without case.
bool SameNameAscii(std::string_view A, std::string_view B);

} // namespace pendrel

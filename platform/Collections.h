// Collections: an owned, ordered list of items of one class with published properties.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Classes.h"
#include "platform/UpdateGuard.h"

namespace pendrel {

class TCollection;

// One element of a collection; the collection owns it.
class TCollectionItem : public TPersistent {
public:
    TCollectionItem() = default;
    ~TCollectionItem() override;
    std::string ClassName() const override { return "TCollectionItem"; }

    TCollection* Collection() const { return FCollection; }
    int Index() const;
    // Moves the item within its collection (clamped to the valid range).
    void SetIndex(int Value);
    int ID() const { return FID; }
    virtual std::string DisplayName() const { return ClassName(); }
    // An item of the same class copies every published property; anything else as TPersistent.
    void Assign(const TPersistent* Source) override;

protected:
    // Tells the collection that this item (or, with AllItems, every item) changed.
    void Changed(bool AllItems);

private:
    friend class TCollection;
    TCollection* FCollection = nullptr;
    int FID = 0;
};

enum class TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

class TCollection : public TPersistent {
public:
    using TItemFactory = std::function<std::unique_ptr<TCollectionItem>()>;

    explicit TCollection(TItemFactory Factory, TPersistent* Owner = nullptr);
    // A collection of T (default-constructible, derived from TCollectionItem).
    template <class T>
    static TItemFactory FactoryOf()
    {
        return [] { return std::unique_ptr<TCollectionItem>(std::make_unique<T>()); };
    }
    ~TCollection() override;
    std::string ClassName() const override { return "TCollection"; }

    int Count() const { return static_cast<int>(FItems.size()); }
    // Raises EListError "List index out of bounds (%d)".
    TCollectionItem* Items(int Index) const;
    template <class T>
    T* ItemsAs(int Index) const
    {
        return static_cast<T*>(Items(Index));
    }
    TCollectionItem* Add();
    TCollectionItem* Insert(int Index);
    void Delete(int Index);
    void Clear();
    TCollectionItem* FindItemID(int ID) const;

    // Items of another collection of the same item class trade places with ours.
    void ExchangeItems(TCollection& Other);
    // A new item of this collection's class, not yet added.
    std::unique_ptr<TCollectionItem> CreateItem() const;
    const TItemFactory& Factory() const { return FFactory; }
    const std::string& ItemClassName() const { return FItemClassName; }
    TPersistent* Owner() const { return FOwner; }

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }
    // Clear, then one copy of each item of Source (a collection).
    void Assign(const TPersistent* Source) override;

    // Called with nullptr after a change of several items, when no update is open.
    std::function<void(TCollection* Sender, TCollectionItem* Item)> OnUpdate;

protected:
    virtual void Update(TCollectionItem* Item);
    virtual void Notify(TCollectionItem* Item, TCollectionNotification Action) {}
    void Changed();

private:
    friend class TCollectionItem;
    void InsertItem(int Index, std::unique_ptr<TCollectionItem> Item);
    void ItemChanged(TCollectionItem* Item);
    void MoveItem(int From, int To);
    TItemFactory FFactory;
    std::string FItemClassName;
    TPersistent* FOwner = nullptr;
    std::vector<std::unique_ptr<TCollectionItem>> FItems;
    int FNextID = 0;
    int FUpdateCount = 0;
};

// Closes a BeginUpdate of a collection on every path out of a scope.
using TCollectionUpdate = TUpdateGuard<TCollection>;

} // namespace pendrel

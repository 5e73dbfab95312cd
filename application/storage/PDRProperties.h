// Stored properties: published properties of a form's components as text values in sections, and back.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Classes.h"
#include "platform/TypInfo.h"

namespace pendrel {

// The published properties of one object, sorted by name.
class TPropInfoList {
public:
    explicit TPropInfoList(const TPersistent* Object);
    int Count() const { return static_cast<int>(FItems.size()); }
    const TPropInfo* Items(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
    // By name, ASCII case ignored; nullptr when none.
    const TPropInfo* Find(std::string_view Name) const;

private:
    std::vector<const TPropInfo*> FItems;
};

using TReadStrEvent = std::function<std::string(const std::string& Section, const std::string& Key, const std::string& Default)>;
using TWriteStrEvent = std::function<void(const std::string& Section, const std::string& Key, const std::string& Value)>;
using TEraseSectEvent = std::function<void(const std::string& Section)>;
using TDeleteValueEvent = std::function<void(const std::string& Section, const std::string& Key)>;
// How many values a section holds; -1 when that can't be told.
using TValueCountEvent = std::function<int(const std::string& Section)>;

// Turns the published properties of one object into text values under
// Prefix + property name in Section, and back. Loading takes each property on its own:
// a value that does not convert or set leaves that property as it was.
class TPropsStorage : public TObject {
public:
    TPropsStorage() = default;
    std::string ClassName() const override { return "TPropsStorage"; }

    TPersistent* AObject = nullptr;
    std::string Prefix;
    std::string Section;
    TReadStrEvent OnReadString;
    TWriteStrEvent OnWriteString;
    TEraseSectEvent OnEraseSection;
    // Removes the value of a property that is not stored in its current state.
    TDeleteValueEvent OnDeleteValue;
    TValueCountEvent OnValueCount;

    // The form whose components are being stored (set during one save or load).
    TComponent* AForm() const { return FOwner; }

    // Every line of List is "Component.Property" naming a component of Form; lines whose
    // object slot holds the component are renamed to its current name first.
    void SaveComponentProps(TComponent* Form, TStrings& List);
    void LoadComponentProps(TComponent* Form, TStrings& List);
    // Every published property of AObject.
    void StoreObjectProperties();
    void LoadObjectProperties();

    void SaveProperty(const TPropInfo* Prop);
    void LoadProperty(const TPropInfo* Prop);

protected:
    virtual std::string ReadString(const std::string& ASection, const std::string& Item, const std::string& Default);
    virtual void WriteString(const std::string& ASection, const std::string& Item, const std::string& Value);
    virtual void EraseSection(const std::string& ASection);
    virtual std::string KeyName(const std::string& PropName) const { return Prefix + PropName; }
    virtual std::unique_ptr<TPropsStorage> NewStorage() const { return std::make_unique<TPropsStorage>(); }
    int ValueCount(const std::string& ASection);

private:
    std::string TextOf(const TPropInfo& Prop);
    void ApplyText(const TPropInfo& Prop, const std::string& Text);
    void SaveObject(const TPropInfo& Prop);
    void LoadObject(const TPropInfo& Prop);
    void SaveStrings(TStrings& List, const std::string& Key);
    void LoadStrings(TStrings& List, const std::string& Key);
    void SaveCollection(TCollection& Coll, const std::string& Key);
    void LoadCollection(TCollection& Coll, const std::string& Key);
    std::string ComponentText(const TComponent* Comp) const;
    void LoadComponentReference(const TPropInfo& Prop, const std::string& Text);
    // A storage for the parts of AObject: same events, form and depth + 1.
    std::unique_ptr<TPropsStorage> NestedStorage(TPersistent* Object, std::string NewPrefix, std::string NewSection) const;
    void WalkComponentProps(TComponent* Form, TStrings& List, bool Saving);

    TComponent* FOwner = nullptr;
    int FDepth = 0;
};

// "Comp.Prop"; empty when either is empty.
std::string JoinStoredItem(const std::string& Comp, const std::string& Prop);
// The trimmed texts before and after the first "."; false when there is none or either is empty.
bool SplitStoredItem(const std::string& Item, std::string& Comp, std::string& Prop);
// Item with its component part replaced; empty when Item does not split.
std::string RenameStoredItem(const std::string& Item, const std::string& NewComp);
// The first of the screen's forms whose name equals Name (ASCII case ignored), or nullptr.
TComponent* FindFormByName(std::string_view Name);

} // namespace pendrel

// Fuzz target for object text: any bytes read or fail without change; what is read writes and reads back the same.
// links: pendrel_platform
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/Collections.h"
#include "platform/ObjectText.h"
#include "platform/TypInfo.h"

using namespace pendrel;

namespace {
// These three values are the names the "Opts" set property reads and writes.
enum class TFzOpt { o0, o1, o2 };

// A collection item with a string, a string list and a nested collection, so the text can nest
// items inside items.
class TFzItem : public TCollectionItem {
public:
    std::string ClassName() const override { return "TFzItem"; }
    const TPropertyTable* PropertyTable() const override
    {
        // The table extends the base item's table. Being static, it is built once and shared by
        // every item.
        static const TPropertyTable Table = TPropertyTable::Of<TFzItem>("TFzItem", TCollectionItem::PropertyTable())
                                                .String("Name", &TFzItem::FName, &TFzItem::FName)
                                                .Strings("Code", [](TFzItem& i) { return &i.FCode; })
                                                .Collection("Sub", [](TFzItem& i) { return i.FSub.get(); })
                                                .Build();
        return &Table;
    }
    std::string FName;
    TStringList FCode;
    // The nested collection creates plain TCollectionItem objects, so items inside "Sub" have only
    // the base properties.
    std::unique_ptr<TCollection> FSub = std::make_unique<TCollection>(TCollection::FactoryOf<TCollectionItem>());
};

// The root component exposes one property of each kind the table builder offers, covering every
// reader and writer path in one object.
class TFzThing : public TComponent {
public:
    std::string ClassName() const override { return "TFzThing"; }
    const TPropertyTable* PropertyTable() const override
    {
        static const TPropertyTable Table =
            TPropertyTable::Of<TFzThing>("TFzThing")
                .Integer("Count", &TFzThing::FCount, &TFzThing::FCount)
                .Boolean("Flag", &TFzThing::FFlag, &TFzThing::FFlag)
                .Set("Opts", &TFzThing::FOpts, &TFzThing::FOpts, {"o0", "o1", "o2"})
                .Float("Ratio", &TFzThing::FRatio, &TFzThing::FRatio)
                .Char("Letter", &TFzThing::FLetter, &TFzThing::FLetter)
                .Int64("Big", &TFzThing::FBig, &TFzThing::FBig)
                .Variant("Any", &TFzThing::FAny, &TFzThing::FAny)
                .String("Text", &TFzThing::FText, &TFzThing::FText)
                .Strings("Lines", [](TFzThing& t) { return &t.FLines; })
                .Collection("Items", [](TFzThing& t) { return &t.FItems; })
                .Component("Buddy", &TFzThing::FBuddy, &TFzThing::FBuddy)
                .Build();
        return &Table;
    }
    int FCount = 0;
    bool FFlag = false;
    TSet<TFzOpt> FOpts;
    double FRatio = 0;
    char FLetter = 'a';
    int64_t FBig = 0;
    TVariant FAny;
    std::string FText;
    TStringList FLines;
    // Items in "Items" are created as TFzItem, which gives the text a second level of nesting
    // through "Sub".
    TCollection FItems{TCollection::FactoryOf<TFzItem>()};
    TComponent* FBuddy = nullptr;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    // The class is registered once per process so the reader can find it by name.
    static const bool registered = [] {
        RegisterClass<TFzThing>("TFzThing");
        return true;
    }();
    (void)registered;
    std::string text(reinterpret_cast<const char*>(Data), Size);
    TFzThing thing;
    // Both objects carry the same name so their written texts can be compared.
    thing.SetName("Root");
    // This snapshot is what a failed read must leave unchanged.
    const std::string before = ObjectToText(thing);
    try {
        ObjectTextToObject(text, thing);
    } catch (const Exception&) {
        // A failed read must leave the written form as it was and create no owned components.
        if (ObjectToText(thing) != before || thing.ComponentCount() != 0)
            std::abort();  // a failed read changed something
        return 0;
    }
    // Whatever was read successfully is written out again and read into a fresh object.
    std::string written = ObjectToText(thing);
    TFzThing copy;
    copy.SetName("Root");
    try {
        ObjectTextToObject(written, copy);
    } catch (const Exception&) {
        std::abort();  // our own text must read
    }
    // The fresh object must write the same text, completing the round trip.
    if (ObjectToText(copy) != written)
        std::abort();
    return 0;
}

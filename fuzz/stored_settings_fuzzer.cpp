// Fuzz target for stored settings: any key-to-text values load into components and a window placement without harm.
// links: pendrel_application
//
// Input: lines "section<TAB>key=value" (no tab: section "Main"); the first line is also the
// key that scrambled values are read with, and the whole input is read back as a scrambled text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <QApplication>
#include <QWidget>

#include "application/storage/PDRApplicationUtils.h"
#include "application/storage/PDRProperties.h"
#include "application/storage/PDRStringUtils.h"
#include "platform/Collections.h"
#include "platform/TypInfo.h"
#include "platform/Types.h"

using namespace pendrel;

namespace {

using TSections = std::map<std::string, std::map<std::string, std::string>>;

// The input's values as a settings file.
class TMapSettings : public TSettingsFile {
public:
    // Holds a reference, so the map must outlive this object; writes and erasures go straight into
    // the caller's sections.
    explicit TMapSettings(TSections& Sections) : FSections(Sections) {}
    // Falls back to Default when either the section or the key is missing.
    std::string ReadString(std::string_view Section, std::string_view Ident, std::string_view Default) override
    {
        auto s = FSections.find(std::string(Section));
        if (s == FSections.end())
            return std::string(Default);
        auto v = s->second.find(std::string(Ident));
        return v == s->second.end() ? std::string(Default) : v->second;
    }
    void WriteString(std::string_view Section, std::string_view Ident, std::string_view Value) override
    {
        FSections[std::string(Section)][std::string(Ident)] = std::string(Value);
    }
    void EraseSection(std::string_view Section) override { FSections.erase(std::string(Section)); }
    void DeleteValue(std::string_view Section, std::string_view Ident) override
    {
        if (auto s = FSections.find(std::string(Section)); s != FSections.end())
            s->second.erase(std::string(Ident));
    }
    // A missing section counts as 0 values and is not created.
    int ValueCount(std::string_view Section) override
    {
        auto s = FSections.find(std::string(Section));
        return s == FSections.end() ? 0 : static_cast<int>(s->second.size());
    }

private:
    TSections& FSections;
};

enum class TFuzzMode { fmOne, fmTwo, fmThree };

class TFuzzNested : public TPersistent {
public:
    std::string ClassName() const override { return "TFuzzNested"; }
    // The table is a function-local static, built on the first call and shared by all instances;
    // Width reads and writes the field, Notes hands out the list by pointer.
    const TPropertyTable* PropertyTable() const override
    {
        static const TPropertyTable Table = TPropertyTable::Of<TFuzzNested>("TFuzzNested")
            .Integer("Width", &TFuzzNested::Width, &TFuzzNested::Width)
            .Strings("Notes", [](TFuzzNested& n) { return &n.Notes; })
            .Build();
        return &Table;
    }
    int Width = 0;
    TStringList Notes;
};

class TFuzzItem : public TCollectionItem {
public:
    std::string ClassName() const override { return "TFuzzItem"; }
    const TPropertyTable* PropertyTable() const override
    {
        static const TPropertyTable Table = TPropertyTable::Of<TFuzzItem>("TFuzzItem")
            .String("Name", &TFuzzItem::Name, &TFuzzItem::Name)
            .Strings("Value", [](TFuzzItem& i) { return &i.Value; })
            .Float("Weight", &TFuzzItem::Weight, &TFuzzItem::Weight, TFloatType::ftSingle)
            .Build();
        return &Table;
    }
    std::string Name;
    TStringList Value;
    float Weight = 0;
};

// Every kind of stored property.
class TFuzzThing : public TComponent {
public:
    // Items creates TFuzzItem entries and is owned by this component.
    explicit TFuzzThing(TComponent* Owner) : TComponent(Owner), Items(TCollection::FactoryOf<TFuzzItem>(), this) {}
    std::string ClassName() const override { return "TFuzzThing"; }
    const TPropertyTable* PropertyTable() const override
    {
        using T = TFuzzThing;
        // Covers the kinds the storage reads: integers of two widths, a char, an enum and a set by
        // name, three float kinds, a string, a 64-bit integer, a variant, a string list, a
        // collection, a nested persistent object and a component reference.
        static const TPropertyTable Table = TPropertyTable::Of<T>("TFuzzThing")
            .Integer("Count", &T::Count, &T::Count)
            .Integer("Tiny", &T::Tiny, &T::Tiny)
            .Char("Letter", &T::Letter, &T::Letter)
            .Enum("Mode", &T::Mode, &T::Mode, {"fmOne", "fmTwo", "fmThree"})
            .Boolean("Down", &T::Down, &T::Down)
            .Set("Styles", &T::Styles, &T::Styles, {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"})
            .Float("Ratio", &T::Ratio, &T::Ratio)
            .Float("Money", &T::Money, &T::Money, TFloatType::ftComp)
            .Float("Cash", &T::Cash, &T::Cash, TFloatType::ftCurr)
            .String("Text", &T::Text, &T::Text)
            .Int64("Big", &T::Big, &T::Big)
            .Variant("Data", &T::Data, &T::Data)
            .Strings("Lines", [](T& t) { return &t.Lines; })
            .Collection("Items", [](T& t) { return &t.Items; })
            .Object("Nested", [](T& t) { return &t.Nested; })
            .Component("Link", &T::Link, &T::Link)
            .Build();
        return &Table;
    }
    int Count = 1;
    int8_t Tiny = 1;
    char Letter = 'a';
    TFuzzMode Mode = TFuzzMode::fmOne;
    bool Down = false;
    TFontStyles Styles;
    double Ratio = 0.5;
    int64_t Money = 3;
    double Cash = 1.5;
    std::string Text = "t";
    int64_t Big = 2;
    TVariant Data = TVariant(1);
    TStringList Lines;
    TCollection Items;
    TFuzzNested Nested;
    TComponent* Link = nullptr;
};

// Creates the Qt application once per process; the platform is set to offscreen only when the
// environment chooses none, and it must be set before QApplication is constructed.
QApplication& App()
{
    // Qt keeps references to argc and argv, so both are statics that live as long as the
    // application.
    static int argc = 1;
    static char name[] = "stored_settings";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* app = new QApplication(argc, argv);  // lives as long as the process
    return *app;
}

// Splits Text at '\n'; each line is "section<TAB>key=value", or "key=value" in section Main, e.g.
// "Win\tTop=5" sets sections["Win"]["Top"] to "5". Lines without '=' are dropped, and a later
// duplicate key overwrites the earlier one.
TSections Parse(std::string_view Text, std::string& FirstLine)
{
    TSections sections;
    size_t pos = 0;
    bool first = true;
    // Using <= lets an empty input or a trailing newline produce one last empty line, so FirstLine
    // is set even for empty text.
    while (pos <= Text.size()) {
        size_t end = Text.find('\n', pos);
        if (end == std::string_view::npos)
            end = Text.size();
        std::string_view line = Text.substr(pos, end - pos);
        if (first) {
            // The first line is kept whole, tab and '=' included, as the key for the scrambled
            // values.
            FirstLine = std::string(line);
            first = false;
        }
        std::string section = "Main";
        // Only the first tab separates the section; later tabs stay in the key or the value, and a
        // '\r' stays at the end of the value.
        if (size_t tab = line.find('\t'); tab != std::string_view::npos) {
            section = std::string(line.substr(0, tab));
            line.remove_prefix(tab + 1);
        }
        if (size_t eq = line.find('='); eq != std::string_view::npos)
            sections[section][std::string(line.substr(0, eq))] = std::string(line.substr(eq + 1));
        pos = end + 1;
    }
    return sections;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    App();
    const std::string_view text(reinterpret_cast<const char*>(Data), Size);
    std::string key;
    TSections sections = Parse(text, key);
    // Total key-value pairs across all sections; it bounds how many list lines or collection items
    // a load may create.
    size_t values = 0;
    for (const auto& s : sections)
        values += s.second.size();

    // Properties of every kind, a string list, a collection and a nested object.
    TComponent form;
    form.SetName("Main");
    // Own gives the form ownership, so both things are destroyed with it.
    auto* thing = form.Own(std::make_unique<TFuzzThing>(&form));
    thing->SetName("Thing");
    auto* other = form.Own(std::make_unique<TFuzzThing>(&form));
    other->SetName("Other");
    // Other starts with two items, which is why its bound below is values plus two.
    other->Items.Add();
    other->Items.Add();
    TStringList props;
    // Each entry names an owned component and one of its properties: Thing gets every scalar kind,
    // the list and the nested object, Other its collection and link.
    for (const char* line : {"Thing.Count", "Thing.Tiny", "Thing.Letter", "Thing.Mode", "Thing.Down", "Thing.Styles",
                             "Thing.Ratio", "Thing.Money", "Thing.Cash", "Thing.Text", "Thing.Big", "Thing.Data",
                             "Thing.Lines", "Thing.Nested", "Thing.Link", "Other.Items", "Other.Link"})
        props.Add(line);
    TMapSettings ini(sections);
    TPropsStorage storage;
    storage.Section = "Main";
    // The storage reads through callbacks rather than the settings object; both are routed to ini.
    storage.OnReadString = [&](const std::string& S, const std::string& K, const std::string& D) { return ini.ReadString(S, K, D); };
    storage.OnValueCount = [&](const std::string& S) { return ini.ValueCount(S); };
    storage.LoadComponentProps(&form, props);
    // Nothing loaded may outgrow the input.
    if (static_cast<size_t>(thing->Lines.Count()) > values || static_cast<size_t>(other->Items.Count()) > values + 2)
        std::abort();

    // The placement of a form that is never shown.
    {
        QWidget window;
        window.setGeometry(10, 10, 300, 200);
        TFormRoot root(&window, "TMain");
        // Reads the placement from section Main into a widget that is never shown.
        LoadWindowPlacement(root, &ini, "Main", true, true);
        const QRect g = window.geometry();
        // The resulting size must stay within the widget size limit of Qt.
        if (g.width() > QWIDGETSIZE_MAX || g.height() > QWIDGETSIZE_MAX)
            std::abort();
    }
    // Delivers any events still queued from the window work above before the next input.
    QCoreApplication::processEvents();

    // Scrambled text back and forth.
    const std::string decoded = XorDecode(key, text);
    // Aborts unless decoding yields half as many bytes as the input, and encoding then decoding
    // gives the input back unchanged; both use the first line as the key.
    if (decoded.size() != Size / 2 || XorDecode(key, XorEncode(key, text)) != text)
        std::abort();
    return 0;
}

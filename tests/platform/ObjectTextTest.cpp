// Tests of object text: the writer's form, round trips of every kind, errors with lines, and reads that fail whole.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Collections.h"
#include "platform/ObjectText.h"
#include "platform/TypInfo.h"

namespace pendrel {
namespace {

enum class TOtStyle { fsBold, fsItalic, fsUnderline };
enum class TOtKind { okRed, okGreen, okBlue };

// A collection item with a string and a string list. It inherits TCollectionItem's properties
// through the parent table passed to Of.
class TOtItem : public TCollectionItem {
public:
    std::string ClassName() const override { return "TOtItem"; }
    const TPropertyTable* PropertyTable() const override
    {
        // The table is built once, on the first call, as a function-local static and returned by
        // address, so every instance shares it. Strings takes an accessor because the list is
        // filled in place rather than set.
        static const TPropertyTable Table = TPropertyTable::Of<TOtItem>("TOtItem", TCollectionItem::PropertyTable())
                                                .String("Name", &TOtItem::FName, &TOtItem::FName)
                                                .Strings("Code", [](TOtItem& i) { return &i.FCode; })
                                                .Build();
        return &Table;
    }
    std::string FName;
    TStringList FCode;
};

class TOtFont : public TPersistent {
public:
    std::string ClassName() const override { return "TOtFont"; }
    const TPropertyTable* PropertyTable() const override
    {
        // Default(10) applies to Size only: the writer leaves Size out while it is 10, which is
        // why WritesTheObjectForm shows no Font.Size.
        static const TPropertyTable Table =
            TPropertyTable::Of<TOtFont>("TOtFont")
                .String("Name", &TOtFont::FName, &TOtFont::FName)
                .Integer("Size", &TOtFont::FSize, &TOtFont::FSize)
                .Default(10)
                .Set("Style", &TOtFont::FStyle, &TOtFont::FStyle, {"fsBold", "fsItalic", "fsUnderline"})
                .Build();
        return &Table;
    }
    std::string FName;
    // This must match the declared default of 10, or a new font would write a Size line.
    int FSize = 10;
    TSet<TOtStyle> FStyle;
};

class TOtChild : public TComponent {
public:
    std::string ClassName() const override { return "TOtChild"; }
    const TPropertyTable* PropertyTable() const override
    {
        static const TPropertyTable Table =
            TPropertyTable::Of<TOtChild>("TOtChild").Integer("Value", &TOtChild::FValue, &TOtChild::FValue).Build();
        return &Table;
    }
    int FValue = 0;
};

class TOtThing : public TComponent {
public:
    std::string ClassName() const override { return "TOtThing"; }
    const TPropertyTable* PropertyTable() const override
    {
        // Count is set through SetCount, so a read can fail after parsing. Kind's default of
        // okGreen keeps it out of the written text; an empty Any and a null Buddy are left out of
        // WritesTheObjectForm as well.
        static const TPropertyTable Table =
            TPropertyTable::Of<TOtThing>("TOtThing")
                .Integer("Count", &TOtThing::FCount, &TOtThing::SetCount)
                .Boolean("Flag", &TOtThing::FFlag, &TOtThing::FFlag)
                .Enum("Kind", &TOtThing::FKind, &TOtThing::FKind, {"okRed", "okGreen", "okBlue"})
                .Default(TOtKind::okGreen)
                .Float("Ratio", &TOtThing::FRatio, &TOtThing::FRatio)
                .Char("Letter", &TOtThing::FLetter, &TOtThing::FLetter)
                .Int64("Big", &TOtThing::FBig, &TOtThing::FBig)
                .Variant("Any", &TOtThing::FAny, &TOtThing::FAny)
                .String("Text", &TOtThing::FText, &TOtThing::FText)
                .Strings("Lines", [](TOtThing& t) { return &t.FLines; })
                .Collection("Items", [](TOtThing& t) { return &t.FItems; })
                .Object("Font", [](TOtThing& t) { return &t.FFont; })
                .Component("Buddy", &TOtThing::FBuddy, &TOtThing::FBuddy)
                .Build();
        return &Table;
    }
    // A setter with its own rule, refusing what the text can't know about.
    void SetCount(int V)
    {
        // The parser accepts 13 as an ordinary integer, so this throw is how the tests reach a
        // failure after every check of the text has passed.
        if (V == 13)
            throw EConvertError("13 is refused");
        FCount = V;
    }
    int FCount = 0;
    bool FFlag = false;
    TOtKind FKind = TOtKind::okGreen;
    double FRatio = 0;
    char FLetter = 'a';
    int64_t FBig = 0;
    TVariant FAny;
    std::string FText;
    TStringList FLines;
    // The factory makes Add create TOtItem objects, which is why the tests cast the result of Add
    // to TOtItem*.
    TCollection FItems{TCollection::FactoryOf<TOtItem>()};
    TOtFont FFont;
    // Not owned. It is written as the component's name and resolved by that name on reading.
    TComponent* FBuddy = nullptr;
};

class ObjectText : public ::testing::Test {
protected:
    // The reader finds classes by the name after the colon, so both classes must be registered.
    // TNoClass is left unregistered to produce the class-not-found error.
    void SetUp() override
    {
        RegisterClass<TOtChild>("TOtChild");
        RegisterClass<TOtThing>("TOtThing");
    }
};

TEST_F(ObjectText, WritesTheObjectForm)
{
    TOtThing t;
    t.SetName("Thing1");
    t.FCount = -3;
    t.FFlag = true;
    t.FRatio = 0.5;
    // The apostrophe is doubled, and the byte 0xE9 leaves the quotes as #233.
    t.FText = "it's\xE9";
    t.FLines.Add("a");
    t.FLines.Add("b");
    t.FFont.FName = "Courier";
    t.FFont.FStyle = {TOtStyle::fsBold, TOtStyle::fsUnderline};
    auto* item = static_cast<TOtItem*>(t.FItems.Add());
    item->FName = "if";
    item->FCode.Add("x := 1;");
    // The expected text lists properties alphabetically by name, not in table order. Sub-object
    // properties get dotted names, string lists are written as Strings = ( ... ), and collections
    // as < item ... end >.
    EXPECT_EQ(ObjectToText(t),
              "object Thing1: TOtThing\n"
              "  Big = 0\n"
              "  Count = -3\n"
              "  Flag = True\n"
              "  Font.Name = 'Courier'\n"
              "  Font.Style = [fsBold, fsUnderline]\n"
              "  Items = <\n"
              "    item\n"
              "      Code.Strings = (\n"
              "        'x := 1;')\n"
              "      Name = 'if'\n"
              "    end>\n"
              "  Letter = 'a'\n"
              "  Lines.Strings = (\n"
              "    'a'\n"
              "    'b')\n"
              "  Ratio = 0.5\n"
              "  Text = 'it''s'#233\n"
              "end\n");
}

TEST_F(ObjectText, QuotesStrings)
{
    EXPECT_EQ(QuoteObjectString(""), "''");
    EXPECT_EQ(QuoteObjectString("a'b"), "'a''b'");
    // Control characters are written only as codes, so this string has no quoted part at all.
    EXPECT_EQ(QuoteObjectString("\r\n"), "#13#10");
    EXPECT_EQ(QuoteObjectString("x\xE9y~\x7F"), "'x'#233'y~'#127");
    // 130 characters split into 64, 64 and 2. Each piece after the first starts on a new line with
    // the indent given as the second argument, and the pieces are joined by " +".
    std::string s(130, 'z');
    EXPECT_EQ(QuoteObjectString(s, "  "), "'" + std::string(64, 'z') + "' +\n  '" + std::string(64, 'z') + "' +\n  'zz'");
}

TEST_F(ObjectText, RoundTripsEveryKind)
{
    TOtThing a;
    a.SetName("Root");
    a.FCount = 2147483647;
    a.FFlag = true;
    a.FKind = TOtKind::okBlue;
    a.FRatio = 0.1;
    a.FLetter = '\'';
    // -2^50 needs more than 32 bits, so this checks that Big keeps its full width.
    a.FBig = -(int64_t{1} << 50);
    a.FAny = TVariant(2.25);
    std::string long200;
    // Each group of three is a quote, the byte 0xE9, then a letter. The 200 characters therefore
    // mix quoted runs and codes and cross the 64-character split.
    for (int i = 0; i < 200; ++i)
        long200 += static_cast<char>(i % 3 == 0 ? '\'' : (i % 3 == 1 ? '\xE9' : 'a' + i % 26));
    a.FText = long200;
    a.FLines.Add("");
    a.FLines.Add("two 'quoted'");
    a.FFont.FSize = 12;
    for (int i = 0; i < 3; ++i) {
        auto* it = static_cast<TOtItem*>(a.FItems.Add());
        it->FName = "n" + std::to_string(i);
        it->FCode.Add("line\t" + std::to_string(i));
    }
    std::string text = ObjectToText(a);
    EXPECT_NE(text.find("#233"), std::string::npos);
    EXPECT_NE(text.find("''"), std::string::npos);

    TOtThing b;
    b.SetName("Root");  // reading leaves the root's own name alone
    ObjectTextToObject(text, b);
    EXPECT_EQ(b.FCount, a.FCount);
    EXPECT_TRUE(b.FFlag);
    EXPECT_EQ(b.FKind, TOtKind::okBlue);
    EXPECT_EQ(b.FRatio, 0.1);
    EXPECT_EQ(b.FLetter, '\'');
    EXPECT_EQ(b.FBig, a.FBig);
    EXPECT_EQ(b.FAny, TVariant(2.25));
    EXPECT_EQ(b.FText, long200);
    EXPECT_EQ(b.FLines.Count(), 2);
    EXPECT_EQ(b.FLines.Get(1), "two 'quoted'");
    EXPECT_EQ(b.FFont.FSize, 12);
    ASSERT_EQ(b.FItems.Count(), 3);
    EXPECT_EQ(b.FItems.ItemsAs<TOtItem>(2)->FName, "n2");
    EXPECT_EQ(b.FItems.ItemsAs<TOtItem>(2)->FCode.Get(0), "line\t2");
    // Writing the object that was read must give the very same text, so reading and writing agree
    // for every kind of property.
    EXPECT_EQ(ObjectToText(b), text);
}

TEST_F(ObjectText, ReadsNumbersInTheirForms)
{
    TOtThing t;
    // $FF is hex for 255. INT64_MIN is read without overflow, and a plain 7 becomes an integer
    // variant, not a float.
    ObjectTextToObject("object TOtThing\n Count = $FF\n Ratio = -1.5E3\n Big = -9223372036854775808\n"
                       " Any = 7\nend",
                       t);
    EXPECT_EQ(t.FCount, 255);
    EXPECT_EQ(t.FRatio, -1500);
    EXPECT_EQ(t.FBig, INT64_MIN);
    EXPECT_EQ(t.FAny.VarType(), TVarType::varInteger);
    // Properties may share a line, and + joins quoted strings and codes across a line break into
    // one string, #65 being A.
    ObjectTextToObject("object TOtThing Ratio = 2 Any = 'x' + #65\n + 'y' end", t);
    EXPECT_EQ(t.FRatio, 2.0);
    EXPECT_EQ(t.FAny, TVariant("xAy"));
    // Infinity must survive a write followed by a read.
    t.FRatio = INFINITY;
    TOtThing u;
    ObjectTextToObject(ObjectToText(t), u);
    EXPECT_TRUE(std::isinf(u.FRatio));
}

struct TBadText {
    const char* Text;
    const char* Message;
};

TEST_F(ObjectText, ErrorsNameWhatAndLine)
{
    const TBadText cases[] = {
        {"object TOtThing\n  Nope = 1\nend", "Property Nope does not exist"},
        {"object TOtThing\n  Font.Nope = 1\nend", "Property Nope does not exist"},
        {"object TOtThing\n  Count = 'x'\nend", "Invalid property value on line 2"},
        {"object TOtThing\n  Count = 99999999999\nend", "Invalid property value on line 2"},
        {"object TOtThing\n  Kind = okPink\nend", "Invalid property value on line 2"},
        {"object TOtThing\n\n  Font.Style = [fsBold, fsBig]\nend", "Invalid property value on line 3"},
        {"object TOtThing\n  Text = 'abc\nend", "Unterminated string on line 2"},
        {"object TOtThing\n  Text = #300\nend", "Invalid character code on line 2"},
        {"object TOtThing\n  Count = 1\n", "'end' expected on line 3"},
        {"object TOtThing\n  Count 1\nend", "'=' expected on line 2"},
        {"object TOther\nend", "Object of class TOtThing expected on line 1"},
        {"object TOtThing\nend\nx", "End of text expected on line 3"},
        {"object TOtThing\r\n  object C: TNoClass\r\n  end\r\nend", "Class TNoClass not found on line 2"},
        {"object TOtThing\n  Count = 99999999999999999999999\nend", "Invalid integer on line 2"},
        {"object TOtThing\n  Items = <\n    thing\n  >\nend", "'item' expected on line 3"},
        {"object TOtThing\n  Count = @\nend", "Invalid character on line 2"},
        {"", "'object' expected on line 1"},
    };
    for (const auto& c : cases) {
        TOtThing t;
        try {
            // A parse that succeeds is itself a failure here. Any exception other than
            // EParserError escapes the catch and fails the test.
            ObjectTextToObject(c.Text, t);
            ADD_FAILURE() << "no error for: " << c.Text;
        } catch (const EParserError& e) {
            EXPECT_EQ(e.Message(), c.Message) << c.Text;
        }
    }
}

// Depth 1 is the unnamed root. Each further level adds a TOtChild named C1, C2 and so on, nested
// inside the one before, and all the end lines close at the bottom.
std::string Nested(int Depth)
{
    std::string s;
    for (int i = 0; i < Depth; ++i)
        s += i == 0 ? "object TOtThing\n" : "object C" + std::to_string(i) + ": TOtChild\n";
    for (int i = 0; i < Depth; ++i)
        s += "end\n";
    return s;
}

TEST_F(ObjectText, RefusesNestingOverThirtyTwo)
{
    TOtThing ok;
    ObjectTextToObject(Nested(32), ok);
    // The root counts one component, C1; the deeper objects sit inside it, not beside it.
    EXPECT_EQ(ok.ComponentCount(), 1);
    TOtThing deep;
    try {
        ObjectTextToObject(Nested(33), deep);
        ADD_FAILURE() << "33 levels read";
    } catch (const EParserError& e) {
        EXPECT_EQ(e.Message(), "Nesting too deep on line 33");
    }
    // The failed read takes away the levels it had already started, leaving the root with no
    // components.
    EXPECT_EQ(deep.ComponentCount(), 0);
    // Forty nested collections with no closing text. Whether the depth limit or the end of the
    // text stops the read, only EParserError is required.
    std::string items = "object TOtThing\n  Items = <";
    for (int i = 0; i < 40; ++i)
        items += "item Items = < ";
    EXPECT_THROW(ObjectTextToObject(items, deep), EParserError);
}

TEST_F(ObjectText, FailedReadChangesNothing)
{
    TOtThing t;
    t.FCount = 1;
    t.FText = "old";
    t.FLines.Add("old");
    static_cast<TOtItem*>(t.FItems.Add())->FName = "keep";
    const std::string before = ObjectToText(t);
    const char* texts[] = {
        // the last property is wrong: nothing before it may stick
        "object TOtThing\n Count = 5\n Text = 'new'\n Lines.Strings = ('new')\n Items = < item Name = 'new' end >\n"
        " object C: TOtChild\n end\n Kind = okPink\nend",
        // a child component created before the error goes again
        "object TOtThing\n object C: TOtChild\n  Value = 1\n end\n object D: TOtChild\n  Nope = 1\n end\nend",
        // every check passes but a setter refuses: what was set before is put back
        "object TOtThing\n Text = 'new'\n Items = < item end >\n object C: TOtChild\n end\n Count = 13\nend",
        // a setter refuses in a later child: earlier children and what they made go again
        "object TOtThing\n object C: TOtThing\n  object G: TOtChild\n  end\n end\n"
        " object D: TOtThing\n  object E: TOtChild\n  end\n  Count = 13\n end\nend",
        // ... and inside a new child, after it made children of its own
        "object TOtThing\n object D: TOtThing\n  object E: TOtThing\n   object F: TOtChild\n   end\n  end\n"
        "  object H: TOtThing\n   Count = 13\n  end\n end\nend",
    };
    // The same object is reused, so each failed read must leave it exactly as before: the same
    // written text, no child components, and not left in the loading state.
    for (const char* text : texts) {
        EXPECT_ANY_THROW(ObjectTextToObject(text, t)) << text;
        EXPECT_EQ(ObjectToText(t), before) << text;
        EXPECT_EQ(t.ComponentCount(), 0) << text;
        EXPECT_FALSE(t.Loading()) << text;
    }
}

TEST_F(ObjectText, OwnedComponentsAndReferences)
{
    TOtThing a;
    a.SetName("Form");
    // Own takes the unique_ptr and returns a raw pointer to the child, which the owner keeps
    // alive. FBuddy holds that pointer without owning it.
    auto* child = a.Own(std::make_unique<TOtChild>());
    child->SetName("Btn");
    child->FValue = 4;
    a.FBuddy = child;
    std::string text = ObjectToText(a);
    // The reference is written as the child's name, and the child itself is nested with its own
    // properties.
    EXPECT_NE(text.find("  Buddy = Btn\n"), std::string::npos);
    EXPECT_NE(text.find("  object Btn: TOtChild\n    Value = 4\n  end\n"), std::string::npos);

    TOtThing b;
    // The name matches the one in the text, so the read fills this object.
    b.SetName("Form");
    ObjectTextToObject(text, b);
    ASSERT_EQ(b.ComponentCount(), 1);
    auto* made = dynamic_cast<TOtChild*>(b.Components(0));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Name(), "Btn");
    EXPECT_EQ(made->FValue, 4);
    // Buddy must point at the child made during this read, so the name is resolved against
    // components created by the same text.
    EXPECT_EQ(b.FBuddy, made);
    EXPECT_FALSE(made->Loading());

    // Read again: the existing child is filled, not doubled.
    ObjectTextToObject("object Form: TOtThing\n object Btn: TOtChild\n  Value = 8\n end\nend", b);
    EXPECT_EQ(b.ComponentCount(), 1);
    EXPECT_EQ(made->FValue, 8);
}

} // namespace
} // namespace pendrel

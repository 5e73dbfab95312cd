// Object text: writer, tokenizer, parser and the validated two-pass reader of object text.
#include "platform/ObjectText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "platform/Collections.h"
#include "platform/TypInfo.h"
#include "platform/Variants.h"

namespace pendrel {

namespace {

// Compares two strings ignoring the case of ASCII letters only. Lengths must match, and bytes
// outside 'a'..'z' are compared exactly, so "End" equals "END" but bytes of 128 and above never
// fold.
bool SameAscii(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
        return false;
    for (size_t i = 0; i < A.size(); ++i) {
        char a = A[i], b = B[i];
        // Subtracting 32 maps 'a'..'z' onto 'A'..'Z' in ASCII, e.g. 'e' (101) becomes 'E' (69).
        if (a >= 'a' && a <= 'z')
            a = static_cast<char>(a - 32);
        if (b >= 'a' && b <= 'z')
            b = static_cast<char>(b - 32);
        if (a != b)
            return false;
    }
    return true;
}

// ---- writing ---------------------------------------------------------------------

std::string FloatText(double V, TFloatType Type)
{
    // NaN and infinities are written as the identifiers NAN, INF and -INF, which the pkFloat case
    // of ApplyValue maps back to these values.
    if (std::isnan(V))
        return "NAN";
    if (std::isinf(V))
        return V < 0 ? "-INF" : "INF";
    char buf[64];
    // For a single, converting to float first gives the shortest text that reads back as that
    // float. For example, 0.1f prints as "0.1" instead of the long digits of its double value.
    std::to_chars_result r = Type == TFloatType::ftSingle ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(V))
                                                          : std::to_chars(buf, buf + sizeof buf, V);
    std::string s(buf, r.ptr);
    // Shortest output of a whole value has no point, e.g. 3.0 prints "3" and becomes "3.0", which
    // the tokenizer reads as a Float token. Text such as "1e+20" already contains 'e' and is left
    // as it is.
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";  // keeps a float a float when read back into a variant
    return s;
}

// Walks the owner chain starting at C itself, so C == Root counts as owned. A null Root never
// matches because the loop stops before o becomes null.
bool IsOwnedBy(const TComponent* C, const TComponent* Root)
{
    for (const TComponent* o = C; o; o = o->Owner())
        if (o == Root)
            return true;
    return false;
}

// Builds object text in Out. WriteObject emits the header, then the properties, then each owned
// component recursively. WriteProps picks a format per property kind, and FRoot decides when a
// component reference needs an owner qualifier.
class TWriter {
public:
    // FRoot is null when Root is not a component. IsOwnedBy is then false for every reference, so
    // any reference whose owner has a name is written qualified.
    explicit TWriter(const TPersistent& Root) : FRoot(dynamic_cast<const TComponent*>(&Root)) {}

    // Depth is 1 for the root and grows by one per owned component or nested object, and it throws
    // before anything is appended once it passes MaxObjectTextNesting.
    void WriteObject(const TPersistent& Obj, const std::string& Name, const std::string& Indent, int Depth)
    {
        if (Depth > MaxObjectTextNesting)
            throw EPropertyError("Objects nest too deep to be written");
        Out += Indent + "object ";
        // An empty name gives the "object ClassName" header, which ParseObject reads as a class
        // with no name.
        if (!Name.empty())
            Out += Name + ": ";
        Out += Obj.ClassName() + "\n";
        WriteProps(Obj, "", Indent + "  ", Depth);
        // Only components own children. Each child is written under its own Name, two spaces
        // deeper, after all of the parent's properties.
        if (auto* comp = dynamic_cast<const TComponent*>(&Obj))
            for (int i = 0; i < comp->ComponentCount(); ++i)
                WriteObject(*comp->Components(i), comp->Components(i)->Name(), Indent + "  ", Depth + 1);
        Out += Indent + "end\n";
    }

    std::string Out;

private:
    // Prefix holds the dotted path of a flattened sub-object, so a property Size of object
    // property Font appears as "Font.Size = ..." inside the owner's block.
    void WriteProps(const TPersistent& Obj, const std::string& Prefix, const std::string& Indent, int Depth)
    {
        if (Depth > MaxObjectTextNesting)
            throw EPropertyError("Objects nest too deep to be written");
        const TPropertyTable* table = Obj.PropertyTable();
        if (!table)
            return;
        for (const TPropInfo& p : *table) {
            // Unstored properties are skipped. Ordinal kinds are also omitted when they hold their
            // default, so reading the text back leaves the default in place. Float, string and
            // variant values are written whenever they are writable.
            if (!p.IsStored(Obj))
                continue;
            std::string head = Indent + Prefix + p.Name + " = ";
            switch (p.Kind) {
            case TPropKind::pkInteger:
            case TPropKind::pkInt64:
                if (p.Writable() && !p.IsDefaultValue(Obj))
                    Out += head + std::to_string(p.GetOrd(Obj)) + "\n";
                break;
            case TPropKind::pkChar:
                // A char is written as a one-character string, so a control char such as 9 becomes
                // #9. The pkChar case of ApplyValue accepts this form.
                if (p.Writable() && !p.IsDefaultValue(Obj))
                    Out += head + QuoteObjectString(std::string(1, static_cast<char>(p.GetOrd(Obj))), Indent + "  ") + "\n";
                break;
            case TPropKind::pkEnumeration:
                if (p.Writable() && !p.IsDefaultValue(Obj)) {
                    std::string n = p.EnumName(p.GetOrd(Obj));
                    // An ordinal with no enumeration name writes no line at all, so the property
                    // keeps whatever value the reader's object already has.
                    if (!n.empty())
                        Out += head + n + "\n";
                }
                break;
            case TPropKind::pkSet:
                if (p.Writable() && !p.IsDefaultValue(Obj))
                    Out += head + p.SetToString(p.GetOrd(Obj), ", ") + "\n";
                break;
            case TPropKind::pkFloat:
                if (p.Writable())
                    Out += head + FloatText(p.GetFloat(Obj), p.FloatType) + "\n";
                break;
            case TPropKind::pkString:
                if (p.Writable())
                    Out += head + QuoteObjectString(p.GetStr(Obj), Indent + "  ") + "\n";
                break;
            case TPropKind::pkVariant:
                if (p.Writable())
                    WriteVariant(head, p.GetVariant(Obj), Indent);
                break;
            case TPropKind::pkComponent: {
                // References are written by name, never as nested objects. A null or unnamed
                // component writes nothing, leaving the reader's property untouched.
                auto* c = dynamic_cast<const TComponent*>(p.GetObject(Obj));
                if (c && !c->Name().empty()) {
                    std::string ref = c->Name();
                    // A component outside Root's ownership tree is qualified with its owner's
                    // name, e.g. Table1 owned by Data is written as "Data.Table1".
                    if (!IsOwnedBy(c, FRoot) && c->Owner() && !c->Owner()->Name().empty())
                        ref = c->Owner()->Name() + "." + ref;
                    Out += head + ref + "\n";
                }
                break;
            }
            default:
                // The remaining kinds hold objects, and a null object writes nothing.
                if (TPersistent* sub = p.GetObject(Obj))
                    WriteObjectProp(*sub, p, Prefix, Indent, Depth);
                break;
            }
        }
    }

    // Three shapes are used. A TStrings becomes a parenthesised list under "<path>.Strings". A
    // TCollection becomes <item ... end> blocks. Any other object is flattened into dotted
    // properties of the owner.
    void WriteObjectProp(const TPersistent& Sub, const TPropInfo& P, const std::string& Prefix, const std::string& Indent, int Depth)
    {
        std::string path = Prefix + P.Name;
        if (auto* list = dynamic_cast<const TStrings*>(&Sub)) {
            // For example, path "Lines" at indent "  " holding "a" and "b" gives "  Lines.Strings
            // = (", then "    'a'" and "    'b')" on the next lines. ApplyProp later walks "Lines"
            // and sees the last segment "Strings" on a TStrings.
            Out += Indent + path + ".Strings = (";
            for (int i = 0; i < list->Count(); ++i)
                Out += "\n" + Indent + "  " + QuoteObjectString(list->Get(i), Indent + "    ");
            Out += ")\n";
            return;
        }
        if (auto* coll = dynamic_cast<const TCollection*>(&Sub)) {
            // Items sit one level below their owner, so the limit is checked before any item text
            // is appended.
            if (Depth + 1 > MaxObjectTextNesting)
                throw EPropertyError("Objects nest too deep to be written");
            Out += Indent + path + " = <";
            for (int i = 0; i < coll->Count(); ++i) {
                // Each item's header is at Indent+2 and its properties at Indent+4. Its closing
                // "end" is followed directly by the next "\n" or by ">", so the last line reads
                // "end>".
                Out += "\n" + Indent + "  item\n";
                WriteProps(*coll->Items(i), "", Indent + "    ", Depth + 1);
                Out += Indent + "  end";
            }
            Out += ">\n";
            return;
        }
        // Flattening raises Depth, so a chain of sub-objects that leads back to itself ends in
        // EPropertyError instead of endless recursion.
        WriteProps(Sub, path + ".", Indent, Depth + 1);
    }

    void WriteVariant(const std::string& Head, const TVariant& V, const std::string& Indent)
    {
        // varEmpty writes nothing, so the property is omitted. The three integer widths print in
        // decimal, which ApplyValue reads back as int or int64 by range, and every other type is
        // printed as a double.
        switch (V.VarType()) {
        case TVarType::varEmpty: return;
        case TVarType::varNull: Out += Head + "Null\n"; return;
        case TVarType::varBoolean: Out += Head + (V.AsBoolean() ? "True\n" : "False\n"); return;
        case TVarType::varString: Out += Head + QuoteObjectString(V.AsString(), Indent + "  ") + "\n"; return;
        case TVarType::varSmallint:
        case TVarType::varInteger:
        case TVarType::varInt64: Out += Head + std::to_string(V.AsInt64()) + "\n"; return;
        case TVarType::varSingle: Out += Head + FloatText(V.AsDouble(), TFloatType::ftSingle) + "\n"; return;
        default: Out += Head + FloatText(V.AsDouble(), TFloatType::ftDouble) + "\n"; return;
        }
    }

    const TComponent* FRoot;
};

// ---- reading: tokens -----------------------------------------------------------

enum class TTok { End, Ident, Integer, Float, String, Symbol };

// A token that ends the input has Kind End and empty Text. Line is where the token starts, after
// blanks, and Sym is set only for Symbol tokens.
struct TToken {
    TTok Kind = TTok::End;
    int Line = 1;
    std::string Text;  // identifier, string value or number text
    char Sym = 0;
};

[[noreturn]] void Fail(const std::string& What, int Line)
{
    throw EParserError(What + " on line " + std::to_string(Line));
}

// Holds one token of lookahead: the constructor reads the first token, Cur shows it and Next
// replaces it. FText is a view, so the text passed in must outlive the tokenizer.
class TTokenizer {
public:
    explicit TTokenizer(std::string_view Text) : FText(Text) { Next(); }

    const TToken& Cur() const { return FCur; }

    // A leading '-' or '+' is never part of a number here. It comes out as a Symbol, and
    // ParseValue joins it with the following number or identifier.
    void Next()
    {
        SkipBlanks();
        FCur = TToken{};
        FCur.Line = FLine;
        // At the end of input, FCur stays an End token carrying the last line reached, which is
        // the line reported in "'end' expected".
        if (FPos >= FText.size())
            return;
        unsigned char c = static_cast<unsigned char>(FText[FPos]);
        if (IsIdentStart(c)) {
            size_t s = FPos;
            while (FPos < FText.size() && IsIdentChar(static_cast<unsigned char>(FText[FPos])))
                ++FPos;
            FCur.Kind = TTok::Ident;
            FCur.Text = std::string(FText.substr(s, FPos - s));
        } else if (c >= '0' && c <= '9') {
            ReadNumber();
        } else if (c == '$') {
            size_t s = ++FPos;
            while (FPos < FText.size() && std::isxdigit(static_cast<unsigned char>(FText[FPos])))
                ++FPos;
            // A '$' with no hex digits after it fails. The '$' is kept in Text so that
            // IntegerValue parses base 16, e.g. "$FF" gives 255.
            if (FPos == s)
                Fail("Invalid integer", FLine);
            FCur.Kind = TTok::Integer;
            FCur.Text = "$" + std::string(FText.substr(s, FPos - s));
        } else if (c == '\'' || c == '#') {
            ReadString();
        } else if (std::strchr("=()<>[],:+-.", c) && c != 0) {
            ++FPos;
            FCur.Kind = TTok::Symbol;
            FCur.Sym = static_cast<char>(c);
        } else {
            Fail("Invalid character", FLine);
        }
    }

private:
    static bool IsIdentStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
    static bool IsIdentChar(unsigned char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }

    void SkipBlanks()
    {
        // Every byte up to 32, including space and all control characters, counts as blank.
        while (FPos < FText.size() && static_cast<unsigned char>(FText[FPos]) <= 32) {
            char c = FText[FPos++];
            if (c == '\n' || (c == '\r' && (FPos >= FText.size() || FText[FPos] != '\n')))
                ++FLine;
        }
    }

    // Reads digits, then a fraction only when '.' is followed by a digit, then an exponent only
    // when digits follow it. "1.5e3" is a Float. "1." leaves '.' as a symbol, and in "2e" the
    // exponent is undone so "2" is an Integer and 'e' starts an identifier.
    void ReadNumber()
    {
        size_t s = FPos;
        auto digits = [&] {
            size_t d = FPos;
            while (FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9')
                ++FPos;
            return FPos > d;
        };
        digits();
        bool isFloat = false;
        if (FPos + 1 < FText.size() && FText[FPos] == '.' && FText[FPos + 1] >= '0' && FText[FPos + 1] <= '9') {
            ++FPos;
            digits();
            isFloat = true;
        }
        if (FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
            size_t save = FPos++;
            if (FPos < FText.size() && (FText[FPos] == '+' || FText[FPos] == '-'))
                ++FPos;
            if (digits())
                isFloat = true;
            else
                FPos = save;
        }
        FCur.Kind = isFloat ? TTok::Float : TTok::Integer;
        FCur.Text = std::string(FText.substr(s, FPos - s));
    }

    // Joins adjacent quoted runs and #codes with no blanks between them, e.g. 'ab'#13#10'cd'
    // becomes ab, CR, LF, cd. Inside quotes, a doubled quote gives one quote.
    void ReadString()
    {
        std::string v;
        for (;;) {
            if (FPos < FText.size() && FText[FPos] == '\'') {
                ++FPos;
                for (;;) {
                    // A quoted run cannot cross a line break. Long strings are split with '+' by
                    // QuoteObjectString and joined again by ParseValue.
                    if (FPos >= FText.size() || FText[FPos] == '\n' || FText[FPos] == '\r')
                        Fail("Unterminated string", FLine);
                    char c = FText[FPos++];
                    if (c == '\'') {
                        if (FPos < FText.size() && FText[FPos] == '\'') {
                            v += '\'';
                            ++FPos;
                        } else {
                            break;
                        }
                    } else {
                        v += c;
                    }
                }
            } else if (FPos < FText.size() && FText[FPos] == '#') {
                ++FPos;
                unsigned value = 0;
                size_t s = FPos;
                // "#$" switches the code to hex, e.g. #$0D is 13, the same as #13.
                bool hex = FPos < FText.size() && FText[FPos] == '$';
                if (hex)
                    s = ++FPos;
                while (FPos < FText.size() && (hex ? std::isxdigit(static_cast<unsigned char>(FText[FPos]))
                                                   : (FText[FPos] >= '0' && FText[FPos] <= '9'))) {
                    char d = FText[FPos++];
                    // OR-ing with 0x20 lowers a hex letter, so 'F' and 'f' both give 15.
                    unsigned dv = (d >= '0' && d <= '9') ? unsigned(d - '0') : unsigned((d | 0x20) - 'a' + 10);
                    value = value * (hex ? 16 : 10) + dv;
                    // Checking after every digit keeps the code to one byte and stops the unsigned
                    // value from overflowing, e.g. #256 fails at its third digit.
                    if (value > 255)
                        Fail("Invalid character code", FLine);
                }
                // A '#' or "#$" with no digits after it is rejected.
                if (FPos == s)
                    Fail("Invalid character code", FLine);
                v += static_cast<char>(value);
            } else {
                break;
            }
        }
        FCur.Kind = TTok::String;
        FCur.Text = std::move(v);
    }

    std::string_view FText;
    size_t FPos = 0;
    int FLine = 1;
    TToken FCur;
};

// ---- reading: syntax tree --------------------------------------------------------

struct TItemNode;

// Kind selects the fields that matter. An Ident's Text is a dotted path or a signed name such as
// "-INF", and Line is used for the errors raised in TApplier.
struct TValueNode {
    enum class K { Integer, Float, String, Ident, Set, List, Collection } Kind = K::Integer;
    int Line = 1;
    int64_t Int = 0;
    double Float = 0;
    std::string Text;                  // string value or identifier path
    std::vector<std::string> Names;    // set elements
    std::vector<TValueNode> List;      // list values
    std::vector<TItemNode> Items;      // collection items
};

struct TPropNode {
    std::string Path;
    int Line = 1;
    TValueNode Value;
};

struct TItemNode {
    int Line = 1;
    std::vector<TPropNode> Props;
};

struct TObjectNode {
    std::string Name, ClassName;
    int Line = 1;
    std::vector<TPropNode> Props;
    std::vector<TObjectNode> Children;
};

// Recursive descent that builds a TObjectNode tree without touching any object, so every syntax
// error is raised before ObjectTextToObject changes anything.
class TParser {
public:
    explicit TParser(std::string_view Text) : FTok(Text) {}

    TObjectNode ParseRoot()
    {
        // The root starts at depth 1, the same starting depth the writer uses.
        TObjectNode root = ParseObject(1);
        if (Tok().Kind != TTok::End)
            Fail("End of text expected", Tok().Line);
        return root;
    }

private:
    const TToken& Tok() const { return FTok.Cur(); }
    bool IsSym(char c) const { return Tok().Kind == TTok::Symbol && Tok().Sym == c; }
    bool IsWord(std::string_view W) const { return Tok().Kind == TTok::Ident && SameAscii(Tok().Text, W); }
    void ExpectSym(char c)
    {
        if (!IsSym(c))
            Fail(std::string("'") + c + "' expected", Tok().Line);
        FTok.Next();
    }
    std::string ExpectIdent()
    {
        if (Tok().Kind != TTok::Ident)
            Fail("Identifier expected", Tok().Line);
        std::string s = Tok().Text;
        FTok.Next();
        return s;
    }
    static void CheckDepth(int Depth, int Line)
    {
        if (Depth > MaxObjectTextNesting)
            Fail("Nesting too deep", Line);
    }

    TObjectNode ParseObject(int Depth)
    {
        TObjectNode node;
        node.Line = Tok().Line;
        CheckDepth(Depth, node.Line);
        // The three header words are handled alike.
        if (!IsWord("object") && !IsWord("inherited") && !IsWord("inline"))
            Fail("'object' expected", Tok().Line);
        FTok.Next();
        // The first identifier is the object's name only when ':' follows, as in "object Name:
        // Class". Otherwise it is the class.
        std::string first = ExpectIdent();
        if (IsSym(':')) {
            FTok.Next();
            node.Name = first;
            node.ClassName = ExpectIdent();
        } else {
            node.ClassName = first;
        }
        for (;;) {
            if (IsWord("end")) {
                FTok.Next();
                return node;
            }
            // Properties and child objects may appear in any order. ApplyBody still applies all
            // properties before any children.
            if (IsWord("object") || IsWord("inherited") || IsWord("inline"))
                node.Children.push_back(ParseObject(Depth + 1));
            else if (Tok().Kind == TTok::Ident)
                node.Props.push_back(ParseProperty(Depth));
            else
                Fail(Tok().Kind == TTok::End ? "'end' expected" : "Identifier expected", Tok().Line);
        }
    }

    std::string ParsePath()
    {
        std::string path = ExpectIdent();
        while (IsSym('.')) {
            FTok.Next();
            path += "." + ExpectIdent();
        }
        return path;
    }

    // Depth is passed on unchanged, because only lists and collections nest deeper.
    TPropNode ParseProperty(int Depth)
    {
        TPropNode p;
        p.Line = Tok().Line;
        p.Path = ParsePath();
        ExpectSym('=');
        p.Value = ParseValue(Depth);
        return p;
    }

    // The sign arrives separately from the digits. A decimal magnitude may reach 2^63 only when
    // negative, so -9223372036854775808 is accepted while positives stop at INT64_MAX. Hex takes
    // the full 64-bit magnitude and casts it, e.g. $FFFFFFFFFFFFFFFF gives -1.
    static int64_t IntegerValue(const std::string& Text, bool Negative, int Line)
    {
        uint64_t u = 0;
        const char* b = Text.data();
        const char* e = b + Text.size();
        std::from_chars_result r;
        if (!Text.empty() && Text[0] == '$')
            r = std::from_chars(b + 1, e, u, 16);
        else
            r = std::from_chars(b, e, u, 10);
        // from_chars must consume the whole text, and a magnitude above 64 bits returns an error
        // code, so both cases fail here.
        if (r.ec != std::errc() || r.ptr != e)
            Fail("Invalid integer", Line);
        if (Text[0] == '$')
            return Negative ? -static_cast<int64_t>(u) : static_cast<int64_t>(u);
        if (Negative) {
            if (u > uint64_t{1} << 63)
                Fail("Invalid integer", Line);
            // Unsigned 0 - u wraps to the two's-complement pattern, so u = 2^63 yields INT64_MIN
            // without signed overflow.
            return static_cast<int64_t>(0 - u);
        }
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            Fail("Invalid integer", Line);
        return static_cast<int64_t>(u);
    }

    TValueNode ParseValue(int Depth)
    {
        TValueNode v;
        v.Line = Tok().Line;
        bool negative = false;
        // A sign before an identifier is folded into its text, so "-INF" arrives as one Ident and
        // "+INF" as "INF". Any token other than a number or identifier after a sign fails.
        if (IsSym('-') || IsSym('+')) {
            negative = IsSym('-');
            FTok.Next();
            if (Tok().Kind == TTok::Ident) {  // -INF
                v.Kind = TValueNode::K::Ident;
                v.Text = (negative ? "-" : "") + Tok().Text;
                FTok.Next();
                return v;
            }
            if (Tok().Kind != TTok::Integer && Tok().Kind != TTok::Float)
                Fail("Invalid property value", Tok().Line);
        }
        switch (Tok().Kind) {
        case TTok::Integer:
            v.Kind = TValueNode::K::Integer;
            v.Int = IntegerValue(Tok().Text, negative, v.Line);
            FTok.Next();
            return v;
        case TTok::Float: {
            v.Kind = TValueNode::K::Float;
            const std::string& t = Tok().Text;
            auto r = std::from_chars(t.data(), t.data() + t.size(), v.Float);
            if (r.ec != std::errc() || r.ptr != t.data() + t.size())
                Fail("Invalid floating point number", v.Line);
            if (negative)
                v.Float = -v.Float;
            FTok.Next();
            return v;
        }
        case TTok::String:
            v.Kind = TValueNode::K::String;
            v.Text = Tok().Text;
            FTok.Next();
            // The '+' joins concatenate the pieces QuoteObjectString wrote on separate lines, e.g.
            // 'ab' + 'cd' gives "abcd".
            while (IsSym('+')) {
                FTok.Next();
                if (Tok().Kind != TTok::String)
                    Fail("String expected", Tok().Line);
                v.Text += Tok().Text;
                FTok.Next();
            }
            return v;
        case TTok::Ident:
            v.Kind = TValueNode::K::Ident;
            v.Text = ParsePath();
            return v;
        default: break;
        }
        // A set is [] or names separated by commas. A trailing comma fails, because an identifier
        // must follow each comma.
        if (IsSym('[')) {
            v.Kind = TValueNode::K::Set;
            FTok.Next();
            if (!IsSym(']')) {
                for (;;) {
                    v.Names.push_back(ExpectIdent());
                    if (IsSym(']'))
                        break;
                    ExpectSym(',');
                }
            }
            FTok.Next();
            return v;
        }
        // List values are separated only by blanks, not commas, and every nested list deepens the
        // check. The End test stops an unclosed list from looping forever.
        if (IsSym('(')) {
            CheckDepth(Depth + 1, v.Line);
            v.Kind = TValueNode::K::List;
            FTok.Next();
            while (!IsSym(')')) {
                if (Tok().Kind == TTok::End)
                    Fail("')' expected", Tok().Line);
                v.List.push_back(ParseValue(Depth + 1));
            }
            FTok.Next();
            return v;
        }
        // A collection holds "item ... end" blocks until '>', and "<>" is empty. An optional [n]
        // index is read and discarded. End of text inside it fails with "'item' expected".
        if (IsSym('<')) {
            v.Kind = TValueNode::K::Collection;
            FTok.Next();
            while (!IsSym('>')) {
                TItemNode item;
                item.Line = Tok().Line;
                CheckDepth(Depth + 1, item.Line);
                if (!IsWord("item"))
                    Fail("'item' expected", Tok().Line);
                FTok.Next();
                if (IsSym('[')) {  // an item index, as some writers add it
                    FTok.Next();
                    if (Tok().Kind != TTok::Integer)
                        Fail("Integer expected", Tok().Line);
                    FTok.Next();
                    ExpectSym(']');
                }
                while (!IsWord("end")) {
                    if (Tok().Kind != TTok::Ident)
                        Fail("'end' expected", Tok().Line);
                    item.Props.push_back(ParseProperty(Depth + 1));
                }
                FTok.Next();
                v.Items.push_back(std::move(item));
            }
            FTok.Next();
            return v;
        }
        // This is reached for End or any symbol other than '[', '(' or '<'.
        Fail("Invalid property value", v.Line);
    }

    TTokenizer FTok;
};

// ---- reading: applying the tree ----------------------------------------------------

struct TFixup {
    // Component references are stored here during the real pass and set only after the whole tree
    // exists, so a reference may name a component created later in the text.
    TPersistent* Obj;
    const TPropInfo* Prop;
    std::string Name;
};

// Records each child the real pass handed to a parent, so Abandon can take it back.
struct TCreated {
    TComponent* Parent;
    TComponent* Child;
};

// Walks the parsed tree. With DryRun set it checks every path, value and class, and even builds
// new children, but calls no setter and owns nothing into Root. Without it, it sets values, owns
// children and records what it did for Abandon.
class TApplier {
public:
    TApplier(TPersistent& Root, bool DryRun) : FRoot(Root), FDryRun(DryRun) {}

    // The header's class must match Root's class, ignoring case, and the root's header name is not
    // checked. Fixups and Loaded run only after the whole tree is applied, and Loaded follows the
    // order components entered loading, parents before their children.
    void ApplyRoot(const TObjectNode& Node)
    {
        if (!SameAscii(Node.ClassName, FRoot.ClassName()))
            Fail("Object of class " + FRoot.ClassName() + " expected", Node.Line);
        ApplyBody(FRoot, Node);
        if (!FDryRun) {
            ResolveFixups();
            for (TComponent* c : FLoaded)
                c->Loaded();
        }
    }

    // After a failure: ends the loading state and frees the components created so far.
    // A component is recorded after the ones it created, so the list is undone from its
    // start: each parent is still there when its entry comes.
    void Abandon()
    {
        for (TComponent* c : FLoaded)
            c->SetLoading(false);
        FLoaded.clear();
        for (const TCreated& c : FCreated)
            c.Parent->ReleaseComponent(c.Child).reset();
        FCreated.clear();
    }

private:
    // In the real pass a component enters the loading state before any of its properties are set.
    // Properties go before children, so nested objects see their parent already filled.
    void ApplyBody(TPersistent& Obj, const TObjectNode& Node)
    {
        auto* comp = dynamic_cast<TComponent*>(&Obj);
        if (comp && !FDryRun) {
            comp->SetLoading(true);
            FLoaded.push_back(comp);
        }
        for (const TPropNode& p : Node.Props)
            ApplyProp(Obj, p);
        for (const TObjectNode& child : Node.Children) {
            // An object that is not a component fails only if its text actually lists children.
            if (!comp)
                Fail("Only a component can own objects", child.Line);
            ApplyChild(*comp, child);
        }
    }

    void ApplyChild(TComponent& Parent, const TObjectNode& Node)
    {
        // An unnamed node always creates a new component. A named one reuses an existing owned
        // component of that name, whose class must match, ignoring case.
        TComponent* existing = Node.Name.empty() ? nullptr : Parent.FindComponent(Node.Name);
        if (existing) {
            if (!SameAscii(existing->ClassName(), Node.ClassName))
                Fail("Object of class " + existing->ClassName() + " expected", Node.Line);
            ApplyBody(*existing, Node);
            return;
        }
        std::unique_ptr<TPersistent> made = CreateObjectOfClass(Node.ClassName);
        auto* comp = dynamic_cast<TComponent*>(made.get());
        // A null result, or an object that is not a component, is reported as a class not found.
        // In that case `made` still owns the object and frees it.
        if (!comp)
            Fail("Class " + Node.ClassName + " not found", Node.Line);
        std::unique_ptr<TComponent> child(comp);
        made.release();
        child->SetName(Node.Name);
        // The list sizes are marked because, if this child's body throws, the child's unique_ptr
        // destroys it along with everything owned into it. Entries added since the mark would then
        // point at freed components.
        const size_t loaded = FLoaded.size(), created = FCreated.size();
        try {
            ApplyBody(*child, Node);
        } catch (...) {
            // The child goes with everything it made: forget them.
            FLoaded.resize(loaded);
            FCreated.resize(created);
            throw;
        }
        // In a dry run the child is parked in FLoadedTemp instead of being owned by Parent, so
        // Root's tree is unchanged. It lives until the applier is destroyed.
        if (!FDryRun) {
            TComponent* raw = Parent.Own(std::move(child));
            FCreated.push_back({&Parent, raw});
        } else {
            FLoadedTemp.push_back(std::move(child));
        }
    }

    // Walks a dotted path such as "Font.Size". Each middle segment must be a non-component object
    // property whose object is not null, so a referenced component is never reached through a
    // path. The last segment is either "Strings" on a TStrings or a property.
    void ApplyProp(TPersistent& Obj, const TPropNode& Node)
    {
        TPersistent* cur = &Obj;
        std::string_view path = Node.Path;
        for (;;) {
            size_t dot = path.find('.');
            std::string_view seg = path.substr(0, dot);
            if (dot == std::string_view::npos) {
                if (auto* list = dynamic_cast<TStrings*>(cur); list && SameAscii(seg, "Strings")) {
                    ApplyList(*list, Node.Value);
                    return;
                }
                const TPropInfo* p = GetPropInfo(*cur, seg);
                // Unlike Fail, this message carries no line number.
                if (!p)
                    throw EParserError("Property " + std::string(seg) + " does not exist");
                ApplyValue(*cur, *p, Node.Value);
                return;
            }
            const TPropInfo* p = GetPropInfo(*cur, seg);
            if (!p)
                throw EParserError("Property " + std::string(seg) + " does not exist");
            if (!p->IsObject() || p->Kind == TPropKind::pkComponent || !p->GetObject(*cur))
                Fail("Invalid property path", Node.Line);
            cur = p->GetObject(*cur);
            path = path.substr(dot + 1);
        }
    }

    // Every item is checked to be a string before the list is touched. In the real pass the list's
    // contents are replaced inside a TStringsUpdate scope.
    void ApplyList(TStrings& List, const TValueNode& V)
    {
        if (V.Kind != TValueNode::K::List)
            Fail("Invalid property value", V.Line);
        std::vector<std::string> lines;
        for (const TValueNode& item : V.List) {
            if (item.Kind != TValueNode::K::String)
                Fail("String expected", item.Line);
            lines.push_back(item.Text);
        }
        if (FDryRun)
            return;
        TStringsUpdate update(List);
        List.Clear();
        for (auto& l : lines)
            List.Add(l);
    }

    static bool IsInt(const TValueNode& V) { return V.Kind == TValueNode::K::Integer; }

    void SetOrdinal(TPersistent& Obj, const TPropInfo& P, int64_t Value, int Line)
    {
        // The range check also runs in the dry run, so an out-of-range value is caught before
        // anything changes.
        if (!P.InRange(Value))
            Fail("Invalid property value", Line);
        if (!FDryRun)
            P.SetOrd(Obj, Value);
    }

    void ApplyValue(TPersistent& Obj, const TPropInfo& P, const TValueNode& V)
    {
        if (!P.Writable())
            Fail("Property " + P.Name + " is read-only", V.Line);
        switch (P.Kind) {
        case TPropKind::pkInteger:
        case TPropKind::pkInt64:
            if (!IsInt(V))
                Fail("Invalid property value", V.Line);
            SetOrdinal(Obj, P, V.Int, V.Line);
            return;
        case TPropKind::pkChar:
            // Casting through uint8_t gives bytes of 128 and above the values 128..255 instead of
            // negatives. A string of any other length fails.
            if (V.Kind == TValueNode::K::String && V.Text.size() == 1)
                SetOrdinal(Obj, P, static_cast<uint8_t>(V.Text[0]), V.Line);
            else if (IsInt(V))
                SetOrdinal(Obj, P, V.Int, V.Line);
            else
                Fail("Invalid property value", V.Line);
            return;
        case TPropKind::pkEnumeration: {
            // A negative EnumValue is treated as an unknown name, and any value that is not an
            // identifier also fails.
            int64_t e = V.Kind == TValueNode::K::Ident ? P.EnumValue(V.Text) : -1;
            if (e < 0)
                Fail("Invalid property value", V.Line);
            SetOrdinal(Obj, P, e, V.Line);
            return;
        }
        case TPropKind::pkSet: {
            if (V.Kind != TValueNode::K::Set)
                Fail("Invalid property value", V.Line);
            // Each name sets the bit at its ordinal, e.g. [a, c] with ordinals 0 and 2 gives 5.
            // Ordinals above 63 cannot fit in 64 bits, and a repeated name sets the same bit
            // again.
            uint64_t bits = 0;
            for (const auto& n : V.Names) {
                int64_t e = P.EnumValue(n);
                if (e < 0 || e > 63)
                    Fail("Invalid property value", V.Line);
                bits |= uint64_t{1} << e;
            }
            SetOrdinal(Obj, P, static_cast<int64_t>(bits), V.Line);
            return;
        }
        case TPropKind::pkFloat: {
            double d;
            // Integer text is also accepted for a float property, and the names match without
            // regard to case.
            if (IsInt(V))
                d = static_cast<double>(V.Int);
            else if (V.Kind == TValueNode::K::Float)
                d = V.Float;
            else if (V.Kind == TValueNode::K::Ident && SameAscii(V.Text, "INF"))
                d = std::numeric_limits<double>::infinity();
            else if (V.Kind == TValueNode::K::Ident && SameAscii(V.Text, "-INF"))
                d = -std::numeric_limits<double>::infinity();
            else if (V.Kind == TValueNode::K::Ident && SameAscii(V.Text, "NAN"))
                d = std::numeric_limits<double>::quiet_NaN();
            else
                Fail("Invalid property value", V.Line);
            if (!FDryRun)
                P.SetFloat(Obj, d);
            return;
        }
        case TPropKind::pkString:
            if (V.Kind != TValueNode::K::String)
                Fail("Invalid property value", V.Line);
            if (!FDryRun)
                P.SetStr(Obj, V.Text);
            return;
        case TPropKind::pkVariant: {
            TVariant value;
            if (V.Kind == TValueNode::K::String)
                value = TVariant(V.Text);
            else if (IsInt(V))
                value = (V.Int >= INT32_MIN && V.Int <= INT32_MAX) ? TVariant(static_cast<int>(V.Int)) : TVariant(V.Int);
            else if (V.Kind == TValueNode::K::Float)
                value = TVariant(V.Float);
            else if (V.Kind == TValueNode::K::Ident && SameAscii(V.Text, "True"))
                value = TVariant(true);
            else if (V.Kind == TValueNode::K::Ident && SameAscii(V.Text, "False"))
                value = TVariant(false);
            else if (V.Kind == TValueNode::K::Ident && SameAscii(V.Text, "Null"))
                value = TVariant::Null();
            else
                Fail("Invalid property value", V.Line);
            if (!FDryRun)
                P.SetVariant(Obj, value);
            return;
        }
        case TPropKind::pkComponent:
            if (V.Kind != TValueNode::K::Ident)
                Fail("Invalid property value", V.Line);
            // "nil" clears the reference at once, ignoring case. Other names are deferred to
            // ResolveFixups, and in a dry run nothing is recorded, so an unknown name is never an
            // error here.
            if (!FDryRun) {
                if (SameAscii(V.Text, "nil"))
                    P.SetObject(Obj, nullptr);
                else
                    FFixups.push_back({&Obj, &P, V.Text});
            }
            return;
        default: break;
        }
        // Lists, collections and nested objects: by what the object is.
        TPersistent* sub = P.GetObject(Obj);
        if (auto* coll = dynamic_cast<TCollection*>(sub); coll && V.Kind == TValueNode::K::Collection) {
            ApplyCollection(*coll, V);
            return;
        }
        if (auto* list = dynamic_cast<TStrings*>(sub); list && V.Kind == TValueNode::K::List) {
            ApplyList(*list, V);
            return;
        }
        Fail("Invalid property value", V.Line);
    }

    void ApplyCollection(TCollection& Coll, const TValueNode& V)
    {
        // Items are read into a fresh collection and trade places with the old ones at the end.
        TCollection fresh(Coll.Factory());
        for (const TItemNode& item : V.Items) {
            TCollectionItem* it = fresh.Add();
            for (const TPropNode& p : item.Props)
                ApplyProp(*it, p);
        }
        if (FDryRun)
            return;
        TCollectionUpdate update(Coll);
        Coll.ExchangeItems(fresh);
    }

    // Names are looked up from the root. The only qualified form accepted is "RootName.Child", and
    // any further dot yields null. An unqualified name equal to a non-empty root name returns the
    // root itself. For example, "Form1.Button1" with root Form1 searches for Button1.
    TComponent* Resolve(const std::string& Name) const
    {
        auto* root = dynamic_cast<TComponent*>(&FRoot);
        if (!root)
            return nullptr;
        std::string_view n = Name;
        size_t dot = n.find('.');
        if (dot != std::string_view::npos) {
            if (!SameAscii(n.substr(0, dot), root->Name()))
                return nullptr;
            n = n.substr(dot + 1);
            if (n.find('.') != std::string_view::npos)
                return nullptr;
        }
        if (!root->Name().empty() && SameAscii(n, root->Name()))
            return root;
        return FindDeep(root, n);
    }

    // All of one owner's direct components are checked before any descent, so a direct match beats
    // a deeper one. Below that, the search goes subtree by subtree in order.
    static TComponent* FindDeep(TComponent* Owner, std::string_view Name)
    {
        for (int i = 0; i < Owner->ComponentCount(); ++i) {
            TComponent* c = Owner->Components(i);
            if (SameAscii(c->Name(), Name))
                return c;
        }
        for (int i = 0; i < Owner->ComponentCount(); ++i)
            if (TComponent* c = FindDeep(Owner->Components(i), Name))
                return c;
        return nullptr;
    }

    // A name that resolves to nothing is skipped, and the property keeps its value.
    void ResolveFixups()
    {
        for (const TFixup& f : FFixups)
            if (TComponent* target = Resolve(f.Name))
                f.Prop->SetObject(*f.Obj, target);
    }

    // FRoot must outlive the applier. FFixups holds pointers to objects and property records that
    // must still exist when ResolveFixups runs.
    TPersistent& FRoot;
    bool FDryRun;
    std::vector<TFixup> FFixups;
    std::vector<TCreated> FCreated;
    std::vector<TComponent*> FLoaded;
    std::vector<std::unique_ptr<TComponent>> FLoadedTemp;
};

} // namespace

// Printable ASCII goes in quotes with each quote doubled, and any other byte is written as #code,
// e.g. it's followed by LF gives 'it''s'#10. An empty string gives ''.
std::string QuoteObjectString(std::string_view S, std::string_view Indent)
{
    if (S.empty())
        return "''";
    std::string out;
    // Chunks are 64 input bytes each and are joined by " +" plus a newline and Indent. The
    // tokenizer rejects line breaks inside quotes, so the '+' form is what ParseValue rejoins.
    for (size_t start = 0; start < S.size(); start += 64) {
        if (start > 0) {
            out += " +\n";
            out += Indent;
        }
        bool quoted = false;
        for (char ch : S.substr(start, 64)) {
            auto c = static_cast<unsigned char>(ch);
            if (c >= 32 && c <= 126) {
                if (!quoted) {
                    out += '\'';
                    quoted = true;
                }
                out += ch;
                if (ch == '\'')
                    out += '\'';
            } else {
                if (quoted) {
                    out += '\'';
                    quoted = false;
                }
                out += '#';
                out += std::to_string(c);
            }
        }
        if (quoted)
            out += '\'';
    }
    return out;
}

std::string ObjectToText(const TPersistent& Root, const std::string& Name)
{
    // The root is written at depth 1 with no indent, under the given name.
    TWriter w(Root);
    w.WriteObject(Root, Name, "", 1);
    return w.Out;
}

std::string ObjectToText(const TPersistent& Root)
{
    // A component root is written under its own Name. Any other root gets a header with no name.
    auto* comp = dynamic_cast<const TComponent*>(&Root);
    return ObjectToText(Root, comp ? comp->Name() : std::string());
}

void ObjectTextToObject(std::string_view Text, TPersistent& Root)
{
    // A syntax error throws here, before Root is touched.
    TObjectNode tree = TParser(Text).ParseRoot();
    // First a pass that checks every path, value and class without changing anything.
    TApplier(Root, true).ApplyRoot(tree);

    // Setters may still refuse a value: keep what Root was so it can be put back.
    std::string snapshot;
    try {
        // If Root cannot be written, for example because it nests too deep, no snapshot is kept
        // and a later failure cannot restore Root. Only Exception is caught here, so any other
        // error propagates before Root changes.
        snapshot = ObjectToText(Root);
    } catch (const Exception&) {
        snapshot.clear();
    }
    TApplier apply(Root, false);
    try {
        apply.ApplyRoot(tree);
    } catch (...) {
        // Abandon frees the components this pass created, so the snapshot is reapplied to the
        // components that existed before.
        apply.Abandon();
        if (!snapshot.empty()) {
            try {
                TObjectNode old = TParser(snapshot).ParseRoot();
                // A fresh real applier reapplies the snapshot, and any error it raises is
                // swallowed so that the caller sees the original exception.
                TApplier(Root, false).ApplyRoot(old);
            } catch (...) {
            }
        }
        throw;
    }
}

} // namespace pendrel

// Code templates: named code pieces of an editor, their object-text file and the lookup by name prefix.
#include "editor/render/EasyCodeTemplates.h"

#include <cstdint>

#include "editor/base/EasyHolder.h"
#include "platform/TypInfo.h"

namespace pendrel {

namespace {

// Upper-cases ASCII a to z only; other bytes, including those of multibyte characters, compare
// exactly.
char FoldAscii(char C)
{
    return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C;
}

bool StartsWithNoCase(std::string_view S, std::string_view Prefix)
{
    // A prefix longer than the name never matches, and an empty prefix matches every name.
    if (Prefix.size() > S.size())
        return false;
    for (size_t i = 0; i < Prefix.size(); ++i)
        if (FoldAscii(S[i]) != FoldAscii(Prefix[i]))
            return false;
    return true;
}

// Puts a backslash before backslashes and both braces, so the description "a{b}" becomes "a\{b\}"
// for the rich-text list.
std::string EscapeRtf(std::string_view S)
{
    std::string out;
    out.reserve(S.size());
    for (char c : S) {
        if (c == '\\' || c == '{' || c == '}')
            out += '\\';
        out += c;
    }
    return out;
}

// Registers the class by name when this unit is initialised; the collection constructor refers to
// Registered so that the variable counts as used.
const bool Registered = [] {
    RegisterClass<TEasyCodeTemplate>("TEasyCodeTemplate");
    return true;
}();

} // namespace

// ---- TEasyCodeTemplate ----------------------------------------------------------

TEasyCodeTemplate::TEasyCodeTemplate() : FCode(std::make_unique<TStringList>()) {}

TEasyCodeTemplate::~TEasyCodeTemplate() = default;

const TPropertyTable* TEasyCodeTemplate::PropertyTable() const
{
    static const TPropertyTable Table =
        TPropertyTable::Of<TEasyCodeTemplate>("TEasyCodeTemplate", nullptr)
            .String("Name", &TEasyCodeTemplate::Name, &TEasyCodeTemplate::SetName)
            .String("Desc", &TEasyCodeTemplate::Desc, &TEasyCodeTemplate::SetDesc)
            .Strings("Code", [](TEasyCodeTemplate& t) -> TStrings* { return &t.Code(); })
            .Build();
    return &Table;
}

void TEasyCodeTemplate::Assign(const TPersistent* Source)
{
    if (const auto* src = dynamic_cast<const TEasyCodeTemplate*>(Source)) {
        // Self-assignment returns at once, before FCode would be assigned from itself.
        if (src == this)
            return;
        FName = src->FName;
        FDesc = src->FDesc;
        FCode->Assign(src->FCode.get());
        return;
    }
    // Anything that is not a template goes to the base class.
    TCollectionItem::Assign(Source);
}

// ---- TEasyCodeTemplates ---------------------------------------------------------

TEasyCodeTemplates::TEasyCodeTemplates(TPersistent* Owner)
    : TCollection(TCollection::FactoryOf<TEasyCodeTemplate>(), Owner)
{
    static_cast<void>(Registered);
}

void TEasyCodeTemplates::LoadFromFile(const std::string& FileName)
{
    // The file is opened for reading while other writers are kept out, and the stream lives only
    // for the duration of the load.
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(stream);
}

void TEasyCodeTemplates::LoadFromStream(TStream& Stream)
{
    // The holder reads into this collection only when the whole text fits.
    ObjectFromStream(Stream, *this);
}

void TEasyCodeTemplates::FindTemplates(std::string_view Prefix, std::vector<TEasyCodeTemplate*>& List, bool& Exact) const
{
    List.clear();
    Exact = false;
    const int n = Count();
    int first = -1;
    // An empty Prefix leaves first at -1, which lists every template.
    if (!Prefix.empty())
        for (int i = 0; i < n; ++i)
            if (StartsWithNoCase(Items(i)->Name(), Prefix)) {
                first = i;
                break;
            }
    if (first < 0) {
        for (int i = 0; i < n; ++i)
            List.push_back(Items(i));
        return;
    }
    // Exactness is judged on the first match alone. Its name already matched Prefix over
    // Prefix.size() characters, so an equal length means the whole name matched, as with the
    // prefix "FOR" on "for".
    if (Items(first)->Name().size() == Prefix.size()) {
        List.push_back(Items(first));
        Exact = true;
        return;
    }
    // Scanning starts at first, since nothing before it matched.
    for (int i = first; i < n; ++i)
        if (StartsWithNoCase(Items(i)->Name(), Prefix))
            List.push_back(Items(i));
}

int TEasyCodeTemplates::GetTemplateList(std::string_view Prefix, TStrings& Items) const
{
    Items.Clear();
    std::vector<TEasyCodeTemplate*> found;
    bool exact = false;
    FindTemplates(Prefix, found, exact);
    int result = -1;
    for (TEasyCodeTemplate* t : found) {
        // The object slot holds the collection index as an integer cast to a pointer, not a
        // pointer to the template.
        const int at = Items.AddObject(CodeTemplateItemText(*t), reinterpret_cast<TObject*>(static_cast<intptr_t>(t->Index())));
        // With Exact set there is only one item, so result is its position.
        if (exact)
            result = at;
    }
    return result;
}

std::string CodeTemplateItemText(const TEasyCodeTemplate& Template)
{
    // A Desc of "if block" with the Name "if" gives "if block|{\b if}".
    return EscapeRtf(Template.Desc()) + "|{\\b " + EscapeRtf(Template.Name()) + "}";
}

} // namespace pendrel

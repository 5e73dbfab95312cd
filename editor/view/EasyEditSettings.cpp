// Settings objects: the global edit and search settings, their registry, their push into editors, sources and parsers, and the text search.
#include "editor/view/EasyEditSettings.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <vector>

#include "editor/syntax/EasyParser.h"
#include "editor/base/EasyProps.h"
#include "editor/syntax/EasyRegExpr.h"
#include "editor/buffer/EasyStrings.h"
#include "editor/buffer/EasyTabStops.h"

namespace pendrel {

// ---- TEasySettings ---------------------------------------------------------------------------
void TEasySettings::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored. The settings are pushed once, when
    // the outermost update ends.
    if (FUpdateCount <= 0)
        return;
    if (--FUpdateCount == 0)
        ApplyGlobalSettings();
}

void TEasySettings::Load()
{
    // Loading runs in an update scope, so the properties it sets are not pushed one by one; the
    // push happens once when the scope ends.
    TEasySettingsUpdate update(*this);
    LoadProperties(*this, SettingsKey());
}

void TEasySettings::Save() { SaveProperties(*this, SettingsKey()); }

std::string TEasySettings::GetSettingsName() const
{
    // This is the class name without its first character: "TEasySearchSettings" gives
    // "EasySearchSettings".
    std::string name = ClassName();
    return name.empty() ? name : name.substr(1);
}

void TEasySettings::SaveBeforeDestroy() noexcept
{
    // The flag is cleared before saving, so a second call, for example from the destructor after
    // finalisation, does not save again.
    if (!SaveOnDestroy)
        return;
    SaveOnDestroy = false;
    try {
        Save();
    } catch (...) {
        // A destructor can't report it; the explicit finalisation saves first and reports.
    }
}

// The number of exceptions in flight is taken here. The destructor can then tell an exception
// thrown inside the scope from one that was already active when the scope began.
TEasySettingsUpdate::TEasySettingsUpdate(TEasySettings& S) : FSettings(S), FExceptions(std::uncaught_exceptions())
{
    FSettings.BeginUpdate();
}

TEasySettingsUpdate::~TEasySettingsUpdate() noexcept(false)
{
    // When unwinding from inside the scope, the count is dropped without a push, so partly set
    // values are not applied and the destructor raises nothing new. On a normal exit EndUpdate may
    // push, and any exception it raises propagates.
    if (std::uncaught_exceptions() > FExceptions) {
        if (FSettings.FUpdateCount > 0)
            --FSettings.FUpdateCount;
        return;
    }
    FSettings.EndUpdate();
}

// ---- the settings registry -----------------------------------------------------------------
namespace {

struct TSettingsEntry {
    const TEasySettingsClass* Class = nullptr;
    std::unique_ptr<TEasySettings> Instance;
    // Creating is set while the class's Create runs, so a request that re-enters for the same
    // class gets nullptr instead of recursing.
    bool Creating = false;
};

struct TSettingsRegistry {
    std::vector<TSettingsEntry> Entries;
    // The search settings are kept apart from the class entries; GetSettings and FindSettingsFor
    // never return them.
    std::unique_ptr<TEasySearchSettings> Search;
    // Static teardown without the explicit finalisation: free without saving.
    ~TSettingsRegistry()
    {
        if (Search)
            Search->SaveOnDestroy = false;
        for (auto& e : Entries)
            if (e.Instance)
                e.Instance->SaveOnDestroy = false;
    }
};

// The registry is built on first use. The edit settings class is added once, as the first entry,
// before any other caller can register a class.
TSettingsRegistry& Registry()
{
    static TSettingsRegistry registry;
    static const bool registered = [] {
        registry.Entries.push_back({&SettingsClassOf<TEasyEditSettings>(), nullptr, false});
        return true;
    }();
    (void)registered;
    return registry;
}

TSettingsEntry* FindEntry(const TEasySettingsClass& Class)
{
    for (auto& e : Registry().Entries)
        if (e.Class == &Class)
            return &e;
    return nullptr;
}

TEasySettings* InstanceOf(size_t Index)
{
    auto& entries = Registry().Entries;
    // Instances are created lazily on first request, and each is owned by its entry.
    if (entries[Index].Instance)
        return entries[Index].Instance.get();
    if (entries[Index].Creating)
        return nullptr;
    entries[Index].Creating = true;
    const TEasySettingsClass* cls = entries[Index].Class;
    std::unique_ptr<TEasySettings> made;
    try {
        made = cls->Create();
    } catch (...) {
        entries[Index].Creating = false;
        throw;
    }
    // The push during creation may have registered further classes: look the entry up again.
    TSettingsEntry* e = FindEntry(*cls);
    e->Creating = false;
    e->Instance = std::move(made);
    return e->Instance.get();
}

template <class Fn>
void ApplyFound(const TObject* Target, Fn Apply)
{
    // Only the settings of the first class that accepts the target are applied.
    if (TEasySettings* s = FindSettingsFor(Target))
        Apply(*s);
}

} // namespace

void RegisterSettingsClass(const TEasySettingsClass& Class)
{
    // Classes are compared by address; registering a class again does nothing.
    if (!FindEntry(Class))
        Registry().Entries.push_back({&Class, nullptr, false});
}

TEasySettings* GetSettings(const TEasySettingsClass& Class)
{
    // Returns nullptr for an unregistered class, or while that class's instance is being created.
    auto& entries = Registry().Entries;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].Class == &Class)
            return InstanceOf(i);
    return nullptr;
}

TEasySettings* FindSettingsFor(const TObject* Target)
{
    if (!Target)
        return nullptr;
    auto& entries = Registry().Entries;
    // Classes without a predicate are skipped. The first class whose predicate accepts the target
    // is used, and its instance is created if needed.
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].Class->CanApplySettingsTo && entries[i].Class->CanApplySettingsTo(Target))
            return InstanceOf(i);
    return nullptr;
}

TEasyEditSettings& GlobalEditSettings()
{
    TEasySettings* s = GetSettings(SettingsClassOf<TEasyEditSettings>());
    // This is raised when the request re-enters while the edit settings are being constructed, for
    // example from a push that their constructor causes.
    if (!s)
        throw EEasyEditError("The edit settings are being created");
    return static_cast<TEasyEditSettings&>(*s);
}

TEasySearchSettings& GlobalSearchSettings()
{
    auto& search = Registry().Search;
    // Created on first use, outside the registry's lazy creation; FinalizeEasySettings saves and
    // frees it.
    if (!search)
        search = std::make_unique<TEasySearchSettings>();
    return *search;
}

void InitializeEasySettings()
{
    Registry();
    // Sources and parsers call these hooks. Each hook finds the settings class that accepts the
    // object and pushes those settings into it.
    TCustomEasyEditSource::ApplyGlobalSettings = [](TCustomEasyEditSource& Source) {
        ApplyFound(&Source, [&](TEasySettings& s) { s.ApplySettingsTo(&Source); });
    };
    TEasyEditorParser::ApplyGlobalSettings = [](TEasyEditorParser& Parser) {
        ApplyFound(&Parser, [&](TEasySettings& s) { s.ApplySettingsTo(&Parser); });
    };
}

void FinalizeEasySettings()
{
    // The hooks are cleared first, so no source or parser reaches the settings while they are
    // being freed. Every object is freed even if a save throws, and the first save error is raised
    // only after all objects are gone.
    TCustomEasyEditSource::ApplyGlobalSettings = nullptr;
    TEasyEditorParser::ApplyGlobalSettings = nullptr;
    TSettingsRegistry& reg = Registry();
    std::exception_ptr first;
    auto saveAndFree = [&](std::unique_ptr<TEasySettings> s) {
        if (!s)
            return;
        // The flag is cleared before saving, so the destructor's SaveBeforeDestroy does not save a
        // second time.
        if (s->SaveOnDestroy) {
            s->SaveOnDestroy = false;
            try {
                s->Save();
            } catch (...) {
                if (!first)
                    first = std::current_exception();
            }
        }
        s.reset();
    };
    // The search settings go first, then the entries in registration order.
    saveAndFree(std::move(reg.Search));
    for (auto& e : reg.Entries)
        saveAndFree(std::move(e.Instance));
    if (first)
        std::rethrow_exception(first);
}

TEasySettingsFinalization::~TEasySettingsFinalization()
{
    try {
        FinalizeEasySettings();
    } catch (...) {
        // Shutdown goes on; the settings that could not be written keep their old values.
    }
}

TEasyEditorSettingsTargetFn& EasyEditorSettingsTarget()
{
    // Empty by default; while it is empty, ApplyGlobalSettings skips editors and reaches only
    // sources and parsers.
    static TEasyEditorSettingsTargetFn fn;
    return fn;
}

// ---- TEasySearchSettings -----------------------------------------------------------------------
TEasySearchSettings::TEasySearchSettings()
{
    // Defaults come first, then stored values, so properties missing from storage keep their
    // defaults.
    SetDefaults();
    Load();
}

TEasySearchSettings::~TEasySearchSettings() { SaveBeforeDestroy(); }

void TEasySearchSettings::SetDefaults()
{
    FTextToFind.clear();
    FReplaceWith.clear();
    FPromptOnReplace = true;
    FCaseSensitive = false;
    FWholeWordsOnly = false;
    FRegularExpr = false;
    FDirection = TEasySearchDirection::srForward;
    FScope = TEasySearchScope::scGlobal;
    FOrigin = TEasySearchOrigin::sgEntireScope;
    FShowNotFound = true;
    FReplaceAll = false;
    FInReplace = false;
    FFirstSearch = false;
    FGotoLineNumber = 0;
}

const TPropertyTable* TEasySearchSettings::PropertyTable() const
{
    using C = TEasySearchSettings;
    // The table is built once, on first call; its Default values match those set by SetDefaults.
    static const TPropertyTable Table =
        TPropertyTable::Of<C>("TEasySearchSettings", nullptr)
            .String("TextToFind", &C::TextToFind, &C::SetTextToFind)
            .String("ReplaceWith", &C::ReplaceWith, &C::SetReplaceWith)
            .Boolean("PromptOnReplace", &C::PromptOnReplace, &C::SetPromptOnReplace)
            .Default(true)
            .Boolean("CaseSensitive", &C::CaseSensitive, &C::SetCaseSensitive)
            .Default(false)
            .Boolean("WholeWordsOnly", &C::WholeWordsOnly, &C::SetWholeWordsOnly)
            .Default(false)
            .Boolean("RegularExpr", &C::RegularExpr, &C::SetRegularExpr)
            .Default(false)
            .Enum("Direction", &C::Direction, &C::SetDirection, {"srForward", "srBackward"})
            .Default(TEasySearchDirection::srForward)
            .Enum("Scope", &C::Scope, &C::SetScope, {"scGlobal", "scSelectedText"})
            .Default(TEasySearchScope::scGlobal)
            .Enum("Origin", &C::Origin, &C::SetOrigin, {"sgFromCursor", "sgEntireScope"})
            .Default(TEasySearchOrigin::sgEntireScope)
            .Boolean("ShowNotFound", &C::ShowNotFound, &C::SetShowNotFound)
            .Default(true)
            .Boolean("ReplaceAll", &C::ReplaceAll, &C::SetReplaceAll)
            .Default(false)
            .Boolean("InReplace", &C::InReplace, &C::SetInReplace)
            .Default(false)
            .Boolean("FirstSearch", &C::FirstSearch, &C::SetFirstSearch)
            .Default(false)
            .Integer("GotoLineNumber", &C::GotoLineNumber, &C::SetGotoLineNumber)
            .Default(0)
            .Build();
    return &Table;
}

void TEasySearchSettings::Assign(const TPersistent* Source)
{
    auto* s = dynamic_cast<const TEasySearchSettings*>(Source);
    // Any other source goes to the base Assign; assigning an object to itself does nothing.
    if (!s) {
        TEasySettings::Assign(Source);
        return;
    }
    if (s == this)
        return;
    // Fields are copied directly inside one update scope, so there is one push at the end rather
    // than one per field.
    TEasySettingsUpdate update(*this);
    FTextToFind = s->FTextToFind;
    FReplaceWith = s->FReplaceWith;
    FPromptOnReplace = s->FPromptOnReplace;
    FCaseSensitive = s->FCaseSensitive;
    FWholeWordsOnly = s->FWholeWordsOnly;
    FRegularExpr = s->FRegularExpr;
    FDirection = s->FDirection;
    FScope = s->FScope;
    FOrigin = s->FOrigin;
    FShowNotFound = s->FShowNotFound;
    FReplaceAll = s->FReplaceAll;
    FInReplace = s->FInReplace;
    FFirstSearch = s->FFirstSearch;
    FGotoLineNumber = s->FGotoLineNumber;
}

// ---- TEasyEditSettings ------------------------------------------------------------------------
// The font as published properties (the font class publishes none of its own).
class TEasyEditSettings::TFontProps : public TPersistent {
public:
    // The wrapper holds a reference to the settings' font. Every property reads and writes that
    // font through the lambdas below, and Size is limited to MinFontSize..MaxFontSize.
    explicit TFontProps(TFont& Font) : FFont(Font) {}
    std::string ClassName() const override { return "TFont"; }
    const TPropertyTable* PropertyTable() const override
    {
        using C = TFontProps;
        static const TPropertyTable Table =
            TPropertyTable::Of<C>("TFont", nullptr)
                .Integer("Charset", [](C& c) { return c.FFont.Charset(); }, [](C& c, TFontCharset v) { c.FFont.SetCharset(v); })
                .Integer("Color", [](C& c) { return c.FFont.Color(); }, [](C& c, TColor v) { c.FFont.SetColor(v); })
                .String("Name", [](C& c) { return c.FFont.Name(); }, [](C& c, const std::string& v) { c.FFont.SetName(v); })
                .Enum("Pitch", [](C& c) { return c.FFont.Pitch(); }, [](C& c, TFontPitch v) { c.FFont.SetPitch(v); },
                      {"fpDefault", "fpVariable", "fpFixed"})
                .Integer("Size", [](C& c) { return c.FFont.Size(); }, [](C& c, int v) { c.FFont.SetSize(v); })
                .Range(MinFontSize, MaxFontSize)
                .Set("Style", [](C& c) { return c.FFont.Style(); }, [](C& c, TFontStyles v) { c.FFont.SetStyle(v); },
                     {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"})
                .Build();
        return &Table;
    }
    void Assign(const TPersistent* Source) override
    {
        // Accepts either another wrapper or a bare font; anything else goes to the base Assign.
        if (auto* f = dynamic_cast<const TFontProps*>(Source))
            FFont.Assign(&f->FFont);
        else if (auto* font = dynamic_cast<const TFont*>(Source))
            FFont.Assign(font);
        else
            TPersistent::Assign(Source);
    }

private:
    TFont& FFont;
};

namespace {
const std::vector<std::string>& EditorOptionNames()
{
    static const std::vector<std::string> names{
        "eoPaintGutter",       "eoPaintMargin",          "eoPaintWrapBookmark",   "eoPersistentBlocks",
        "eoOverwriteBlocks",   "eoEnableDragging",       "eoEnableSearchHighlight", "eoEnableSelection",
        "eoSelectBeyondEol",   "eoColorSelection",       "eoWordSelection",       "eoSelectFoundText",
        "eoDblClickLine",      "eoForceCutCopy",         "eoLineStyleBeyondEol",  "eoInvertLineStyle",
        "eoUseReadOnlyColor",  "eoUseDisabledColor",     "eoThumbTracking",       "eoOverwriteCaret",
        "eoBreakWordsAtMargin", "eoMoveOnRightClick",    "eoKeepColumn",          "eoCenterOnBookmark",
        "eoShowScrollHint",    "eoFindTextAtCursor",     "eoCollapseButtonOnGutter", "eoHighlightBrackets",
        "eoReduceBlockSel",    "eoEnTabBlock",           "eoPaintFormattingMarks"};
    return names;
}

const std::vector<std::string>& SourceOptionNames()
{
    static const std::vector<std::string> names{
        "srAutoIndent",   "srBackUnindents",     "srUseTab",           "srCursorThroughTabs", "srAlwaysOnTabs",
        "srOptimalFill",  "srSmartTab",          "srAllowUndo",        "srGroupUndo",         "srBeyondEof",
        "srBeyondEol",    "srMoveUpAtLineBegin", "srLeaveTrailSpaces", "srLiveSpell",         "srMoveDownAtLineEnd",
        "srAllowHiddenLines", "srHighlightUrls", "srUndoOnlyChanges",  "srAutoCorrect"};
    return names;
}

// Sets defaults without pushing.
class TDefaultsFlag {
public:
    // The old value is restored on exit, so a nested use leaves the flag set for the outer one.
    explicit TDefaultsFlag(bool& Flag) : FFlag(Flag), FOld(Flag) { FFlag = true; }
    ~TDefaultsFlag() { FFlag = FOld; }
    TDefaultsFlag(const TDefaultsFlag&) = delete;
    TDefaultsFlag& operator=(const TDefaultsFlag&) = delete;

private:
    bool& FFlag;
    bool FOld;
};
} // namespace

TEasyEditSettings::TEasyEditSettings()
    : FMargin(std::make_unique<TEasyEditorMargin>(nullptr)), FGutter(std::make_unique<TEasyEditorGutter>(nullptr)),
      FColors(std::make_unique<TEasyEditorColors>(nullptr)), FFont(std::make_unique<TFont>()),
      FFontProps(std::make_unique<TFontProps>(*FFont)), FLineStyles(std::make_unique<TEasyLineStyles>(nullptr)),
      FStyles(std::make_unique<TEasyParserStyles>(nullptr))
{
    // Changes to the margin, gutter, colours and font are routed to ObjectChanged.
    FMargin->OnChange = [this](TObject* s) { ObjectChanged(s); };
    FGutter->OnChange = [this](TObject* s) { ObjectChanged(s); };
    FColors->OnChange = [this](TObject* s) { ObjectChanged(s); };
    FFont->OnChange = [this](TObject* s) { ObjectChanged(s); };
    // SetDefaults runs before Load, so any property absent from storage keeps its default.
    SetDefaults();
    Load();
}

TEasyEditSettings::~TEasyEditSettings()
{
    SaveBeforeDestroy();
    // The handlers capture this. They are removed so that the sub-objects, which are destroyed
    // after this body, cannot call back into a settings object being torn down.
    FMargin->OnChange = nullptr;
    FGutter->OnChange = nullptr;
    FColors->OnChange = nullptr;
    FFont->OnChange = nullptr;
}

void TEasyEditSettings::SetDefaults()
{
    // While the flag is set, Changed returns early, so resetting every property pushes nothing.
    TDefaultsFlag flag(FSettingDefaults);
    {
        // Each sub-object is reset by assigning a freshly constructed default one to it.
        TEasyEditorMargin fresh(nullptr);
        FMargin->Assign(&fresh);
    }
    {
        TEasyEditorGutter fresh(nullptr);
        FGutter->Assign(&fresh);
    }
    FGutter->Images().OnChange = nullptr;
    FOptions = TEasyEditorOptions::FromBits(DefaultEditSettingsOptions);
    FKeyMapping = TEasyKeyMapping::kmDefault;
    {
        TEasyEditorColors fresh(nullptr);
        FColors->Assign(&fresh);
    }
    SetDefaultEditorFont(*FFont);
    FColor = clWindow;
    FLineStyles->Clear();
    FBlockIndent = 2;
    FPageType = TEasyPageType::ptNormal;
    FSourceOptions = DefaultSourceOptions;
    FTabStops = "8";
    {
        TCollectionUpdate update(*FStyles);
        // The styles come from the default colour scheme's table, and FColorMapping is then set to
        // match without going through SetColorMapping.
        LoadStylesFromTable(*FStyles, *ColorSchemeTable(cmDefault));
    }
    FColorMapping = cmDefault;
}

const TPropertyTable* TEasyEditSettings::PropertyTable() const
{
    using C = TEasyEditSettings;
    static const TPropertyTable Table =
        TPropertyTable::Of<C>("TEasyEditSettings", nullptr)
            .Object("Margin", [](C& c) { return &c.Margin(); },
                    [](C& c, TEasyEditorMargin* v) {
                        // A null object read from storage leaves the current one in place.
                        if (v)
                            c.SetMargin(*v);
                    })
            .Object("Gutter", [](C& c) { return &c.Gutter(); },
                    [](C& c, TEasyEditorGutter* v) {
                        if (v)
                            c.SetGutter(*v);
                    })
            .Set("Options", &C::Options, &C::SetOptions, EditorOptionNames())
            .Default(TEasyEditorOptions::FromBits(DefaultEditSettingsOptions))
            .Enum("KeyMapping", &C::KeyMapping, &C::SetKeyMapping,
                  {"kmDefault", "kmClassic", "kmBrief", "kmEpsilon", "kmVisualStudio", "kmOther"})
            .Default(TEasyKeyMapping::kmDefault)
            .Object("Colors", [](C& c) { return &c.Colors(); },
                    [](C& c, TEasyEditorColors* v) {
                        if (v)
                            c.SetColors(*v);
                    })
            .Object("Font", [](C& c) { return c.FFontProps.get(); })
            .Integer("Color", &C::Color, &C::SetColor)
            .Default(clWindow)
            .Collection("LineStyles", [](C& c) { return &c.LineStyles(); })
            .Integer("BlockIndent", &C::BlockIndent, &C::SetBlockIndent)
            .Default(2)
            .Range(MinBlockIndent, MaxBlockIndent)
            .Enum("PageType", &C::PageType, &C::SetPageType, {"ptNormal", "ptPageBreaks", "ptPageLayout"})
            .Default(TEasyPageType::ptNormal)
            .Set("SourceOptions", &C::SourceOptions, &C::SetSourceOptions, SourceOptionNames())
            .Default(DefaultSourceOptions)
            .String("TabStops", &C::TabStops, &C::SetTabStops)
            .Collection("Styles", [](C& c) { return &c.Styles(); })
            .Enum("ColorMapping", &C::ColorMapping, &C::SetColorMapping, {"cmDefault", "cmClassic", "cmOcean", "cmTwilight"})
            .Default(cmDefault)
            .Build();
    return &Table;
}

void TEasyEditSettings::Assign(const TPersistent* Source)
{
    auto* s = dynamic_cast<const TEasyEditSettings*>(Source);
    if (!s) {
        TEasySettings::Assign(Source);
        return;
    }
    if (s == this)
        return;
    // Fields are copied directly, skipping the setters' checks on tab stops and colour scheme; the
    // update scope makes it a single push.
    TEasySettingsUpdate update(*this);
    FMargin->Assign(s->FMargin.get());
    FGutter->Assign(s->FGutter.get());
    FOptions = s->FOptions;
    FKeyMapping = s->FKeyMapping;
    FColors->Assign(s->FColors.get());
    FFont->Assign(s->FFont.get());
    FColor = s->FColor;
    FLineStyles->Assign(s->FLineStyles.get());
    FBlockIndent = s->FBlockIndent;
    FPageType = s->FPageType;
    FSourceOptions = s->FSourceOptions;
    FTabStops = s->FTabStops;
    FStyles->Assign(s->FStyles.get());
    FColorMapping = s->FColorMapping;
}

void TEasyEditSettings::Changed()
{
    // No push happens while defaults are being set or an update is open; EndUpdate pushes once the
    // outermost update ends.
    if (FSettingDefaults || UpdateCount() > 0)
        return;
    ApplyGlobalSettings();
}

void TEasyEditSettings::SetOptions(TEasyEditorOptions Value)
{
    if (Store(FOptions, Value))
        Changed();
}

void TEasyEditSettings::SetKeyMapping(TEasyKeyMapping Value)
{
    if (Store(FKeyMapping, Value))
        Changed();
}

void TEasyEditSettings::SetColor(TColor Value)
{
    if (Store(FColor, Value))
        Changed();
}

void TEasyEditSettings::SetBlockIndent(int Value)
{
    if (Store(FBlockIndent, Value))
        Changed();
}

void TEasyEditSettings::SetPageType(TEasyPageType Value)
{
    if (Store(FPageType, Value))
        Changed();
}

void TEasyEditSettings::SetSourceOptions(TEasySourceOptions Value)
{
    if (Store(FSourceOptions, Value))
        Changed();
}

void TEasyEditSettings::SetTabStops(const std::string& Value)
{
    if (Value == FTabStops)
        return;
    // A text the sources would reject is refused here, not at the next push.
    TTabStopList check;
    check.SetTabStops(Value);
    FTabStops = Value;
    Changed();
}

void TEasyEditSettings::SetColorMapping(TEasyColorMapping Value)
{
    if (Value == FColorMapping)
        return;
    // An unknown scheme raises before the styles or the field change. The styles are recoloured
    // before the new value is stored.
    if (!ColorSchemeTable(Value))
        throw ERangeError("Property value out of range");
    ApplyColorScheme(*FStyles, Value);
    FColorMapping = Value;
    Changed();
}

bool TEasyEditSettings::CanApplySettingsTo(const TObject* Target)
{
    return dynamic_cast<const IEasyEditSettingsTarget*>(Target) || dynamic_cast<const TCustomEasyEditSource*>(Target) ||
           dynamic_cast<const TEasyEditorParser*>(Target);
}

void TEasyEditSettings::ApplySettingsToEditor(IEasyEditSettingsTarget& Editor) const
{
    // An editor that does not use global settings is left alone. Editors take visual settings
    // only; source options and tab stops go to sources.
    if (!Editor.UseGlobalSettings())
        return;
    Editor.SetMargin(*FMargin);
    Editor.SetGutter(*FGutter);
    Editor.SetOptions(FOptions);
    Editor.SetKeyMapping(FKeyMapping);
    Editor.SetColors(*FColors);
    Editor.SetFont(*FFont);
    Editor.SetColor(FColor);
    Editor.StoreBlockIndent(FBlockIndent);
    Editor.SetPageType(FPageType);
}

void TEasyEditSettings::ApplySettingsTo(TObject* Target)
{
    // The casts are tried in order, so an object that is both an editor target and a source gets
    // only the editor part.
    if (auto* editor = dynamic_cast<IEasyEditSettingsTarget*>(Target)) {
        ApplySettingsToEditor(*editor);
    } else if (auto* source = dynamic_cast<TCustomEasyEditSource*>(Target)) {
        if (!source->UseGlobalSettings())
            return;
        source->SetOptions(FSourceOptions);
        source->SetTabStops(FTabStops);
    } else if (auto* parser = dynamic_cast<TEasyEditorParser*>(Target)) {
        if (!parser->UseGlobalSettings())
            return;
        // Inside one collection update, the parser first gets the colour mapping. Then each of its
        // styles that has a global style of the same name copies that style. Parser styles with no
        // match keep their values, and global styles the parser lacks are not added.
        TEasyParserStyles& styles = parser->Styles();
        TCollectionUpdate update(styles);
        parser->SetColorMapping(FColorMapping);
        for (int i = 0; i < styles.Count(); ++i) {
            TEasyParserStyle* style = styles.Items(i);
            int k = FStyles->IndexOf(style->Name());
            if (k >= 0)
                style->Assign(FStyles->Items(k));
        }
    }
}

void TEasyEditSettings::ApplyGlobalSettings()
{
    // Editors are reached through the registered target function, which maps each editor to its
    // settings interface; editors it maps to null are skipped.
    if (const auto& targetOf = EasyEditorSettingsTarget())
        EasyEditorList().ForEach([&](TCustomEasyEdit* e) {
            if (IEasyEditSettingsTarget* t = targetOf(e))
                ApplySettingsToEditor(*t);
        });
    EasyEditSourceList().ForEach([&](TCustomEasyEditSource* s) { ApplySettingsTo(s); });
    EasyParserList().ForEach([&](TCustomEasyParser* p) { ApplySettingsTo(p); });
}

// ---- SearchText ---------------------------------------------------------------------------
bool SearchText(TEasySearchSettings& Settings, const TStrings& Lines, TPoint& Pos, int& Len, const TCharSet& Delimiters)
{
    const int count = Lines.Count();
    // An empty list finds nothing and leaves Pos, Len and FirstSearch unchanged.
    if (count == 0)
        return false;
    const bool forward = Settings.Direction() == TEasySearchDirection::srForward;
    // A forward search from the scope's start may find an anchor on the first line.
    const bool fromScopeStart = forward && Settings.FirstSearch() && Settings.Origin() == TEasySearchOrigin::sgEntireScope;
    if (Settings.FirstSearch()) {
        // The first search over the whole scope starts at its edge. Forward it starts at {1, 0};
        // backward it starts just past the end of the last line, so a last line "abc" gives {4,
        // count - 1}. A search from the cursor keeps Pos.
        if (Settings.Origin() == TEasySearchOrigin::sgEntireScope) {
            if (forward)
                Pos = {1, 0};
            else
                Pos = {static_cast<int>(std::min<size_t>(Lines.Get(count - 1).size(), INT_MAX - 1)) + 1, count - 1};
        }
        // Cleared so that the next call continues from the returned position.
        Settings.SetFirstSearch(false);
    }
    int options = 0;
    if (Settings.CaseSensitive())
        options |= lsoCaseSensitive;
    if (Settings.WholeWordsOnly())
        options |= lsoWholeWords;
    if (forward)
        options |= lsoForward;

    // Plain text goes to SearchLines with no comparer.
    if (!Settings.RegularExpr())
        return SearchLines(Settings.TextToFind(), Lines, options, Delimiters, Pos, Len);

    // The pattern is compiled on each call; an invalid pattern raises EEasyRegExprError out of
    // SearchText.
    TEasyRegExpr matcher(Settings.TextToFind(), Settings.CaseSensitive());
    // An anchor found at the caret would be found there again: start one column on.
    if (matcher.IsAnchorOnly() && !fromScopeStart)
        Pos.X += forward ? 1 : -1;
    const TPoint start = Pos;
    // Column is SearchBuf's 1-based Pos: it is read as the start and written back as the match.
    TEasySearchCompare compare = [&matcher](const std::string& Line, int& Column, bool Forward, int& MatchLen) {
        return matcher.SearchBuf(Line, Forward, MatchLen, Column);
    };
    // SearchLines searches a non-empty text only.
    if (Settings.TextToFind().empty())
        return false;
    if (!SearchLines(Settings.TextToFind(), Lines, options, Delimiters, Pos, Len, compare))
        return false;
    // An empty match where the search began would be found again and again: step past it.
    if (forward && Len == 0 && Pos.X == start.X && Pos.Y == start.Y && !fromScopeStart) {
        // For example, an empty match at {3, 2} on a line of 5 characters moves Pos to {4, 2}. At
        // the end of a line Pos moves to the start of the next line, and on the last line it stays
        // where it is.
        const int length = static_cast<int>(std::min<size_t>(Lines.Get(Pos.Y).size(), INT_MAX - 1));
        if (length > Pos.X)
            ++Pos.X;
        else if (Pos.Y + 1 < count)
            Pos = {0, Pos.Y + 1};
    }
    return true;
}

} // namespace pendrel

// Settings objects: the global edit and search settings, their registry, their push into editors, sources and parsers, and the text search.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "editor/render/EasyCompanions.h"
#include "editor/buffer/EasyEditSource.h"
#include "editor/render/EasyEditorView.h"
#include "editor/syntax/EasyParserStyles.h"
#include "editor/base/EasyUtils.h"
#include "platform/Classes.h"
#include "platform/Graphics.h"
#include "platform/TypInfo.h"
#include "platform/Types.h"

namespace pendrel {

enum class TEasyKeyMapping { kmDefault, kmClassic, kmBrief, kmEpsilon, kmVisualStudio, kmOther };

enum class TEasySearchDirection { srForward, srBackward };
enum class TEasySearchScope { scGlobal, scSelectedText };
enum class TEasySearchOrigin { sgFromCursor, sgEntireScope };

// ---- the base of all settings objects ---------------------------------------------------
// Published properties stored under RegistryRoot + GetSettingsName; an update count whose
// last EndUpdate pushes the settings into every member that asked for global settings.
class TEasySettings : public TPersistent {
public:
    TEasySettings() = default;
    ~TEasySettings() override = default;
    std::string ClassName() const override { return "TEasySettings"; }

    int UpdateCount() const { return FUpdateCount; }
    void BeginUpdate() { ++FUpdateCount; }
    // At 0 calls ApplyGlobalSettings.
    void EndUpdate();

    // Reads the published properties inside an update (so one push at its end).
    virtual void Load();
    virtual void Save();
    // The class name without its first letter.
    virtual std::string GetSettingsName() const;
    virtual void SetDefaults() {}
    virtual void ApplyGlobalSettings() {}
    virtual void ApplySettingsTo(TObject* Target) {}
    static bool CanApplySettingsTo(const TObject* Target) { return false; }

    // The registry key of this object's values.
    std::string SettingsKey() const { return RegistryRoot + GetSettingsName(); }

    // Cleared for objects torn down without the explicit finalisation: those do not save.
    bool SaveOnDestroy = true;

protected:
    // Destructors of derived classes call this first; a failed save is dropped there.
    void SaveBeforeDestroy() noexcept;

private:
    friend class TEasySettingsUpdate;
    int FUpdateCount = 0;
};

// Closes BeginUpdate with EndUpdate; while an exception unwinds only the count drops.
class TEasySettingsUpdate {
public:
    explicit TEasySettingsUpdate(TEasySettings& S);
    ~TEasySettingsUpdate() noexcept(false);
    TEasySettingsUpdate(const TEasySettingsUpdate&) = delete;
    TEasySettingsUpdate& operator=(const TEasySettingsUpdate&) = delete;

private:
    TEasySettings& FSettings;
    int FExceptions;
};

// ---- settings classes and their registry --------------------------------------------------
// A settings class: its name, its virtual constructor and its class function.
struct TEasySettingsClass {
    std::string Name;
    std::function<std::unique_ptr<TEasySettings>()> Create;
    std::function<bool(const TObject*)> CanApplySettingsTo;
};

template <class T>
const TEasySettingsClass& SettingsClassOf()
{
    static const TEasySettingsClass Class{T::SettingsClassName, [] { return std::unique_ptr<TEasySettings>(std::make_unique<T>()); },
                                          [](const TObject* Target) { return T::CanApplySettingsTo(Target); }};
    return Class;
}

// Adds a class once (TEasyEditSettings is always registered).
void RegisterSettingsClass(const TEasySettingsClass& Class);
// The instance of a registered class, created on first request; nullptr for a class
// that is not registered or whose instance is being created.
TEasySettings* GetSettings(const TEasySettingsClass& Class);
template <class T>
T* GetSettings()
{
    return static_cast<T*>(GetSettings(SettingsClassOf<T>()));
}
// The instance of the first registered class that accepts Target, created on demand, or nullptr.
TEasySettings* FindSettingsFor(const TObject* Target);

class TEasyEditSettings;
class TEasySearchSettings;
// Created on first use through the settings registry.
TEasyEditSettings& GlobalEditSettings();
// Created on first use.
TEasySearchSettings& GlobalSearchSettings();

// Start-up: registers TEasyEditSettings and lets sources and parsers that switch
// UseGlobalSettings on receive the settings at once.
void InitializeEasySettings();
// Shutdown: frees the search settings and every created settings object, each saving
// first. Raises the first failed save after all are freed.
void FinalizeEasySettings();

// Held by the program (and by test fixtures) for the lifetime of the settings: start-up
// on construction, the one saving shutdown on destruction. Without it nothing saves at exit.
class TEasySettingsFinalization {
public:
    TEasySettingsFinalization() { InitializeEasySettings(); }
    ~TEasySettingsFinalization();
    TEasySettingsFinalization(const TEasySettingsFinalization&) = delete;
    TEasySettingsFinalization& operator=(const TEasySettingsFinalization&) = delete;
};

// ---- search settings ------------------------------------------------------------------------
class TEasySearchSettings : public TEasySettings {
public:
    static constexpr const char* SettingsClassName = "TEasySearchSettings";
    // SetDefaults, then Load.
    TEasySearchSettings();
    // Settings that never read or write the store (the incremental search's own).
    struct TNoStore {};
    explicit TEasySearchSettings(TNoStore)
    {
        SetDefaults();
        SaveOnDestroy = false;
    }
    // Saves first.
    ~TEasySearchSettings() override;
    std::string ClassName() const override { return SettingsClassName; }
    const TPropertyTable* PropertyTable() const override;
    // From another TEasySearchSettings: every property, inside an update.
    void Assign(const TPersistent* Source) override;
    std::string GetSettingsName() const override { return "SearchSettings"; }
    void SetDefaults() override;

    const std::string& TextToFind() const { return FTextToFind; }
    void SetTextToFind(const std::string& Value) { FTextToFind = Value; }
    const std::string& ReplaceWith() const { return FReplaceWith; }
    void SetReplaceWith(const std::string& Value) { FReplaceWith = Value; }
    bool PromptOnReplace() const { return FPromptOnReplace; }
    void SetPromptOnReplace(bool Value) { FPromptOnReplace = Value; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value) { FCaseSensitive = Value; }
    bool WholeWordsOnly() const { return FWholeWordsOnly; }
    void SetWholeWordsOnly(bool Value) { FWholeWordsOnly = Value; }
    bool RegularExpr() const { return FRegularExpr; }
    void SetRegularExpr(bool Value) { FRegularExpr = Value; }
    TEasySearchDirection Direction() const { return FDirection; }
    void SetDirection(TEasySearchDirection Value) { FDirection = Value; }
    TEasySearchScope Scope() const { return FScope; }
    void SetScope(TEasySearchScope Value) { FScope = Value; }
    TEasySearchOrigin Origin() const { return FOrigin; }
    void SetOrigin(TEasySearchOrigin Value) { FOrigin = Value; }
    bool ShowNotFound() const { return FShowNotFound; }
    void SetShowNotFound(bool Value) { FShowNotFound = Value; }
    bool ReplaceAll() const { return FReplaceAll; }
    void SetReplaceAll(bool Value) { FReplaceAll = Value; }
    bool InReplace() const { return FInReplace; }
    void SetInReplace(bool Value) { FInReplace = Value; }
    bool FirstSearch() const { return FFirstSearch; }
    void SetFirstSearch(bool Value) { FFirstSearch = Value; }
    int GotoLineNumber() const { return FGotoLineNumber; }
    void SetGotoLineNumber(int Value) { FGotoLineNumber = Value; }

private:
    std::string FTextToFind;
    std::string FReplaceWith;
    bool FPromptOnReplace = true;
    bool FCaseSensitive = false;
    bool FWholeWordsOnly = false;
    bool FRegularExpr = false;
    TEasySearchDirection FDirection = TEasySearchDirection::srForward;
    TEasySearchScope FScope = TEasySearchScope::scGlobal;
    TEasySearchOrigin FOrigin = TEasySearchOrigin::sgEntireScope;
    bool FShowNotFound = true;
    bool FReplaceAll = false;
    bool FInReplace = false;
    bool FFirstSearch = false;
    int FGotoLineNumber = 0;
};

// ---- what the edit settings push into an editor ---------------------------------------------
// Implemented by the editor control; the push calls these in this order.
class IEasyEditSettingsTarget {
public:
    virtual ~IEasyEditSettingsTarget() = default;
    virtual bool UseGlobalSettings() const = 0;
    virtual void SetMargin(const TEasyEditorMargin& Value) = 0;
    virtual void SetGutter(const TEasyEditorGutter& Value) = 0;
    virtual void SetOptions(TEasyEditorOptions Value) = 0;
    virtual void SetKeyMapping(TEasyKeyMapping Value) = 0;
    virtual void SetColors(const TEasyEditorColors& Value) = 0;
    virtual void SetFont(const TFont& Value) = 0;
    virtual void SetColor(TColor Value) = 0;
    // Stored directly, without side effects.
    virtual void StoreBlockIndent(int Value) = 0;
    virtual void SetPageType(TEasyPageType Value) = 0;
};

// How the settings reach a member of the global editor list: set by the editor control's
// unit (an up-cast); while unset the editor list is not walked.
using TEasyEditorSettingsTargetFn = std::function<IEasyEditSettingsTarget*(TCustomEasyEdit*)>;
TEasyEditorSettingsTargetFn& EasyEditorSettingsTarget();

// ---- edit settings ------------------------------------------------------------------------
constexpr uint32_t DefaultEditSettingsOptions = 0xE1F3;
// The stored values the settings accept; a value outside keeps the default.
constexpr int MinFontSize = 1, MaxFontSize = 1638;
constexpr int MinBlockIndent = 1, MaxBlockIndent = 256;

class TEasyEditSettings : public TEasySettings {
public:
    static constexpr const char* SettingsClassName = "TEasyEditSettings";
    // Owned objects with change events to Changed, then SetDefaults and Load.
    TEasyEditSettings();
    // Saves first.
    ~TEasyEditSettings() override;
    std::string ClassName() const override { return SettingsClassName; }
    const TPropertyTable* PropertyTable() const override;
    // From another TEasyEditSettings: every property, inside an update.
    void Assign(const TPersistent* Source) override;
    std::string GetSettingsName() const override { return "EditorSettings"; }
    void SetDefaults() override;
    void ApplyGlobalSettings() override;
    void ApplySettingsTo(TObject* Target) override;
    // Editors (through IEasyEditSettingsTarget), edit sources and highlighting parsers.
    static bool CanApplySettingsTo(const TObject* Target);
    void ApplySettingsToEditor(IEasyEditSettingsTarget& Editor) const;

    // Unless defaults are being set or an update is open: ApplyGlobalSettings.
    void Changed();

    TEasyEditorMargin& Margin() const { return *FMargin; }
    void SetMargin(const TEasyEditorMargin& Value) { FMargin->Assign(&Value); }
    TEasyEditorGutter& Gutter() const { return *FGutter; }
    void SetGutter(const TEasyEditorGutter& Value) { FGutter->Assign(&Value); }
    TEasyEditorOptions Options() const { return FOptions; }
    void SetOptions(TEasyEditorOptions Value);
    TEasyKeyMapping KeyMapping() const { return FKeyMapping; }
    void SetKeyMapping(TEasyKeyMapping Value);
    TEasyEditorColors& Colors() const { return *FColors; }
    void SetColors(const TEasyEditorColors& Value) { FColors->Assign(&Value); }
    TFont& Font() const { return *FFont; }
    void SetFont(const TFont& Value) { FFont->Assign(&Value); }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TEasyLineStyles& LineStyles() const { return *FLineStyles; }
    void SetLineStyles(const TEasyLineStyles& Value) { FLineStyles->Assign(&Value); }
    int BlockIndent() const { return FBlockIndent; }
    void SetBlockIndent(int Value);
    TEasyPageType PageType() const { return FPageType; }
    void SetPageType(TEasyPageType Value);
    TEasySourceOptions SourceOptions() const { return FSourceOptions; }
    void SetSourceOptions(TEasySourceOptions Value);
    const std::string& TabStops() const { return FTabStops; }
    // Raises "Invalid Tab Stop" (and changes nothing) for a text the tab-stop list rejects.
    void SetTabStops(const std::string& Value);
    TEasyParserStyles& Styles() const { return *FStyles; }
    void SetStyles(const TEasyParserStyles& Value) { FStyles->Assign(&Value); }
    TEasyColorMapping ColorMapping() const { return FColorMapping; }
    // Recolours Styles with the scheme first.
    void SetColorMapping(TEasyColorMapping Value);

private:
    class TFontProps;
    void ObjectChanged(TObject*) { Changed(); }

    std::unique_ptr<TEasyEditorMargin> FMargin;
    std::unique_ptr<TEasyEditorGutter> FGutter;
    std::unique_ptr<TEasyEditorColors> FColors;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TFontProps> FFontProps;
    std::unique_ptr<TEasyLineStyles> FLineStyles;
    std::unique_ptr<TEasyParserStyles> FStyles;
    TEasyEditorOptions FOptions = TEasyEditorOptions::FromBits(DefaultEditSettingsOptions);
    TEasyKeyMapping FKeyMapping = TEasyKeyMapping::kmDefault;
    TColor FColor = clWindow;
    int FBlockIndent = 2;
    TEasyPageType FPageType = TEasyPageType::ptNormal;
    TEasySourceOptions FSourceOptions = DefaultSourceOptions;
    std::string FTabStops = "8";
    TEasyColorMapping FColorMapping = cmDefault;
    bool FSettingDefaults = false;
};

// ---- text search --------------------------------------------------------------------------
// Searches Lines as Settings ask. Pos is (column 1-based, line 0-based): the start on input,
// the hit on output; Len receives the hit's length. An invalid regular expression raises
// the matcher's error.
bool SearchText(TEasySearchSettings& Settings, const TStrings& Lines, TPoint& Pos, int& Len,
                const TCharSet& Delimiters);

} // namespace pendrel

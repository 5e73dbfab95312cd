// Parser styles and colour schemes: token colours, the five special styles and the editor colours.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/Classes.h"
#include "platform/Collections.h"
#include "platform/TypInfo.h"
#include "platform/Types.h"

namespace pendrel {

class TCustomEasyParser;

enum class TEasyColorMapping { cmDefault, cmClassic, cmOcean, cmTwilight };
constexpr auto cmDefault = TEasyColorMapping::cmDefault;
constexpr auto cmClassic = TEasyColorMapping::cmClassic;
constexpr auto cmOcean = TEasyColorMapping::cmOcean;
constexpr auto cmTwilight = TEasyColorMapping::cmTwilight;

// One row of a colour scheme.
struct TEasyStyleRow {
    const char* Name;
    TColor FontColor;
    TColor Color;
    TFontStyles FontStyle;
    const char* DisplayName;
};

constexpr int EasySchemeRowCount = 18;
using TEasyStyleTable = std::array<TEasyStyleRow, EasySchemeRowCount>;

// The table of a colour scheme, or nullptr for a value outside the four schemes.
const TEasyStyleTable* ColorSchemeTable(TEasyColorMapping Mapping);

// The special style names, in order.
constexpr int EasySpecialStyleCount = 5;
extern const char* const EasySpecialStyleNames[EasySpecialStyleCount];
// 0-4 for a special name (case ignored), else -1.
int SpecialStyleIndex(std::string_view Name);

// The colours and font style of one token kind.
class TEasyParserStyle : public TCollectionItem {
public:
    std::string ClassName() const override { return "TEasyParserStyle"; }
    const TPropertyTable* PropertyTable() const override;
    void Assign(const TPersistent* Source) override;
    std::string DisplayName() const override { return FName.empty() ? TCollectionItem::DisplayName() : FName; }

    TColor FontColor() const { return FFontColor; }
    void SetFontColor(TColor Value);
    TFontStyles FontStyle() const { return FFontStyle; }
    void SetFontStyle(TFontStyles Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value);
    const std::string& Description() const { return FDescription; }
    void SetDescription(const std::string& Value);

private:
    TColor FFontColor = clWindowText;
    TFontStyles FFontStyle;
    TColor FColor = clWindow;
    std::string FName;
    std::string FDescription;
};

// The styles of a parser (or of the global settings). With an owning parser the five
// special styles are created at once, and every change outside an update tells the parser.
class TEasyParserStyles : public TCollection {
public:
    explicit TEasyParserStyles(TCustomEasyParser* Parser = nullptr);
    std::string ClassName() const override { return "TEasyParserStyles"; }

    TEasyParserStyle* Items(int Index) const { return ItemsAs<TEasyParserStyle>(Index); }
    TEasyParserStyle* Add() { return static_cast<TEasyParserStyle*>(TCollection::Add()); }
    TEasyParserStyle* Insert(int Index) { return static_cast<TEasyParserStyle*>(TCollection::Insert(Index)); }
    // The first style whose name equals Name (case ignored), or -1.
    int IndexOf(std::string_view Name) const;
    TCustomEasyParser* Parser() const { return FParser; }

    // Set while colours are exchanged with the editor: no notifications.
    bool Updating = false;

protected:
    void Update(TCollectionItem* Item) override;

private:
    TCustomEasyParser* FParser;
};

// The editor's colours that the special styles carry (base of the editor's colour object).
class TCustomEasyEditorColors : public TPersistent {
public:
    std::string ClassName() const override { return "TCustomEasyEditorColors"; }
    const TPropertyTable* PropertyTable() const override;
    void Assign(const TPersistent* Source) override;

    TColor SelColor() const { return FSelColor; }
    TColor SelBackColor() const { return FSelBackColor; }
    TColor SearchMatchColor() const { return FSearchMatchColor; }
    TColor SearchMatchBackColor() const { return FSearchMatchBackColor; }
    TColor ReadOnlyColor() const { return FReadOnlyColor; }
    TColor DisabledColor() const { return FDisabledColor; }
    TColor InActiveSelColor() const { return FInActiveSelColor; }
    TColor InActiveSelBackColor() const { return FInActiveSelBackColor; }
    TColor LiveSpellColor() const { return FLiveSpellColor; }
    TColor HyperStringColor() const { return FHyperStringColor; }
    TColor FmtMarkColor() const { return FFmtMarkColor; }

    // The setters, in the class's slot order.
    virtual void SetSelColor(TColor Value) { FSelColor = Value; }
    virtual void SetSelBackColor(TColor Value) { FSelBackColor = Value; }
    virtual void SetSearchMatchColor(TColor Value) { FSearchMatchColor = Value; }
    virtual void SetSearchMatchBackColor(TColor Value) { FSearchMatchBackColor = Value; }
    virtual void SetReadOnlyColor(TColor Value) { FReadOnlyColor = Value; }
    virtual void SetDisabledColor(TColor Value) { FDisabledColor = Value; }
    virtual void SetInActiveSelColor(TColor Value) { FInActiveSelColor = Value; }
    virtual void SetInActiveSelBackColor(TColor Value) { FInActiveSelBackColor = Value; }
    virtual void SetLiveSpellColor(TColor Value) { FLiveSpellColor = Value; }
    virtual void SetHyperStringColor(TColor Value) { FHyperStringColor = Value; }
    virtual void SetFmtMarkColor(TColor Value) { FFmtMarkColor = Value; }

private:
    TColor FSelColor = clHighlightText;
    TColor FSelBackColor = clHighlight;
    TColor FSearchMatchColor = 0x00FF00;
    TColor FSearchMatchBackColor = 0x000000;
    TColor FReadOnlyColor = clBtnFace;
    TColor FDisabledColor = clBtnFace;
    TColor FInActiveSelColor = clWindowText;
    TColor FInActiveSelBackColor = clBtnFace;
    TColor FLiveSpellColor = 0x0000FF;
    TColor FHyperStringColor = 0xFF0000;
    TColor FFmtMarkColor = clBtnShadow;
};

// Inside an update: frees every style whose name is not special.
void RemoveNonSpecialStyles(TEasyParserStyles& Styles);
// Inside an update: clears Styles and adds one style per row of Table.
void LoadStylesFromTable(TEasyParserStyles& Styles, const TEasyStyleTable& Table);
// Gives every style of Styles the scheme row of its name (case ignored); others keep their values.
void ApplyColorScheme(TEasyParserStyles& Styles, TEasyColorMapping Mapping);
// Adds a style named Name (at the front or the end) with the scheme row of that name, then
// the values of the old style of that name; with OnlyIfOld and no old style nothing is added.
void AddTokenStyle(TEasyParserStyles& Styles, const std::string& Name, TEasyColorMapping Mapping, bool AtFront,
                   bool OnlyIfOld, const TEasyParserStyles* OldStyles);
// Copies the editor colours into the special styles (ToStyles) or back.
void ExchangeStyleColors(TEasyParserStyles& Styles, TCustomEasyEditorColors& Colors, bool ToStyles);

} // namespace pendrel

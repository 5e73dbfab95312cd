// Editor companions: gutter, margin, line numbers, line styles, divider, ruler options, popup size and colours.
#pragma once

#include <memory>
#include <string>

#include "editor/render/EasyEditorView.h"
#include "editor/render/EasyGraphics.h"
#include "editor/syntax/EasyParserStyles.h"
#include "platform/Collections.h"
#include "platform/Graphics.h"

namespace pendrel {

// Pen widths of the gutter, margin and divider never exceed this.
constexpr int EasyMaxPenWidth = 2;

// Where the program's images are ("EASYBOOKMARK.png"): the program's folder unless set.
std::string EasyResourceDir();
// Changes the folder that EasyResourceDir returns in place of the program's folder; images such as
// "EASYBOOKMARK.png" are then looked for there.
void SetEasyResourceDir(const std::string& Dir);

// "Courier New", 10 points.
void SetDefaultEditorFont(TFont& Font);

// Declared ahead so that the background can hold a reference to the gutter before the gutter's
// class is defined.
class TEasyEditorGutter;

// The gutter's background: covers the gutter and draws its edge.
class TEasyGutterBackground : public TEasyControlBackground {
public:
    // Keeps Gutter by reference, so the gutter has to outlive the background; the gutter owns its
    // background through FBackground, which keeps that order.
    TEasyGutterBackground(TEasyEditorGutter& Gutter, IEasyEditorView* Editor);
    // Declared out of line because FControlAdapter points to TControl, which is incomplete here;
    // the unique_ptr can only be destroyed where TControl is complete.
    ~TEasyGutterBackground() override;
    std::string ClassName() const override { return "TEasyGutterBackground"; }
    void GetBackgroundRect(TRect& R) override;
    TBrush* GetBrush() override;
    void Update() override;

private:
    class TControl;
    // A reference member, so a background cannot be reassigned to another gutter.
    TEasyEditorGutter& FGutter;
    IEasyEditorView* FEditor;
    std::unique_ptr<TControl> FControlAdapter;
};

// Holds its pen, brush, image list and background through unique_ptr, so the accessors below hand
// out references into objects the gutter owns.
class TEasyEditorGutter : public TPersistent {
public:
    explicit TEasyEditorGutter(IEasyEditorView* Editor);
    ~TEasyEditorGutter() override;
    std::string ClassName() const override { return "TEasyEditorGutter"; }
    const TPropertyTable* PropertyTable() const override;
    void Assign(const TPersistent* Source) override;

    TPen& Pen() { return *FPen; }
    TBrush& Brush() { return *FBrush; }
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor Value);
    TImageList& Images() { return *FImages; }
    int Width() const { return FWidth; }
    void SetWidth(int Value);
    int Indent() const { return FIndent; }
    void SetIndent(int Value);
    // The background is created for this gutter and lives exactly as long as it.
    TEasyGutterBackground& Background() { return *FBackground; }
    bool ImagesChanged() const { return FImagesChanged; }
    // 0 without eoPaintGutter; else Width, or the line numbers' width when larger and painted on the gutter.
    int GetPaintWidth() const;
    IEasyEditorView* Editor() const { return FEditor; }

    TNotifyEvent OnChange;

private:
    void PenChanged();
    void Relayout(bool TextStart);
    IEasyEditorView* FEditor;
    std::unique_ptr<TPen> FPen;
    std::unique_ptr<TBrush> FBrush;
    TColor FBackColor = clWindow;
    std::unique_ptr<TImageList> FImages;
    // Width in pixels, 32 by default; stored settings outside MinGutterWidth to MaxGutterWidth
    // leave this default.
    int FWidth = 32;
    int FIndent = 0;
    std::unique_ptr<TEasyGutterBackground> FBackground;
    bool FImagesChanged = false;
    bool FLoadingImages = false;
};

// The right margin's column and the gutter's width in pixels that stored settings may hold;
// a value outside keeps the default.
constexpr int MinMarginPosition = 0, MaxMarginPosition = 1000;
constexpr int MinGutterWidth = 0, MaxGutterWidth = 1000;

class TEasyEditorMargin : public TPersistent {
public:
    explicit TEasyEditorMargin(IEasyEditorView* Editor);
    std::string ClassName() const override { return "TEasyEditorMargin"; }
    const TPropertyTable* PropertyTable() const override;
    void Assign(const TPersistent* Source) override;
    TPen& Pen() { return *FPen; }
    int Position() const { return FPosition; }
    void SetPosition(int Value);
    TNotifyEvent OnChange;

private:
    IEasyEditorView* FEditor;
    std::unique_ptr<TPen> FPen;
    // Column of the right margin, 80 by default; a stored value outside MinMarginPosition to
    // MaxMarginPosition keeps 80.
    int FPosition = 80;
};

enum class TEasyLineNumbersOption { lnPaintOnGutter, lnPaintBeyondEof };
using TEasyLineNumbersOptions = TSet<TEasyLineNumbersOption>;
enum class TEasyLineNumbersAlign { lnLeft, lnRight };

// Holds only plain values and an editor pointer, so unlike the gutter it needs no destructor of
// its own.
class TEasyLineNumbers : public TPersistent {
public:
    explicit TEasyLineNumbers(IEasyEditorView* Editor) : FEditor(Editor) {}
    std::string ClassName() const override { return "TEasyLineNumbers"; }
    const TPropertyTable* PropertyTable() const override;
    void Assign(const TPersistent* Source) override;
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    TEasyLineNumbersOptions Options() const { return FOptions; }
    void SetOptions(TEasyLineNumbersOptions Value);
    TEasyLineNumbersAlign Alignment() const { return FAlignment; }
    void SetAlignment(TEasyLineNumbersAlign Value);
    int Indent() const { return FIndent; }
    void SetIndent(int Value);
    int StartFrom() const { return FStartFrom; }
    void SetStartFrom(int Value);

private:
    void Relayout();
    void Repaint();
    IEasyEditorView* FEditor;
    TColor FColor = clBlack;
    TColor FBackColor = clWindow;
    // Off by default; while off, GetPaintWidth of the gutter does not grow for the line numbers.
    bool FVisible = false;
    TEasyLineNumbersOptions FOptions;
    TEasyLineNumbersAlign FAlignment = TEasyLineNumbersAlign::lnLeft;
    int FIndent = 2;
    int FStartFrom = 0;
};

class TEasyLineStyles;

class TEasyLineStyle : public TCollectionItem {
public:
    std::string ClassName() const override { return "TEasyLineStyle"; }
    const TPropertyTable* PropertyTable() const override;
    // Falls back to the class name, so an unnamed style is listed as "TEasyLineStyle".
    std::string DisplayName() const override { return FName.empty() ? ClassName() : FName; }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value) { FName = Value; }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    bool IgnoreColors() const { return FIgnoreColors; }
    void SetIgnoreColors(bool Value);

private:
    // The item keeps no editor pointer of its own among its fields; it reaches the editor through
    // this call.
    IEasyEditorView* Editor() const;
    void Repaint(bool OnlyWithGutter);
    std::string FName;
    // Defaults: text in clWindow on a clHighlight background.
    TColor FColor = clWindow;
    TColor FBackColor = clHighlight;
    // -1 by default, which is below every index of an image list.
    int FImageIndex = -1;
    bool FIgnoreColors = false;
};

class TEasyLineStyles : public TCollection {
public:
    // The factory makes the collection create TEasyLineStyle items, which Style relies on when it
    // casts them.
    explicit TEasyLineStyles(IEasyEditorView* Editor)
        : TCollection(TCollection::FactoryOf<TEasyLineStyle>()), FEditor(Editor)
    {
    }
    std::string ClassName() const override { return "TEasyLineStyles"; }
    IEasyEditorView* Editor() const { return FEditor; }
    // Dereferences ItemsAs's result directly; this only holds while every item is a TEasyLineStyle
    // made by the factory.
    TEasyLineStyle& Style(int Index) const { return *ItemsAs<TEasyLineStyle>(Index); }

private:
    IEasyEditorView* FEditor;
};

enum class TEasyLineDividerOption { ldSeparateLines, ldSeparateWrapLines, ldHighlightCurrentLine };
using TEasyLineDividerOptions = TSet<TEasyLineDividerOption>;

class TEasyLineDivider : public TPersistent {
public:
    explicit TEasyLineDivider(IEasyEditorView* Editor);
    std::string ClassName() const override { return "TEasyLineDivider"; }
    const TPropertyTable* PropertyTable() const override;
    void Assign(const TPersistent* Source) override;
    TEasyLineDividerOptions Options() const { return FOptions; }
    void SetOptions(TEasyLineDividerOptions Value);
    TPen& Pen() { return *FPen; }
    TBrush& Brush() { return *FBrush; }
    TNotifyEvent OnChange;

protected:
    // Virtual and protected, so a derived divider can react to changes in its own way.
    virtual void Changed();

private:
    IEasyEditorView* FEditor;
    TEasyLineDividerOptions FOptions;
    std::unique_ptr<TPen> FPen;
    std::unique_ptr<TBrush> FBrush;
};

enum class TEasyEditorRulerOption { roVertRuler, roHorzRuler };
using TEasyEditorRulerOptions = TSet<TEasyEditorRulerOption>;
enum class TEasyRulerUnits { erMilimeters, erInches, erPixels, erCharacters };

// Forward declarations only; because FHorz and FVert are unique_ptrs to this incomplete type, the
// destructor is declared out of line.
class TEasyRuler;
class IEditorHost;

// Ruler options, and the ruler controls they ask for: each docked on the editor's window.
class TEasyEditorRuler : public TPersistent {
public:
    explicit TEasyEditorRuler(IEasyEditorView* Editor);
    // Defined where TEasyRuler and IEditorHost are complete, since the unique_ptr members need
    // that to free them.
    ~TEasyEditorRuler() override;
    std::string ClassName() const override { return "TEasyEditorRuler"; }
    const TPropertyTable* PropertyTable() const override;
    void Assign(const TPersistent* Source) override;
    TEasyEditorRulerOptions Options() const { return FOptions; }
    void SetOptions(TEasyEditorRulerOptions Value);
    TEasyRulerUnits Units() const { return FUnits; }
    void SetUnits(TEasyRulerUnits Value);
    // Shown: the option is set and the control exists.
    bool HorzRulerShown() const { return FOptions.Contains(TEasyEditorRulerOption::roHorzRuler) && FHorz; }
    bool VertRulerShown() const { return FOptions.Contains(TEasyEditorRulerOption::roVertRuler) && FVert; }
    // Raw pointer for viewing only; the ruler owns the control, and the result is null while the
    // control does not exist.
    TEasyRuler* HorzRuler() const { return FHorz.get(); }
    TEasyRuler* VertRuler() const { return FVert.get(); }
    // Creates or frees the controls as the options ask (the editor calls it when its window comes
    // or goes), applies the units and lets the editor lay out its client area again.
    void Apply();
    // Frees the controls and makes them again (the editor's window changed).
    void Recreate();

private:
    void ApplyUnits();
    void GuideLine(const TEasyRuler& Ruler, int Position);
    IEasyEditorView* FEditor;
    TEasyEditorRulerOptions FOptions;
    // Millimetres until SetUnits chooses otherwise.
    TEasyRulerUnits FUnits = TEasyRulerUnits::erMilimeters;
    // The windows outlive their rulers (a ruler leaves its window when freed).
    std::unique_ptr<IEditorHost> FHorzHost;
    std::unique_ptr<IEditorHost> FVertHost;
    // Declared after the hosts so that, since members are destroyed in reverse order of
    // declaration, each ruler is freed before its window, as the comment above requires; moving
    // these above the hosts would free the windows first.
    std::unique_ptr<TEasyRuler> FHorz;
    std::unique_ptr<TEasyRuler> FVert;
};

class TEasyPopupWindow : public TPersistent {
public:
    // FHeight and FWidth have no initializers here, so their starting values come only from this
    // constructor.
    TEasyPopupWindow();
    std::string ClassName() const override { return "TEasyPopupWindow"; }
    const TPropertyTable* PropertyTable() const override;
    void Assign(const TPersistent* Source) override;
    int Height() const { return FHeight; }
    // These setters store the value directly and raise no OnChange or repaint, unlike the setters
    // of the other companions.
    void SetHeight(int Value) { FHeight = Value; }
    int Width() const { return FWidth; }
    void SetWidth(int Value) { FWidth = Value; }
    bool SizeAble() const { return FSizeAble; }
    void SetSizeAble(bool Value) { FSizeAble = Value; }
    bool AdjustSize() const { return FAdjustSize; }
    void SetAdjustSize(bool Value) { FAdjustSize = Value; }
    // A reference to the list the popup owns, so callers fill it in place.
    TStringList& Strings() { return FStrings; }

private:
    int FHeight;
    int FWidth;
    bool FSizeAble = false;
    bool FAdjustSize = true;
    TStringList FStrings;
};

class TEasyEditorColors : public TCustomEasyEditorColors {
public:
    // The editor may be left null, so a colour set can exist without any editor.
    explicit TEasyEditorColors(IEasyEditorView* Editor = nullptr) : FEditor(Editor) {}
    std::string ClassName() const override { return "TEasyEditorColors"; }

    void SetSelColor(TColor Value) override;
    void SetSelBackColor(TColor Value) override;
    void SetSearchMatchColor(TColor Value) override;
    void SetSearchMatchBackColor(TColor Value) override;
    void SetReadOnlyColor(TColor Value) override;
    void SetDisabledColor(TColor Value) override;
    void SetInActiveSelColor(TColor Value) override;
    void SetInActiveSelBackColor(TColor Value) override;
    void SetLiveSpellColor(TColor Value) override;
    void SetHyperStringColor(TColor Value) override;
    void SetFmtMarkColor(TColor Value) override;
    // Public and virtual, so callers and derived colour sets can both raise or extend the change
    // notice.
    virtual void Changed();

    // The selection colours in effect: the inactive pair while the editor is not focused.
    TColor EffectiveSelColor() const;
    TColor EffectiveSelBackColor() const;
    IEasyEditorView* Editor() const { return FEditor; }

    TNotifyEvent OnChange;

private:
    // Which part of the view a colour change concerns; each setter passes one of these kinds to
    // Notify.
    enum class TRepaint { Selection, SearchMatch, ReadOnly, Disabled, Marks, FormattingMarks };
    void Notify(TRepaint What);
    IEasyEditorView* FEditor;
};

} // namespace pendrel

// The workbook engine's small controls: the palette picker (panel and combo box), captioned bevel, paint panel and format list.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/EditorHost.h"
#include "platform/Graphics.h"
#include "platform/PopupWindow.h"
#include "platform/Types.h"
#include "spreadsheet/data/sxExcelConst.h"
#include "spreadsheet/data/sxSSStyle.h"

namespace pendrel {

class TsxCanvasWrapper;
class TsxSSColorPanel;

// Rounds to the nearest integer, ties to even.
int sxNearest(double Value);

// A row of a number-format list: the code shown, its text colour and the BIFF format index.
struct TsxSSFormatEntry {
    std::string FormatText;
    TColor Color = 0;
    int FormatIndex = 0;
};

// The Excel colour index shown by each of the 56 colour cells, then 64 and 65.
extern const std::array<uint16_t, 58> ColorBoxExcelIndexes;
// The first position whose entry is (Colour + 8) in 8 bits; 58 when none.
int ColorToCellIndex(uint8_t Colour);

// Item kinds of the picker.
constexpr uint8_t ikNone = 0, ikFillStyle = 1, ikColor = 2, ikAutomatic = 3;
constexpr uint16_t sxNoItem = 65535;

// The picker's layout, hit tests, hot item and selection.
class TsxSSColorBoxViewInfo {
public:
    explicit TsxSSColorBoxViewInfo(TsxSSColorPanel& Owner);
    virtual ~TsxSSColorBoxViewInfo() = default;
    virtual void InvalidateItem(int Kind, int Index);
    virtual void InvalidateRect(const TRect& R);
    // The kind under (X, Y); Index the item's index (65535 for none).
    virtual int HitTest(int X, int Y, int& Index);
    virtual void Calculate();
    virtual void SetHotItem(int Kind, int Index);
    // True when the selection changed; the owner's OnChange is raised in every case.
    virtual bool Select(int Kind, int Index);

    const TsxSSPalette* Palette = nullptr;
    int HalfUnit = 0;
    TRect Bounds;
    uint8_t HotKind = ikNone;
    uint16_t HotIndex = sxNoItem;
    uint16_t SelectedFillStyle = 0;
    uint16_t SelectedColor = 0;
    std::vector<TRect> Separators;
    uint8_t AutomaticColor = 0;
    TRect AutomaticButton;
    std::vector<TRect> FillStyleCells;
    std::vector<TRect> ColorCells;
    TsxSSColorPanel& Owner;

private:
    TRect ItemRect(int Kind, int Index) const;
};

// Draws a picker through a canvas wrapper.
class TsxSSExcelColorBoxPainter {
public:
    static void Paint(TsxCanvasWrapper& Wrapper, TsxSSColorBoxViewInfo& ViewInfo);
};

// The always-open palette picker, an engine control on a window host.
class TsxSSColorPanel : public IEditorHostClient {
public:
    explicit TsxSSColorPanel(IEditorHost& Host);
    ~TsxSSColorPanel() override;
    TsxSSColorPanel(const TsxSSColorPanel&) = delete;
    TsxSSColorPanel& operator=(const TsxSSColorPanel&) = delete;

    uint8_t AutomaticColor() const { return FViewInfo->AutomaticColor; }
    void SetAutomaticColor(uint8_t Value);
    bool IncludeBrushes() const { return FIncludeBrushes; }
    void SetIncludeBrushes(bool Value);
    TsxSSFillStyle SelectedBrush() const;
    void SetSelectedBrush(TsxSSFillStyle Value);
    uint8_t SelectedColor() const;
    void SetSelectedColor(uint8_t Value);
    void SetPalette(const TsxSSPalette& Colors);
    const TsxSSPalette& PaletteCopy() const { return FPalette; }
    TFont& Font() { return FFont; }
    TsxSSColorBoxViewInfo& ViewInfo() { return *FViewInfo; }
    TsxCanvasWrapper& Wrapper() { return *FWrapper; }
    IEditorHost& Host() const { return FHost; }
    // Set while the panel sits in a popup: a key the panel does not use closes it.
    std::function<void()> ClosePopup;
    std::function<void()> OnChange;
    void Changed();

    // The window's calls.
    void Paint(TCanvas& Canvas, const TRect& Clip) override;
    void Resize() override { FViewInfo->Calculate(); }
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;

private:
    IEditorHost& FHost;
    TsxSSPalette FPalette;
    std::unique_ptr<TsxSSColorBoxViewInfo> FViewInfo;
    std::unique_ptr<TsxCanvasWrapper> FWrapper;
    TFont FFont;
    bool FIncludeBrushes = true;
};

// The closed face of a picker with a drop-down button; the drop-down holds a panel.
class TsxSSColorComboBox : public IEditorHostClient {
public:
    explicit TsxSSColorComboBox(IEditorHost& Host);
    ~TsxSSColorComboBox() override;
    TsxSSColorComboBox(const TsxSSColorComboBox&) = delete;
    TsxSSColorComboBox& operator=(const TsxSSColorComboBox&) = delete;

    uint8_t AutomaticColor() const { return FPanel->AutomaticColor(); }
    void SetAutomaticColor(uint8_t Value) { FPanel->SetAutomaticColor(Value); }
    bool IncludeBrushes() const { return FPanel->IncludeBrushes(); }
    void SetIncludeBrushes(bool Value);
    TsxSSFillStyle SelectedBrush() const { return FPanel->SelectedBrush(); }
    void SetSelectedBrush(TsxSSFillStyle Value) { FPanel->SetSelectedBrush(Value); }
    uint8_t SelectedColor() const { return FPanel->SelectedColor(); }
    void SetSelectedColor(uint8_t Value) { FPanel->SetSelectedColor(Value); }
    void SetPalette(const TsxSSPalette& Colors) { FPanel->SetPalette(Colors); }
    TFont& Font() { return FPanel->Font(); }
    TsxSSColorPanel& Panel() { return *FPanel; }
    IHostPopup& Popup() { return *FPopup; }
    TsxCanvasWrapper& Wrapper() { return *FWrapper; }
    bool Pressed() const { return FPressed; }
    std::function<void()> OnChange;

    virtual void PanelChanged();
    virtual void PopupClosed();
    virtual void DropDown();

    void Paint(TCanvas& Canvas, const TRect& Clip) override;
    void Resize() override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    IEditorHost& FHost;
    std::unique_ptr<IHostPopup> FPopup;
    std::unique_ptr<TsxSSColorPanel> FPanel;
    std::unique_ptr<TsxCanvasWrapper> FWrapper;
    bool FPressed = false;
    TRect FButtonRect;
};

// A caption followed by an etched line.
class TsxLabelBevel : public IEditorHostClient {
public:
    explicit TsxLabelBevel(IEditorHost& Host) : FHost(Host) { FHost.SetClient(this); }
    ~TsxLabelBevel() override { FHost.SetClient(nullptr); }
    const std::string& CaptionText() const { return FCaption; }
    void SetCaptionText(const std::string& Value);
    TFont& Font() { return FFont; }
    void Paint(TCanvas& Canvas, const TRect& Clip) override;

private:
    IEditorHost& FHost;
    std::string FCaption;
    TFont FFont;
};

// A panel that paints through its event.
class TsxPaintPanel : public IEditorHostClient {
public:
    using TsxPaintEvent = std::function<void(TsxPaintPanel& Sender)>;
    using TMouseEvent = std::function<void(TsxPaintPanel& Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
    explicit TsxPaintPanel(IEditorHost& Host) : FHost(Host) { FHost.SetClient(this); }
    ~TsxPaintPanel() override { FHost.SetClient(nullptr); }
    void InvalidateRect(const TRect& R, bool Erase);
    void Invalidate() { FHost.InvalidateAll(); }
    TRect ClientRect() const { return FHost.ClientRect(); }
    // The canvas of the paint in progress (nullptr outside OnPaint).
    TCanvas* Canvas() const { return FCanvas; }
    TFont& Font() { return FFont; }
    IEditorHost& Host() const { return FHost; }
    TsxPaintEvent OnPaint;
    TMouseEvent OnMouseDown;

    void Paint(TCanvas& Canvas, const TRect& Clip) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    IEditorHost& FHost;
    TCanvas* FCanvas = nullptr;
    TFont FFont;
};

// The owner-drawn list of number formats.
class TsxSSStyleListBox {
public:
    explicit TsxSSStyleListBox(IListHost& List);
    virtual ~TsxSSStyleListBox();
    void SetItems(const TsxSSFormatEntry* Entries, int High);
    void SelectItem(int Index);
    virtual void ItemClick();
    const std::vector<TsxSSFormatEntry>& Entries() const { return FEntries; }
    int StoredIndex() const { return FStoredIndex; }
    IListHost& List() const { return FList; }
    TColor Color = clWindow;
    std::function<void(TsxSSStyleListBox& Sender, int FormatIndex)> OnSelectFormat;
    void DrawItem(TCanvas& Canvas, int Index, const TRect& R, bool Selected);

private:
    IListHost& FList;
    std::vector<TsxSSFormatEntry> FEntries;
    int FStoredIndex = 0;
};

} // namespace pendrel

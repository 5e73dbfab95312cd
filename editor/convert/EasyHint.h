// Rich-text lines for lists and hints: fragments read into measured runs, drawn in one line, columns aligned at "|".
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/base/EasyTimer.h"
#include "platform/Classes.h"
#include "platform/Graphics.h"
#include "platform/HintWindow.h"

namespace pendrel {

class TCustomEasyEditorAttributes;
class TCustomEasyEditorObject;
class TCustomEasyParagraph;
class TEasyRtfImporter;

// One piece of text in one format; a line's head holds the line's width and height and
// links to its first run.
struct TEasyRtfRun {
    int Width = 0;
    int Height = 0;
    TColor Color = 0;
    TFontStyles Style;
    std::string Text;
    std::unique_ptr<TEasyRtfRun> Next;
};

// The fonts of the runs, each kept once for its name, size, style and colour.
class TEasyRtfFontManager {
public:
    // The first font equal in name, size, style and colour, made when there is none.
    int GetFontIndex(const TCustomEasyEditorAttributes& Attributes);
    const TFont& Font(int Index) const { return *FFonts.at(static_cast<size_t>(Index)); }
    int Count() const { return static_cast<int>(FFonts.size()); }

private:
    std::vector<std::unique_ptr<TFont>> FFonts;
};

// Reads rich-text fragments (no "{\rtf1" header needed) into run chains, one per line.
class TEasyRtfPainter {
public:
    TEasyRtfPainter();
    ~TEasyRtfPainter();
    TEasyRtfPainter(const TEasyRtfPainter&) = delete;
    TEasyRtfPainter& operator=(const TEasyRtfPainter&) = delete;

    // The fragment as a new line; the painter keeps it until Clear.
    TEasyRtfRun* ParseLine(std::string_view Text);
    // The reader's sink: a run of Text in the format of Attributes.
    void AddText(const std::string& Text, TCustomEasyEditorAttributes* Attributes, TCustomEasyEditorObject* Object,
                 TCustomEasyParagraph* Paragraph);
    // Draws the runs of Head from Rect's top left; "|" runs are not drawn. Unless KeepColor
    // each run is drawn in its colour; Fill paints Rect with the canvas brush first.
    void DrawLine(TCanvas& Canvas, const TRect& Rect, bool KeepColor, bool Fill, const TEasyRtfRun& Head) const;
    // The default font of the text that follows.
    void SetFont(const TFont& Font);
    void Clear();
    const std::vector<std::unique_ptr<TEasyRtfRun>>& Lines() const { return FLines; }
    TEasyRtfFontManager& FontManager() { return FFontManager; }

private:
    std::vector<std::unique_ptr<TEasyRtfRun>> FLines;
    TEasyRtfRun* FHead = nullptr;
    TEasyRtfRun* FLast = nullptr;
    TFont FFont;
    TEasyRtfFontManager FFontManager;
};

// The items of the popup list: one fragment each, drawn by the painter, columns aligned.
class TEasyListBox {
public:
    TEasyListBox();
    // The painter reads S; the item keeps S and its line. Returns the item's index.
    int AddItem(const std::string& S);
    void Clear();
    int Count() const { return static_cast<int>(FHeads.size()); }
    const std::string& Item(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
    const TEasyRtfRun& Head(int Index) const { return *FHeads.at(static_cast<size_t>(Index)); }
    // Draws item Index in Rect; a selected item keeps the canvas's text colour.
    void DrawItem(TCanvas& Canvas, int Index, const TRect& Rect, bool Selected) const;
    // The list font's ascent plus descent.
    int GetLineHeight() const;
    // Widens each "|" run so that every column starts at the same x; returns the total width.
    int AlignColumns();
    TFont& Font() { return FFont; }
    // The painter follows the list's font.
    void FontChanged();

private:
    TFont FFont;
    TEasyRtfPainter FPainter;
    std::vector<std::string> FItems;
    std::vector<TEasyRtfRun*> FHeads;
};

// The hint window: several fragment lines in the hint font on a tip window with a raised edge.
class TEasyHintWindow {
public:
    TEasyHintWindow();
    ~TEasyHintWindow();
    TEasyHintWindow(const TEasyHintWindow&) = delete;
    TEasyHintWindow& operator=(const TEasyHintWindow&) = delete;

    // Reads Text (lines cut at CR LF) into Lines; blank lines add nothing to Size.
    void CalcTextSize(const std::string& Text, TSize& Size);
    // Shows Hint at Rect (its bottom grown by 4), kept on the work area of the screen holding it,
    // topmost and without activation.
    void ActivateHint(TRect Rect, const std::string& Hint);
    void Paint(TCanvas& Canvas);
    // A new caption is measured and the window sized to it (not while ActivateHint sets it).
    void SetCaption(const std::string& Value);
    const std::string& Caption() const { return FCaption; }
    void Hide() { FWindow->Hide(); }
    bool Visible() const { return FWindow->Visible(); }
    void Repaint();
    TRect BoundsRect() const { return FWindow->Bounds(); }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    TStringList& Lines() { return FLines; }
    const TEasyRtfRun& LineHead(int Index) const { return *FHeads.at(static_cast<size_t>(Index)); }
    TFont& Font() { return FFont; }
    ITipWindow& Window() { return *FWindow; }

private:
    void SetSize(int Width, int Height);
    std::unique_ptr<ITipWindow> FWindow;
    TStringList FLines;
    std::vector<TEasyRtfRun*> FHeads;
    TEasyRtfPainter FPainter;
    TFont FFont;
    TColor FTextColor = clInfoText;
    std::string FCaption;
    bool FActivating = false;
    int FWidth = 0;
    int FHeight = 0;
};

// The hint component: shows a hint at a point after the hint pause and hides it again.
class TEasyHint : public TComponent {
public:
    explicit TEasyHint(TComponent* Owner = nullptr);
    ~TEasyHint() override;
    std::string ClassName() const override { return "TEasyHint"; }
    const TPropertyTable* PropertyTable() const override;

    void ShowHint(TPoint Point, const std::string& Text);
    // At the mouse cursor, 20 pixels lower.
    void ShowAtCursor(const std::string& Text);
    void Hide();
    void GetHintSize(const std::string& Text, TSize& Size);
    // The timer's event.
    void Tick();

    bool AutoHide() const { return FAutoHide; }
    void SetAutoHide(bool Value) { FAutoHide = Value; }
    bool Immediate() const { return FImmediate; }
    void SetImmediate(bool Value) { FImmediate = Value; }
    bool Visible() const;
    void SetVisible(bool Value);
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    uint32_t Interval() const { return FTimer.Interval(); }
    void SetInterval(uint32_t Value) { FTimer.SetInterval(Value); }
    TNotifyEvent OnVisibleChanged;

    uint8_t State() const { return FState; }
    bool TimerRunning() const { return FTimer.Enabled(); }
    TEasyHintWindow& HintWindow() { return FWindow; }

protected:
    virtual void DoVisibleChanged();
    virtual bool IsMouseInHint(const TRect& HintRect, TPoint Point) { return true; }

private:
    void ShowHintAt(TPoint Point, const std::string& Text, int Offset);
    void Activate();
    void HideWindow();
    TEasyHintWindow FWindow;
    TEasyTimer FTimer;
    TRect FHintRect;
    bool FAutoHide = true;
    bool FImmediate = true;
    std::string FCaption;
    uint8_t FState = 1;
    int FTicks = 0;
    int FOffset = 0;
};

} // namespace pendrel

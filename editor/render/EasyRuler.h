// Ruler: a scale between two draggable margins with paragraph sliders, drawn beside an editor.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/render/EasyCompanions.h"
#include "platform/EditorHost.h"
#include "platform/Graphics.h"

namespace pendrel {

// Ruler option flags.
constexpr uint8_t rfSnap = 1;           // positions snap to the unit grid
constexpr uint8_t rfSliders = 2;        // paragraph sliders shown
constexpr uint8_t rfFixedMargins = 4;   // margins cannot be dragged
constexpr uint8_t rfGuideLine = 8;      // a guide line runs through the editor while dragging

constexpr uint8_t roHorizontal = 0;
constexpr uint8_t roVertical = 1;

// A margin: the start margin, or the end margin counted from the end.
class TEasyRulerIndentation : public TObject {
public:
    std::string ClassName() const override { return "TEasyRulerIndentation"; }
    int Width() const { return FWidth; }
    void SetWidth(int Value) { FWidth = std::max(Value, 0); }
    bool FromEnd = false;
    bool Dragging = false;

private:
    int FWidth = 36;
};

// Slider kinds.
constexpr uint8_t skFirst = 0;
constexpr uint8_t skLeft = 1;
constexpr uint8_t skRight = 2;
constexpr uint8_t skBottom = 3;

class TEasyRulerSlider : public TObject {
public:
    std::string ClassName() const override { return "TEasyRulerSlider"; }
    // Paints the slider centred on X.
    virtual void Paint(TCanvas& Canvas, int X) = 0;
    bool Marker = false;
    bool FromEnd = false;
    uint8_t Kind = skFirst;
    int Position() const { return FPosition; }
    void SetPosition(int Value) { FPosition = std::max(Value, 0); }
    int Top = 0;
    bool Dragging = false;

private:
    int FPosition = 0;
};

// The first-line slider: a marker pointing down.
class TFirstRulerSlider : public TEasyRulerSlider {
public:
    std::string ClassName() const override { return "TFirstRulerSlider"; }
    void Paint(TCanvas& Canvas, int X) override;
};
// The left and right sliders: markers pointing up.
class TLeftRulerSlider : public TEasyRulerSlider {
public:
    std::string ClassName() const override { return "TLeftRulerSlider"; }
    void Paint(TCanvas& Canvas, int X) override;
};
class TRightRulerSlider : public TEasyRulerSlider {
public:
    std::string ClassName() const override { return "TRightRulerSlider"; }
    void Paint(TCanvas& Canvas, int X) override;
};
// The bottom slider: a small rectangle that moves the whole paragraph.
class TBottomRulerSlider : public TEasyRulerSlider {
public:
    std::string ClassName() const override { return "TBottomRulerSlider"; }
    void Paint(TCanvas& Canvas, int X) override;
};

using TEasyRulerChangeEvent = std::function<void(TObject* Sender, TObject* Item)>;

class TEasyRuler : public TComponent, public IEditorHostClient {
public:
    explicit TEasyRuler(TComponent* AOwner = nullptr);
    ~TEasyRuler() override;
    std::string ClassName() const override { return "TEasyRuler"; }

    // The window the ruler draws in (not owned); nullptr for none.
    void SetHost(IEditorHost* Host);
    IEditorHost* Host() const { return FHost; }

    uint8_t Orientation() const { return FOrientation; }
    void SetOrientation(uint8_t Value);
    int Start() const { return FStart; }
    void SetStart(int Value);
    int End() const { return FEnd; }
    void SetEnd(int Value);
    uint8_t Options() const { return FOptions; }
    void SetOptions(uint8_t Value);
    TEasyRulerUnits Units() const { return FUnits; }
    void SetUnits(TEasyRulerUnits Value);
    int UnitSize() const { return FUnitSize; }
    void SetUnitSize(int Value);
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetSize(int AWidth, int AHeight);
    TFont& Font() { return FFont; }

    int SliderCount() const { return static_cast<int>(FSliders.size()); }
    TEasyRulerSlider& Sliders(int Index) const { return *FSliders.at(static_cast<size_t>(Index)); }
    // The slider of a kind, or nullptr.
    TEasyRulerSlider* FindSlider(uint8_t Kind) const;
    TEasyRulerIndentation& Indentations(int Index) const { return *FIndentations[Index & 1]; }
    int StartMargin() const { return FIndentations[0]->Width(); }
    void SetStartMargin(int Value);
    int EndMargin() const { return FIndentations[1]->Width(); }
    void SetEndMargin(int Value);

    // ---- geometry ----
    int SliderX(const TEasyRulerSlider& Slider) const;
    TRect SliderRect(const TEasyRulerSlider& Slider) const;
    int MarginEdge(const TEasyRulerIndentation& Margin) const;
    TRect MarginHandle(const TEasyRulerIndentation& Margin) const;
    // A distance snapped to the unit grid (with rfSnap).
    int Snap(int Distance) const;
    // Distance of step I from the start margin's edge.
    int StepDistance(int I) const;

    TEasyRulerChangeEvent OnChange;
    // The guide line's x (y on a vertical ruler) drawn last, -1 for none.
    int GuideX = -1;
    // Called to draw or move the guide line (position, or -1 to erase).
    std::function<void(int Position)> OnGuideLine;

    // ---- IEditorHostClient ----
    void Paint(TCanvas& Canvas, const TRect& Clip) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    bool CursorQuery(int X, int Y) override;
    // The ruler takes the size of its window.
    void Resize() override;

    // Draws the whole ruler on Canvas.
    void PaintTo(TCanvas& Canvas);
    void Invalidate();

protected:
    virtual void DoChange(TObject* Item);

private:
    void CreateSliders();
    void DragSlider(TEasyRulerSlider& Slider, int X);
    void DragMargin(TEasyRulerIndentation& Margin, int V);
    void MoveGuide(int Position);
    IEditorHost* FHost = nullptr;
    uint8_t FOrientation = roHorizontal;
    std::vector<std::unique_ptr<TEasyRulerSlider>> FSliders;
    std::unique_ptr<TEasyRulerIndentation> FIndentations[2];
    int FStart = 0;
    int FEnd = 400;
    uint8_t FOptions = rfSnap | rfSliders | rfGuideLine;
    TEasyRulerUnits FUnits = TEasyRulerUnits::erMilimeters;
    int FUnitSize = 8;
    int FWidth = 400;
    int FHeight = 26;
    bool FLeftDown = false;
    TFont FFont;
    std::unique_ptr<TBitmap> FBuffer;
};

} // namespace pendrel

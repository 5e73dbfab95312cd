// Drawing helpers and the control background: pictures or gradients rendered behind the text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Classes.h"
#include "platform/UpdateGuard.h"
#include "platform/Graphics.h"
#include "platform/Types.h"

namespace pendrel {

struct TPropertyTable;

// True when the font has no variable-pitch bit: a monospaced font.
bool IsFixedPitchFont(const TFont& Font);
// Fills what Outer has beyond Inner with Color, as four strips clipped to Outer.
void FillRectOutside(TCanvas& Canvas, const TRect& Outer, const TRect& Inner, TColor Color);
// The wavy underline under a word: one poly-Bezier through points 2 pixels apart.
void DrawWavyLine(TCanvas& Canvas, const TRect& R, TColor Color);
// The points DrawWavyLine draws through.
std::vector<TPoint> WavyLinePoints(const TRect& R);
// Bands from StartColor to EndColor over (0, 0, Width, Height), top to bottom or left to right.
void DrawGradient(TCanvas& Canvas, int Width, int Height, bool Vertical, TColor StartColor, TColor EndColor);
// A line at X + 1 with Pen, then one at X in Color, from Rect.Top to Rect.Bottom inclusive.
void DrawDoubleVerticalLine(TCanvas& Canvas, const TRect& R, int X, const TPen& Pen, TColor Color);
inline int Max3(int A, int B, int C) { return std::max(A, std::max(B, C)); }
// Value / Divisor rounded up (positive values).
inline int DivRoundUp(int Divisor, int Value) { return Divisor == 0 ? 0 : (Value + Divisor - 1) / Divisor; }

// What a background needs of the control it covers.
class IEasyBackgroundControl {
public:
    virtual ~IEasyBackgroundControl() = default;
    virtual bool HandleAllocated() const = 0;
    virtual TRect ClientRect() const = 0;
    virtual void Invalidate() = 0;
    virtual TBrush& Brush() = 0;
};

enum class TEasyBackgroundOption : uint8_t { bgNone, bgStretch, bgCenter, bgTile, bgHorzGradient, bgVertGradient };

class TEasyControlBackground : public TPersistent {
public:
    explicit TEasyControlBackground(IEasyBackgroundControl* Control);
    ~TEasyControlBackground() override;
    std::string ClassName() const override { return "TEasyControlBackground"; }
    const TPropertyTable* PropertyTable() const override;
    void Assign(const TPersistent* Source) override;

    // The three operations a descendant replaces to cover another area, in this order.
    virtual void GetBackgroundRect(TRect& R);
    virtual TBrush* GetBrush();
    virtual void Update();

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    void Changed();
    bool HasBackground();

    TPicture& Bitmap() { return *FBitmap; }
    void SetBitmap(TPicture* Value);
    TEasyBackgroundOption Option() const { return FOption; }
    void SetOption(TEasyBackgroundOption Value);
    TColor GradientStartColor() const { return FGradientStartColor; }
    void SetGradientStartColor(TColor Value);
    TColor GradientEndColor() const { return FGradientEndColor; }
    void SetGradientEndColor(TColor Value);
    // The rendered background, as large as the background rectangle.
    TBitmap& Buffer() { return *FBuffer; }
    IEasyBackgroundControl* Control() const { return FControl; }

protected:
    IEasyBackgroundControl* FControl;

private:
    std::unique_ptr<TPicture> FBitmap;
    TEasyBackgroundOption FOption = TEasyBackgroundOption::bgNone;
    TColor FGradientStartColor = clBlue;
    TColor FGradientEndColor = clBlack;
    std::unique_ptr<TBitmap> FBuffer;
    int FUpdateCount = 0;
};

// Closes a background's BeginUpdate on every path out of a scope.
using TEasyBackgroundUpdate = TUpdateGuard<TEasyControlBackground>;

} // namespace pendrel

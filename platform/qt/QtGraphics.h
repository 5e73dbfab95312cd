// The Qt side of drawing: canvases over QPainter, bitmaps as QImage, and font faces.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QRegion>

#include <array>
#include <memory>

#include "platform/Graphics.h"

namespace pendrel {

// Makes sure a GUI application object exists (tests without one get an off-screen one).
void EnsureGuiApplication();

// False for -1, clNone and clDefault: such a colour is never drawn.
bool ToQColor(TColor Color, QColor& Out);

// The pixels a glyph may touch, about its pen position on the baseline (Left, Top inclusive).
struct TGlyphInk {
    int Left = 0, Right = 0, Top = 0, Bottom = 0;
};

// One measured face: the Qt font, its raw font for glyph runs, the glyph of each byte and the metrics.
struct TFontFace {
    QFont Font;
    QRawFont Raw;
    std::array<quint32, 256> Glyphs{};
    TFontMetrics Metrics;
    // Where each byte's glyph can put ink: pixels about its pen position on the baseline.
    std::array<TGlyphInk, 256> Ink{};
};
// The face for a font, created on first use and kept for the program's life.
const TFontFace& FontFace(const TFont& Font);

struct TCanvasImpl {
    // A canvas on a window's painter (not owned) or on an image (painter begun on demand).
    explicit TCanvasImpl(QPainter* Painter) : External(Painter) {}
    explicit TCanvasImpl(QImage* Image) : Image(Image) {}
    // The painter, or nullptr when there is nothing to paint on.
    QPainter* Painter();
    // Ends the image's painter (before the image changes).
    void End();
    QPainter* External = nullptr;
    QImage* Image = nullptr;
    std::unique_ptr<QPainter> Owned;
    // The clipping region as last set through the canvas, so that excluding a rectangle never
    // reads it back from the painter; untracked until the canvas first sets or reads it.
    bool ClipTracked = false;
    bool ClipOn = false;
    QRegion Clip;
};

// A canvas drawing with Painter (a widget's paint event); the painter outlives the canvas.
std::unique_ptr<TCanvas> CreateCanvas(QPainter& Painter);

struct TBitmapImpl {
    QImage Image;
    bool Mono = false;  // kept apart from the image: an empty image has no format
};

} // namespace pendrel

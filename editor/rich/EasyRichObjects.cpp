// Embedded objects of rich text: change reports, painting, cached bitmaps and the class registry.
#include "editor/rich/EasyRichObjects.h"

#include "platform/SysUtils.h"

namespace pendrel {

// ---- TEasyEditorObject ------------------------------------------------------------------------

void TEasyEditorObject::Changed(bool Repaint)
{
    // Nothing is reported while an update is open (BeginUpdate not yet matched) or while no editor
    // is attached. Otherwise the editor's ObjectChanged receives the object and the Repaint flag.
    if (FUpdateCount > 0 || !FEditor)
        return;
    FEditor->ObjectChanged(*this, Repaint);
}

void TEasyEditorObject::EndUpdate()
{
    // The count only goes down while it is above zero, so an extra EndUpdate neither goes negative
    // nor reports. The call that takes it from 1 to 0 reports the change once, with Repaint false.
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Changed(false);
}

// The base object has no picture, so Transparent and Origin are ignored and the whole Rect is
// filled.
void TEasyEditorObject::Paint(TCanvas& Canvas, const TRect& Rect, TColor SelectedColor, TColor Color, bool, bool Selected,
                              TPoint)
{
    Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    Canvas.Brush().SetColor(Selected ? SelectedColor : Color);
    Canvas.FillRect(Rect);
}

// ---- TEasyGraphicObject -----------------------------------------------------------------------

TEasyGraphicObject::TEasyGraphicObject(IEasyRichFormatOwner* Editor, TGraphicClass GraphicClass)
    : TEasyEditorObject(Editor), FGraphicClass(std::move(GraphicClass)), FGraphic(FGraphicClass.Create())
{
}

const TBitmap& TEasyGraphicObject::GetBitmap()
{
    // A bitmap graphic is handed out directly, with no cached copy. Any other graphic is drawn
    // into FBitmap.
    if (auto* b = dynamic_cast<const TBitmap*>(FGraphic.get()))
        return *b;
    const int w = FGraphic->Width();
    const int h = FGraphic->Height();
    // The cache is remade only when it is missing or its size differs from the graphic's. A
    // graphic whose content changes at the same size keeps the old picture. A zero-width or
    // zero-height graphic gives an empty bitmap without drawing.
    if (!FBitmap || FBitmap->Width() != w || FBitmap->Height() != h) {
        FBitmap = std::make_unique<TBitmap>(w, h);
        if (w > 0 && h > 0)
            FGraphic->Draw(FBitmap->Canvas(), {0, 0, w, h});
        // The stamp InvertedBitmap compares against, so a remade cache also remakes the inverted
        // copy.
        ++BitmapBuilds;
    }
    return *FBitmap;
}

const TBitmap& TEasyGraphicObject::InvertedBitmap()
{
    const TBitmap& src = GetBitmap();
    // The inverted copy is remade when GetBitmap returns another bitmap object, when the cache was
    // rebuilt since (stamp), or when sizes differ.
    if (!FInverted || FInvertedOf != &src || FInvertedStamp != BitmapBuilds || FInverted->Width() != src.Width() ||
        FInverted->Height() != src.Height()) {
        FInverted = std::make_unique<TBitmap>(src.Width(), src.Height());
        for (int y = 0; y < src.Height(); ++y)
            for (int x = 0; x < src.Width(); ++x)
                FInverted->SetPixel(x, y, ~src.Pixel(x, y) & 0xFFFFFF);
        FInvertedOf = &src;
        FInvertedStamp = BitmapBuilds;
    }
    return *FInverted;
}

void TEasyGraphicObject::Paint(TCanvas& Canvas, const TRect& Rect, TColor SelectedColor, TColor Color, bool Transparent,
                               bool Selected, TPoint Origin)
{
    // Transparency is set on the graphic at every paint, so the last painter's flag is the one in
    // force.
    FGraphic->SetTransparent(Transparent);
    const TColor fill = Selected ? SelectedColor : Color;
    Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    // An empty graphic gets only the background box.
    if (FGraphic->Empty()) {
        Canvas.Brush().SetColor(fill);
        Canvas.FillRect(Rect);
        return;
    }
    // With Stretch the object's own Width and Height set the drawn size; otherwise the graphic's
    // size is used.
    const int w = Stretch() ? Width() : FGraphic->Width();
    const int h = Stretch() ? Height() : FGraphic->Height();
    // A metafile's rectangle is one pixel larger on the right and at the bottom.
    const int grow = dynamic_cast<const TMetafile*>(FGraphic.get()) ? 1 : 0;
    // The picture is placed at Origin, not at Rect's corner. Rect only bounds the background bands
    // below.
    const TRect target{Origin.X, Origin.Y, Origin.X + w + grow, Origin.Y + h + grow};
    // A selected picture is drawn inverted.
    const TBitmap& bmp = Selected ? InvertedBitmap() : GetBitmap();
    if (Stretch())
        Canvas.StretchDraw(target, bmp);
    else
        Canvas.Draw(Origin.X, Origin.Y, bmp);
    // With Transparent and unselected, the area around the picture is left as it is. Otherwise the
    // parts of Rect outside target are filled as up to four bands: above, below, then left and
    // right within target's rows. For example, Rect (0,0,100,40) and target (10,5,60,35) give
    // bands 0..5, 35..40, x 0..10 and x 60..100 over rows 5..35. Empty bands are skipped.
    if (Selected || !Transparent) {
        Canvas.Brush().SetColor(fill);
        auto band = [&](int L, int T, int R, int B) {
            if (R > L && B > T)
                Canvas.FillRect({L, T, R, B});
        };
        band(Rect.Left, Rect.Top, Rect.Right, std::min(target.Top, Rect.Bottom));
        band(Rect.Left, std::max(target.Bottom, Rect.Top), Rect.Right, Rect.Bottom);
        const int top = std::max(target.Top, Rect.Top);
        const int bottom = std::min(target.Bottom, Rect.Bottom);
        band(Rect.Left, top, std::min(target.Left, Rect.Right), bottom);
        band(std::max(target.Right, Rect.Left), top, Rect.Right, bottom);
    }
}

// Each graphic class is fixed at construction and its graphic is created empty.
TEasyBitmapObject::TEasyBitmapObject(IEasyRichFormatOwner* Editor)
    : TEasyGraphicObject(Editor, TGraphicClass::Of<TBitmap>("TBitmap"))
{
}

TEasyMetaFileObject::TEasyMetaFileObject(IEasyRichFormatOwner* Editor)
    : TEasyGraphicObject(Editor, TGraphicClass::Of<TMetafile>("TMetafile"))
{
}

TEasyIconObject::TEasyIconObject(IEasyRichFormatOwner* Editor) : TEasyGraphicObject(Editor, TGraphicClass::Of<TIcon>("TIcon"))
{
}

// Holds an empty bitmap graphic; its size comes from the object's own Width and Height.
TEasyEmptyGraphicObject::TEasyEmptyGraphicObject(IEasyRichFormatOwner* Editor)
    : TEasyGraphicObject(Editor, TGraphicClass::Of<TBitmap>("TBitmap"))
{
}

// Only the box is filled; no graphic is drawn even when one was assigned.
void TEasyEmptyGraphicObject::Paint(TCanvas& Canvas, const TRect& Rect, TColor SelectedColor, TColor Color, bool, bool Selected,
                                    TPoint)
{
    Canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    Canvas.Brush().SetColor(Selected ? SelectedColor : Color);
    Canvas.FillRect(Rect);
}

// ---- registry ---------------------------------------------------------------------------------

namespace {

std::vector<TEasyObjectClass>& Registry()
{
    // A function-local static, built on the first call with the three built-in classes in this
    // order. Extensions are compared after UpperCase, dot included, so ".bmp" and ".BMP" both
    // match.
    static std::vector<TEasyObjectClass> classes = [] {
        std::vector<TEasyObjectClass> c;
        c.push_back({"TEasyBitmapObject", [](std::string_view E) { return UpperCase(E) == ".BMP"; },
                     [](IEasyRichFormatOwner* Ed) -> std::unique_ptr<TEasyGraphicObject> {
                         return std::make_unique<TEasyBitmapObject>(Ed);
                     }});
        c.push_back({"TEasyMetaFileObject",
                     [](std::string_view E) { return UpperCase(E) == ".EMF" || UpperCase(E) == ".WMF"; },
                     [](IEasyRichFormatOwner* Ed) -> std::unique_ptr<TEasyGraphicObject> {
                         return std::make_unique<TEasyMetaFileObject>(Ed);
                     }});
        c.push_back({"TEasyIconObject", [](std::string_view E) { return UpperCase(E) == ".ICO"; },
                     [](IEasyRichFormatOwner* Ed) -> std::unique_ptr<TEasyGraphicObject> {
                         return std::make_unique<TEasyIconObject>(Ed);
                     }});
        return c;
    }();
    return classes;
}

} // namespace

// Appended after the built-ins. Since FindObjectClass searches backwards, a later class for the
// same extension takes precedence.
void RegisterObjectClass(TEasyObjectClass Class) { Registry().push_back(std::move(Class)); }

const TEasyObjectClass* FindObjectClass(std::string_view Extension)
{
    auto& r = Registry();
    // Scanned from the last registered to the first. Entries with no CanLoad are passed over.
    for (auto it = r.rbegin(); it != r.rend(); ++it)
        if (it->CanLoad && it->CanLoad(Extension))
            return &*it;
    return nullptr;
}

} // namespace pendrel

// Embedded objects of rich text: pictures that size and paint themselves, and the classes that load them by extension.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/rich/EasyRichSource.h"
#include "platform/Graphics.h"

namespace pendrel {

// An object of a rich editor: tells the editor about its changes unless an update is open.
class TEasyEditorObject : public TCustomEasyEditorObject {
public:
    explicit TEasyEditorObject(IEasyRichFormatOwner* Editor = nullptr) : FEditor(Editor) {}
    std::string ClassName() const override { return "TEasyEditorObject"; }
    void Changed(bool Repaint) override;
    void BeginUpdate() { ++FUpdateCount; }
    // The last EndUpdate reports a size change.
    void EndUpdate();
    // Fills Rect with SelectedColor when selected, else with Color.
    virtual void Paint(TCanvas& Canvas, const TRect& Rect, TColor SelectedColor, TColor Color, bool Transparent,
                       bool Selected, TPoint Origin);
    IEasyRichFormatOwner* Editor() const { return FEditor; }
    int Index = -1;

protected:
    IEasyRichFormatOwner* FEditor;
    int FUpdateCount = 0;
};

// An object that owns a graphic of a given class and draws it through a cached bitmap.
class TEasyGraphicObject : public TEasyEditorObject {
public:
    TEasyGraphicObject(IEasyRichFormatOwner* Editor, TGraphicClass GraphicClass);
    std::string ClassName() const override { return "TEasyGraphicObject"; }
    virtual TGraphicClass GetGraphicClass() const { return FGraphicClass; }
    TGraphic* GetGraphic() const override { return FGraphic.get(); }
    TGraphic& Picture() const { return *FGraphic; }
    // The graphic itself when it is a bitmap, else a bitmap of the graphic remade when its size changed.
    const TBitmap& GetBitmap();
    void Paint(TCanvas& Canvas, const TRect& Rect, TColor SelectedColor, TColor Color, bool Transparent, bool Selected,
               TPoint Origin) override;
    // How often the cached bitmap was made.
    int BitmapBuilds = 0;

private:
    const TBitmap& InvertedBitmap();
    TGraphicClass FGraphicClass;
    std::unique_ptr<TGraphic> FGraphic;
    std::unique_ptr<TBitmap> FBitmap;
    std::unique_ptr<TBitmap> FInverted;
    const TBitmap* FInvertedOf = nullptr;
    int FInvertedStamp = -1;
};

class TEasyBitmapObject : public TEasyGraphicObject {
public:
    explicit TEasyBitmapObject(IEasyRichFormatOwner* Editor = nullptr);
    std::string ClassName() const override { return "TEasyBitmapObject"; }
};

// A Windows or enhanced metafile (".wmf", ".emf").
class TEasyMetaFileObject : public TEasyGraphicObject {
public:
    explicit TEasyMetaFileObject(IEasyRichFormatOwner* Editor = nullptr);
    std::string ClassName() const override { return "TEasyMetaFileObject"; }
};

class TEasyIconObject : public TEasyGraphicObject {
public:
    explicit TEasyIconObject(IEasyRichFormatOwner* Editor = nullptr);
    std::string ClassName() const override { return "TEasyIconObject"; }
};

// A picture that could not be loaded: a filled box of its size.
class TEasyEmptyGraphicObject : public TEasyGraphicObject {
public:
    explicit TEasyEmptyGraphicObject(IEasyRichFormatOwner* Editor = nullptr);
    std::string ClassName() const override { return "TEasyEmptyGraphicObject"; }
    void Paint(TCanvas& Canvas, const TRect& Rect, TColor SelectedColor, TColor Color, bool Transparent, bool Selected,
               TPoint Origin) override;
};

// A registered object class: the extensions it loads (compared without case) and its constructor.
struct TEasyObjectClass {
    std::string Name;
    std::function<bool(std::string_view Extension)> CanLoad;
    std::function<std::unique_ptr<TEasyGraphicObject>(IEasyRichFormatOwner* Editor)> Create;
};

// Registered in the order bitmap, metafile, icon when first asked for.
void RegisterObjectClass(TEasyObjectClass Class);
// The last registered class that loads Extension (".bmp"), or nullptr.
const TEasyObjectClass* FindObjectClass(std::string_view Extension);

} // namespace pendrel

// Editor companions: gutter, margin, line numbers, line styles, divider, ruler options, popup size and colours.
#include "editor/render/EasyCompanions.h"
#include "editor/render/EasyRuler.h"
#include "platform/EditorHost.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "editor/render/EasyPages.h"
#include "platform/TypInfo.h"

namespace pendrel {

namespace {

// The directory of the running program, read once from /proc/self/exe; when that link cannot be
// read it is ".". SetEasyResourceDir writes through the same reference, so later calls see the new
// value.
std::string& ResourceDir()
{
    static std::string dir = [] {
        std::error_code ec;
        const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::string(".") : exe.parent_path().string();
    }();
    return dir;
}

// Pens of the companions are at most 2 pixels wide; returns True when the width was cut.
bool CapPen(TPen& Pen)
{
    // For example, a width of 5 is cut to EasyMaxPenWidth and True is returned. The write fires
    // the pen's OnChange again, and this check then passes.
    if (Pen.Width() <= EasyMaxPenWidth)
        return false;
    Pen.SetWidth(EasyMaxPenWidth);
    return true;
}


} // namespace

std::string EasyResourceDir() { return ResourceDir(); }
void SetEasyResourceDir(const std::string& Dir) { ResourceDir() = Dir; }

void SetDefaultEditorFont(TFont& Font)
{
    // Sets the name and size only; other font properties stay as they were.
    Font.SetName("Courier New");
    Font.SetSize(10);
}

// ---- gutter background ----------------------------------------------------------------
class TEasyGutterBackground::TControl : public IEasyBackgroundControl {
public:
    // Lets the background treat the editor as its control: the size, handle state and invalidation
    // come from the editor, and the brush from the gutter. A null editor gives an empty rect and
    // no handle.
    TControl(TEasyEditorGutter& Gutter, IEasyEditorView* Editor) : FGutter(Gutter), FEditor(Editor) {}
    bool HandleAllocated() const override { return FEditor && FEditor->HandleAllocated(); }
    TRect ClientRect() const override { return FEditor ? TRect{0, 0, FEditor->ClientWidth(), FEditor->ClientHeight()} : TRect{}; }
    void Invalidate() override
    {
        if (FEditor)
            FEditor->Invalidate();
    }
    TBrush& Brush() override { return FGutter.Brush(); }

private:
    TEasyEditorGutter& FGutter;
    IEasyEditorView* FEditor;
};

TEasyGutterBackground::TEasyGutterBackground(TEasyEditorGutter& Gutter, IEasyEditorView* Editor)
    : TEasyControlBackground(nullptr), FGutter(Gutter), FEditor(Editor),
      FControlAdapter(std::make_unique<TControl>(Gutter, Editor))
{
    // The base class works through FControl. The adapter it points to is owned by FControlAdapter
    // and lives as long as this background.
    FControl = FControlAdapter.get();
}

TEasyGutterBackground::~TEasyGutterBackground() = default;

void TEasyGutterBackground::GetBackgroundRect(TRect& R)
{
    // With no editor, or no window handle yet, the rectangle is empty.
    if (!FEditor || !FEditor->HandleAllocated()) {
        R = {};
        return;
    }
    // By default the rect reaches one pixel below the client area; in page layout it uses the
    // height of the first page instead.
    int bottom = FEditor->ClientHeight() + 1;
    if (FEditor->PageType() == TEasyPageType::ptPageLayout && FEditor->Pages() && FEditor->Pages()->Count() > 0)
        bottom = FEditor->Pages()->Page(0).GetPixelSize().cy;
    // The width is the gutter's painted width, which is 0 when the gutter is not painted.
    R = {0, 0, FGutter.GetPaintWidth(), bottom};
}

TBrush* TEasyGutterBackground::GetBrush() { return &FGutter.Brush(); }

void TEasyGutterBackground::Update()
{
    TEasyControlBackground::Update();
    // Only a background that was built gets the edge; the base Update decides whether there is
    // one.
    if (!HasBackground())
        return;
    // The gutter's edge over the full height.
    TBitmap& buffer = Buffer();
    const int w = buffer.Width();
    const TRect full{0, 0, w, buffer.Height() - 1};
    // The double line sits two pixels in from the right edge and runs down the buffer, leaving out
    // its last row.
    DrawDoubleVerticalLine(buffer.Canvas(), full, w - 2, FGutter.Pen(), FGutter.BackColor());
}

// ---- gutter -----------------------------------------------------------------------------
TEasyEditorGutter::TEasyEditorGutter(IEasyEditorView* Editor)
    : FEditor(Editor), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()),
      FImages(std::make_unique<TImageList>(16, 15))
{
    FBrush->SetColor(clBtnFace);
    // Pen and brush changes both go through PenChanged, so a brush change also repaints and
    // notifies.
    FPen->OnChange = [this](TObject*) { PenChanged(); };
    FBrush->OnChange = [this](TObject*) { PenChanged(); };
    // The background is made after the brush colour is set. It holds the gutter by reference and
    // uses its brush and paint width.
    FBackground = std::make_unique<TEasyGutterBackground>(*this, Editor);
    FBackground->SetGradientStartColor(clBlue);
    FBackground->SetGradientEndColor(clBlack);
    FLoadingImages = true;
    try {
        TPicture strip;
        // Reads the bookmark glyph strip from the resource directory and masks it with white, so
        // white pixels draw transparent. A missing or unreadable file leaves the image list empty.
        strip.LoadFromFile(EasyResourceDir() + "/EASYBOOKMARK.png");
        FImages->AddMasked(strip.Bitmap(), clWhite);
    } catch (const std::exception&) {
        // Without the strip the gutter shows no glyphs.
    }
    FLoadingImages = false;
    // The handler is attached after the built-in strip is loaded, so only later image changes set
    // FImagesChanged, and only while FLoadingImages is false.
    FImages->OnChange = [this](TObject*) {
        if (!FLoadingImages)
            FImagesChanged = true;
    };
}

TEasyEditorGutter::~TEasyEditorGutter()
{
    // The handlers capture this. Clearing them first keeps changes made while the members are
    // destroyed from calling back into the gutter.
    FPen->OnChange = nullptr;
    FBrush->OnChange = nullptr;
    FImages->OnChange = nullptr;
}

const TPropertyTable* TEasyEditorGutter::PropertyTable() const
{
    // Built once, on the first call, and shared by all gutters.
    static const TPropertyTable Table =
        TPropertyTable::Of<TEasyEditorGutter>("TEasyEditorGutter", nullptr)
            .Object("Pen", [](TEasyEditorGutter& g) { return &g.Pen(); })
            .Object("Brush", [](TEasyEditorGutter& g) { return &g.Brush(); })
            .Integer("BackColor", &TEasyEditorGutter::BackColor, &TEasyEditorGutter::SetBackColor)
            .Default(clWindow)
            .Integer("Width", &TEasyEditorGutter::Width, &TEasyEditorGutter::SetWidth)
            .Default(32)
            .Range(MinGutterWidth, MaxGutterWidth)
            .Integer("Indent", &TEasyEditorGutter::Indent, &TEasyEditorGutter::SetIndent)
            .Default(0)
            .Object("Background", [](TEasyEditorGutter& g) { return static_cast<TPersistent*>(&g.Background()); })
            .Build();
    return &Table;
}

void TEasyEditorGutter::Assign(const TPersistent* Source)
{
    if (auto* g = dynamic_cast<const TEasyEditorGutter*>(Source)) {
        // Pen and brush assignments fire their OnChange handlers. The other values go through the
        // setters, so each change relays out or repaints just as a direct set would.
        FPen->Assign(g->FPen.get());
        FBrush->Assign(g->FBrush.get());
        SetBackColor(g->FBackColor);
        SetWidth(g->FWidth);
        SetIndent(g->FIndent);
        FBackground->Assign(g->FBackground.get());
        return;
    }
    TPersistent::Assign(Source);
}

void TEasyEditorGutter::PenChanged()
{
    // A width of 5 is cut to 2 here and this call stops. The nested call made by that write sees
    // 2, then invalidates and fires OnChange once.
    if (CapPen(*FPen))
        return;  // the width write notifies again
    if (FEditor)
        FEditor->Invalidate();
    if (OnChange)
        OnChange(this);
}

void TEasyEditorGutter::Relayout(bool TextStart)
{
    if (!FEditor)
        return;
    // Only a gutter width change moves the text start; a change of indent only needs the pages
    // relaid out.
    if (TextStart)
        FEditor->UpdateTextStart();
    FEditor->RelayoutPages();
    FEditor->Invalidate();
}

void TEasyEditorGutter::SetBackColor(TColor Value)
{
    // The colour only shows when the editor paints its gutter, so other editors are not
    // invalidated; the value is stored either way.
    if (Store(FBackColor, Value) && FEditor && FEditor->Options().Contains(TEasyEditorOption::eoPaintGutter))
        FEditor->Invalidate();
}

void TEasyEditorGutter::SetWidth(int Value)
{
    // Negative widths become 0 and widths over 10000 become 10000 before the comparison, so
    // setting -5 twice relays out at most once.
    if (Store(FWidth, std::clamp(Value, 0, 10000)))
        Relayout(true);
}

void TEasyEditorGutter::SetIndent(int Value)
{
    if (Store(FIndent, std::clamp(Value, 0, 10000)))
        Relayout(false);
}

int TEasyEditorGutter::GetPaintWidth() const
{
    // With no editor, or a gutter that is not painted, the gutter takes no width.
    if (!FEditor || !FEditor->Options().Contains(TEasyEditorOption::eoPaintGutter))
        return 0;
    const TEasyLineNumbers* ln = FEditor->LineNumbers();
    // Line numbers painted on the gutter widen it as needed: an FWidth of 32 with a number column
    // of 40 gives 40.
    if (ln && ln->Visible() && ln->Options().Contains(TEasyLineNumbersOption::lnPaintOnGutter))
        return std::max(FWidth, FEditor->LineNumberWidth());
    return FWidth;
}

// ---- margin -------------------------------------------------------------------------------
TEasyEditorMargin::TEasyEditorMargin(IEasyEditorView* Editor) : FEditor(Editor), FPen(std::make_unique<TPen>())
{
    FPen->SetColor(clBtnShadow);
    // The margin pen follows the same pattern as the gutter pen: a width cut stops this call, and
    // the nested call does the notifying.
    FPen->OnChange = [this](TObject*) {
        if (CapPen(*FPen))
            return;
        if (FEditor)
            FEditor->Invalidate();
        if (OnChange)
            OnChange(this);
    };
}

const TPropertyTable* TEasyEditorMargin::PropertyTable() const
{
    static const TPropertyTable Table = TPropertyTable::Of<TEasyEditorMargin>("TEasyEditorMargin", nullptr)
                                            .Object("Pen", [](TEasyEditorMargin& m) { return &m.Pen(); })
                                            .Integer("Position", &TEasyEditorMargin::Position, &TEasyEditorMargin::SetPosition)
                                            .Default(80)
                                            .Range(MinMarginPosition, MaxMarginPosition)
                                            .Build();
    return &Table;
}

void TEasyEditorMargin::Assign(const TPersistent* Source)
{
    if (auto* m = dynamic_cast<const TEasyEditorMargin*>(Source)) {
        FPen->Assign(m->FPen.get());
        SetPosition(m->FPosition);
        return;
    }
    TPersistent::Assign(Source);
}

void TEasyEditorMargin::SetPosition(int Value)
{
    if (Store(FPosition, Value) && FEditor)
        FEditor->Invalidate();
}

// ---- line numbers ----------------------------------------------------------------------------
const TPropertyTable* TEasyLineNumbers::PropertyTable() const
{
    static const TPropertyTable Table =
        TPropertyTable::Of<TEasyLineNumbers>("TEasyLineNumbers", nullptr)
            .Integer("Color", &TEasyLineNumbers::Color, &TEasyLineNumbers::SetColor).Default(clBlack)
            .Integer("BackColor", &TEasyLineNumbers::BackColor, &TEasyLineNumbers::SetBackColor).Default(clWindow)
            .Boolean("Visible", &TEasyLineNumbers::Visible, &TEasyLineNumbers::SetVisible).Default(false)
            .Set("Options", &TEasyLineNumbers::Options, &TEasyLineNumbers::SetOptions, {"lnPaintOnGutter", "lnPaintBeyondEof"})
            .Default(TEasyLineNumbersOptions{})
            .Enum("Alignment", &TEasyLineNumbers::Alignment, &TEasyLineNumbers::SetAlignment, {"lnLeft", "lnRight"})
            .Default(TEasyLineNumbersAlign::lnLeft)
            .Integer("Indent", &TEasyLineNumbers::Indent, &TEasyLineNumbers::SetIndent).Default(2)
            .Integer("StartFrom", &TEasyLineNumbers::StartFrom, &TEasyLineNumbers::SetStartFrom).Default(0)
            .Build();
    return &Table;
}

void TEasyLineNumbers::Assign(const TPersistent* Source)
{
    if (auto* l = dynamic_cast<const TEasyLineNumbers*>(Source)) {
        // Values go through the setters, so the editor relays out or repaints as needed.
        SetColor(l->FColor);
        SetBackColor(l->FBackColor);
        SetVisible(l->FVisible);
        SetOptions(l->FOptions);
        SetAlignment(l->FAlignment);
        SetIndent(l->FIndent);
        SetStartFrom(l->FStartFrom);
        return;
    }
    TPersistent::Assign(Source);
}

void TEasyLineNumbers::Relayout()
{
    if (!FEditor)
        return;
    // The line-number width is recomputed first, because GetPaintWidth of the gutter reads it
    // before the pages are relaid out.
    FEditor->UpdateLineNumberWidth();
    FEditor->RelayoutPages();
    FEditor->Invalidate();
}

void TEasyLineNumbers::Repaint()
{
    if (FEditor)
        FEditor->Invalidate();
}

// Colour and alignment changes leave every width as it is, so a repaint is enough.
void TEasyLineNumbers::SetColor(TColor Value)
{
    if (Store(FColor, Value))
        Repaint();
}
void TEasyLineNumbers::SetBackColor(TColor Value)
{
    if (Store(FBackColor, Value))
        Repaint();
}
void TEasyLineNumbers::SetAlignment(TEasyLineNumbersAlign Value)
{
    if (Store(FAlignment, Value))
        Repaint();
}
// Visibility, options, indent and start number can change the width of the number column, so these
// setters relay out.
void TEasyLineNumbers::SetVisible(bool Value)
{
    if (Store(FVisible, Value))
        Relayout();
}
void TEasyLineNumbers::SetOptions(TEasyLineNumbersOptions Value)
{
    if (Store(FOptions, Value))
        Relayout();
}
void TEasyLineNumbers::SetIndent(int Value)
{
    if (Store(FIndent, std::clamp(Value, -1000, 1000)))
        Relayout();
}
void TEasyLineNumbers::SetStartFrom(int Value)
{
    if (Store(FStartFrom, std::max(Value, 0)))
        Relayout();
}

// ---- line styles ------------------------------------------------------------------------------
const TPropertyTable* TEasyLineStyle::PropertyTable() const
{
    static const TPropertyTable Table =
        TPropertyTable::Of<TEasyLineStyle>("TEasyLineStyle", nullptr)
            .String("Name", &TEasyLineStyle::Name, &TEasyLineStyle::SetName)
            .Integer("Color", &TEasyLineStyle::Color, &TEasyLineStyle::SetColor).Default(clWindow)
            .Integer("BackColor", &TEasyLineStyle::BackColor, &TEasyLineStyle::SetBackColor).Default(clHighlight)
            .Integer("ImageIndex", &TEasyLineStyle::ImageIndex, &TEasyLineStyle::SetImageIndex).Default(-1)
            .Boolean("IgnoreColors", &TEasyLineStyle::IgnoreColors, &TEasyLineStyle::SetIgnoreColors).Default(false)
            .Build();
    return &Table;
}

IEasyEditorView* TEasyLineStyle::Editor() const
{
    // A style reaches its editor only through an owning TEasyLineStyles collection; a loose style,
    // or one in another collection, gives null and no repaint.
    auto* styles = dynamic_cast<TEasyLineStyles*>(Collection());
    return styles ? styles->Editor() : nullptr;
}

void TEasyLineStyle::Repaint(bool OnlyWithGutter)
{
    IEasyEditorView* e = Editor();
    // With OnlyWithGutter the repaint happens only when the gutter is painted. SetImageIndex uses
    // it, while the colour setters always repaint.
    if (e && (!OnlyWithGutter || e->Options().Contains(TEasyEditorOption::eoPaintGutter)))
        e->Invalidate();
}

void TEasyLineStyle::SetColor(TColor Value)
{
    if (Store(FColor, Value))
        Repaint(false);
}
void TEasyLineStyle::SetBackColor(TColor Value)
{
    if (Store(FBackColor, Value))
        Repaint(false);
}
void TEasyLineStyle::SetImageIndex(int Value)
{
    if (Store(FImageIndex, Value))
        Repaint(true);
}
void TEasyLineStyle::SetIgnoreColors(bool Value)
{
    if (Store(FIgnoreColors, Value))
        Repaint(false);
}

// ---- line divider ---------------------------------------------------------------------------------
TEasyLineDivider::TEasyLineDivider(IEasyEditorView* Editor)
    : FEditor(Editor), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>())
{
    FBrush->SetColor(clBtnShadow);
    // The pen is capped like the gutter pen. Pen and brush changes both repaint and fire OnChange
    // through Changed.
    FPen->OnChange = [this](TObject*) {
        if (!CapPen(*FPen))
            Changed();
    };
    FBrush->OnChange = [this](TObject*) { Changed(); };
}

const TPropertyTable* TEasyLineDivider::PropertyTable() const
{
    static const TPropertyTable Table =
        TPropertyTable::Of<TEasyLineDivider>("TEasyLineDivider", nullptr)
            .Set("Options", &TEasyLineDivider::Options, &TEasyLineDivider::SetOptions,
                 {"ldSeparateLines", "ldSeparateWrapLines", "ldHighlightCurrentLine"})
            .Default(TEasyLineDividerOptions{})
            .Object("Pen", [](TEasyLineDivider& d) { return &d.Pen(); })
            .Object("Brush", [](TEasyLineDivider& d) { return &d.Brush(); })
            .Build();
    return &Table;
}

void TEasyLineDivider::Assign(const TPersistent* Source)
{
    if (auto* d = dynamic_cast<const TEasyLineDivider*>(Source)) {
        // Options go through the setter; the pen and brush assignments notify through their
        // handlers.
        SetOptions(d->FOptions);
        FPen->Assign(d->FPen.get());
        FBrush->Assign(d->FBrush.get());
        return;
    }
    TPersistent::Assign(Source);
}

void TEasyLineDivider::SetOptions(TEasyLineDividerOptions Value)
{
    if (Store(FOptions, Value))
        Changed();
}

void TEasyLineDivider::Changed()
{
    if (FEditor)
        FEditor->Invalidate();
    if (OnChange)
        OnChange(this);
}

// ---- ruler options ---------------------------------------------------------------------------------
const TPropertyTable* TEasyEditorRuler::PropertyTable() const
{
    static const TPropertyTable Table =
        TPropertyTable::Of<TEasyEditorRuler>("TEasyEditorRuler", nullptr)
            .Set("Options", &TEasyEditorRuler::Options, &TEasyEditorRuler::SetOptions, {"roVertRuler", "roHorzRuler"})
            .Default(TEasyEditorRulerOptions{})
            .Enum("Units", &TEasyEditorRuler::Units, &TEasyEditorRuler::SetUnits,
                  {"erMilimeters", "erInches", "erPixels", "erCharacters"})
            .Default(TEasyRulerUnits::erMilimeters)
            .Build();
    return &Table;
}

TEasyEditorRuler::TEasyEditorRuler(IEasyEditorView* Editor) : FEditor(Editor) {}

TEasyEditorRuler::~TEasyEditorRuler()
{
    // The rulers leave their windows before the windows go.
    FHorz.reset();
    FVert.reset();
}

void TEasyEditorRuler::Assign(const TPersistent* Source)
{
    if (auto* r = dynamic_cast<const TEasyEditorRuler*>(Source)) {
        SetOptions(r->FOptions);
        SetUnits(r->FUnits);
        return;
    }
    TPersistent::Assign(Source);
}

void TEasyEditorRuler::SetOptions(TEasyEditorRulerOptions Value)
{
    if (Store(FOptions, Value))
        Apply();
}

void TEasyEditorRuler::SetUnits(TEasyRulerUnits Value)
{
    if (Store(FUnits, Value))
        Apply();
}

void TEasyEditorRuler::Apply()
{
    if (!FEditor)
        return;
    // While the editor is being destroyed there is no parent, so Apply removes both rulers instead
    // of making new ones.
    IEditorHost* parent = FEditor->Destroying() ? nullptr : FEditor->RulerParentHost();
    auto make = [&](std::unique_ptr<TEasyRuler>& Ruler, std::unique_ptr<IEditorHost>& Host, bool Wanted, bool Vertical) {
        // A ruler is made only when it is wanted, a parent exists and there is none yet; an
        // existing ruler is kept as it is.
        if (Wanted && parent && !Ruler) {
            auto ruler = std::make_unique<TEasyRuler>();
            if (Vertical)
                ruler->SetOrientation(roVertical);
            // The vertical ruler docks on the left in its own width, and the horizontal one on top
            // in its own height.
            Host = parent->CreateChildHost(Vertical ? TDockSide::dsLeft : TDockSide::dsTop,
                                           Vertical ? ruler->Width() : ruler->Height());
            // Without a child host the new ruler is dropped and Ruler stays empty.
            if (!Host)
                return;
            TEasyRuler* r = ruler.get();
            ruler->OnChange = [this](TObject* Sender, TObject* Item) {
                if (FEditor)
                    FEditor->RulerItemChanged(Sender, Item);
            };
            // The raw ruler pointer stays valid for as long as the callback, since the ruler owns
            // the callback.
            ruler->OnGuideLine = [this, r](int Position) { GuideLine(*r, Position); };
            ruler->SetHost(Host.get());
            Ruler = std::move(ruler);
        } else if ((!Wanted || !parent) && Ruler) {
            Ruler.reset();
            Host.reset();
        }
    };
    make(FHorz, FHorzHost, FOptions.Contains(TEasyEditorRulerOption::roHorzRuler), false);
    make(FVert, FVertHost, FOptions.Contains(TEasyEditorRulerOption::roVertRuler), true);
    // Units are applied after both rulers exist, so a ruler made just now gets the current units.
    ApplyUnits();
    // The first page is told of the change; then the text start moves, the editor is notified and
    // it is repainted.
    if (TEasyPages* pages = FEditor->Pages(); pages && pages->Count() > 0)
        pages->Page(0).Changed();
    FEditor->UpdateTextStart();
    FEditor->RulersChanged();
    FEditor->Invalidate();
}

void TEasyEditorRuler::Recreate()
{
    // Everything is dropped, rulers before hosts; Apply runs again when rulers existed before or
    // are wanted.
    const bool had = FHorz || FVert;
    FHorz.reset();
    FVert.reset();
    FHorzHost.reset();
    FVertHost.reset();
    if (had || !FOptions.Empty())
        Apply();
}

void TEasyEditorRuler::ApplyUnits()
{
    for (TEasyRuler* r : {FHorz.get(), FVert.get()}) {
        if (!r)
            continue;
        r->SetUnits(FUnits);
        // With character units the horizontal ruler steps in character widths and the vertical one
        // in line heights.
        if (FUnits == TEasyRulerUnits::erCharacters)
            r->SetUnitSize(r == FHorz.get() ? FEditor->PainterCharWidth() : FEditor->PainterLineHeight());
    }
}

void TEasyEditorRuler::GuideLine(const TEasyRuler& Ruler, int Position)
{
    IEditorHost* parent = FEditor ? FEditor->RulerParentHost() : nullptr;
    if (!parent)
        return;
    // The ruler's position in the editor's client area: the horizontal ruler starts at x 0,
    // the vertical one below the horizontal ruler.
    if (Ruler.Orientation() == roVertical && Position >= 0 && FHorz)
        Position += FHorz->Height();
    // For example, position 50 on the vertical ruler under a horizontal ruler 20 high reaches the
    // host as 70; negative positions pass unchanged. The flag is true for the horizontal ruler.
    parent->SetGuideLine(Ruler.Orientation() != roVertical, Position);
}

// ---- popup window -------------------------------------------------------------------------------------
TEasyPopupWindow::TEasyPopupWindow()
{
    // The default size is a quarter of the screen in each direction, for example 480 by 270 on a
    // 1920 by 1080 screen.
    const TSize screen = ScreenSize();
    FHeight = screen.cy / 4;
    FWidth = screen.cx / 4;
}

const TPropertyTable* TEasyPopupWindow::PropertyTable() const
{
    static const TPropertyTable Table =
        TPropertyTable::Of<TEasyPopupWindow>("TEasyPopupWindow", nullptr)
            .Integer("Height", &TEasyPopupWindow::Height, &TEasyPopupWindow::SetHeight)
            .Integer("Width", &TEasyPopupWindow::Width, &TEasyPopupWindow::SetWidth)
            .Boolean("SizeAble", &TEasyPopupWindow::SizeAble, &TEasyPopupWindow::SetSizeAble).Default(false)
            .Boolean("AdjustSize", &TEasyPopupWindow::AdjustSize, &TEasyPopupWindow::SetAdjustSize).Default(true)
            .Build();
    return &Table;
}

void TEasyPopupWindow::Assign(const TPersistent* Source)
{
    if (auto* p = dynamic_cast<const TEasyPopupWindow*>(Source)) {
        // Fields are copied directly, with no change notification.
        FHeight = p->FHeight;
        FWidth = p->FWidth;
        FSizeAble = p->FSizeAble;
        FAdjustSize = p->FAdjustSize;
        FStrings.Assign(&p->FStrings);
        return;
    }
    TPersistent::Assign(Source);
}

// ---- colours ---------------------------------------------------------------------------------------------
void TEasyEditorColors::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TEasyEditorColors::Notify(TRepaint What)
{
    // Each repaint is limited to what the colour can affect and to the options that make it
    // visible. OnChange fires afterwards, even when there is no editor.
    if (FEditor) {
        const TEasyEditorOptions o = FEditor->Options();
        switch (What) {
        case TRepaint::Selection:
            // Selection colours matter only while a block is selected.
            if (FEditor->SelectionMode() != TEasyBlockMode::bmNone)
                FEditor->InvalidateSelection();
            break;
        case TRepaint::SearchMatch:
            // Match colours show only when search highlighting is on and a match exists.
            if (o.Contains(TEasyEditorOption::eoEnableSearchHighlight) && !FEditor->SearchMatchEmpty())
                FEditor->InvalidateSearchMatch();
            break;
        case TRepaint::ReadOnly:
            if (o.Contains(TEasyEditorOption::eoUseReadOnlyColor))
                FEditor->Invalidate();
            break;
        case TRepaint::Disabled:
            if (o.Contains(TEasyEditorOption::eoUseDisabledColor))
                FEditor->Invalidate();
            break;
        case TRepaint::Marks:
            // Spelling and link colours show only when the source does live spelling or highlights
            // URLs.
            if (FEditor->SourceLiveSpell() || FEditor->SourceHighlightUrls())
                FEditor->Invalidate();
            break;
        case TRepaint::FormattingMarks:
            if (o.Contains(TEasyEditorOption::eoPaintFormattingMarks))
                FEditor->Invalidate();
            break;
        }
    }
    Changed();
}

// Each setter returns without notifying when the value is unchanged; otherwise the base class
// stores it and Notify repaints the matching area. InActiveSelColor and InActiveSelBackColor
// notify as selection colours.
#define PENDREL_COLOR_SETTER(Name, What)                            \
    void TEasyEditorColors::Set##Name(TColor Value)                 \
    {                                                               \
        if (Value == Name())                                        \
            return;                                                 \
        TCustomEasyEditorColors::Set##Name(Value);                  \
        Notify(TRepaint::What);                                     \
    }
PENDREL_COLOR_SETTER(SelColor, Selection)
PENDREL_COLOR_SETTER(SelBackColor, Selection)
PENDREL_COLOR_SETTER(SearchMatchColor, SearchMatch)
PENDREL_COLOR_SETTER(SearchMatchBackColor, SearchMatch)
PENDREL_COLOR_SETTER(ReadOnlyColor, ReadOnly)
PENDREL_COLOR_SETTER(DisabledColor, Disabled)
PENDREL_COLOR_SETTER(InActiveSelColor, Selection)
PENDREL_COLOR_SETTER(InActiveSelBackColor, Selection)
PENDREL_COLOR_SETTER(LiveSpellColor, Marks)
PENDREL_COLOR_SETTER(HyperStringColor, Marks)
PENDREL_COLOR_SETTER(FmtMarkColor, FormattingMarks)
#undef PENDREL_COLOR_SETTER

TColor TEasyEditorColors::EffectiveSelColor() const
{
    // The inactive colour is used only when an editor exists, is not focused and the two colours
    // differ. For example, an unfocused editor with a grey inactive colour shows grey.
    if (!FEditor || InActiveSelColor() == SelColor() || FEditor->Focused())
        return SelColor();
    return InActiveSelColor();
}

TColor TEasyEditorColors::EffectiveSelBackColor() const
{
    // The same rule holds for the background colour.
    if (!FEditor || InActiveSelBackColor() == SelBackColor() || FEditor->Focused())
        return SelBackColor();
    return InActiveSelBackColor();
}

} // namespace pendrel

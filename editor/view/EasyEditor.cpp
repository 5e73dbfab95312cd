// The editor control: construction and owned companions, source attachment, caret, scrolling and the selected block.
#include "editor/view/EasyEditor.h"

#include "editor/render/EasyRuler.h"
#include "editor/view/EasyEditorScopes.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "editor/base/EasyUtils.h"
#include "platform/MulDiv.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

namespace pendrel {

namespace {

using EO = TEasyEditorOption;
using SO = TEasySourceOption;
using BM = TEasyBlockMode;
// The open end of a line range, as in RelayoutLines(0, MaxCoord, true), and the coordinate the
// painter gives for a point it cannot place; code below never adds an offset to a coordinate that
// holds it.
constexpr int MaxCoord = EasyMaxCoord;
// Timer ids that Timer dispatches on. The destructor and DestroyWnd kill both, so no tick reaches
// a view that is going away.
constexpr int MouseTimerId = 11;
constexpr int AutoCompleteTimerId = 12;

// Narrows a 64-bit result to int by clamping instead of wrapping: Sat(3000000000) is INT_MAX and
// Sat(-3000000000) is INT_MIN. Callers do their sums in int64_t and narrow once at the end.
int Sat(int64_t V) { return V > INT_MAX ? INT_MAX : (V < INT_MIN ? INT_MIN : static_cast<int>(V)); }

// Maps each edit source to the editor that acts for it. It is a function-local static, so it
// exists from the first call on. Each source has at most one entry, and no entry holds nullptr.
std::map<const TCustomEasyEditSource*, TCustomEasyEdit*>& ActiveEditors()
{
    static std::map<const TCustomEasyEditSource*, TCustomEasyEdit*> map;
    return map;
}

} // namespace

// nullptr when no editor has been recorded for the source.
TCustomEasyEdit* EasyActiveEditor(const TCustomEasyEditSource& Source)
{
    auto it = ActiveEditors().find(&Source);
    return it == ActiveEditors().end() ? nullptr : it->second;
}

// A null Editor erases the entry instead of storing null, so a lookup never finds a null editor.
void SetEasyActiveEditor(const TCustomEasyEditSource& Source, TCustomEasyEdit* Editor)
{
    if (Editor)
        ActiveEditors()[&Source] = Editor;
    else
        ActiveEditors().erase(&Source);
}

// Hides the system caret while the view moves and shows it again after.
class TCustomEasyEdit::TCaretHider {
public:
    // Hides only when a caret exists and the window is live, and records that it did. The
    // destructor then shows only a caret this object hid, which keeps Hide and Show paired.
    explicit TCaretHider(TCustomEasyEdit& E) : FE(E)
    {
        if (FE.FCaretCreated && FE.HandleAllocated()) {
            FE.FHost->HideCaret();
            FHidden = true;
        }
    }
    // Checks the caret again because it may have been destroyed while the hider was alive, for
    // example by DestroySystemCaret.
    ~TCaretHider()
    {
        if (FHidden && FE.FCaretCreated && FE.HandleAllocated())
            FE.FHost->ShowCaret();
    }
    TCaretHider(const TCaretHider&) = delete;
    TCaretHider& operator=(const TCaretHider&) = delete;

private:
    TCustomEasyEdit& FE;
    bool FHidden = false;
};

// ---- construction --------------------------------------------------------------------------
TEasyEditClasses TCustomEasyEdit::PlainClasses()
{
    // The default factories: the plain edit source class, a plain wrap list, and a painter bound
    // to this view. The one-argument constructor uses them, and the Get...Class methods below hand
    // back whichever set was given.
    return {TEasyEditSourceClass::Of<TCustomEasyEditSource>("TCustomEasyEditSource"),
            [] { return std::make_unique<TEasyWrapList>(); },
            [](IEasyEditorView& View) -> std::unique_ptr<TCustomEasyPainter> { return std::make_unique<TEasyPainter>(View); }};
}

TEasyEditSourceClass TCustomEasyEdit::GetEditSourceClass() const { return FClasses.EditSource; }
TEasyWrapListClass TCustomEasyEdit::GetWrapListClass() const { return FClasses.WrapList; }
TEasyPainterClass TCustomEasyEdit::GetPainterClass() const { return FClasses.Painter; }

// Delegates, so both constructors build the same owned parts in the same order.
TCustomEasyEdit::TCustomEasyEdit(TComponent* AOwner) : TCustomEasyEdit(AOwner, PlainClasses()) {}

// The order of steps matters. The wrap list exists before its OnNeedWrap is set. The internal
// source exists before the listener and the active-editor entry. Pages get a first page so
// DefaultPage has one. The font is set up before its OnChange is hooked. The painter is made last,
// once the state it reads is in place.
TCustomEasyEdit::TCustomEasyEdit(TComponent* AOwner, const TEasyEditClasses& Classes)
    : TComponent(AOwner), FClasses(Classes)
{
    FBlockIndent = 2;
    FTabStop = true;
    FWantReturns = true;
    FMaxScrollPos = 255;
    FWrapList = FClasses.WrapList();
    // The handler captures this; the wrap list is owned by the editor and reset in its destructor,
    // so the handler never outlives the view.
    FWrapList->OnNeedWrap = [this](TObject* Sender, int From, int To) { NeedWrap(Sender, From, To); };
    FBackground = std::make_unique<TEasyControlBackground>(static_cast<IEasyBackgroundControl*>(this));
    FPaintBuffer = std::make_unique<TBitmap>();
    FGutter = std::make_unique<TEasyEditorGutter>(this);
    FMargin = std::make_unique<TEasyEditorMargin>(this);
    FLineNumbers = std::make_unique<TEasyLineNumbers>(this);
    FLineStyles = std::make_unique<TEasyLineStyles>(this);
    FCodeTemplates = std::make_unique<TEasyCodeTemplates>(this);
    FSelStrings = std::make_unique<TEasySelStrings>(this);
    FColors = std::make_unique<TEasyEditorColors>(this);
    FColors->OnChange = [this](TObject* Sender) { ColorsChanged(Sender); };
    FPageNumFont = std::make_unique<TFont>();
    // The internal source is always present. EditSource falls back to it whenever no external
    // source is attached, and it is freed only in the destructor.
    FInternalSource = FClasses.EditSource.Create();
    FInternalSource->AddListener(&TCustomEasyEdit::SourceChanged, this);
    SetEasyActiveEditor(*FInternalSource, this);
    FRuler = std::make_unique<TEasyEditorRuler>(this);
    FLineDivider = std::make_unique<TEasyLineDivider>(this);
    FPages = std::make_unique<TEasyPages>(this);
    // Makes sure page 0 exists, so DefaultPage does not return nullptr while the editor is alive.
    if (FPages->Count() == 0)
        FPages->Add();
    FFont = std::make_unique<TFont>();
    FBrush = std::make_unique<TBrush>();
    // InitFont runs before OnChange is hooked, so setting the default font does not call
    // FontChanged. FontChanged would return early anyway, because FPainter is still null here.
    InitFont();
    FFont->OnChange = [this](TObject* Sender) { FontChanged(Sender); };
    // The painter gets this editor as its view. FontChanged, UpdateScrollRanges and the geometry
    // below test or use FPainter, so they do their work only from this point on.
    FPainter = FClasses.Painter(*this);
    FKeyMapping = TEasyKeyMapping::kmDefault;
    FKeyList = std::make_unique<TEasyKeyList>();
    FillKeyMap(*FKeyList, FKeyMapping);
    FPopupWindow = std::make_unique<TEasyPopupWindow>();
    FHeight = 89;
    FWidth = 185;
    FParentColor = false;
    FBorderStyle = TBorderStyle::bsSingle;
    FColor = clWindow;
    FBrush->SetColor(FColor);
    FBorderColor = clBtnShadow;
    FAutoCompletePause = 500;
    FOptions = TEasyEditorOptions::FromBits(DefaultEditorOptions);
    FCursor = crIBeam;
    // Registers the view in the global editor list, which the edit settings walk when they push
    // values into editors. The destructor removes it again.
    EasyEditorList().Add(this);
    // A value of -1 means nothing is set. MarkBlockEdge and HighlightedBrackets test the X
    // coordinate against 0.
    FMarkAnchor = {-1, -1};
    FBracketOpen = {-1, -1};
    FBracketClose = {-1, -1};
    // -1 means no lines have been noted and the longest line has not been measured, so the first
    // LongestLineLength call measures every line.
    FDirtyFirst = FDirtyLast = -1;
    FLongestLine = -1;
    FBlockSelMode = TEasyBlockSelMode::bsBoth;
    FAutoCorrectDelims = " .,;:\t";
    // Installs the plain up-cast to IEasyEditSettingsTarget only when no hook is set yet, so a
    // hook installed earlier is kept.
    if (!EasyEditorSettingsTarget())
        EasyEditorSettingsTarget() = [](TCustomEasyEdit* E) -> IEasyEditSettingsTarget* { return E; };
}

// Sets FDestroying first: HandleAllocated, Focused, Resize, FontChanged and Scroll then return
// early while the parts are torn down.
TCustomEasyEdit::~TCustomEasyEdit()
{
    FDestroying = true;
    // The list and the hint call back into the editor: they go first.
    FPopupList.reset();
    FHintWindow.reset();
    // Leaves the global list before any parts are freed, so a settings push cannot reach a
    // half-destroyed view.
    EasyEditorList().Remove(this);
    // Stops the mouse mode, kills both timers, destroys the caret, and clears the host's client,
    // so the host holds no pointer back to this view.
    if (FHost) {
        StopMouseMode();
        FHost->KillTimer(MouseTimerId);
        FHost->KillTimer(AutoCompleteTimerId);
        if (FCaretCreated)
            FHost->DestroyCaret();
        FCaretCreated = false;
        FHost->SetClient(nullptr);
        FHost = nullptr;
    }
    FMouseMode = 0;
    FPages.reset();
    FPainter.reset();
    FSelStrings.reset();
    FColors.reset();
    FPageNumFont.reset();
    FWrapList.reset();
    // The source lets go of this view: handler, page flag, active editor, removal notice.
    if (FExternalSource)
        DetachSource(*FExternalSource);
    // The internal source's listener is removed in the next step.
    FExternalSource = nullptr;
    FInternalSource->RemoveListener(&TCustomEasyEdit::SourceChanged, this);
    // Sweeps every entry that names this editor, including entries for sources it is no longer
    // attached to, such as one FocusChanged recorded. map::erase returns the next iterator, so the
    // loop stays valid while it removes entries.
    for (auto it = ActiveEditors().begin(); it != ActiveEditors().end();)
        it = it->second == this ? ActiveEditors().erase(it) : std::next(it);
    // The internal source is freed only after its map entries are gone, so no key in the map
    // points at freed memory.
    FInternalSource.reset();
    FBackground.reset();
    FPaintBuffer.reset();
    FGutter.reset();
    FMargin.reset();
    FLineNumbers.reset();
    FLineStyles.reset();
    FCodeTemplates.reset();
    FPopupWindow.reset();
    FRuler.reset();
    FLineDivider.reset();
}

// The editor uses its own font, not its parent's; SetDefaultEditorFont fills in the default face
// and size.
void TCustomEasyEdit::InitFont()
{
    FParentFont = false;
    SetDefaultEditorFont(*FFont);
}

// ---- the window ----------------------------------------------------------------------------
void TCustomEasyEdit::SetHost(IEditorHost* Host)
{
    // Setting the same host again does nothing, so the caret and the picture are not rebuilt for
    // no reason.
    if (Host == FHost)
        return;
    // The old host loses its caret, its picture keeping and its client before the pointer is
    // replaced, so it no longer calls this view.
    if (FHost) {
        if (FCaretCreated)
            FHost->DestroyCaret();
        FCaretCreated = false;
        FHost->KeepPicture(false);
        FHost->SetClient(nullptr);
    }
    // With a new host the view registers as its client and lays itself out through CreateWnd. A
    // null host only detaches the view.
    FHost = Host;
    if (FHost) {
        FHost->SetClient(this);
        // Every change of the editor's picture is invalidated: the window may keep the rest.
        FHost->KeepPicture(true);
        CreateWnd();
    }
    // Ruler controls live on the window: made again on the new one.
    FRuler->Recreate();
}

// Does nothing without a live handle. It records the client size so that later Resize calls see
// only real changes, then lays out every line and sets both scroll bars before repainting.
void TCustomEasyEdit::CreateWnd()
{
    if (!HandleAllocated())
        return;
    ApplyFrameStyle();
    FLastClientWidth = ClientWidth();
    FLastClientHeight = ClientHeight();
    UpdateLineNumberWidth();
    RelayoutLines(0, MaxCoord, true);
    UpdateScrollRanges();
    UpdateScrollPositions();
    Invalidate();
}

// Stops the mouse mode and both timers while the window goes away. The caret is left to SetHost
// and the destructor.
void TCustomEasyEdit::DestroyWnd()
{
    if (!FHost)
        return;
    StopMouseMode();
    FHost->KillTimer(MouseTimerId);
    FHost->KillTimer(AutoCompleteTimerId);
}

// Counts every frame-style application and repaints the whole view.
void TCustomEasyEdit::ApplyFrameStyle()
{
    ++FFrameApplied;
    Invalidate();
}

// False while destroying, even if the host still has a window. Most painting and caret code is
// guarded by this call.
bool TCustomEasyEdit::HandleAllocated() const { return FHost && !FDestroying && FHost->HandleAllocated(); }

bool TCustomEasyEdit::Focused() const { return FHost && !FDestroying && FHost->Focused(); }

// Without a host, the size stored by SetBounds stands in for the client area.
int TCustomEasyEdit::ClientWidth() const { return FHost ? FHost->ClientRect().Width() : FWidth; }

int TCustomEasyEdit::ClientHeight() const { return FHost ? FHost->ClientRect().Height() : FHeight; }

TRect TCustomEasyEdit::ClientRect() const { return {0, 0, ClientWidth(), ClientHeight()}; }

void TCustomEasyEdit::Invalidate()
{
    if (HandleAllocated())
        FHost->InvalidateAll();
}

// The second parameter is ignored: the host is always asked not to erase, because the editor
// paints every pixel itself.
void TCustomEasyEdit::InvalidateRect(const TRect& R, bool)
{
    // The editor paints every pixel: never erase first.
    if (HandleAllocated())
        FHost->Invalidate(R, false);
}

// The position is ignored, and negative sizes become 0.
void TCustomEasyEdit::SetBounds(int, int, int AWidth, int AHeight)
{
    FWidth = std::max(AWidth, 0);
    FHeight = std::max(AHeight, 0);
    Resize();
}

// Only a real change of client size leads to layout work. A width change outside page layout
// rewraps every line, because wrapping depends on width. A change of height alone refreshes the
// line-number width instead.
void TCustomEasyEdit::Resize()
{
    if (FDestroying)
        return;
    const int w = ClientWidth(), h = ClientHeight();
    const bool widthChanged = w != FLastClientWidth;
    const bool heightChanged = h != FLastClientHeight;
    FLastClientWidth = w;
    FLastClientHeight = h;
    if (widthChanged || heightChanged) {
        UpdateScrollRanges();
        UpdateScrollPositions();
        LimitTopRow();
        if (widthChanged && !PageLayout()) {
            if (FWordWrap) {
                const int line = std::min(RowStartPos(FTopRow).Y, std::max(GetLineCount() - 1, 0));
                RelayoutLines(0, MaxCoord, true);
                SetTopRow(RowOfPos({0, line}, 0));
            } else {
                RelayoutLines(0, MaxCoord, true);
            }
            UpdateScrollRanges();
            UpdateScrollPositions();
        } else if (!widthChanged) {
            const int old = FLineNumberWidth;
            UpdateLineNumberWidth();
            if (old != FLineNumberWidth)
                Invalidate();
        }
        UpdateRulers();
    }
    // OnResize fires on every call, even when the size did not change.
    if (OnResize)
        OnResize(this);
}

void TCustomEasyEdit::Loaded()
{
    // After streaming, the line-number width and the rulers are brought in line with the loaded
    // properties.
    TComponent::Loaded();
    UpdateLineNumberWidth();
    UpdateRulers();
}

// Reacts only to the removal of the attached external source. Because that source is already being
// torn down, it is dropped without DetachSource, which would call into it.
void TCustomEasyEdit::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove || !AComponent || AComponent != FExternalSource)
        return;
    // The source is going away (its own parts are gone already): drop it without calling it.
    ActiveEditors().erase(FExternalSource);
    FExternalSource = nullptr;
    // Back on the internal source: the view listens to it again and, unless the view itself is
    // being destroyed, rebuilds its layout for it.
    FInternalSource->AddListener(&TCustomEasyEdit::SourceChanged, this);
    if (!FDestroying)
        EditSourceReplaced();
}

// Any change clears the selection. The view repaints only when a disabled colour is in use.
// Disabling hides the caret; enabling does not show it again here.
void TCustomEasyEdit::SetEnabled(bool Value)
{
    if (FEnabled == Value)
        return;
    FEnabled = Value;
    Unselect();
    if (HasOption(EO::eoUseDisabledColor))
        Invalidate();
    if (!Value && FCaretCreated && HandleAllocated())
        FHost->HideCaret();
}

// The value is stored even without a window; the host gets it once one is there.
void TCustomEasyEdit::SetCursor(TCursor Value)
{
    FCursor = Value;
    if (HandleAllocated())
        FHost->SetCursor(Value);
}

// The brush follows the colour, and the colour stops coming from the parent.
void TCustomEasyEdit::SetColor(TColor Value)
{
    if (FColor == Value)
        return;
    FColor = Value;
    FBrush->SetColor(Value);
    FParentColor = false;
    Invalidate();
}

// Copies the values into the owned font; its OnChange then runs FontChanged.
void TCustomEasyEdit::SetFont(const TFont& Value) { FFont->Assign(&Value); }

// Skipped while destroying and while no painter exists yet. The painter is reset first, so the
// line-number width, the wrapping, the scroll ranges and the caret size all use the new metrics.
void TCustomEasyEdit::FontChanged(TObject*)
{
    if (FDestroying || !FPainter)
        return;
    FPainter->Reset();
    UpdateLineNumberWidth();
    if (FWordWrap)
        RelayoutLines(0, MaxCoord, true);
    UpdateScrollRanges();
    UpdateRulers();
    UpdateCaretShape();
    Invalidate();
}

void TCustomEasyEdit::ColorsChanged(TObject*) { Invalidate(); }

// ---- properties ----------------------------------------------------------------------------
void TCustomEasyEdit::SetBackground(const TEasyControlBackground& Value) { FBackground->Assign(&Value); }

// Reapplies the current block under the new mode. SelectBlock may then drop it: under bsNone the
// block becomes bmNone and is cleared.
void TCustomEasyEdit::SetBlockSelMode(TEasyBlockSelMode Value)
{
    FBlockSelMode = Value;
    if (FBlockMode != BM::bmNone) {
        TEasyBlockMode mode = FBlockMode;
        NormalizeBlockMode(mode);
        SelectBlock(FBlockRect, mode);
    }
}

void TCustomEasyEdit::SetBorderColor(TColor Value)
{
    if (FBorderColor == Value)
        return;
    FBorderColor = Value;
    Invalidate();
}

void TCustomEasyEdit::SetBorderStyle(TBorderStyle Value)
{
    if (FBorderStyle == Value)
        return;
    FBorderStyle = Value;
    if (HandleAllocated())
        ApplyFrameStyle();
}

void TCustomEasyEdit::SetFlatScrollBars(bool Value)
{
    if (FFlatScrollBars == Value)
        return;
    FFlatScrollBars = Value;
    if (HandleAllocated())
        ApplyFrameStyle();
}

void TCustomEasyEdit::SetColors(const TEasyEditorColors& Value) { FColors->Assign(&Value); }

// nullptr only when the pages are gone or empty, which the constructor rules out until the
// destructor resets FPages.
TEasyPage* TCustomEasyEdit::DefaultPage() const { return FPages && FPages->Count() > 0 ? &FPages->Page(0) : nullptr; }

// Creates page 0 first if needed, so the assignment always has a target.
void TCustomEasyEdit::SetDefaultPage(const TEasyPage& Value)
{
    if (FPages->Count() == 0)
        FPages->Add();
    FPages->Page(0).Assign(&Value);
}

void TCustomEasyEdit::SetGutter(const TEasyEditorGutter& Value) { FGutter->Assign(&Value); }

void TCustomEasyEdit::SetHideSelection(bool Value)
{
    if (FHideSelection == Value)
        return;
    // Repaints only the selected area, not the whole view.
    FHideSelection = Value;
    InvalidateSelection();
}

void TCustomEasyEdit::SetKeyMapping(TEasyKeyMapping Value)
{
    // The list is refilled; a two-stroke state in progress is kept.
    FKeyMapping = Value;
    if (FKeyList)
        FillKeyMap(*FKeyList, FKeyMapping);
}

TEasyLineBreak TCustomEasyEdit::LineBreak() const { return Lines().LineBreak; }

void TCustomEasyEdit::SetLineBreak(TEasyLineBreak Value) { Lines().LineBreak = Value; }

void TCustomEasyEdit::SetLineDivider(const TEasyLineDivider& Value) { FLineDivider->Assign(&Value); }

void TCustomEasyEdit::SetLineNumbers(const TEasyLineNumbers& Value) { FLineNumbers->Assign(&Value); }

void TCustomEasyEdit::SetLineStyles(const TEasyLineStyles& Value) { FLineStyles->Assign(&Value); }

void TCustomEasyEdit::SetLines(const TStrings& Value) { Lines().Assign(&Value); }

void TCustomEasyEdit::SetMargin(const TEasyEditorMargin& Value) { FMargin->Assign(&Value); }

// Negative values become 0. Outside page layout GetMaxWidth returns this value as the horizontal
// range, and the scroll bars are refreshed from it.
void TCustomEasyEdit::SetMaxScrollPos(int Value)
{
    FMaxScrollPos = std::max(Value, 0);
    if (!PageLayout())
        FMaxWidth = 0;
    UpdateScrollRanges();
    UpdateScrollPositions();
}

// Rewraps only when word wrap is on and eoBreakWordsAtMargin changed. The gutter width before and
// after is compared, so both backgrounds are refreshed when the gutter grows or shrinks.
void TCustomEasyEdit::SetOptions(TEasyEditorOptions Value)
{
    if (FOptions == Value)
        return;
    const TEasyEditorOptions old = FOptions;
    const int oldGutter = FGutter->GetPaintWidth();
    FOptions = Value;
    if (FWordWrap && old.Contains(EO::eoBreakWordsAtMargin) != Value.Contains(EO::eoBreakWordsAtMargin))
        RelayoutLines(0, MaxCoord, true);
    UpdateScrollRanges();
    UpdateScrollPositions();
    UpdateLineNumberWidth();
    if (FGutter->GetPaintWidth() != oldGutter) {
        FBackground->Update();
        FGutter->Background().Update();
    }
    Invalidate();
}

void TCustomEasyEdit::SetPageNumFont(const TFont& Value) { FPageNumFont->Assign(&Value); }

void TCustomEasyEdit::SetPageType(TEasyPageType Value)
{
    if (FPageType == Value)
        return;
    FPageType = Value;
    // TopRow and LeftColumn change units between rows and pixels.
    FTopRow = 0;
    FLeftColumn = 0;
    FTotalHeight = 0;
    FMaxWidth = 0;
    // The source's extra flag follows PagesUsed for the new page type.
    EditSource().SetExtraFlag(PagesUsed());
    PageTypeChanged();
}

// The parser, the read-only state and the source options belong to the edit source, not to this
// view, so they affect every view on that source.
void TCustomEasyEdit::SetParser(TCustomEasyParser* Value) { EditSource().SetParser(Value); }

void TCustomEasyEdit::SetPopupWindow(const TEasyPopupWindow& Value) { FPopupWindow->Assign(&Value); }

void TCustomEasyEdit::SetReadOnly(bool Value) { EditSource().SetReadOnly(Value); }

void TCustomEasyEdit::SetRuler(const TEasyEditorRuler& Value) { FRuler->Assign(&Value); }

void TCustomEasyEdit::SetScrollBars(TScrollStyle Value)
{
    if (FScrollBars == Value)
        return;
    FScrollBars = Value;
    UpdateScrollRanges();
    UpdateScrollPositions();
}

void TCustomEasyEdit::SetSourceOptions(TEasySourceOptions Value) { EditSource().SetOptions(Value); }

// The internal source follows the flag only when no external source is attached. Switching on
// pushes the global edit settings at once, if GetSettings returns an instance; it returns nullptr
// while that instance is still being created.
void TCustomEasyEdit::SetUseGlobalSettings(bool Value)
{
    FUseGlobalSettings = Value;
    if (!FExternalSource)
        FInternalSource->SetUseGlobalSettings(Value);
    if (Value)
        if (TEasySettings* settings = GetSettings<TEasyEditSettings>())
            settings->ApplySettingsTo(this);
}

// Keeps the line at the top of the view across the change; page layout keeps its own top. Turning
// wrap on removes srAllowHiddenLines from the source, since the two are not used together. The
// wrap list is then rebuilt from scratch.
void TCustomEasyEdit::SetWordWrap(bool Value)
{
    if (FWordWrap == Value)
        return;
    const bool paged = PageLayout();
    int line = 0;
    if (!paged)
        line = std::min(RowStartPos(FTopRow).Y, std::max(GetLineCount() - 1, 0));
    FWordWrap = Value;
    if (Value) {
        TCustomEasyEditSource& s = EditSource();
        if (s.HasOption(SO::srAllowHiddenLines))
            s.SetOptions(s.Options() - TEasySourceOptions{SO::srAllowHiddenLines});
    }
    FWrapList->Clear();
    RelayoutLines(0, MaxCoord, true);
    if (!paged)
        ScrollToRow(RowOfPos({0, line}, 0));
    Invalidate();
    UpdateScrollRanges();
    UpdateScrollPositions();
}

// Stores the flag and, with a live window, recomputes the ranges that depend on it.
void TCustomEasyEdit::SetHideScrollBars(bool Value)
{
    FHideScrollBars = Value;
    if (HandleAllocated()) {
        UpdateScrollRanges();
        UpdateScrollPositions();
    }
}

// Hiding while focused replaces the caret with a zero-size one, so a caret still exists but shows
// nothing.
void TCustomEasyEdit::SetHideCaret(bool Value)
{
    if (FHideCaret == Value)
        return;
    FHideCaret = Value;
    if (!HandleAllocated())
        return;
    if (Value) {
        if (Focused()) {
            if (FCaretCreated)
                FHost->DestroyCaret();
            FHost->CreateCaret(0, 0);
            FCaretSize = {0, 0};
            FCaretCreated = true;
            FHost->ShowCaret();
        }
        UpdateCaretShape();
    } else if (FCaretCreated) {
        FHost->HideCaret();
        FHost->DestroyCaret();
        FCaretCreated = false;
    }
}

// ---- source attachment ---------------------------------------------------------------------
void TCustomEasyEdit::SetEditSource(TCustomEasyEditSource* Value)
{
    // Rejects a source of the wrong class with an error naming the class that is expected.
    if (Value && !FClasses.EditSource.IsInstance(Value))
        throw EEasyEditError(Format("The instance of %s expected", {FClasses.EditSource.Name}));
    // Passing the internal source means no external source.
    if (Value == FInternalSource.get())
        Value = nullptr;
    if (Value == FExternalSource)
        return;
    // Stops listening to the source in use, whether external or internal, before switching, so a
    // view never listens to two sources.
    if (FExternalSource)
        DetachSource(*FExternalSource);
    else
        FInternalSource->RemoveListener(&TCustomEasyEdit::SourceChanged, this);
    FExternalSource = Value;
    if (Value)
        AttachSource(*Value);
    else
        FInternalSource->AddListener(&TCustomEasyEdit::SourceChanged, this);
    // Resets the layout caches and rebuilds every row from the new source.
    EditSourceReplaced();
}

// Listens to the source, sets its extra flag from the page type, and becomes its active editor
// only when it has none. FreeNotification makes Notification run when the source is removed. Word
// wrap removes hidden lines here too.
void TCustomEasyEdit::AttachSource(TCustomEasyEditSource& Source)
{
    Source.AddListener(&TCustomEasyEdit::SourceChanged, this);
    Source.SetExtraFlag(PagesUsed());
    if (!EasyActiveEditor(Source))
        SetEasyActiveEditor(Source, this);
    FreeNotification(&Source);
    if (FWordWrap && Source.HasOption(SO::srAllowHiddenLines))
        Source.SetOptions(Source.Options() - TEasySourceOptions{SO::srAllowHiddenLines});
}

// The reverse of AttachSource. The active-editor entry is cleared only if it names this view.
void TCustomEasyEdit::DetachSource(TCustomEasyEditSource& Source)
{
    Source.RemoveListener(&TCustomEasyEdit::SourceChanged, this);
    Source.SetExtraFlag(false);
    if (EasyActiveEditor(Source) == this)
        SetEasyActiveEditor(Source, nullptr);
    RemoveFreeNotification(&Source);
}

void TCustomEasyEdit::EditSourceReplaced()
{
    FLongestLine = -1;
    FDirtyFirst = FDirtyLast = -1;
    FWrapList->Clear();
    FTotalHeight = 0;
    RelayoutLines(0, MaxCoord, true);
    UpdateLineNumberWidth();
    PagesChanged(0);
    UpdateScrollRanges();
    UpdateScrollPositions();
    Invalidate();
}

// ---- virtual operations --------------------------------------------------------------------
void TCustomEasyEdit::AssignText(TCustomEasyEdit& Source, bool SelectionOnly)
{
    // With SelectionOnly the other editor's selected text becomes the whole text; otherwise its
    // lines are copied.
    if (SelectionOnly)
        Lines().SetText(Source.SelText());
    else
        Lines().Assign(&Source.Lines());
}

// Appends one row that covers characters StartChar to EndChar of Line.
void TCustomEasyEdit::AddWrapRow(int Line, int StartChar, int EndChar)
{
    TEasyWrapRow row;
    row.Line = Line;
    row.StartChar = StartChar;
    row.EndChar = EndChar;
    FWrapList->Add(row);
}

// Kinds 0 to 3 have built-in marks and any other kind gets 0; OnGetFormattingMark may replace any
// of them. RowCount adds one row only when the mark for kind 3 is not 0.
char TCustomEasyEdit::GetFormattingMark(uint8_t Kind)
{
    char mark = 0;
    switch (Kind) {
    case 0: mark = static_cast<char>(183); break;
    case 1: mark = static_cast<char>(187); break;
    case 2: mark = static_cast<char>(182); break;
    case 3: mark = '_'; break;
    default: break;
    }
    if (OnGetFormattingMark)
        OnGetFormattingMark(this, Kind, mark);
    return mark;
}

void TCustomEasyEdit::DoSourceChanged(TEasyEditSourceStates States)
{
    if (OnSourceChanged)
        OnSourceChanged(this, States);
}

void TCustomEasyEdit::DoSelectionChanged()
{
    UpdateBracketHighlight();
    UpdateRulers();
    if (OnSelectionChanged)
        OnSelectionChanged(this);
}

void TCustomEasyEdit::DoBeforeInsertPopup(std::string& S)
{
    if (OnBeforeInsertPopup)
        OnBeforeInsertPopup(this, S);
}

void TCustomEasyEdit::DoGutterClick(int Line, int Index)
{
    // The folding buttons (images 12 and 13) collapse an expanded block start and expand a collapsed one.
    if (HiddenLinesUsed() && (Index == 12 || Index == 13) && Line >= 0 && Line < GetLineCount()) {
        // The toggle happens before OnGutterClick, so the handler sees the new folding state.
        if (Lines().IsLineCollapsed(Line))
            Lines().SetLineExpanded(Line, true);
        else if (Lines().IsLineExpanded(Line))
            Lines().SetLineCollapsed(Line, true);
    }
    if (OnGutterClick)
        OnGutterClick(this, Line, Index);
}

void TCustomEasyEdit::DoGutterDblClick(int Line, int Index)
{
    if (OnGutterDblClick)
        OnGutterDblClick(this, Line, Index);
}

void TCustomEasyEdit::DoScroll(bool Vertical, int Code)
{
    if (OnScroll)
        OnScroll(this, Vertical, Code);
}

void TCustomEasyEdit::DoScrollHint(int Line, int Page, std::string& S)
{
    if (OnScrollHint)
        OnScrollHint(this, Line, Page, S);
}

void TCustomEasyEdit::DoGetDrawStyle(int Line, int Char, uint16_t& Style)
{
    if (OnGetDrawStyle)
        OnGetDrawStyle(this, Line, Char, Style);
}

// The handler sees a 16-bit style; the value is narrowed on the way in and widened back on the way
// out.
void TCustomEasyEdit::GetDrawStyle(int Line, int Char, int& Style)
{
    uint16_t s = static_cast<uint16_t>(Style);
    DoGetDrawStyle(Line, Char, s);
    Style = s;
}

// ---- the view as the painter sees it ------------------------------------------------------
std::string TCustomEasyEdit::LineText(int Line) const
{
    // Empty for a line outside the text.
    const TCustomEasyEditSource& s = EditSource();
    return Line >= 0 && Line < s.LineCount() ? s.Strings().Get(Line) : std::string();
}

// Gives a view of the stored text when no tab widening applies. Otherwise it gives a copy kept in
// FLineViewBuffer, which the next call overwrites, so the view is valid only until then.
std::string_view TCustomEasyEdit::LineView(int Line) const
{
    const TCustomEasyEditSource& s = EditSource();
    if (Line < 0 || Line >= s.LineCount())
        return {};
    // The source's hook changes only lines with tabs, and those only with srUseTab.
    const std::string_view raw = s.Strings().RawView(Line);
    if (!s.HasOption(SO::srUseTab) || !s.Strings().HasTab(Line))
        return raw;
    FLineViewBuffer = s.Strings().Get(Line);
    return FLineViewBuffer;
}

bool TCustomEasyEdit::SourceLiveSpell() const { return EditSource().SpellActive(); }

bool TCustomEasyEdit::SourceHighlightUrls() const { return EditSource().HasOption(SO::srHighlightUrls); }

bool TCustomEasyEdit::SourceUseTab() const { return EditSource().HasOption(SO::srUseTab); }

// The identity when tabs are not widened or the line does not exist; otherwise a display column is
// mapped to a stored character index through the tab-stop list.
int TCustomEasyEdit::DisplayToChar(int Line, int Column) const
{
    TCustomEasyEditSource& s = EditSource();
    if (!s.HasOption(SO::srUseTab) || Line < 0 || Line >= s.LineCount())
        return Column;
    int offset = 0, width = 0;
    return s.TabStopList().DisplayToChar(s.Strings().RawView(Line), Column, offset, width);
}

// Empty when no parser, live spelling or URL marking is active, or when the line has no values.
// The line is parsed before its values are read.
TEasyCharData TCustomEasyEdit::LineTokenView(int Line) const
{
    TCustomEasyEditSource& s = EditSource();
    if (Line < 0 || Line >= s.LineCount())
        return {};
    if (!s.Parser() && !s.SpellActive() && !s.UrlMarkingActive())
        return {};
    s.ParseLine(Line);
    const TEasyCharData data = s.Strings().GetCharData(Line);
    if (data.empty())
        return {};
    if (!s.HasOption(SO::srUseTab) || !s.Strings().HasTab(Line))
        return data;
    const std::string_view raw = s.Strings().RawView(Line);
    // The painter reads the text with tabs widened: each tab's value spreads over its columns.
    // (Not through LineView: a caller may hold the view it gave.)
    const size_t shown = s.Strings().Get(Line).size();
    FExpandedTokens.clear();
    FExpandedTokens.reserve(shown);
    const TTabStopList& stops = s.TabStopList();
    // Each stored character's value is repeated over the columns it takes when shown. For "a\tb"
    // with values 1,2,3, if NextTabStop(1) is 8, 'a' gives one 1, the tab gives seven 2s and 'b'
    // one 3. Characters without a value get EasyNoToken, and the result is never longer than the
    // shown line.
    for (size_t i = 0; i < raw.size() && FExpandedTokens.size() < shown; ++i) {
        const uint16_t value = i < data.size() ? data[i] : EasyNoToken;
        size_t width = 1;
        if (raw[i] == '\t') {
            const int col = static_cast<int>(FExpandedTokens.size());
            width = static_cast<size_t>(std::max(stops.NextTabStop(col) - col, 1));
        }
        FExpandedTokens.insert(FExpandedTokens.end(), std::min(width, shown - FExpandedTokens.size()), value);
    }
    // Points into FExpandedTokens, so the next call invalidates it.
    return {FExpandedTokens.data(), FExpandedTokens.size()};
}

// The copy is made before the swap, so this also works when the view points into FExpandedTokens
// itself. The returned pointer is valid until the next call of this method or of LineTokenView.
const std::vector<uint16_t>* TCustomEasyEdit::LineTokens(int Line) const
{
    const TEasyCharData data = LineTokenView(Line);
    if (data.empty())
        return nullptr;
    // A view of the store's values is copied; widened values are here already.
    std::vector<uint16_t> values = data.ToVector();
    FExpandedTokens.swap(values);
    return &FExpandedTokens;
}

bool TCustomEasyEdit::HighlightedBrackets(TPoint& First, TPoint& Second) const
{
    // No pair is reported unless both brackets were found.
    if (FBracketOpen.X < 0 || FBracketClose.X < 0)
        return false;
    First = FBracketOpen;
    Second = FBracketClose;
    return true;
}

bool TCustomEasyEdit::HiddenLinesUsed() const { return EditSource().HasOption(SO::srAllowHiddenLines); }

// Skips hidden lines only when the source allows them; otherwise lines and visible rows are the
// same numbers.
int TCustomEasyEdit::LineToVisible(int Line) const
{
    return HiddenLinesUsed() ? EditSource().Strings().LineToRow(Line) : Line;
}

int TCustomEasyEdit::VisibleToLine(int Index) const
{
    return HiddenLinesUsed() ? EditSource().Strings().RowToLine(Index) : Index;
}

int TCustomEasyEdit::HorzRulerHeight() const
{
    const TEasyRuler* r = FRuler ? FRuler->HorzRuler() : nullptr;
    return r ? r->Height() : 0;
}

int TCustomEasyEdit::VertRulerWidth() const
{
    const TEasyRuler* r = FRuler ? FRuler->VertRuler() : nullptr;
    return r ? r->Width() : 0;
}

// Falls back to 8 pixels without a painter and is never below 1, so callers can divide by it.
int TCustomEasyEdit::PainterCharWidth() const { return FPainter ? std::max(FPainter->GetCharWidth(), 1) : 8; }

void TCustomEasyEdit::RulersChanged()
{
    // Skipped during destruction; otherwise the scroll ranges and the rulers follow the new ruler
    // sizes.
    if (Destroying())
        return;
    UpdateScrollRanges();
    UpdateRulers();
}

int TCustomEasyEdit::PainterColumnToPixel(int Column) const { return FPainter ? FPainter->ColumnToPixel(Column) : 0; }

int TCustomEasyEdit::PainterLineHeight() const { return FPainter ? std::max(FPainter->GetLineHeight(), 1) : 1; }

int TCustomEasyEdit::PainterCalcLinesInRect(TPoint StartPos, const TRect& R, int& EndChar)
{
    return FPainter->CalcLinesInRect(StartPos, R, EndChar);
}

int TCustomEasyEdit::PainterTextHeight(int StartLine, int StartChar, int EndLine, int EndChar)
{
    const int count = GetLineCount();
    if (count == 0 || StartLine >= count)
        return 0;
    EndLine = std::min(EndLine, count - 1);
    int rows;
    if (IsFormattedText() && FWordWrap) {
        // Rows of their own heights: from the first row's top to the last row's bottom.
        const int first = RowOfPos({StartChar, StartLine}, 0);
        const int last = RowOfPos({EndChar == MaxCoord ? MaxCoord : EndChar, EndLine}, 1);
        int64_t h = 0;
        for (int row = first; row <= last; ++row)
            h += std::max(FPainter->GetRowHeightAt(-1, row), 1);
        return Sat(h);
    }
    if (FWordWrap) {
        const int first = RowOfPos({StartChar, StartLine}, 0);
        const int last = RowOfPos({EndChar == MaxCoord ? MaxCoord : EndChar, EndLine}, 1);
        rows = last - first + 1;
    } else {
        rows = LineToVisible(EndLine) - LineToVisible(StartLine) + 1;
    }
    return Sat(int64_t{std::max(rows, 0)} * std::max(FPainter->GetRowHeight(), 1));
}

// With wrapping, the slice of the line that the wrap row covers; an EndChar of MaxCoord means up
// to the end of the line. A row covering characters 10 to 20 of a 30-character line gives
// substr(10, 10). Without wrapping, the whole visible line.
std::string TCustomEasyEdit::RowText(int Row) const
{
    if (FWordWrap && Row >= 0 && Row < FWrapList->Count()) {
        const TEasyWrapRow& r = FWrapList->Items(Row);
        const std::string text = LineText(r.Line);
        const size_t from = std::min(static_cast<size_t>(std::max(r.StartChar, 0)), text.size());
        const size_t to = r.EndChar == MaxCoord ? text.size() : std::min(static_cast<size_t>(std::max(r.EndChar, 0)), text.size());
        return text.substr(from, to > from ? to - from : 0);
    }
    return LineText(VisibleToLine(Row));
}

int TCustomEasyEdit::TextToRow(TPoint Pos) const { return RowOfPos(Pos, 0); }

// The selection and the search match are repainted through the same block repaint, the match
// always as a stream block.
void TCustomEasyEdit::InvalidateSelection() { RepaintBlock(FBlockRect, FBlockMode); }

void TCustomEasyEdit::InvalidateSearchMatch() { RepaintBlock(FMatchRect, BM::bmStream); }

bool TCustomEasyEdit::SearchMatchEmpty() const { return IsBlockEmpty(FMatchRect, BM::bmStream); }

// Called when the start of the text moves. It rewraps when wrapping, refreshes the background,
// ranges and caret, then repaints.
void TCustomEasyEdit::UpdateTextStart()
{
    if (FDestroying || !FPainter)
        return;
    if (FWordWrap)
        RelayoutLines(0, MaxCoord, true);
    FBackground->Update();
    UpdateScrollRanges();
    UpdateCaretPos();
    Invalidate();
}

// ---- geometry -------------------------------------------------------------------------------
int TCustomEasyEdit::TopOffset() const
{
    // The horizontal ruler takes room at the top only outside page layout.
    return FRuler && FRuler->HorzRulerShown() && !PageLayout() ? HorzRulerHeight() : 0;
}

// Adds up the gutter's paint width, the line-number column unless the numbers are painted on the
// gutter, the gutter indent when the gutter is painted, and one image width for collapse buttons
// when hidden lines are used and the buttons are not on the gutter.
int TCustomEasyEdit::GutterWidth() const
{
    if (!FGutter || !FLineNumbers)
        return 0;
    int64_t w = FGutter->GetPaintWidth();
    const bool onGutter = FLineNumbers->Options().Contains(TEasyLineNumbersOption::lnPaintOnGutter) &&
                          HasOption(EO::eoPaintGutter);
    if (FLineNumbers->Visible() && !onGutter)
        w += FLineNumberWidth;
    if (HasOption(EO::eoPaintGutter))
        w += FGutter->Indent();
    if (HiddenLinesUsed() && !HasOption(EO::eoCollapseButtonOnGutter))
        w += FGutter->Images().Width();
    return Sat(std::max<int64_t>(w, 0));
}

int TCustomEasyEdit::TextLeftOffset() const
{
    int w = GutterWidth();
    // The vertical ruler widens the left offset outside page layout only, with a saturating add.
    if (FRuler && FRuler->VertRulerShown() && !PageLayout())
        w = EasySatAdd(w, VertRulerWidth());
    return w;
}

// Counts lines, or wrap rows if there are more of them, minus hidden lines, plus one row when
// formatting marks are painted and kind 3 has a mark. For example, 100 lines with 5 hidden and
// that mark give 96.
int TCustomEasyEdit::RowCount()
{
    int64_t n = GetLineCount();
    if (FWordWrap)
        n = std::max<int64_t>(n, FWrapList->Count());
    if (HiddenLinesUsed())
        n -= EditSource().Strings().HiddenCount();
    if (HasOption(EO::eoPaintFormattingMarks) && GetFormattingMark(3) != 0)
        ++n;
    return Sat(std::max<int64_t>(n, 0));
}

int TCustomEasyEdit::LastRow() { return std::max(RowCount() - 1, 0); }

// Asks the painter how many rows fit in the text area; the result is at least 1, so paging always
// moves. In page layout the area starts at the left edge.
int TCustomEasyEdit::VisibleRows()
{
    const int left = PageLayout() ? 0 : TextLeftOffset();
    TSize size;
    FPainter->GetVisibleSize({left, TopOffset(), ClientWidth(), ClientHeight()}, size);
    return std::max(size.cy, 1);
}

int TCustomEasyEdit::VisibleColumns()
{
    const int left = PageLayout() ? 0 : TextLeftOffset();
    TSize size;
    FPainter->GetVisibleSize({left, TopOffset(), ClientWidth(), ClientHeight()}, size);
    return std::max(size.cx, 1);
}

int TCustomEasyEdit::RowOfPos(TPoint Pos, uint8_t Side) const
{
    if (FWordWrap) {
        const int count = GetLineCount();
        if (Pos.Y >= count && count > 0) {
            // Rows below the text count one per line.
            FWrapList->RequestRows(count - 1, false);
            return Sat(int64_t{FWrapList->Count()} + (int64_t{Pos.Y} - count));
        }
        TPoint r;
        FWrapList->TextToWrapPos(Pos, Side != 0, r);
        return r.Y;
    }
    return LineToVisible(Pos.Y);
}

// For empty text with no wrap rows the row number is returned as a line, so callers still get a
// position.
TPoint TCustomEasyEdit::RowStartPos(int Row) const
{
    if (FWordWrap) {
        if (FWrapList->Count() == 0 && GetLineCount() == 0)
            return {0, Row};
        TPoint p;
        FWrapList->WrapToTextPosBeyond({0, Row}, p);
        return p;
    }
    return {0, VisibleToLine(Row)};
}

int TCustomEasyEdit::PosToRow(TPoint Pos, uint8_t Side) { return RowOfPos(Pos, Side); }

TPoint TCustomEasyEdit::RowToPos(int Row) { return RowStartPos(Row); }

// Keeps the column for positions below the text and for unwrapped text; with wrapping, the wrap
// list converts both column and row.
TPoint TCustomEasyEdit::TextToDisplay(TPoint Pos, uint8_t Side)
{
    if (FWordWrap) {
        const int count = GetLineCount();
        if (Pos.Y >= count && count > 0)
            return {Pos.X, RowOfPos(Pos, Side)};
        TPoint r;
        FWrapList->TextToWrapPos(Pos, Side != 0, r);
        return r;
    }
    return {Pos.X, LineToVisible(Pos.Y)};
}

TPoint TCustomEasyEdit::GetDisplayCaretPos() { return TextToDisplay(GetCaretPos(), FCaretSide); }

// Moves the caret in the source, not in the view; the view follows when the source notifies it.
void TCustomEasyEdit::SetCaretPos(TPoint Pos) { EditSource().SetCaret(Pos.X, Pos.Y); }

// In page layout, the page that holds the caret, clamped to the existing pages; otherwise page 0.
TEasyPage* TCustomEasyEdit::GetCurrentPage()
{
    if (PagesUsed() && FPages->Count() > 0) {
        const int index = FPages->FindPage(GetCaretPos(), true);
        return &FPages->Page(std::clamp(index, 0, FPages->Count() - 1));
    }
    return DefaultPage();
}

// FConvertSide holds Side only for the length of this call; the restore object puts the old value
// back even if an exception is thrown.
void TCustomEasyEdit::TextToClient(TPoint Pos, uint8_t Side, TPoint& Point)
{
    const uint8_t oldSide = FConvertSide;
    FConvertSide = Side;
    struct TRestore {
        uint8_t& S;
        uint8_t V;
        ~TRestore() { S = V; }
    } restore{FConvertSide, oldSide};
    TPoint p;
    // In page layout the painter places the point relative to the page's first character, and the
    // point is then moved by the page's paint rectangle. Otherwise it is placed relative to the
    // top row and moved by the text offset minus the scrolled pixels.
    if (PageLayout() && FPages->Count() > 0) {
        const int index = std::clamp(FPages->FindPage(Pos, true), 0, FPages->Count() - 1);
        TEasyPage& page = FPages->Page(index);
        FPainter->PosToPoint(Pos, {page.StartChar, page.StartLine}, p);
        TRect r;
        page.GetPaintRect(true, false, r);
        if (p.X != MaxCoord)
            p.X = EasySatAdd(p.X, r.Left);
        if (p.Y != MaxCoord)
            p.Y = EasySatAdd(p.Y, r.Top);
    } else {
        TPoint top = FWordWrap ? RowStartPos(FTopRow) : TPoint{0, FTopRow};
        FPainter->PosToPoint(Pos, top, p);
        if (p.X != MaxCoord)
            p.X = EasySatAdd(p.X, Sat(int64_t{TextLeftOffset()} - FPainter->ColumnToPixel(FLeftColumn)));
    }
    if (p.Y != MaxCoord)
        p.Y = EasySatAdd(p.Y, TopOffset());
    Point = p;
}

// A const shortcut that converts with side 0.
TPoint TCustomEasyEdit::TextToClient(TPoint Pos) const
{
    TPoint p;
    const_cast<TCustomEasyEdit*>(this)->TextToClient(Pos, 0, p);
    return p;
}

// Returns 1 when the point lies beyond the text, below the last line or past the end of its line
// or wrap row, and 0 otherwise. Pos receives the nearest text position either way.
uint8_t TCustomEasyEdit::ClientToTextPos(TPoint Point, uint8_t Side, TPoint& Pos)
{
    const uint8_t oldSide = FConvertSide;
    FConvertSide = Side;
    struct TRestore {
        uint8_t& S;
        uint8_t V;
        ~TRestore() { S = V; }
    } restore{FConvertSide, oldSide};
    int x = Point.X;
    // A y of MaxCoord is kept as it is; any other y loses the ruler height.
    int y = Point.Y == MaxCoord ? MaxCoord : Sat(int64_t{Point.Y} - TopOffset());
    if (PageLayout() && FPages->Count() > 0) {
        // In page layout FTopRow is in pixels, so the page is found from the document y, and the
        // point is clamped into that page's paint rectangle before conversion.
        const int index = std::clamp(FPages->FindPage({0, Sat(int64_t{std::max(y, 0)} + FTopRow)}, false), 0,
                                     FPages->Count() - 1);
        TEasyPage& page = FPages->Page(index);
        TRect r;
        page.GetPaintRect(true, false, r);
        y = std::min(y, r.Bottom - 1);
        x = std::min(x, r.Right - 1);
        x = Sat(int64_t{x} - r.Left);
        y = std::max(0, Sat(int64_t{y} - r.Top));
        const int limit = std::max(Sat(int64_t{r.Bottom} - r.Top), 1);
        FPainter->PointToPos({x, y}, {page.StartChar, page.StartLine}, Pos, limit);
    } else {
        if (x != MaxCoord)
            x = Sat(int64_t{x} - TextLeftOffset() + FPainter->ColumnToPixel(FLeftColumn));
        const TPoint origin = FWordWrap ? RowStartPos(FTopRow) : TPoint{0, VisibleToLine(FTopRow)};
        FPainter->PointToPos({x, y}, origin, Pos);
    }
    const int count = GetLineCount();
    if (Pos.Y < 0 || Pos.Y >= count)
        return 1;
    if (FWordWrap) {
        const int row = RowOfPos(Pos, Side);
        if (row >= 0 && row < FWrapList->Count()) {
            const TEasyWrapRow& r = FWrapList->Items(row);
            if (r.EndChar == MaxCoord)
                return Pos.X > EditSource().LineLength(Pos.Y) ? 1 : 0;
            return Pos.X > r.EndChar ? 1 : 0;
        }
    }
    return Pos.X > EditSource().LineLength(Pos.Y) ? 1 : 0;
}

// ---- caret -----------------------------------------------------------------------------------
void TCustomEasyEdit::CreateSystemCaret()
{
    if (!HandleAllocated())
        return;
    TSize size;
    if (!FHideCaret)
        FPainter->GetCaretSize(size);
    FHost->CreateCaret(size.cx, size.cy);
    FCaretSize = size;
    FCaretCreated = true;
}

void TCustomEasyEdit::DestroySystemCaret()
{
    if (FCaretCreated && FHost)
        FHost->DestroyCaret();
    FCaretCreated = false;
}

// Needs a visible, created caret in a focused live window. A caret over the ruler or the gutter is
// parked off the window: with a line height of 16 it goes to (-32, -32).
void TCustomEasyEdit::UpdateCaretPos()
{
    if (FHideCaret || !FCaretCreated || !HandleAllocated() || !Focused())
        return;
    TPoint p;
    TextToClient(GetCaretPos(), FCaretSide, p);
    const int left = PageLayout() ? VertRulerWidth() : TextLeftOffset();
    if (p.X == MaxCoord || p.Y == MaxCoord || p.Y < TopOffset() || p.X < left) {
        // Over the ruler or the gutter: out of the window.
        const int h = PainterLineHeight();
        p = {-2 * h, -2 * h};
    }
    FHost->SetCaretPos(p.X, p.Y);
}

// Recreates the caret only when its size changed or none exists, and returns true when it did. The
// old caret is hidden before being destroyed, and the new one is placed before it is shown.
bool TCustomEasyEdit::UpdateCaretShape()
{
    if (FHideCaret || !HandleAllocated() || !FEnabled || !Focused())
        return false;
    TSize size;
    FPainter->GetCaretSize(size);
    if (FCaretCreated && size == FCaretSize)
        return false;
    if (FCaretCreated)
        FHost->HideCaret();
    DestroySystemCaret();
    CreateSystemCaret();
    UpdateCaretPos();
    FHost->ShowCaret();
    return true;
}

// Focus makes this view the active editor of its source and shows a caret unless hidden. Losing
// focus destroys the caret. Repaints the whole view if the current line is highlighted; otherwise
// it repaints the selection only when active and inactive selection colours differ.
void TCustomEasyEdit::FocusChanged(bool AFocused)
{
    if (FDestroying)
        return;
    if (AFocused) {
        SetEasyActiveEditor(EditSource(), this);
        if (!FHideCaret) {
            CreateSystemCaret();
            FHost->ShowCaret();
            UpdateCaretPos();
        }
    } else {
        if (FCaretCreated && FHost)
            FHost->HideCaret();
        DestroySystemCaret();
    }
    if (FLineDivider->Options().Contains(TEasyLineDividerOption::ldHighlightCurrentLine))
        Invalidate();
    else if (FBlockMode != BM::bmNone && (FColors->SelColor() != FColors->InActiveSelColor() ||
                                          FColors->SelBackColor() != FColors->InActiveSelBackColor()))
        InvalidateSelection();
    // OnEnter on focus, OnExit on losing it, each only if set.
    if (AFocused ? static_cast<bool>(OnEnter) : static_cast<bool>(OnExit))
        (AFocused ? OnEnter : OnExit)(this);
}

// ---- scrolling --------------------------------------------------------------------------------
bool TCustomEasyEdit::VertBarEnabled() const
{
    return FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth;
}

bool TCustomEasyEdit::HorzBarEnabled() const
{
    return FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth;
}

void TCustomEasyEdit::SetTopRow(int Value)
{
    FTopRow = Value;
    // With hidden scroll bars outside page layout the top row stops where the last row fills the
    // bottom: 100 rows with 20 visible allow top rows up to 80.
    if (FHideScrollBars && !PageLayout())
        FTopRow = std::min(FTopRow, std::max(LastRow() - VisibleRows() + 1, 0));
    FTopRow = std::max(FTopRow, 0);
    TCustomEasyEditSource& s = EditSource();
    // A parser carries state from line to line: it runs ahead of the top row. Without one, each
    // line is marked when it is read.
    if (s.Parser()) {
        int line = FTopRow;
        if (PageLayout()) {
            const int index = FPages->Count() > 0 ? FPages->FindPage({0, FTopRow}, false) : 0;
            line = index >= 0 && index < FPages->Count() ? FPages->Page(index).StartLine : 0;
        } else if (FWordWrap) {
            line = RowStartPos(FTopRow).Y;
        } else {
            line = VisibleToLine(FTopRow);
        }
        // The source is parsed up to 256 lines below the top line, or to its last line, and only
        // if it has not got that far yet.
        const int target = std::min(EasySatAdd(line, 256), std::max(s.LineCount() - 1, 0));
        if (target >= s.ParsedCount)
            s.ParseUpTo(target);
    }
    UpdateRulers();
}

// Negative columns become 0.
void TCustomEasyEdit::SetLeftColumn(int Value) { FLeftColumn = std::max(Value, 0); }

void TCustomEasyEdit::LimitTopRow()
{
    // Moves the top row back when hiding scroll bars would leave empty rows below the text; this
    // does not apply in page layout.
    if (!FHideScrollBars || PageLayout())
        return;
    const int limit = std::max(LastRow() - VisibleRows() + 1, 0);
    if (FTopRow > limit)
        ScrollToRow(limit);
}

// Negative rows become 0, and the current row does nothing. The top row is set first, then the
// picture is scrolled from the old top, then the bars and the caret follow.
void TCustomEasyEdit::ScrollToRow(int Row)
{
    Row = std::max(Row, 0);
    if (Row == FTopRow)
        return;
    const int oldTop = FTopRow;
    SetTopRow(Row);
    ScrollWindowFrom(FLeftColumn, oldTop);
    UpdateScrollPositions();
    UpdateCaretPos();
}

// Same order as ScrollToRow; the rulers follow the new column too.
void TCustomEasyEdit::ScrollToColumn(int Column)
{
    Column = std::max(Column, 0);
    if (Column == FLeftColumn)
        return;
    const int oldLeft = FLeftColumn;
    SetLeftColumn(Column);
    ScrollWindowFrom(oldLeft, FTopRow);
    UpdateScrollPositions();
    UpdateCaretPos();
    UpdateRulers();
}

void TCustomEasyEdit::ScrollWindowFrom(int OldLeft, int OldTop)
{
    // A finished page move leaves PageMoveActive set for the next one; only a running move skips this.
    if (FPageMoveRunning != 0 || !HandleAllocated())
        return;
    // Nothing moved, so nothing to scroll.
    if (OldLeft == FLeftColumn && OldTop == FTopRow)
        return;
    // A background image, or a move on both axes at once, cannot be shifted, so the whole view is
    // repainted.
    if (FBackground->HasBackground() || (OldLeft != FLeftColumn && OldTop != FTopRow)) {
        Invalidate();
        return;
    }
    // In page layout both distances are pixels already. Otherwise columns go through the painter;
    // plain rows are multiplied by the row height, so moving the top from row 10 to 12 at 16
    // pixels gives dy = -32.
    int64_t dx, dy;
    if (PageLayout()) {
        dx = int64_t{OldLeft} - FLeftColumn;
        dy = int64_t{OldTop} - FTopRow;
    } else {
        dx = int64_t{FPainter->ColumnToPixel(OldLeft)} - FPainter->ColumnToPixel(FLeftColumn);
        if (IsFormattedText()) {
            // Rows differ in height: the distance between the two top rows.
            TPoint p;
            FPainter->PosToPoint(RowStartPos(OldTop), RowStartPos(FTopRow), p);
            dy = p.Y;
        } else {
            dy = (int64_t{OldTop} - FTopRow) * std::max(FPainter->GetRowHeight(), 1);
        }
    }
    const int cw = ClientWidth(), ch = ClientHeight();
    // Moves of less than half the client size shift the picture and repaint only what is
    // uncovered; bigger moves repaint everything. A vertical shift takes in the gutter; a
    // horizontal one only the text area.
    if (std::llabs(dx) < cw / 2 && std::llabs(dy) < ch / 2) {
        const int top = TopOffset();
        const TRect area = dy != 0 ? TRect{0, top, cw, ch} : TRect{TextLeftOffset(), top, cw, ch};
        FHost->ScrollRect(static_cast<int>(dx), static_cast<int>(dy), area);
        FHost->Update();
        const int gutter = GutterWidth();
        // A gutter with a background or a non-solid brush would be wrong after shifting, so it is
        // repainted.
        if (dy != 0 && !PageLayout() && gutter > 0 &&
            (FGutter->Background().HasBackground() || FGutter->Brush().Style() != TBrushStyle::bsSolid))
            InvalidateRect({0, top, gutter, ch}, false);
    } else {
        Invalidate();
    }
}

int TCustomEasyEdit::GetTotalHeight()
{
    if (!PageLayout() || FPages->Count() == 0)
        return 0;
    if (FTotalHeight > 0)
        return FTotalHeight;
    const int valid = std::clamp(FPages->ValidCount(), 1, FPages->Count());
    TEasyPage& last = FPages->Page(valid - 1);
    const int64_t bottom = int64_t{last.Top} + last.Height;
    const int count = GetLineCount();
    const bool complete = last.EndLine >= count - 1 && valid == FPages->Count();
    if (complete) {
        FTotalHeight = Sat(bottom);
        return FTotalHeight;
    }
    // Not all pages are laid out: scale by the lines covered so far.
    const int lastLine = std::max(last.EndLine == EasyMaxInt ? count : last.EndLine, 1);
    return Sat(std::max<int64_t>(bottom, MulDiv(Sat(bottom), count, lastLine)));
}

// Outside page layout this is MaxScrollPos. In page layout it is the widest page plus its left
// offset on both sides, cached after the first computation.
int TCustomEasyEdit::GetMaxWidth()
{
    if (!PageLayout())
        return FMaxScrollPos;
    if (FMaxWidth > 0)
        return FMaxWidth;
    int64_t widest = 0;
    for (int i = 0; i < FPages->Count(); ++i) {
        const TEasyPage& p = FPages->Page(i);
        widest = std::max(widest, int64_t{p.GetPixelSize().cx} + 2 * int64_t{p.GetLeftOffset()});
    }
    FMaxWidth = Sat(widest);
    return FMaxWidth;
}

void TCustomEasyEdit::UpdateScrollRanges()
{
    if (!HandleAllocated() || !FPainter)
        return;
    // A page of -1 means no page size: the range is 0 to max. Otherwise the range grows to at
    // least one page. A disabled bar gets a range of 0 to -1.
    auto apply = [&](TScrollBarKind bar, int max, int page) {
        FHost->SetScrollRange(bar, 0, page < 0 ? max : std::max(max, page), page);
    };
    if (!VertBarEnabled()) {
        apply(TScrollBarKind::sbVertical, -1, -1);
    } else if (!PageLayout()) {
        const int max = LastRow();
        int page = VisibleRows();
        // With hidden scroll bars, a text that fits in the view gets no page size.
        if (FHideScrollBars && page > max)
            page = -1;
        apply(TScrollBarKind::sbVertical, max, page);
    } else {
        apply(TScrollBarKind::sbVertical, GetTotalHeight(), ClientHeight());
    }
    if (!HorzBarEnabled()) {
        apply(TScrollBarKind::sbHorizontal, -1, -1);
    } else if (!PageLayout()) {
        int max = GetMaxWidth();
        int page = VisibleColumns();
        if (FHideScrollBars) {
            // A wrapped text needs no horizontal range, except when words break at a margin that
            // is wider than the client area; the range is then the margin's width in pixels.
            if (FWordWrap) {
                max = 0;
                page = -1;
                if (HasOption(EO::eoBreakWordsAtMargin)) {
                    const int w = Sat(int64_t{std::max(FMargin->Position(), 1)} * std::max(FPainter->GetCharWidth(), 1));
                    if (w > ClientWidth()) {
                        max = w;
                        page = ClientWidth();
                    }
                }
            } else {
                max = LongestLineLength();
                if (page > max)
                    page = -1;
            }
        }
        apply(TScrollBarKind::sbHorizontal, max, page);
    } else {
        apply(TScrollBarKind::sbHorizontal, GetMaxWidth(), ClientWidth());
    }
}

void TCustomEasyEdit::UpdateScrollPositions()
{
    if (HandleAllocated()) {
        // FScrollGuard is raised while positions are set, so VertScroll and HorzScroll ignore the
        // scroll notices the host may send back.
        TCountScope guard(FScrollGuard);
        if (VertBarEnabled())
            FHost->SetScrollPos(TScrollBarKind::sbVertical, FTopRow);
        if (HorzBarEnabled())
            FHost->SetScrollPos(TScrollBarKind::sbHorizontal, FLeftColumn);
    }
    // The caret is not moved while layout is busy.
    if (FLayoutBusy == 0)
        UpdateCaretPos();
}

// Widens the dirty range to cover First to Last, in either order: noting (5, 3) and then (10, 12)
// gives 3 to 12.
void TCustomEasyEdit::NoteChangedLines(int First, int Last)
{
    if (First > Last)
        std::swap(First, Last);
    First = std::max(First, 0);
    FDirtyFirst = FDirtyFirst < 0 ? First : std::min(FDirtyFirst, First);
    FDirtyLast = FDirtyLast < 0 ? Last : std::max(FDirtyLast, Last);
}

void TCustomEasyEdit::MeasureLongestLine()
{
    const TCustomEasyEditSource& s = EditSource();
    const int count = s.LineCount();
    FLongestLength = 0;
    FLongestLine = count > 0 ? 0 : -1;
    for (int i = 0; i < count; ++i) {
        const int len = s.LineLength(i);
        if (len >= FLongestLength) {
            FLongestLength = len;
            FLongestLine = i;
        }
    }
    FMeasuredCount = count;
}

int TCustomEasyEdit::LongestLineLength()
{
    const TCustomEasyEditSource& s = EditSource();
    const int count = s.LineCount();
    if (FLongestLine < 0 || FLongestLine >= count) {
        MeasureLongestLine();
    } else if (FDirtyFirst >= 0) {
        // Lines inserted or removed above the longest line move it: measure again.
        const bool shifted = count != FMeasuredCount && FDirtyFirst <= FLongestLine;
        if (shifted || FDirtyFirst != FDirtyLast || FDirtyFirst >= count) {
            MeasureLongestLine();
        } else if (FDirtyFirst != FLongestLine) {
            const int len = s.LineLength(FDirtyFirst);
            // An equal length wins only on a later line, which keeps the same tie rule as
            // MeasureLongestLine.
            if (len > FLongestLength || (len == FLongestLength && FDirtyFirst > FLongestLine)) {
                FLongestLength = len;
                FLongestLine = FDirtyFirst;
            }
        } else {
            const int len = s.LineLength(FLongestLine);
            if (len >= FLongestLength)
                FLongestLength = len;
            else
                MeasureLongestLine();
        }
    }
    FDirtyFirst = FDirtyLast = -1;
    FMeasuredCount = count;
    return FLongestLength;
}

void TCustomEasyEdit::VertScroll(int Code, int Pos)
{
    // Ending a scroll shows the hint once more and changes nothing; scroll notices sent while
    // positions are being set are ignored.
    if (Code == static_cast<int>(TScrollCode::scEndScroll))
        ShowScrollHint(Code);
    if (FScrollGuard > 0 || Code == static_cast<int>(TScrollCode::scEndScroll))
        return;
    const int oldTop = FTopRow;
    const bool paged = PageLayout();
    const int lh = PainterLineHeight();
    const int ch = ClientHeight();
    const int pagedMax = paged ? std::max(GetTotalHeight() - ch, 0) : 0;
    int64_t t = FTopRow;
    // Codes 0 and 1 move one row, or one line height in page layout; 2 and 3 move one view; 4
    // jumps to Pos; 5 jumps only with eoThumbTracking; 6 and 7 go to the top and bottom. Other
    // codes do nothing. Units are rows in normal layout and pixels in page layout.
    switch (Code) {
    case 0: t = std::max<int64_t>(paged ? t - lh : t - 1, 0); break;
    case 1: t = paged ? std::min<int64_t>(t + lh, pagedMax) : std::min<int64_t>(t + 1, LastRow()); break;
    case 2: t = std::max<int64_t>(paged ? t - ch : t - VisibleRows(), 0); break;
    case 3: t = paged ? std::min<int64_t>(t + ch, pagedMax) : std::min<int64_t>(t + VisibleRows(), LastRow()); break;
    case 4: t = Pos; break;
    case 5:
        if (HasOption(EO::eoThumbTracking))
            t = Pos;
        break;
    case 6: t = 0; break;
    case 7: t = paged ? pagedMax : LastRow(); break;
    default: return;
    }
    SetTopRow(Sat(t));
    ScrollWindowFrom(FLeftColumn, oldTop);
    UpdateScrollPositions();
    DoScroll(true, Code);
    ShowScrollHint(Code);
}

void TCustomEasyEdit::HorzScroll(int Code, int Pos)
{
    if (Code == static_cast<int>(TScrollCode::scEndScroll))
        ShowScrollHint(Code);
    if (FScrollGuard > 0 || Code == static_cast<int>(TScrollCode::scEndScroll))
        return;
    const int oldLeft = FLeftColumn;
    const bool paged = PageLayout();
    const int cw = ClientWidth();
    const int charWidth = std::max(FPainter->GetCharWidth(), 1);
    const int right = std::max(GetMaxWidth() - cw, 0);
    // The same codes as VertScroll, in columns outside page layout and in pixels inside it; page
    // layout stops at the widest page minus the client width.
    int64_t l = FLeftColumn;
    switch (Code) {
    case 0: l = std::max<int64_t>(paged ? l - charWidth : l - 1, 0); break;
    case 1: l = paged ? std::min<int64_t>(l + charWidth, right) : l + 1; break;
    case 2: l = std::max<int64_t>(paged ? l - cw : l - VisibleColumns(), 0); break;
    case 3: l = paged ? std::min<int64_t>(l + cw, right) : l + VisibleColumns(); break;
    case 4: l = Pos; break;
    case 5:
        if (HasOption(EO::eoThumbTracking))
            l = Pos;
        break;
    case 6: l = 0; break;
    case 7: l = right; break;
    default: return;
    }
    SetLeftColumn(Sat(l));
    ScrollWindowFrom(oldLeft, FTopRow);
    UpdateScrollPositions();
    UpdateRulers();
    DoScroll(false, Code);
}

void TCustomEasyEdit::Scroll(TScrollBarKind Bar, TScrollCode Code, int Pos)
{
    if (FDestroying)
        return;
    if (Bar == TScrollBarKind::sbVertical)
        VertScroll(static_cast<int>(Code), Pos);
    else
        HorzScroll(static_cast<int>(Code), Pos);
}

// Notches of 120 are accumulated, so two deltas of 60 make one step. Each step moves by the host's
// wheel lines (3 without a host, at least 1), times the line height in page layout. What is left
// over stays for the next call, and the wheel is always reported as handled.
bool TCustomEasyEdit::MouseWheel(TShiftState, int Delta, int, int)
{
    if (FDestroying)
        return true;
    FWheelAccumulator = static_cast<int16_t>(FWheelAccumulator + Delta);
    const int steps = FWheelAccumulator / 120;
    if (steps != 0) {
        const int n = std::max(FHost ? FHost->WheelScrollLines() : 3, 1);
        if (!PageLayout()) {
            ScrollToRow(Sat(std::min<int64_t>(int64_t{FTopRow} - int64_t{n} * steps, LastRow())));
        } else {
            const int64_t limit = std::max(GetTotalHeight() - ClientHeight(), 0);
            ScrollToRow(Sat(std::min<int64_t>(int64_t{FTopRow} - int64_t{n} * steps * PainterLineHeight(), limit)));
        }
        FWheelAccumulator = static_cast<int16_t>(FWheelAccumulator - steps * 120);
    }
    return true;
}

void TCustomEasyEdit::Timer(int Id)
{
    if (Id == MouseTimerId) {
        MouseTimerTick();
    } else if (Id == AutoCompleteTimerId) {
        AutoCompleteTimer();
    }
}

void TCustomEasyEdit::ScrollPosIntoView(TPoint Pos)
{
    // The caret stays hidden until the view is final, and a scroll happens only when the top or
    // left actually changed.
    FPageMoveActive = false;
    TCaretHider hider(*this);
    const int oldTop = FTopRow, oldLeft = FLeftColumn;
    int64_t top = FTopRow, left = FLeftColumn;
    if (!PageLayout()) {
        const TPoint d = TextToDisplay(Pos, FCaretSide);
        const int rows = VisibleRows();
        if (d.Y < top)
            top = d.Y;
        else if (IsFormattedText() && d.Y > top) {
            // Rows differ in height: the highest top row that still shows the whole row.
            const int64_t room = int64_t{ClientHeight()} - TopOffset();
            int64_t used = std::max(FPainter->GetRowHeightAt(-1, d.Y), 1);
            int64_t first = d.Y;
            while (first > top && used + std::max(FPainter->GetRowHeightAt(-1, Sat(first - 1)), 1) <= room) {
                --first;
                used += std::max(FPainter->GetRowHeightAt(-1, Sat(first)), 1);
            }
            top = first;
        } else if (d.Y > top + rows - 1)
            top = int64_t{d.Y} - rows + 1;
        if (d.X < left) {
            left = d.X;
        } else {
            TSize size;
            // Two pixels are kept at the right, so a caret at the end of the visible text stays
            // inside the window.
            FPainter->GetVisibleSize({TextLeftOffset(), TopOffset(), ClientWidth() - 2, ClientHeight()}, size);
            const int n = std::max(size.cx, 0);
            if (d.X > left + n)
                left = int64_t{d.X} - n;
        }
    } else {
        // In page layout the caret's client point is compared with the window, leaving room for
        // the caret's own height and width.
        TPoint p;
        TextToClient(Pos, FCaretSide, p);
        TSize caret;
        FPainter->GetCaretSize(caret);
        const int ch = ClientHeight(), cw = ClientWidth();
        if (p.Y != MaxCoord) {
            if (p.Y < TopOffset())
                top += int64_t{p.Y} - TopOffset();
            else if (p.Y > ch - caret.cy)
                top += int64_t{p.Y} - (ch - caret.cy);
        }
        if (p.X != MaxCoord) {
            if (p.X < 0)
                left += p.X;
            else if (p.X > cw - 2)
                left += int64_t{p.X} - (cw - 2);
        }
    }
    if (Sat(top) != FTopRow)
        SetTopRow(Sat(std::max<int64_t>(top, 0)));
    if (Sat(left) != FLeftColumn) {
        SetLeftColumn(Sat(left));
        UpdateRulers();
    }
    if (oldTop != FTopRow || oldLeft != FLeftColumn) {
        ScrollWindowFrom(oldLeft, oldTop);
        UpdateScrollPositions();
    }
    UpdateCaretPos();
}

void TCustomEasyEdit::ScrollCaretIntoView() { ScrollPosIntoView(GetCaretPos()); }

// Outside page layout, the caret's display row must lie between the top row and the last visible
// row. In page layout the whole caret must lie inside the client height.
bool TCustomEasyEdit::IsCaretVisible()
{
    if (!PageLayout()) {
        const int row = TextToDisplay(GetCaretPos(), FCaretSide).Y;
        return row >= FTopRow && row <= int64_t{FTopRow} + VisibleRows() - 1;
    }
    TPoint p;
    TextToClient(GetCaretPos(), FCaretSide, p);
    TSize caret;
    FPainter->GetCaretSize(caret);
    return p.Y != MaxCoord && p.Y >= 0 && p.Y <= ClientHeight() - caret.cy;
}

// The caret is scrolled into view first. Unless it was already visible and OnlyIfHidden is set,
// its row then goes to the middle: row 50 with 21 visible rows gives top row 40.
void TCustomEasyEdit::CenterCaretLine(bool OnlyIfHidden)
{
    const bool visible = IsCaretVisible();
    ScrollCaretIntoView();
    if (OnlyIfHidden && visible)
        return;
    if (!PageLayout()) {
        const int row = TextToDisplay(GetCaretPos(), FCaretSide).Y;
        const int top = row - (VisibleRows() - 1) / 2;
        ScrollToRow(top > 0 ? top : 0);
    } else {
        TPoint p;
        TextToClient(GetCaretPos(), FCaretSide, p);
        TSize caret;
        FPainter->GetCaretSize(caret);
        if (p.Y != MaxCoord)
            ScrollToRow(Sat(int64_t{FTopRow} + p.Y - (ClientHeight() - caret.cy) / 2));
    }
}

// ---- selection --------------------------------------------------------------------------------
void TCustomEasyEdit::NormalizeBlockMode(TEasyBlockMode& Mode) const
{
    if (Mode == BM::bmNone)
        return;
    switch (FBlockSelMode) {
    case TEasyBlockSelMode::bsStream: Mode = BM::bmStream; break;
    case TEasyBlockSelMode::bsBlock: Mode = CanColumnSelect() ? BM::bmColumn : BM::bmNone; break;
    case TEasyBlockSelMode::bsNone: Mode = BM::bmNone; break;
    case TEasyBlockSelMode::bsBoth:
        if (Mode == BM::bmColumn && !CanColumnSelect())
            Mode = BM::bmStream;
        break;
    }
}

// A stream block is empty when its end is not after its start. A column block of zero width counts
// as empty only with eoReduceBlockSel, which makes the right column exclusive.
bool TCustomEasyEdit::IsBlockEmpty(const TRect& R, TEasyBlockMode Mode) const
{
    switch (Mode) {
    case BM::bmStream: return R.Top > R.Bottom || (R.Top == R.Bottom && R.Left >= R.Right);
    case BM::bmColumn:
        return R.Top > R.Bottom || R.Left > R.Right || (R.Left == R.Right && HasOption(EO::eoReduceBlockSel));
    default: return true;
    }
}

bool TCustomEasyEdit::IsBlockEmpty() const { return IsBlockEmpty(FBlockRect, FBlockMode); }

// The old block and the new one are both repainted. An empty or forbidden block becomes bmNone
// with a cleared rectangle. Selection change is reported only when no source update is open.
void TCustomEasyEdit::SelectBlock(const TRect& Rect, TEasyBlockMode Mode)
{
    NormalizeBlockMode(Mode);
    if (Mode == FBlockMode && Rect == FBlockRect)
        return;
    RepaintBlock(FBlockRect, FBlockMode);
    if (CanSelect()) {
        FBlockRect = Rect;
        FBlockMode = Mode;
        if (IsBlockEmpty(FBlockRect, FBlockMode))
            FBlockMode = BM::bmNone;
    } else {
        FBlockMode = BM::bmNone;
    }
    if (FBlockMode == BM::bmNone) {
        FBlockRect = {};
        FBlockSide[0] = FBlockSide[1] = 0;
    }
    RepaintBlock(FBlockRect, FBlockMode);
    if (EditSource().UpdateDepth() == 0)
        DoSelectionChanged();
}

// Clears the block through SelectBlock, so it is repainted and reported like any other selection
// change.
void TCustomEasyEdit::Unselect() { SelectBlock(FBlockRect, BM::bmNone); }

// For empty text the block is all zeros, which is empty, so nothing ends up selected.
void TCustomEasyEdit::SelectAll()
{
    const int last = std::max(GetLineCount() - 1, 0);
    SelectBlock({0, 0, GetLineCount() > 0 ? EditSource().LineLength(last) : 0, last}, BM::bmStream);
}

// Stream blocks exclude their end column. Column blocks include the right column unless
// eoReduceBlockSel is set, and under word wrap the test uses display columns.
bool TCustomEasyEdit::IsInSelection(int Column, int Line) const
{
    const TRect& r = FBlockRect;
    switch (FBlockMode) {
    case BM::bmStream:
        if (Line < r.Top || Line > r.Bottom)
            return false;
        if (r.Top == r.Bottom)
            return Column >= r.Left && Column < r.Right;
        if (Line == r.Top)
            return Column >= r.Left;
        if (Line == r.Bottom)
            return Column < r.Right;
        return true;
    case BM::bmColumn: {
        if (Line < r.Top || Line > r.Bottom)
            return false;
        int column = Column, left = r.Left, right = r.Right;
        if (FWordWrap) {
            auto* self = const_cast<TCustomEasyEdit*>(this);
            column = self->TextToDisplay({Column, Line}, 0).X;
            left = self->TextToDisplay({r.Left, r.Top}, FBlockSide[0]).X;
            right = self->TextToDisplay({r.Right, r.Bottom}, FBlockSide[1]).X;
        }
        return column >= left && (HasOption(EO::eoReduceBlockSel) ? column < right : column <= right);
    }
    default: return false;
    }
}

// Same test as a stream block, applied to the search match.
bool TCustomEasyEdit::IsInSearchMatch(int Column, int Line) const
{
    const TRect& r = FMatchRect;
    if (IsBlockEmpty(r, BM::bmStream) || Line < r.Top || Line > r.Bottom)
        return false;
    if (r.Top == r.Bottom)
        return Column >= r.Left && Column < r.Right;
    if (Line == r.Top)
        return Column >= r.Left;
    if (Line == r.Bottom)
        return Column < r.Right;
    return true;
}

// The old match and the new one are both repainted, and only when the match changes.
void TCustomEasyEdit::SetMatchRect(const TRect& Value)
{
    if (Value == FMatchRect)
        return;
    RepaintBlock(FMatchRect, BM::bmStream);
    FMatchRect = Value;
    RepaintBlock(FMatchRect, BM::bmStream);
}

// Gives the selected columns of one display row; MaxCoord means up to the end of the row. An
// inclusive column block adds 1 to its right edge.
bool TCustomEasyEdit::RowSelection(int Row, int& StartX, int& EndX)
{
    StartX = EndX = 0;
    const TRect& r = FBlockRect;
    if (FBlockMode == BM::bmStream) {
        TPoint b{r.Left, r.Top}, e{r.Right, r.Bottom};
        if (FWordWrap) {
            b = TextToDisplay(b, FBlockSide[0]);
            e = TextToDisplay(e, FBlockSide[1]);
        } else {
            b.Y = LineToVisible(b.Y);
            e.Y = LineToVisible(e.Y);
        }
        if (Row < b.Y || Row > e.Y)
            return false;
        if (b.Y == e.Y) {
            StartX = b.X;
            EndX = e.X;
        } else if (Row == b.Y) {
            StartX = b.X;
            EndX = MaxCoord;
        } else if (Row == e.Y) {
            StartX = 0;
            EndX = e.X;
        } else {
            StartX = 0;
            EndX = MaxCoord;
        }
        return true;
    }
    if (FBlockMode == BM::bmColumn) {
        int first = r.Top, last = r.Bottom, left = r.Left, right = r.Right;
        if (FWordWrap) {
            const TPoint b = TextToDisplay({r.Left, r.Top}, FBlockSide[0]);
            const TPoint e = TextToDisplay({r.Right, r.Bottom}, FBlockSide[1]);
            first = b.Y;
            last = e.Y;
            left = b.X;
            right = e.X;
        } else {
            first = LineToVisible(first);
            last = LineToVisible(last);
        }
        if (Row < first || Row > last)
            return false;
        StartX = left;
        EndX = HasOption(EO::eoReduceBlockSel) ? right : EasySatAdd(right, 1);
        return true;
    }
    return false;
}

// Clamps the columns to the row's text: a selection from 4 to MaxCoord on a 10-character row gives
// 4 to 10. Rows outside the block give 0 and 0.
void TCustomEasyEdit::SelectionColumnsOfRow(int Row, int& StartX, int& EndX) const
{
    auto* self = const_cast<TCustomEasyEdit*>(this);
    if (!self->RowSelection(Row, StartX, EndX)) {
        StartX = EndX = 0;
        return;
    }
    const int len = static_cast<int>(std::min<size_t>(RowText(Row).size(), INT_MAX));
    StartX = std::clamp(StartX, 0, len);
    EndX = std::clamp(EndX, StartX, len);
}

void TCustomEasyEdit::GetRowSelection(int Row, int& Start, int& End) const { SelectionColumnsOfRow(Row, Start, End); }

// Stream text is taken from the stored lines, with display columns mapped back through the tab
// stops; lines are joined with CRLF, and lines past the end give empty text. Column text is taken
// row by row from the shown text.
std::string TCustomEasyEdit::SelText()
{
    std::string result;
    const TRect r = FBlockRect;
    TCustomEasyEditSource& s = EditSource();
    if (FBlockMode == BM::bmStream) {
        const int count = s.LineCount();
        for (int line = r.Top; line <= r.Bottom; ++line) {
            if (line > r.Top)
                result += "\r\n";
            if (line >= count)
                continue;
            const std::string raw = s.GetRawText(line);
            const int len = static_cast<int>(std::min<size_t>(raw.size(), INT_MAX));
            const int from = line == r.Top ? std::clamp(DisplayToChar(line, r.Left), 0, len) : 0;
            const int to = line == r.Bottom ? std::clamp(DisplayToChar(line, r.Right), from, len) : len;
            result.append(raw, static_cast<size_t>(from), static_cast<size_t>(to - from));
        }
    } else if (FBlockMode == BM::bmColumn) {
        const int first = FWordWrap ? TextToDisplay({r.Left, r.Top}, FBlockSide[0]).Y : LineToVisible(r.Top);
        const int last = FWordWrap ? TextToDisplay({r.Right, r.Bottom}, FBlockSide[1]).Y : LineToVisible(r.Bottom);
        for (int row = first; row <= last; ++row) {
            if (row > first)
                result += "\r\n";
            int a = 0, b = 0;
            SelectionColumnsOfRow(row, a, b);
            const std::string text = RowText(row);
            if (b > a)
                result.append(text, static_cast<size_t>(a), static_cast<size_t>(b - a));
        }
    }
    return result;
}

// Stream length is the difference of character indexes, so each line break counts 2. Column length
// is the length of the selected text.
int TCustomEasyEdit::SelLength()
{
    if (FBlockMode == BM::bmStream)
        return std::max(PosToCharIndex(FBlockRect.BottomRight()) - PosToCharIndex(FBlockRect.TopLeft()), 0);
    if (FBlockMode == BM::bmColumn)
        return static_cast<int>(std::min<size_t>(SelText().size(), INT_MAX));
    return 0;
}

// Starts at the block start, or at the caret without a block. The end is that many characters
// further on; it is scrolled into view and then selected as a stream block.
void TCustomEasyEdit::SetSelLength(int Value)
{
    if (Value == SelLength())
        return;
    const TPoint start = FBlockMode != BM::bmNone ? FBlockRect.TopLeft() : GetCaretPos();
    const TPoint end = CharIndexToPos(EasySatAdd(PosToCharIndex(start), Value));
    ScrollPosIntoView(end);
    SelectBlock({start.X, start.Y, end.X, end.Y}, BM::bmStream);
}

// Counts 2 for each line break, to match the CRLF that SelText writes. For the lines "abc" and
// "de", position (1, 1) is 3 + 2 + 1 = 6. Results past INT_MAX are clamped.
int TCustomEasyEdit::PosToCharIndex(TPoint Pos) const
{
    const TCustomEasyEditSource& s = EditSource();
    const int count = s.LineCount();
    int64_t index = 0;
    const int lines = std::max(Pos.Y, 0);
    for (int i = 0; i < lines; ++i) {
        index += 2;
        if (i < count)
            index += static_cast<int64_t>(s.Strings().RawView(i).size());
        if (index > INT_MAX)
            return INT_MAX;
    }
    int column = std::max(Pos.X, 0);
    if (Pos.Y >= 0 && Pos.Y < count)
        column = DisplayToChar(Pos.Y, column);
    return Sat(index + column);
}

TPoint TCustomEasyEdit::CharIndexToPos(int Index) const
{
    if (Index <= 0)
        return {0, 0};
    TCustomEasyEditSource& s = EditSource();
    const int count = s.LineCount();
    int64_t rest = Index;
    for (int y = 0; y < count; ++y) {
        const std::string_view raw = s.Strings().RawView(y);
        const int64_t len = static_cast<int64_t>(raw.size());
        if (rest <= len) {
            const int x = static_cast<int>(rest);
            return {s.HasOption(SO::srUseTab) ? s.TabStopList().CharToDisplay(raw, x) : x, y};
        }
        rest -= len + 2;
        if (rest < 0)  // inside a line break: the start of the next line
            return y + 1 < count ? TPoint{0, y + 1} : TPoint{s.LineLength(y), y};
    }
    // Past the text: the end of the last line.
    return count > 0 ? TPoint{s.LineLength(count - 1), count - 1} : TPoint{0, 0};
}

void TCustomEasyEdit::ClearSelection()
{
    if (FBlockMode == BM::bmNone)
        return;
    TCustomEasyEditSource& s = EditSource();
    const TRect r = FBlockRect;
    const TEasyBlockMode mode = FBlockMode;
    {
        // All deletions run inside one scope on the source with SelectLock raised, and the block
        // is cleared only after both are closed.
        TSourceEditScope scope(s, opBlock);
        TCountScope lock(SelectLock);
        if (mode == BM::bmStream) {
            if (r.Top == r.Bottom) {
                const int a = std::min(r.Left, r.Right), b = std::max(r.Left, r.Right);
                s.SetCaret(a, r.Top);
                s.DeleteText(b - a);
            } else {
                const int last = std::min(r.Bottom, s.LineCount() - 1);
                // Works from the bottom line up, so the line numbers still to be used do not
                // shift. Middle lines and the first line lose their text and are joined with the
                // line below; the caret then goes to the block start.
                for (int line = r.Bottom; line >= r.Top; --line) {
                    if (line > last)
                        continue;
                    if (line == r.Bottom) {
                        s.SetCaret(0, line);
                        s.DeleteText(r.Right);
                    } else if (line > r.Top) {
                        s.SetCaret(0, line);
                        s.DeleteText(INT_MAX);
                        s.JoinLines();
                    } else {
                        s.SetCaret(r.Left, line);
                        s.DeleteText(INT_MAX);
                        s.JoinLines();
                    }
                }
                s.SetCaret(r.Left, r.Top);
            }
        } else {
            const int first = FWordWrap ? TextToDisplay({r.Left, r.Top}, FBlockSide[0]).Y : LineToVisible(r.Top);
            const int last = FWordWrap ? TextToDisplay({r.Right, r.Bottom}, FBlockSide[1]).Y : LineToVisible(r.Bottom);
            // Rows are cleared from the last one up, each from its own row start, so positions in
            // rows still to be cleared stay valid.
            for (int row = last; row >= first; --row) {
                int a = 0, b = 0;
                SelectionColumnsOfRow(row, a, b);
                if (b <= a)
                    continue;
                const TPoint at = FWordWrap ? RowStartPos(row) : TPoint{0, VisibleToLine(row)};
                s.SetCaret(at.X + a, at.Y);
                s.DeleteText(b - a);
            }
            s.SetCaret(r.Left, r.Top);
        }
    }
    Unselect();
}

void TCustomEasyEdit::MarkBlockBegin() { MarkBlockEdge(true); }

void TCustomEasyEdit::MarkBlockEnd() { MarkBlockEdge(false); }

// Moves one end of the block to the caret; without a block the first mark is remembered and the
// second one selects a stream block between the two.
void TCustomEasyEdit::MarkBlockEdge(bool Begin)
{
    const TPoint c = GetCaretPos();
    if (FBlockMode != BM::bmNone) {
        TRect r = FBlockRect;
        if (Begin) {
            r.Left = c.X;
            r.Top = c.Y;
        } else {
            r.Right = c.X;
            r.Bottom = c.Y;
        }
        SelectBlock(r, FBlockMode);
    } else if (FMarkAnchor.X >= 0) {
        // The previous mark and the caret become the two ends, and the caret becomes the mark for
        // the next call.
        const TPoint a = FMarkAnchor;
        FMarkAnchor = c;
        SelectBlock(Begin ? TRect{c.X, c.Y, a.X, a.Y} : TRect{a.X, a.Y, c.X, c.Y}, BM::bmStream);
    } else {
        FMarkAnchor = c;
    }
}

void TCustomEasyEdit::SelectWord()
{
    TCustomEasyEditSource& s = EditSource();
    const TPoint c = GetCaretPos();
    int start = 0, end = 0;
    // Nothing is selected unless word bounds are found; the caret moves to the word's end before
    // the block is set.
    s.GetWordBounds(c, start, 0, end);
    if (start <= 0 || end < start)
        return;
    TCountScope lock(SelectLock);
    s.SetCaret(end, c.Y);
    SelectBlock({start - 1, c.Y, end, c.Y}, BM::bmStream);
}

// Runs to the start of the next line, so the line break is part of the selection.
void TCustomEasyEdit::SelectLine()
{
    const int line = GetCaretPos().Y;
    SelectBlock({0, line, 0, line + 1}, BM::bmStream);
}

void TCustomEasyEdit::SelectRow()
{
    const TPoint c = GetCaretPos();
    // Under word wrap this selects the caret's wrap row, ending at the line end when the row runs
    // to it. Otherwise it selects the whole line without its break.
    if (FWordWrap) {
        const int row = RowOfPos(c, FCaretSide);
        if (row >= 0 && row < FWrapList->Count()) {
            const TEasyWrapRow& r = FWrapList->Items(row);
            const int end = r.EndChar == MaxCoord ? EditSource().LineLength(r.Line) : r.EndChar;
            SelectBlock({r.StartChar, r.Line, end, r.Line}, BM::bmStream);
            return;
        }
    }
    SelectBlock({0, c.Y, c.Y < GetLineCount() ? EditSource().LineLength(c.Y) : 0, c.Y}, BM::bmStream);
}

// ---- published properties ---------------------------------------------------------------------
const TPropertyTable* TEasyEdit::PropertyTable() const
{
    using C = TCustomEasyEdit;
    using E = TEasyEdit;
    // Built once on first use. The defaults match the values the constructor sets, so only changed
    // values are stored. NoDefault entries are always stored, and EditSource is stored only when
    // an external source is set. The Height and Width setters keep the other dimension.
    static const TPropertyTable Table =
        TPropertyTable::Of<TEasyEdit>("TEasyEdit", nullptr)
            .Integer("AutoCompletePause", &C::AutoCompletePause, &C::SetAutoCompletePause).Default(500)
            .String("AutoCorrectDelims", &C::AutoCorrectDelims, &C::SetAutoCorrectDelims)
            .Object("Background", [](E& e) -> TPersistent* { return e.Background(); })
            .Integer("BlockIndent", &C::BlockIndent, &C::SetBlockIndent).Default(2)
            .Enum("BlockSelMode", &C::BlockSelMode, &C::SetBlockSelMode, {"bsStream", "bsBlock", "bsNone", "bsBoth"})
            .NoDefault()
            .Integer("BorderColor", &C::BorderColor, &C::SetBorderColor).Default(clBtnShadow)
            .Enum("BorderStyle", &C::BorderStyle, &C::SetBorderStyle, {"bsNone", "bsSingle"})
            .Default(TBorderStyle::bsSingle)
            .Integer("Color", &C::Color, &C::SetColor).Default(clWindow)
            .Collection("CodeTemplates", [](E& e) -> TCollection* { return &e.CodeTemplates(); })
            .Object("Colors", [](E& e) -> TPersistent* { return e.Colors(); })
            .Object("DefaultPage", [](E& e) -> TPersistent* { return e.DefaultPage(); })
            .Component("EditSource", [](E& e) { return e.ExternalSource(); }, &C::SetEditSource)
            .StoredWhen([](E& e) { return e.ExternalSource() != nullptr; })
            .Boolean("FlatScrollBars", &C::FlatScrollBars, &C::SetFlatScrollBars).Default(false)
            .Object("Font", [](E& e) -> TPersistent* { return &e.FontObject(); })
            .Object("Gutter", [](E& e) -> TPersistent* { return e.Gutter(); })
            .Integer("Height", &C::Height, [](E& e, int v) { e.SetBounds(0, 0, e.Width(), v); })
            .Boolean("HideCaret", &C::HideCaret, &C::SetHideCaret).Default(false)
            .Boolean("HideScrollBars", &C::HideScrollBars, &C::SetHideScrollBars).Default(false)
            .Boolean("HideSelection", &C::HideSelection, &C::SetHideSelection).Default(false)
            .Enum("KeyMapping", &C::KeyMapping, &C::SetKeyMapping,
                  {"kmDefault", "kmClassic", "kmBrief", "kmEpsilon", "kmVisualStudio", "kmOther"})
            .Default(TEasyKeyMapping::kmDefault)
            .Enum("LineBreak", [](E& e) { return e.LineBreak(); }, [](E& e, TEasyLineBreak v) { e.SetLineBreak(v); },
                  {"lbCRLF", "lbCR", "lbLF"})
            .NoDefault()
            .Object("LineDivider", [](E& e) -> TPersistent* { return e.LineDivider(); })
            .Object("LineNumbers", [](E& e) -> TPersistent* { return e.LineNumbers(); })
            .Collection("LineStyles", [](E& e) -> TCollection* { return &e.LineStyles(); })
            .Strings("Lines", [](E& e) -> TStrings* { return &e.Lines(); })
            .Object("Margin", [](E& e) -> TPersistent* { return &e.Margin(); })
            .Integer("MaxScrollPos", &C::MaxScrollPos, &C::SetMaxScrollPos).Default(255)
            .Set("Options", [](E& e) { return e.Options(); }, [](E& e, TEasyEditorOptions v) { e.SetOptions(v); },
                 {"eoPaintGutter", "eoPaintMargin", "eoPaintWrapBookmark", "eoPersistentBlocks", "eoOverwriteBlocks",
                  "eoEnableDragging", "eoEnableSearchHighlight", "eoEnableSelection", "eoSelectBeyondEol",
                  "eoColorSelection", "eoWordSelection", "eoSelectFoundText", "eoDblClickLine", "eoForceCutCopy",
                  "eoLineStyleBeyondEol", "eoInvertLineStyle", "eoUseReadOnlyColor", "eoUseDisabledColor",
                  "eoThumbTracking", "eoOverwriteCaret", "eoBreakWordsAtMargin", "eoMoveOnRightClick", "eoKeepColumn",
                  "eoCenterOnBookmark", "eoShowScrollHint", "eoFindTextAtCursor", "eoCollapseButtonOnGutter",
                  "eoHighlightBrackets", "eoReduceBlockSel", "eoEnTabBlock", "eoPaintFormattingMarks"})
            .NoDefault()
            .Object("PageNumFont", [](E& e) -> TPersistent* { return &e.PageNumFont(); })
            .Enum("PageType", [](E& e) { return e.PageType(); }, [](E& e, TEasyPageType v) { e.SetPageType(v); },
                  {"ptNormal", "ptPageBreaks", "ptPageLayout"})
            .Default(TEasyPageType::ptNormal)
            .Object("PopupWindow", [](E& e) -> TPersistent* { return &e.PopupWindow(); })
            .Boolean("ReadOnly", [](E& e) { return e.ReadOnly(); }, [](E& e, bool v) { e.SetReadOnly(v); }).Default(false)
            .Object("Ruler", [](E& e) -> TPersistent* { return &e.Ruler(); })
            .Enum("ScrollBars", &C::ScrollBars, &C::SetScrollBars, {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"})
            .Default(TScrollStyle::ssNone)
            .Set("SourceOptions", &C::SourceOptions, &C::SetSourceOptions,
                 {"srAutoIndent", "srBackUnindents", "srUseTab", "srCursorThroughTabs", "srAlwaysOnTabs", "srOptimalFill",
                  "srSmartTab", "srAllowUndo", "srGroupUndo", "srBeyondEof", "srBeyondEol", "srMoveUpAtLineBegin",
                  "srLeaveTrailSpaces", "srLiveSpell", "srMoveDownAtLineEnd", "srAllowHiddenLines", "srHighlightUrls",
                  "srUndoOnlyChanges", "srAutoCorrect"})
            .NoDefault()
            .Boolean("TabStop", &C::TabStop, &C::SetTabStop).Default(true)
            .Boolean("UseGlobalSettings", [](E& e) { return e.UseGlobalSettings(); },
                     [](E& e, bool v) { e.SetUseGlobalSettings(v); })
            .Default(false)
            .Boolean("WantReturns", [](E& e) { return e.WantReturns(); }, &C::SetWantReturns).Default(true)
            .Boolean("WantTabs", [](E& e) { return e.WantTabs(); }, &C::SetWantTabs).Default(false)
            .Integer("Width", &C::Width, [](E& e, int v) { e.SetBounds(0, 0, v, e.Height()); })
            .Boolean("WordWrap", [](E& e) { return e.WordWrap(); }, [](E& e, bool v) { e.SetWordWrap(v); })
            .Default(false)
            .Build();
    return &Table;
}

} // namespace pendrel

// The editor control: owned companions, state and properties, caret and scrolling, the selected block.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/render/EasyCodeTemplates.h"
#include "editor/render/EasyCompanions.h"
#include "editor/view/EasyEditSettings.h"
#include "editor/view/EasyEditorAids.h"
#include "editor/buffer/EasyEditSource.h"
#include "editor/render/EasyEditorView.h"
#include "editor/render/EasyGraphics.h"
#include "editor/view/EasyKeyList.h"
#include "editor/render/EasyPages.h"
#include "editor/render/EasyPainter.h"
#include "editor/render/EasySelStrings.h"
#include "editor/buffer/EasyStrings.h"
#include "editor/buffer/EasyTabStops.h"
#include "platform/Classes.h"
#include "platform/EditorHost.h"
#include "platform/Graphics.h"
#include "platform/Services.h"
#include "platform/Types.h"

namespace pendrel {

class TEasyRuler;

class TCustomEasyParser;
class TCustomEasyExporter;
class TCustomEasyEditorObject;
struct TEasyExporterClass;
class TCustomEasyEdit;

// The largest coordinate; a value of it means "cannot be placed" or "to the end".
constexpr int EasyMaxCoord = INT_MAX;

// A + B clamped to the int range; an operand of EasyMaxCoord keeps the sum at EasyMaxCoord.
constexpr int EasySatAdd(int A, int B)
{
    if (A == EasyMaxCoord || B == EasyMaxCoord)
        return EasyMaxCoord;
    const int64_t s = int64_t{A} + B;
    return s > INT_MAX ? INT_MAX : (s < INT_MIN ? INT_MIN : static_cast<int>(s));
}

enum class TEasyBlockSelMode { bsStream, bsBlock, bsNone, bsBoth };
enum class TBorderStyle { bsNone, bsSingle };
enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// The option bits a new editor starts with.
constexpr uint32_t DefaultEditorOptions = 0xE1F3;

// The classes an editor makes its parts of ("the class returned by GetXClass").
struct TEasyEditSourceClass {
    std::string Name;
    std::function<std::unique_ptr<TCustomEasyEditSource>()> Create;
    // True for an instance of this class or of a class derived from it.
    std::function<bool(const TCustomEasyEditSource*)> IsInstance;
    template <class T>
    static TEasyEditSourceClass Of(std::string AName)
    {
        return {std::move(AName), [] { return std::make_unique<T>(nullptr); },
                [](const TCustomEasyEditSource* S) { return dynamic_cast<const T*>(S) != nullptr; }};
    }
};
using TEasyWrapListClass = std::function<std::unique_ptr<TEasyWrapList>()>;
using TEasyPainterClass = std::function<std::unique_ptr<TCustomEasyPainter>(IEasyEditorView&)>;

// A derived editor (the rich editor) passes its classes to the protected constructor: a
// constructor cannot reach a derived class's virtual operations.
struct TEasyEditClasses {
    TEasyEditSourceClass EditSource;
    TEasyWrapListClass WrapList;
    TEasyPainterClass Painter;
};

// ---- editor events ----
using TEasyScrollEvent = std::function<void(TObject* Sender, bool Vertical, int Code)>;
using TEasyScrollHintEvent = std::function<void(TObject* Sender, int Line, int Page, std::string& S)>;
using TEasyGutterClickEvent = std::function<void(TObject* Sender, int Line, int Index)>;
using TEasyGetDrawStyleEvent = std::function<void(TObject* Sender, int Line, int Char, uint16_t& Style)>;
using TEasySourceChangedEvent = std::function<void(TObject* Sender, TEasyEditSourceStates State)>;
using TEasyUrlJumpEvent = std::function<void(TObject* Sender, const std::string& Url, bool& Handled)>;
using TEasyBeforeInsertPopupEvent = std::function<void(TObject* Sender, std::string& S)>;
using TEasyWordAutoCorrectEvent =
    std::function<void(TObject* Sender, const std::string& Word, std::string& CorrectWord, bool& HasCorrection)>;
using TEasyAutoCompleteEvent =
    std::function<void(TObject* Sender, TStrings& Strings, char AKey, bool& AllowPopup)>;
using TEasyDisplayHintEvent = std::function<void(TObject* Sender, std::string& S, char AKey, bool& AllowPopup)>;
using TEasyFileProgressEvent = std::function<void(TObject* Sender, int Pos, int Size)>;
using TEasyGetFormattingMarkEvent = std::function<void(TObject* Sender, uint8_t Kind, char& Mark)>;
// The find, replace and go-to dialogs: a form the handler supplies, shown through the dialog service.
using TEasyAfterCreateDialogEvent = std::function<void(TObject* Sender, uint8_t Code, IModalForm* Form)>;
using TEasyBeforeCreateDialogEvent =
    std::function<void(TObject* Sender, uint8_t Code, IModalForm*& Form, bool& Modal, bool& Handled)>;

class TCustomEasyEdit : public TComponent,
                        public IEasyEditorView,
                        public IEditorHostClient,
                        public IEasyEditSettingsTarget,
                        public IEasyBackgroundControl {
public:
    explicit TCustomEasyEdit(TComponent* AOwner = nullptr);
    ~TCustomEasyEdit() override;
    std::string ClassName() const override { return "TCustomEasyEdit"; }

    // The classes of the plain editor.
    static TEasyEditClasses PlainClasses();

    // ---- the window ----
    // Attaches the editor to a window (or detaches it with nullptr); the host is not owned.
    // Attaching recomputes the layout as window creation does.
    void SetHost(IEditorHost* Host);
    IEditorHost* Host() const { return FHost; }
    // Width and height of the control; the client size is the host's when there is one.
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    bool Enabled() const override { return FEnabled; }
    void SetEnabled(bool Value);
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool Value) { FTabStop = Value; }
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value) { FParentColor = Value; }
    bool ParentFont() const { return FParentFont; }
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value);
    TColor Color() const override { return FColor; }
    void SetColor(TColor Value) override;
    const TFont& Font() const override { return *FFont; }
    TFont& FontObject() { return *FFont; }
    void SetFont(const TFont& Value) override;
    // How often the frame and bar style were applied to the window.
    int FrameApplyCount() const { return FFrameApplied; }
    // Window creation and destruction as the window system reports them.
    void CreateWnd();
    void DestroyWnd();
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // ---- published properties ----
    int AutoCompletePause() const { return FAutoCompletePause; }
    void SetAutoCompletePause(int Value) { FAutoCompletePause = Value; }
    const std::string& AutoCorrectDelims() const { return FAutoCorrectDelims; }
    void SetAutoCorrectDelims(const std::string& Value) { FAutoCorrectDelims = Value; }
    TEasyControlBackground* Background() const override { return FBackground.get(); }
    void SetBackground(const TEasyControlBackground& Value);
    int BlockIndent() const { return FBlockIndent; }
    void SetBlockIndent(int Value) { FBlockIndent = Value; }
    void StoreBlockIndent(int Value) override { FBlockIndent = Value; }
    TEasyBlockSelMode BlockSelMode() const { return FBlockSelMode; }
    void SetBlockSelMode(TEasyBlockSelMode Value);
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    TEasyEditorColors* Colors() const override { return FColors.get(); }
    void SetColors(const TEasyEditorColors& Value) override;
    // Page 0, or nullptr without pages.
    TEasyPage* DefaultPage() const;
    void SetDefaultPage(const TEasyPage& Value);
    // The external source, or the internal one.
    TCustomEasyEditSource& EditSource() const { return FExternalSource ? *FExternalSource : *FInternalSource; }
    TCustomEasyEditSource* ExternalSource() const { return FExternalSource; }
    TCustomEasyEditSource& InternalSource() const { return *FInternalSource; }
    // Raises "The instance of %s expected" for a source of another class; nullptr returns to the internal source.
    void SetEditSource(TCustomEasyEditSource* Value);
    bool FlatScrollBars() const { return FFlatScrollBars; }
    void SetFlatScrollBars(bool Value);
    TEasyEditorGutter* Gutter() const override { return FGutter.get(); }
    void SetGutter(const TEasyEditorGutter& Value) override;
    bool HideCaret() const { return FHideCaret; }
    void SetHideCaret(bool Value);
    bool HideScrollBars() const { return FHideScrollBars; }
    void SetHideScrollBars(bool Value);
    bool HideSelection() const override { return FHideSelection; }
    void SetHideSelection(bool Value);
    TEasyKeyMapping KeyMapping() const { return FKeyMapping; }
    void SetKeyMapping(TEasyKeyMapping Value) override;
    TEasyLineBreak LineBreak() const;
    void SetLineBreak(TEasyLineBreak Value);
    TEasyLineDivider* LineDivider() const override { return FLineDivider.get(); }
    void SetLineDivider(const TEasyLineDivider& Value);
    TEasyLineNumbers* LineNumbers() const override { return FLineNumbers.get(); }
    void SetLineNumbers(const TEasyLineNumbers& Value);
    TEasyLineStyles& LineStyles() const { return *FLineStyles; }
    void SetLineStyles(const TEasyLineStyles& Value);
    TEasyCodeTemplates& CodeTemplates() const { return *FCodeTemplates; }
    void SetCodeTemplates(const TEasyCodeTemplates& Value) { FCodeTemplates->Assign(&Value); }
    TEasyStrings& Lines() const { return EditSource().Strings(); }
    void SetLines(const TStrings& Value);
    TEasyEditorMargin& Margin() const { return *FMargin; }
    void SetMargin(const TEasyEditorMargin& Value) override;
    int MaxScrollPos() const { return FMaxScrollPos; }
    void SetMaxScrollPos(int Value);
    TEasyEditorOptions Options() const override { return FOptions; }
    void SetOptions(TEasyEditorOptions Value) override;
    bool HasOption(TEasyEditorOption O) const { return FOptions.Contains(O); }
    TFont& PageNumFont() const { return *FPageNumFont; }
    void SetPageNumFont(const TFont& Value);
    TEasyPageType PageType() const override { return FPageType; }
    void SetPageType(TEasyPageType Value) override;
    TCustomEasyParser* Parser() const override { return EditSource().Parser(); }
    void SetParser(TCustomEasyParser* Value);
    TEasyPopupWindow& PopupWindow() const { return *FPopupWindow; }
    void SetPopupWindow(const TEasyPopupWindow& Value);
    bool ReadOnly() const override { return EditSource().ReadOnly(); }
    void SetReadOnly(bool Value);
    TEasyEditorRuler& Ruler() const { return *FRuler; }
    void SetRuler(const TEasyEditorRuler& Value);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value);
    TEasySourceOptions SourceOptions() const { return EditSource().Options(); }
    void SetSourceOptions(TEasySourceOptions Value);
    bool UseGlobalSettings() const override { return FUseGlobalSettings; }
    void SetUseGlobalSettings(bool Value);
    bool WantReturns() const override { return FWantReturns; }
    void SetWantReturns(bool Value) { FWantReturns = Value; }
    bool WantTabs() const override { return FWantTabs; }
    void SetWantTabs(bool Value) { FWantTabs = Value; }
    bool WordWrap() const override { return FWordWrap; }
    void SetWordWrap(bool Value);
    TEasyWordSpellEvent& OnWordSpell() { return EditSource().OnWordSpell; }

    // The overwrite mode, shared by every editor.
    static bool GetOverwrite() { return FOverwrite; }
    static void SetOverwrite(bool Value) { FOverwrite = Value; }

    // ---- editor events ----
    TEasyAfterCreateDialogEvent OnAfterCreateDialog;
    TEasyBeforeCreateDialogEvent OnBeforeCreateDialog;
    TEasyBeforeInsertPopupEvent OnBeforeInsertPopup;
    TEasyGetDrawStyleEvent OnGetDrawStyle;
    TEasyGutterClickEvent OnGutterClick;
    TEasyGutterClickEvent OnGutterDblClick;
    TNotifyEvent OnMouseLeave;
    TEasyScrollEvent OnScroll;
    TEasyScrollHintEvent OnScrollHint;
    TNotifyEvent OnSelectionChanged;
    TEasySourceChangedEvent OnSourceChanged;
    TEasyUrlJumpEvent OnUrlJump;
    TEasyWordAutoCorrectEvent OnWordAutoCorrect;
    TEasyAutoCompleteEvent OnAutoComplete;
    TEasyDisplayHintEvent OnDisplayHint;
    TEasyFileProgressEvent OnFileLoad;
    TEasyFileProgressEvent OnFileSave;
    TEasyGetFormattingMarkEvent OnGetFormattingMark;
    // Platform events the control fires.
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TNotifyEvent OnResize;

    // ---- virtual operations ----
    // The line (and page) hint while the thumb is dragged (eoShowScrollHint).
    virtual void ShowScrollHint(int ScrollCode);
    virtual void InitFont();
    virtual void AssignText(TCustomEasyEdit& Source, bool SelectionOnly);
    virtual void FontChanged(TObject* Sender);
    // One display row: characters [StartChar, EndChar) of Line; EndChar EasyMaxCoord runs to the line's end.
    virtual void AddWrapRow(int Line, int StartChar, int EndChar);
    virtual void BeforeWrapLine(int Line) {}
    virtual bool IsFormattedText() const { return false; }
    virtual bool CanSelect() const { return HasOption(TEasyEditorOption::eoEnableSelection); }
    virtual TEasyEditSourceClass GetEditSourceClass() const;
    virtual TEasyWrapListClass GetWrapListClass() const;
    virtual void EditSourceReplaced();
    virtual void BeforePaste(TStrings& Strings) {}
    // Index 0 blank (183), 1 tab (187), 2 line end (182), 3 end of text ('_'), else 0; then the event.
    virtual char GetFormattingMark(uint8_t Kind);
    virtual TEasyPainterClass GetPainterClass() const;
    virtual void UpdateCaretPos();
    virtual void NormalizeBlockMode(TEasyBlockMode& Mode) const;
    virtual bool CanColumnSelect() const { return !FWordWrap; }
    virtual void DoSourceChanged(TEasyEditSourceStates States);
    virtual void DoSelectionChanged();
    virtual void DoBeforeInsertPopup(std::string& S);
    virtual void DoGutterClick(int Line, int Index);
    virtual void DoGutterDblClick(int Line, int Index);
    virtual void DoScroll(bool Vertical, int Code);
    virtual void DoScrollHint(int Line, int Page, std::string& S);
    virtual void DoGetDrawStyle(int Line, int Char, uint16_t& Style);
    virtual bool IsInSelection(int Column, int Line) const;

    // ---- positions, caret and scrolling ----
    TPoint GetCaretPos() const { return EditSource().Caret(); }
    TPoint GetDisplayCaretPos();
    void SetCaretPos(TPoint Pos);
    // Text position under a client point; non-zero when the point lies beyond its row's text.
    uint8_t ClientToTextPos(TPoint Point, uint8_t Side, TPoint& Pos);
    // Client point of a text position; a coordinate is EasyMaxCoord when it cannot be placed.
    void TextToClient(TPoint Pos, uint8_t Side, TPoint& Point);
    TPoint TextToClient(TPoint Pos) const override;
    TEasyPage* GetCurrentPage();
    int GetLineCount() const { return EditSource().LineCount(); }
    int TopRow() const override { return FTopRow; }
    int LeftColumn() const override { return FLeftColumn; }
    // Stores TopRow (HideScrollBars limit, parse-ahead, rulers) without scrolling the window.
    void SetTopRow(int Value);
    void SetLeftColumn(int Value);
    void ScrollToRow(int Row);
    void ScrollToColumn(int Column);
    void ScrollPosIntoView(TPoint Pos);
    void ScrollCaretIntoView();
    void CenterCaretLine(bool OnlyIfHidden);
    bool IsCaretVisible();
    // Display rows: the count, and the last index (never below 0).
    int RowCount();
    int LastRow();
    // Whole rows and columns in the text area.
    int VisibleRows();
    int VisibleColumns();
    // The text area's top (ruler height), the gutter width and the text-left offset.
    int TopOffset() const;
    int GutterWidth() const;
    int TextLeftOffset() const;
    // The display row of a text position (wrap side, hidden lines) and back.
    int PosToRow(TPoint Pos, uint8_t Side);
    TPoint RowToPos(int Row);
    // The display (column, row) of a text position.
    TPoint TextToDisplay(TPoint Pos, uint8_t Side);
    // Page layout extents: estimated pixel height of all pages, and the scroll width.
    int GetTotalHeight();
    int GetMaxWidth();
    // Scrolls the window contents from an old view.
    void ScrollWindowFrom(int OldLeft, int OldTop);
    void UpdateScrollRanges();
    void UpdateScrollPositions();
    // Applies the HideScrollBars limit to TopRow, scrolling the window.
    void LimitTopRow();
    // The caret shape: re-created when the painter's caret size differs; True when it was.
    bool UpdateCaretShape();
    // Edits report changed lines here: the range the longest-line cache must measure again.
    void NoteChangedLines(int First, int Last);
    // The longest line (length and index) as the horizontal range needs it.
    int LongestLineLength();
    int LongestLine() const { return FLongestLine; }
    // A vertical or horizontal scroll message (codes 0-8).
    void VertScroll(int Code, int Pos);
    void HorzScroll(int Code, int Pos);
    uint8_t CaretSide() const { return FCaretSide; }
    void SetCaretSide(uint8_t Value) { FCaretSide = Value; }
    bool PageLayout() const { return FPageType == TEasyPageType::ptPageLayout; }
    bool PagesUsed() const { return FPageType != TEasyPageType::ptNormal; }

    // ---- selection ----
    void SelectBlock(const TRect& Rect, TEasyBlockMode Mode);
    void Unselect();
    void ClearSelection();
    void SelectAll();
    bool IsBlockEmpty() const;
    bool IsBlockEmpty(const TRect& Rect, TEasyBlockMode Mode) const;
    // The selected part of display row Row for painting; False outside the block.
    bool RowSelection(int Row, int& StartX, int& EndX);
    bool IsInSearchMatch(int Column, int Line) const;
    TEasyBlockMode BlockMode() const { return FBlockMode; }
    TEasyBlockMode SelectionMode() const override { return FBlockMode; }
    const TRect& BlockRect() const { return FBlockRect; }
    TRect SelectionRect() const { return FBlockRect; }
    uint8_t BlockSide(int Index) const { return FBlockSide[Index & 1]; }
    void SetBlockSide(int Index, uint8_t Value) { FBlockSide[Index & 1] = Value; }
    std::string SelText();
    int SelLength();
    void SetSelLength(int Value);
    int PosToCharIndex(TPoint Pos) const;
    TPoint CharIndexToPos(int Index) const;
    // Commands 29 and 38.
    void MarkBlockBegin();
    void MarkBlockEnd();
    // Moves the block's begin (or end) to the caret, as commands 29 and 38 do.
    void MarkBlockEdge(bool Begin);
    TPoint MarkAnchor() const { return FMarkAnchor; }
    // Commands 39, 34, 66.
    void SelectWord();
    void SelectLine();
    void SelectRow();
    const TRect& MatchRect() const { return FMatchRect; }
    void SetMatchRect(const TRect& Value);
    // Raised while operations move the caret to build a block.
    int SelectLock = 0;
    int SearchLock = 0;

    // ---- IEasyEditorView ----
    bool HandleAllocated() const override;
    bool Focused() const override;
    bool Destroying() const override { return FDestroying || TComponent::Destroying(); }
    bool InRelayout() const override { return FLayoutBusy > 0; }
    bool CaretAtWrapEnd() const override { return FConvertSide != 0; }
    int ClientWidth() const override;
    int ClientHeight() const override;
    bool Overwrite() const override { return FOverwrite; }
    int LineCount() const override { return EditSource().LineCount(); }
    std::string LineText(int Line) const override;
    std::string_view LineView(int Line) const override;
    bool SourceLiveSpell() const override;
    bool SourceHighlightUrls() const override;
    bool SourceUseTab() const override;
    bool SourceUpdating() const override { return EditSource().UpdateDepth() > 0; }
    int DisplayToChar(int Line, int Column) const override;
    TEasyPages* Pages() const override { return FPages.get(); }
    int TextStart() const override { return TextLeftOffset(); }
    int HorzRulerHeight() const override;
    int VertRulerWidth() const override;
    IEditorHost* RulerParentHost() const override { return FHost; }
    void RulerItemChanged(TObject* ARuler, TObject* Item) override { RulerChanged(ARuler, Item); }
    void RulersChanged() override;
    int PainterCharWidth() const override;
    int PainterColumnToPixel(int Column) const override;
    int PainterLineHeight() const override;
    int PainterCalcLinesInRect(TPoint StartPos, const TRect& R, int& EndChar) override;
    int PainterTextHeight(int StartLine, int StartChar, int EndLine, int EndChar) override;
    TPoint SelectionStart() const override { return FBlockRect.TopLeft(); }
    TPoint SelectionEnd() const override { return FBlockRect.BottomRight(); }
    void GetRowSelection(int Row, int& Start, int& End) const override;
    std::string RowText(int Row) const override;
    int TextToRow(TPoint Pos) const override;
    void DeleteSelection() override { ClearSelection(); }
    void Invalidate() override;
    void InvalidateRect(const TRect& R, bool Erase) override;
    void InvalidateSelection() override;
    void InvalidateSearchMatch() override;
    bool SearchMatchEmpty() const override;
    void UpdateTextStart() override;
    TCustomEasyEditSource* Source() const override { return &EditSource(); }
    const std::vector<uint16_t>* LineTokens(int Line) const override;
    TEasyCharData LineTokenView(int Line) const override;
    TEasyWrapList* WrapList() const override { return FWrapList.get(); }
    TPoint CaretPos() const override { return EditSource().Caret(); }
    TPoint SearchMatchStart() const override { return FMatchRect.TopLeft(); }
    TPoint SearchMatchEnd() const override { return FMatchRect.BottomRight(); }
    bool HighlightedBrackets(TPoint& First, TPoint& Second) const override;
    bool HasDrawStyleHandler() const override { return static_cast<bool>(OnGetDrawStyle); }
    void GetDrawStyle(int Line, int Char, int& Style) override;
    bool HiddenLinesUsed() const override;
    int LineToVisible(int Line) const override;
    int VisibleToLine(int Index) const override;

    // ---- IEasyBackgroundControl ----
    TRect ClientRect() const override;
    TBrush& Brush() override { return *FBrush; }

    // ---- IEditorHostClient ----
    void Resize() override;
    void FocusChanged(bool AFocused) override;
    bool MouseWheel(TShiftState Shift, int Delta, int X, int Y) override;
    void Scroll(TScrollBarKind Bar, TScrollCode Code, int Pos) override;
    void Timer(int Id) override;

    // ---- owned objects ----
    TCustomEasyPainter& Painter() const { return *FPainter; }
    TEasySelStrings& SelStrings() const { return *FSelStrings; }
    TBitmap& PaintBuffer() const { return *FPaintBuffer; }

    // Painting, layout and change notifications: EasyEditorPaint.cpp
public:
    // The background colour in effect: read-only colour, disabled colour or Color.
    TColor GetBackgroundColor() const;
    // The colours of line style Index (Fore only with eoInvertLineStyle); -1 when not given.
    void GetStyleIndexColors(int Index, TColor& Fore, TColor& Back) const;
    // The painter's question: the colours of the line style of a line.
    bool GetLineStyleColors(int Line, TColor& Fore, TColor& Back) const override;
    // The line's text with formatting marks (eoPaintFormattingMarks).
    void GetDisplayText(int Line, std::string& S);
    bool LineMarksPainted(int Line) const override;
    // The host's paint request.
    void Paint(TCanvas& Canvas, const TRect& Clip) override;
    // Paints Area of the control on Canvas (also used for a single page).
    void PaintContent(TCanvas& Canvas, const TRect& Area);
    // Builds the painter records of the pages in Area; returns their count.
    int BuildPaintRecords(TRect& Area);
    void PaintGutterStrip(TCanvas& Canvas, const TRect& Area);
    void PaintRecordGutters(TCanvas& Canvas, TCustomPainterRecord& Record);
    void PaintRowGutter(TCanvas& Canvas, const TRect& RowRect, int Line, int Row, bool FirstRowOfLine);
    void PaintLineNumber(TCanvas& Canvas, const TRect& RowRect, int Line, bool FirstRowOfLine);
    // Row images left to right; with Canvas null (hit test) the index of the image at X, else -1.
    int WalkRowImages(TCanvas* Canvas, const TRect& RowRect, int Line, int Row, bool FirstRowOfLine, int X);
    // The gutter image index under a client point, or -1.
    int GutterHitTest(int X, int Y);
    void PaintPages(TCanvas& Canvas, const TRect& Area);
    void PaintPageNumber(TCanvas& Canvas, int PageIndex);
    void PaintPageBreak(TCanvas& Canvas, const TCustomPainterRecord& Record, int Y);
    void PaintMarginLine(TCanvas& Canvas, const TCustomPainterRecord& Record);
    virtual void PageTypeChanged();
    virtual void PagesChanged(int FromPage);
    virtual void RulerChanged(TObject* ARuler, TObject* Item);
    void UpdateRulers();
    // The horizontal ruler's paragraph sliders follow the caret's paragraph (rich editors).
    virtual void RulerSlidersUpdate(TEasyRuler& Ruler) {}
    // Rebuilds the display rows of lines First..Last; True when the number of rows changed.
    bool RelayoutLines(int First, int Last, bool Full);
    // Cuts one line into rows through AddWrapRow.
    void WrapLine(int Line);
    // The wrap map asks for the rows of more lines.
    void NeedWrap(TObject* Sender, int FromLine, int ToLine);
    // Repaints text lines First..Last with all their rows (Last EasyMaxCoord: to the bottom).
    void InvalidateLines(int First, int Last);
    virtual void RepaintBlock(const TRect& Rect, TEasyBlockMode Mode);
    // The edit source's change handler (Info: 0 or a TEasyChangeNotification*).
    virtual void SourceChanged(TObject* Sender, intptr_t Info);
    // The position-shift rule of an edit at (EX, EY) by (DX, DY).
    static void ShiftPosition(TPoint& P, int EX, int EY, int DX, int DY);
    int LineNumberWidth() const override { return FLineNumberWidth; }
    int LineNumberDigits() const { return FLineNumberDigits; }
    void UpdateLineNumberWidth() override;
    void RelayoutPages() override;
    void PageChanged(TEasyPage* Page) override;
    void PagesUpdated() override;
    int MarginX() const { return FMarginX; }
    int FirstPaintPage() const { return FFirstPaintPage; }
    int LastPaintPage() const { return FLastPaintPage; }
    bool SinglePage() const { return FSinglePage; }
    void SetSinglePage(bool Value, int Index)
    {
        FSinglePage = Value;
        FSinglePageIndex = Index;
    }

protected:
    // Display rows as the paint driver walks them: the (first character, line) of a row, rows past
    // the text one per line, and the row of a text position.
    TPoint PaintRowStart(int Row);
    int PaintRowOf(TPoint Pos);
    // Rows of RowStart's line above Row (a row that starts inside a wrapped line).
    int RowsBeforeInLine(TPoint RowStart, int Row);
    // The gutter shows something that depends on the line (invalidations then include it).
    bool GutterShowsLineContent() const;
    bool LineNumbersOnGutter() const;
    bool FoldingColumnShown() const;
    int GutterLeftOf(const TCustomPainterRecord* Record);
    // Paints the record's lines; returns the y below the last one.
    int PaintRecordLines(TCanvas& Canvas, TCustomPainterRecord& Record, int BaseRow);
    // Paints the rows of Line from display row Row on; returns their height.
    int PaintRowsFrom(int Line, int Row, TRect& Rect);
    void DrawMark(TCanvas& Canvas, int X, int Y, char Mark, TColor Back, bool Opaque);
    // The tab and line-end marks of a line painted at Top.
    void PaintLineMarks(TCanvas& Canvas, TCustomPainterRecord& Record, int Line, int Top);
    int GutterHitTestPaged(int X, int Y);
    // The line at the window's top from the rows known so far.
    int TopLineForLayout() const;
    // Kind 0 under word wrap: a move past the row's width goes to the next row.
    void WrapCaretMove(TPoint& Move);
    // Kind 10: kept positions and a stream block follow an edit.
    void ShiftKeptPositions(int EX, int EY, int DX, int DY);

    // The display row at each painter record's origin.
    std::vector<int> FRecordRows;
    bool FPagesUpdating = false;
    int FLineNumberDigits = 0;
    int FLineNumberWidth = 0;
    int FMarginX = 0;
    int FFirstPaintPage = 0;
    int FLastPaintPage = 0;
    bool FSinglePage = false;
    int FSinglePageIndex = 0;
    bool FDigitsBusy = false;
    // End of painting, layout and change notifications

public:
    // Key dispatch, typing and caret movement: EasyEditorKeys.cpp
    using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
    using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
    // Platform key events, fired before the editor handles the key (a handler may clear it).
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyUp;

    // Keyboard entry points from the window.
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;
    void KeyUp(uint16_t& Key, TShiftState Shift) override;
    // The notification before shortcuts: runs key-down at once in a two-stroke state or with Alt.
    bool EarlyKey(uint16_t Key, TShiftState Shift) override;
    // The keys the control asks the dialog manager for (dlgc* bits).
    static constexpr uint32_t dlgcWantArrows = 0x01, dlgcWantTab = 0x02, dlgcWantAllKeys = 0x04,
                              dlgcWantChars = 0x80;
    uint32_t GetDialogCode() const;

    // The bindings in use and the two-stroke state.
    TEasyKeyList& KeyList() const { return *FKeyList; }
    uint8_t KeyState() const { return FKeyState; }
    void SetKeyState(uint8_t Value) { FKeyState = Value; }
    bool KeyConsumed() const { return FKeyConsumed != 0; }
    char LastTypedChar() const { return FLastTypedChar; }
    bool PopupAllowed() const { return FPopupAllowed; }
    TPoint PopupAnchor() const { return FPopupAnchor; }
    char PopupKey() const { return FPopupKey; }
    // Calls the handler of a binding with its command number.
    void RunKeyHandler(TEasyKeyHandler Handler, uint8_t Command);
    // Types S at the caret as one change (overwrite blocks, overwrite mode, live spelling).
    void TypeText(const std::string& S);

    // Handlers of the command table.
    void MoveCaret(uint8_t Code);
    void ExtendSelection(uint8_t Code);
    void ExtendColumnSelection(uint8_t Code);
    void UndoCommand(uint8_t Code);
    void ToggleCommand(uint8_t Code);
    void GotoMatchingBracket(uint8_t Code = 0);
    // The templates named by the word at the caret: inserted when one matches, else listed.
    virtual void ShowCodeTemplates(uint8_t Code);
    void Undo();
    void Redo();

    // ---- templates, completion list, hints ----
    // The template in place of the selected name, the caret where its "|" was; one undo step.
    void InsertCodeTemplate(const TEasyCodeTemplate& Template);
    // Shows Items in the popup list below (or above) the caret; with RecordAnchor the caret
    // becomes PopupAnchor and the list forwards keys.
    void ShowPopupList(const TStrings& Items, bool RecordAnchor);
    // The popup list's choice of item Index (-1: none).
    void PopupListSelect(int Index);
    // Keys of a forwarding popup list: True when the list handles the key itself.
    bool PopupListKeyDown(uint16_t Key, TShiftState Shift);
    void PopupListKeyPress(char Key);
    // The auto-complete pause ended: completions, else a hint.
    void AutoCompleteTimer();
    // The word before a typed delimiter, offered for correction.
    void AutoCorrectWord();
    IEasyPopupList* PopupList();
    IEasyHintWindow* HintWindow();
    bool TemplatePopup() const { return FTemplatePopup != 0; }
    // Overwrite written through this editor: also re-creates its caret shape (eoOverwriteCaret).
    void SetEditorOverwrite(bool Value);

    // The vertical move by (Dx, Dy) (KeepColumn, hidden lines, wrap side, pages).
    void VerticalMove(int Dx, int Dy);
    // Ends a running incremental search (a caret move not made by the search itself).
    void EndIncrementalSearch();
    // The bracket pair around the caret: recomputed after every caret move and edit.
    void UpdateBracketHighlight();
    // Column is 1-based, as the painter passes it.
    bool IsBracketHighlighted(int Column, int Line) const;
    TPoint BracketOpen() const { return FBracketOpen; }
    TPoint BracketClose() const { return FBracketClose; }
    bool PageMoveActive() const { return FPageMoveActive; }
    bool KeepColumnActive() const { return FKeepColumn; }

protected:
    // The keyboard extension of a stream (bmStream) or column (bmColumn) block by a move code.
    void ExtendBlock(uint8_t Code, TEasyBlockMode Mode);
    void PageMove(bool Down);
    void WordLeft();
    void WordRight();
    void TokenEnd();
    void InvalidateCharCell(TPoint Pos);

    std::unique_ptr<TEasyKeyList> FKeyList;
    bool FPopupAllowed = false;
    // End of key dispatch, typing and caret movement

public:
    // Find, replace, go-to and incremental search: editor/assist/EasyEditorSearch.cpp
    // The dialog registry of codes 26 (find), 27 (replace) and 28 (go to line): the form name
    // shown by name through the dialog service, and a form object used instead when set.
    static std::string& DialogClass(uint8_t Code);
    static IModalForm*& DialogInstance(uint8_t Code);
    // The form for Code: Form (an object) or FormName (by name); True when one is available.
    virtual bool CreateDialog(uint8_t Code, IModalForm*& Form, std::string& FormName, bool& Modal);
    // 26 find, 27 replace, 28 go to line.
    virtual void ShowEditDialog(uint8_t Code);
    // Repeats the last search (26) or replace (27).
    virtual void FindNext(uint8_t Code);
    // One search with the global settings; Len receives the match's length.
    bool SearchText(int& Len, bool Silent);
    // Shows a match at Pos (column 1-based, line relative to the scope).
    void ShowFound(TEasySearchScope Scope, bool Forward, int Len, TPoint Pos);
    // Replaces one match or all of them; Count receives the replacements made.
    bool DoReplace(int& Count);
    virtual void StartIncrementalSearch(uint8_t Code = 0);
    bool IncSearchActive() const { return FIncSearchActive != 0; }
    const std::string& IncSearchText() const { return FIncSearchText; }
    bool IncSearchBusy() const { return FIncSearchBusy != 0; }
    // The incremental search's own settings, made on first use.
    TEasySearchSettings& IncSearchSettings();

protected:
    bool ReplaceOne(int& Count, bool& Found);
    bool ReplaceAllLoop(int& Count);
    // A typed character extends the incremental pattern; Backspace shortens it.
    void IncSearchType(char Key);
    void IncSearchBackspace();
    void IncSearchNext();
    // Searches Pattern with the incremental settings from Start (0-based); True when shown.
    bool IncSearchFrom(const std::string& Pattern, TPoint Start, bool Forward);
    // Reports csIncrementalSearchChanged through the source.
    void ReportIncSearchChanged();
    std::unique_ptr<TEasySearchSettings> FIncSearchSettings;
    // Replace All's guard against empty matches: where the last replacement ended (forward) or
    // began (backward); valid while FReplaceGuardSet.
    TPoint FReplaceGuard;
    bool FReplaceGuardSet = false;
    // Extra change brackets opened by an All answer, closed when DoReplace ends.
    int FAllBrackets = 0;
    // End of find, replace, go-to and incremental search

public:
    // Editing commands, clipboard and block insertion: EasyEditorCommands.cpp
    // Key handlers: deletions (codes 2, 3, 8-11, 48, 60) and the line break that keeps the caret (51).
    virtual void DeleteText(uint8_t Code);
    virtual void InsertText(uint8_t Code);
    // 16 Enter, 17 Escape, 18 Tab, 19 Shift+Tab.
    void EditKeyCommand(uint8_t Code);
    // The clipboard and block commands 22-66; other numbers do nothing.
    void ExecuteCommand(uint8_t Command);
    // Each number -1 when not wanted: Before runs, the caret moves, the block it passed runs After.
    void SelectThenExecute(int Before, int Move, int After, bool RestoreCaret);
    using TEasyLineOperation = std::function<std::string(TCustomEasyEdit& Editor, const std::string& Line)>;
    // Replaces each selected line by LineOperation(line); the result becomes the block.
    void TransformBlock(bool RestoreCaret, const TEasyLineOperation& LineOperation);
    std::string IndentLine(const std::string& Line) const;
    std::string UnindentLine(const std::string& Line) const;
    // Unindents each line of a column block at the block's left column.
    void UnindentColumnBlock();
    // Copies or moves the block to the caret in one undo step; False when the caret lies inside it.
    virtual bool CopyMoveBlock(bool Move);
    void ToggleBookmark(uint8_t Index);
    void GotoBookmark(uint8_t Index);
    // The auto-indent column (ForTab false) or the next tab column (ForTab true).
    int GetIndentColumn(bool ForTab);
    const std::string& IndentText() const { return FIndentText; }

    // The clipboard: plain text joined with CR LF, no break after the last line.
    virtual void CopyToClipboard();
    virtual void CutToClipboard();
    virtual void PasteFromClipboard();
    bool CanPaste() const;
    // Inserts Lines at the caret as a stream (Mode 1) or column (Mode 2) block; the inserted text
    // becomes the block.
    void InsertBlock(const TStrings& Lines, uint8_t Mode);
    // Replaces the block (or inserts at the caret) with Value, which becomes the block.
    void SetSelText(const std::string& Value);
    // The mode of the last block copied in this process: 1 stream, 2 column.
    static uint8_t LastCopiedMode() { return FLastCopiedMode; }
    static void SetLastCopiedMode(uint8_t Value) { FLastCopiedMode = Value == 2 ? 2 : 1; }

protected:
    // Moves the caret by Dy rows for the column insertion (the source's move without word wrap
    // and hidden lines, else the vertical move).
    void BlockRowMove(int Dy);
    // Inserts Lines with mode M at the caret inside the caller's bracket.
    void InsertBlockLines(const TStrings& Lines, uint8_t Mode);
    // The display column after Count characters inserted at display column Column of Line.
    int ColumnAfterInsert(int Line, int Column, int Count) const;
    // A stream block ending below the last line ends at the text's end instead.
    void ClampBlockToText();
    static inline uint8_t FLastCopiedMode = 1;
    // End of editing commands, clipboard and block insertion

public:
    // Mouse, URLs and edit-control messages: EasyEditorMouse.cpp
    using TEasyDragOverEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y, bool& Accept)>;
    using TEasyDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
    // A character range of the edit-control messages: character indexes, line breaks counting 2.
    struct TEasyCharRange {
        int cpMin = 0;
        int cpMax = 0;
    };

    // ---- mouse (IEditorHostClient) ----
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DblClick() override;
    bool CursorQuery(int X, int Y) override;
    void MouseLeave() override;
    std::string DragText() override;
    bool DragOver(IEditorHostClient* Source, int X, int Y) override;
    void DragDrop(IEditorHostClient* Source, int X, int Y, const std::string& Text) override;
    // The mouse auto-scroll tick (timer 11).
    void MouseTimerTick();
    // Ends a running mouse selection or block drag.
    void StopMouseMode();
    uint8_t MouseMode() const { return FMouseMode; }
    bool IsPointInGutter(TPoint Point);
    virtual bool IsUrlAt(TPoint Point);
    virtual void JumpToUrlAt(TPoint Pos);
    virtual void DoUrlJump(const std::string& Url);
    // The cursor the control keeps while the hand cursor shows over a URL.
    TCursor SavedCursor() const { return FSavedCursor; }
    TCursor DragCursor() const { return FDragCursor; }
    void SetDragCursor(TCursor Value) { FDragCursor = Value; }
    // The text of the drop being delivered to OnDragDrop.
    const std::string& DropText() const { return FDropText; }
    // Platform mouse events, fired before the editor handles the mouse.
    using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
    using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TNotifyEvent OnDblClick;
    TEasyDragOverEvent OnDragOver;
    TEasyDragDropEvent OnDragDrop;

    // ---- edit-control messages ----
    // MakeLong(start, end) of the block, 0 without one or when either index exceeds 0xFFFF.
    uint32_t EmGetSel();
    TEasyCharRange EmExGetSel();
    // (0, -1) selects all; answers the selected text's length.
    int EmSetSel(int Start, int End);
    int EmExSetSel(const TEasyCharRange& Range);
    int EmGetSelText(std::string& Text);
    void EmHideSelection(bool Hide);
    int EmGetTextRange(const TEasyCharRange& Range, std::string& Text);
    int EmLineScroll(int Columns, int Lines);
    int EmGetFirstVisibleLine();
    int EmGetLineCount();
    int EmLineIndex(int Line);
    int EmLineFromChar(int Index);
    int EmExLineFromChar(int Index);
    // Copies at most Size characters of the line, no terminating zero; answers the count.
    int EmGetLine(int Line, int Size, std::string& Text);
    bool EmGetModify();
    bool EmCanUndo();
    bool EmUndo();
    bool WmUndo();
    void EmEmptyUndoBuffer();
    bool EmCanPaste(int Format);
    // MakeLong of the client point of (column, line) given as MakeLong(column, line).
    uint32_t EmCharFromPos(uint32_t Param);
    void WmCut();
    void WmCopy();
    void WmPaste();

    // Export driver: EasyEditorExport.cpp (editor/convert)
public:
    // Writes the text, or with SelectionOnly the stream selection, through a new exporter.
    void ExportToStream(TStream& Stream, bool SelectionOnly, const TEasyExporterClass& ExporterClass);
    // Writes the whole text to FileName through the safe save; the edit source's FileName
    // becomes FileName only when the file was written.
    void ExportToFile(const std::string& FileName, const TEasyExporterClass& ExporterClass);
    // Writes display columns [From, To) (1-based; To 0x7FFFFFFF: to the end) of Line; only during an export.
    void ExportLine(int Line, int From, int To, bool LastLine);
    void ExportSelection();
    // Starts a line in the exporter; the plain editor writes a paragraph without format.
    virtual void ExportLineBreak(TCustomEasyExporter& Exporter, int Line, bool First, bool NoParagraph);
    // Writes one run of equal style value; the plain editor writes the token's colours.
    virtual void ExportRun(TCustomEasyExporter& Exporter, const std::string& Text, TCustomEasyEditorObject* Object,
                           uint16_t StyleValue);
    // An object character; nothing in the plain editor.
    virtual void ExportObject(TCustomEasyExporter& Exporter, uint16_t StyleValue) {}

protected:
    // The exporter of the export running, or null.
    TCustomEasyExporter* FExporter = nullptr;
    bool FExportFirst = false;
    // The one character format every run of the plain editor reuses (made on first use).
    std::unique_ptr<TPersistent> FExportAttributes;
    // End of the export driver

private:
    // One tick at a client point.
    void MouseTick(TPoint Client);
    // Moves the caret to Target and sets the column or stream block from MouseAnchor to it.
    void ExtendMouseBlock(TPoint Target, bool Column, uint8_t Side);
    bool SnapToWord(TPoint& Target);
    void WidenAnchor();
    void UpdateUrlCursor(int X, int Y);
    // The client point under the mouse now.
    TPoint MouseClientPos() const;
    bool FWordSnapped = false;
    bool FAnchorWidened = false;
    TPoint FLastClientPoint;
    TCursor FDragCursor = crDrag;
    std::string FDropText;
    // End of mouse, URLs and edit-control messages

protected:
    TCustomEasyEdit(TComponent* AOwner, const TEasyEditClasses& Classes);

    // ---- helpers of the caret and scroll code ----
    void CreateSystemCaret();
    void DestroySystemCaret();
    // Runs HideCaret on the host for a scope.
    class TCaretHider;
    // The vertical and horizontal scroll bars are enabled by ScrollBars.
    bool VertBarEnabled() const;
    bool HorzBarEnabled() const;
    void MeasureLongestLine();
    void DetachSource(TCustomEasyEditSource& Source);
    void AttachSource(TCustomEasyEditSource& Source);
    void ColorsChanged(TObject* Sender);
    void ApplyFrameStyle();
    void SelectionColumnsOfRow(int Row, int& StartX, int& EndX) const;
    int RowOfPos(TPoint Pos, uint8_t Side) const;
    TPoint RowStartPos(int Row) const;

    // ---- owned objects ----
    TEasyEditClasses FClasses;
    std::unique_ptr<TEasyWrapList> FWrapList;
    std::unique_ptr<TEasyControlBackground> FBackground;
    std::unique_ptr<TBitmap> FPaintBuffer;
    std::unique_ptr<TEasyEditorGutter> FGutter;
    std::unique_ptr<TEasyEditorMargin> FMargin;
    std::unique_ptr<TEasyLineNumbers> FLineNumbers;
    std::unique_ptr<TEasyLineStyles> FLineStyles;
    std::unique_ptr<TEasyCodeTemplates> FCodeTemplates;
    std::unique_ptr<TEasySelStrings> FSelStrings;
    std::unique_ptr<TEasyEditorColors> FColors;
    std::unique_ptr<TFont> FPageNumFont;
    std::unique_ptr<TCustomEasyEditSource> FInternalSource;
    std::unique_ptr<TEasyEditorRuler> FRuler;
    std::unique_ptr<TEasyLineDivider> FLineDivider;
    std::unique_ptr<TEasyPages> FPages;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TBrush> FBrush;
    std::unique_ptr<TCustomEasyPainter> FPainter;
    std::unique_ptr<TEasyPopupWindow> FPopupWindow;

    // ---- state ----
    IEditorHost* FHost = nullptr;
    TCustomEasyEditSource* FExternalSource = nullptr;
    int FTopRow = 0;
    int FLeftColumn = 0;
    TEasyBlockMode FBlockMode = TEasyBlockMode::bmNone;
    TRect FBlockRect;
    uint8_t FBlockSide[2] = {0, 0};
    uint8_t FCaretSide = 0;
    mutable uint8_t FConvertSide = 0;
    // LineTokens of a line with tabs, widened as the painter sees the text; valid until the next call.
    mutable std::vector<uint16_t> FExpandedTokens;
    TPoint FMarkAnchor{-1, -1};
    TRect FMatchRect;
    uint8_t FKeyState = 0;
    uint8_t FKeyConsumed = 0;
    bool FKeepColumn = false;
    int FKeepX = 0;
    int FKeepLeft = 0;
    bool FPageMoveActive = false;
    // Not 0 only while a page move scrolls: the window is repainted whole at its end.
    int FPageMoveRunning = 0;
    TPoint FPageMovePoint;
    TSize FCaretSize;
    bool FCaretCreated = false;
    uint8_t FMouseMode = 0;
    TPoint FMouseAnchor;
    TPoint FLastMousePos;
    bool FMouseForward = false;
    uint8_t FDragStartedWithShift = 0;
    TCursor FSavedCursor = crDefault;
    uint8_t FUrlAtMouseDown = 0;
    uint8_t FGutterAtMouseDown = 0;
    TPoint FPopupAnchor;
    char FPopupKey = 0;
    uint8_t FTemplatePopup = 0;
    std::unique_ptr<IEasyPopupList> FPopupList;
    std::unique_ptr<IEasyHintWindow> FHintWindow;
    bool FPopupListForwards = false;
    char FLastTypedChar = 0;
    TPoint FBracketOpen{-1, -1};
    TPoint FBracketClose{-1, -1};
    int FDirtyFirst = -1;
    int FDirtyLast = -1;
    int FLongestLength = 0;
    int FLongestLine = -1;
    uint8_t FIncSearchActive = 0;
    std::string FIncSearchText;
    uint8_t FIncSearchBusy = 0;
    std::string FIndentText;
    TPoint* FMovedPos = nullptr;
    TPoint* FKeptPos = nullptr;
    int FPaintLock = 0;
    int FScrollGuard = 0;
    int FLayoutBusy = 0;
    int FWrapBusy = 0;
    int FTotalHeight = 0;
    int FMaxWidth = 0;
    int16_t FWheelAccumulator = 0;

    // ---- properties ----
    int FWidth = 0;
    int FHeight = 0;
    bool FEnabled = true;
    bool FTabStop = false;
    bool FParentColor = true;
    bool FParentFont = true;
    TCursor FCursor = crDefault;
    TColor FColor = clWindow;
    int FAutoCompletePause = 500;
    std::string FAutoCorrectDelims;
    int FBlockIndent = 2;
    TEasyBlockSelMode FBlockSelMode = TEasyBlockSelMode::bsBoth;
    TColor FBorderColor = clBtnShadow;
    TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
    bool FFlatScrollBars = false;
    bool FHideCaret = false;
    bool FHideScrollBars = false;
    bool FHideSelection = false;
    TEasyKeyMapping FKeyMapping = TEasyKeyMapping::kmDefault;
    int FMaxScrollPos = 255;
    TEasyEditorOptions FOptions;
    TEasyPageType FPageType = TEasyPageType::ptNormal;
    TScrollStyle FScrollBars = TScrollStyle::ssNone;
    bool FUseGlobalSettings = false;
    bool FWantReturns = true;
    bool FWantTabs = false;
    bool FWordWrap = false;
    bool FDestroying = false;
    // Times the window frame and bar style were applied (BorderStyle, FlatScrollBars).
    int FFrameApplied = 0;
    // The client size at the last resize, to tell which dimension changed.
    int FLastClientWidth = -1;
    int FLastClientHeight = -1;
    // Line count when the longest line was last measured.
    int FMeasuredCount = -1;

    static inline bool FOverwrite = false;
};

// The published editor.
class TEasyEdit : public TCustomEasyEdit {
public:
    explicit TEasyEdit(TComponent* AOwner = nullptr) : TCustomEasyEdit(AOwner) {}
    std::string ClassName() const override { return "TEasyEdit"; }
    // The published properties with their stored defaults.
    const TPropertyTable* PropertyTable() const override;
};

// The source's active editor: the one that last had the focus, or nullptr.
TCustomEasyEdit* EasyActiveEditor(const TCustomEasyEditSource& Source);
void SetEasyActiveEditor(const TCustomEasyEditSource& Source, TCustomEasyEdit* Editor);

} // namespace pendrel

// Rich-text lines for lists and hints: fragments read into measured runs, drawn in one line, columns aligned at "|".
#include "editor/convert/EasyHint.h"

#include <algorithm>

#include "editor/convert/EasyRtfImport.h"
#include "editor/render/EasyFontManager.h"
#include "editor/rich/EasyFormats.h"
#include "platform/Services.h"
#include "platform/TypInfo.h"

namespace pendrel {

// ---- TEasyRtfFontManager --------------------------------------------------------------------------
int TEasyRtfFontManager::GetFontIndex(const TCustomEasyEditorAttributes& A)
{
    // Fonts are matched on name, size, style and color only. Attributes that differ in anything
    // else share the first match's index.
    for (size_t i = 0; i < FFonts.size(); ++i) {
        const TFont& f = *FFonts[i];
        if (f.Name() == A.Name() && f.Size() == A.Size() && f.Style() == A.Style() && f.Color() == A.Color())
            return static_cast<int>(i);
    }
    auto f = std::make_unique<TFont>();
    f->SetName(A.Name());
    f->SetSize(A.Size());
    f->SetStyle(A.Style());
    f->SetColor(A.Color());
    FFonts.push_back(std::move(f));
    return static_cast<int>(FFonts.size()) - 1;
}

// ---- TEasyRtfPainter --------------------------------------------------------------------------------
TEasyRtfPainter::TEasyRtfPainter() = default;

TEasyRtfPainter::~TEasyRtfPainter() { Clear(); }

TEasyRtfRun* TEasyRtfPainter::ParseLine(std::string_view Text)
{
    // The head run of each line holds the line's total Width and greatest Height, and the text
    // runs are chained on its Next. FLines owns the head, so the pointer returned stays valid
    // until Clear.
    auto head = std::make_unique<TEasyRtfRun>();
    FHead = head.get();
    FLast = head.get();
    FLines.push_back(std::move(head));
    // The line is read as RTF with the painter's font as the default font; each piece the reader
    // passes reaches AddText through the sink.
    TEasyRtfImporter reader(&FFont);
    reader.AddTextSink = [this](const std::string& T, TCustomEasyEditorAttributes* A, TCustomEasyEditorObject* O,
                                TCustomEasyParagraph* P) { AddText(T, A, O, P); };
    TMemoryStream stream;
    stream.WriteString(std::string(Text));
    stream.Seek(0, TSeekOrigin::soBeginning);
    reader.Import(stream);
    // Flushes after Import so held-back text is appended before the head is returned.
    reader.Flush();
    TEasyRtfRun* result = FHead;
    // FHead is null outside ParseLine, so a later sink call is ignored by AddText.
    FHead = FLast = nullptr;
    return result;
}

void TEasyRtfPainter::AddText(const std::string& Text, TCustomEasyEditorAttributes* Attributes, TCustomEasyEditorObject*,
                              TCustomEasyParagraph*)
{
    // Sink calls without attributes, such as objects or paragraph formats, add no run.
    if (!Attributes || !FHead || Text.empty())
        return;
    const TFont& font = FFontManager.Font(FFontManager.GetFontIndex(*Attributes));
    auto addRun = [&](std::string_view Piece) {
        auto run = std::make_unique<TEasyRtfRun>();
        run->Width = pendrel::FontManager().TextWidth(font, Piece);
        run->Height = pendrel::FontManager().FontInfo(font).Metrics[fmHeight];
        run->Color = font.Color();
        run->Style = font.Style();
        run->Text = std::string(Piece);
        FHead->Width += run->Width;
        FHead->Height = std::max(FHead->Height, run->Height);
        TEasyRtfRun* added = run.get();
        FLast->Next = std::move(run);
        FLast = added;
    };
    // Each column separator "|" is a run of its own.
    std::string_view rest = Text;
    // Example: "a|bc" gives the runs "a", "|" and "bc"; "|x" gives "|" and "x"; "a|" gives "a" and
    // "|".
    while (!rest.empty()) {
        const size_t bar = rest.find('|');
        if (bar == std::string_view::npos) {
            addRun(rest);
            break;
        }
        if (bar > 0)
            addRun(rest.substr(0, bar));
        addRun("|");
        rest.remove_prefix(bar + 1);
    }
}

void TEasyRtfPainter::DrawLine(TCanvas& Canvas, const TRect& Rect, bool KeepColor, bool Fill, const TEasyRtfRun& Head) const
{
    // Fills with the canvas's current brush before any text is drawn.
    if (Fill)
        Canvas.FillRect(Rect);
    int x = Rect.Left;
    std::vector<int> advances;
    for (const TEasyRtfRun* run = Head.Next.get(); run; run = run->Next.get()) {
        Canvas.Font().SetStyle(run->Style);
        // KeepColor leaves the canvas font color as the caller set it, as for a selected list
        // item.
        if (!KeepColor)
            Canvas.Font().SetColor(run->Color);
        // A separator draws nothing; it only moves x by its width, which AlignColumns may have
        // widened.
        if (run->Text != "|") {
            // Each character at the width it was measured with, so the run ends where its
            // width says (no glyph reaches past the list's measured edge).
            const TEasyFontRecord& info = pendrel::FontManager().FontInfo(Canvas.Font());
            advances.resize(run->Text.size());
            // Widths is indexed by the byte value of each character, the same table used for
            // measuring.
            for (size_t i = 0; i < run->Text.size(); ++i)
                advances[i] = info.Widths[static_cast<uint8_t>(run->Text[i])];
            Canvas.ExtTextOut(x, Rect.Top, 0, nullptr, run->Text, advances.data());
        }
        // x moves by the stored run width, not by what was drawn, so columns land where
        // AlignColumns put them.
        x += run->Width;
    }
}

void TEasyRtfPainter::SetFont(const TFont& Font)
{
    FFont.Assign(&Font);
}

void TEasyRtfPainter::Clear()
{
    // Long chains are freed one run at a time, not by recursion.
    for (auto& head : FLines) {
        // Each Next is moved out before its node is dropped. Destroying the head with its chain
        // still attached would recurse once per run.
        std::unique_ptr<TEasyRtfRun> next = std::move(head->Next);
        while (next)
            next = std::move(next->Next);
    }
    FLines.clear();
    FHead = FLast = nullptr;
}

// ---- TEasyListBox -----------------------------------------------------------------------------------
TEasyListBox::TEasyListBox() { FontChanged(); }

int TEasyListBox::AddItem(const std::string& S)
{
    // The item is parsed once, when it is added; only the head pointer is kept per item.
    TEasyRtfRun* head = FPainter.ParseLine(S);
    FItems.push_back(S);
    FHeads.push_back(head);
    return static_cast<int>(FItems.size()) - 1;
}

void TEasyListBox::Clear()
{
    FItems.clear();
    FHeads.clear();
    // The painter owns the runs that FHeads points into, so both are cleared together.
    FPainter.Clear();
}

void TEasyListBox::DrawItem(TCanvas& Canvas, int Index, const TRect& Rect, bool Selected) const
{
    // An index out of range draws nothing.
    if (Index < 0 || Index >= Count())
        return;
    // Selected is passed as KeepColor, so a selected item keeps the canvas's selection color
    // instead of its run colors.
    FPainter.DrawLine(Canvas, Rect, Selected, true, *FHeads[static_cast<size_t>(Index)]);
}

int TEasyListBox::GetLineHeight() const
{
    const TEasyFontRecord& info = pendrel::FontManager().FontInfo(FFont);
    // The row height comes from the list font's ascent and descent, not from the parsed runs'
    // heights.
    return info.Metrics[fmAscent] + info.Metrics[fmDescent];
}

int TEasyListBox::AlignColumns()
{
    std::vector<int> widths;
    auto width = [&widths](size_t Col) -> int& {
        if (Col >= widths.size())
            widths.resize(Col + 1, 0);
        return widths[Col];
    };
    // First pass: the widest width of each column over all items. A separator's own width counts
    // toward the column after it, because acc restarts at 0 and then adds the separator.
    for (TEasyRtfRun* head : FHeads) {
        int acc = 0;
        size_t col = 0;
        for (TEasyRtfRun* run = head->Next.get(); run; run = run->Next.get()) {
            if (run->Text == "|") {
                width(col) = std::max(width(col), acc);
                ++col;
                acc = 0;
            }
            acc += run->Width;
        }
        // The last column ends with the item, not with a separator.
        width(col) = std::max(width(col), acc);
    }
    int total = 0;
    for (int w : widths)
        total += w;
    for (TEasyRtfRun* head : FHeads) {
        int acc = 0;
        size_t col = 0;
        for (TEasyRtfRun* run = head->Next.get(); run; run = run->Next.get()) {
            if (run->Text == "|") {
                // The separator fills its column to the widest and keeps its own width as the
                // gap before the next column; the next column counts that width as the
                // measuring did, so every column starts at the same x in every item.
                const int own = run->Width;
                // Example: items "ab"(20) "|"(5) "c"(10) and "x"(30) "|"(5) "yy"(15) give widths
                // {30, 20}. The first item's separator becomes 30 - 20 + 5 = 15, so column 1
                // starts at x 35 in both items.
                const int w = width(col) - acc + own;
                head->Width += w - own;
                run->Width = w;
                ++col;
                acc = own;
                continue;
            }
            acc += run->Width;
        }
    }
    // The sum of the widest column widths; after widening, no item's head Width exceeds it.
    return total;
}

void TEasyListBox::FontChanged()
{
    FPainter.SetFont(FFont);
}

} // namespace pendrel

namespace pendrel {

// ---- TEasyHintWindow --------------------------------------------------------------------------------
TEasyHintWindow::TEasyHintWindow() : FWindow(CreateTipWindow())
{
    // Font and text color come from the system hint settings, read once here.
    const THintSettings settings = HintSettings();
    FFont.SetName(settings.FontName);
    FFont.SetSize(settings.FontSize);
    FFont.SetColor(settings.TextColor);
    FTextColor = settings.TextColor;
    FPainter.SetFont(FFont);
    FWindow->OnPaint = [this](TCanvas& Canvas) { Paint(Canvas); };
}

TEasyHintWindow::~TEasyHintWindow()
{
    // The paint handler captures this, so it is cleared before the hint window goes away.
    FWindow->OnPaint = nullptr;
}

void TEasyHintWindow::CalcTextSize(const std::string& Text, TSize& Size)
{
    Size = {0, 0};
    // Earlier heads point into the painter, so the painter, the lines and the heads are cleared
    // together.
    FPainter.Clear();
    FLines.Clear();
    FHeads.clear();
    std::string_view rest = Text;
    while (true) {
        const size_t end = rest.find("\r\n");
        const std::string_view piece = rest.substr(0, end);
        // Empty pieces are skipped and take no height. Example: "a\r\n\r\nb" gives two lines, and
        // the height is the sum of their head heights.
        if (!piece.empty()) {
            TEasyRtfRun* head = FPainter.ParseLine(piece);
            FLines.Add(std::string(piece));
            FHeads.push_back(head);
            Size.cy += head->Height;
            Size.cx = std::max(Size.cx, head->Width);
        }
        if (end == std::string_view::npos)
            break;
        // Moves past the two-byte "\r\n".
        rest.remove_prefix(end + 2);
    }
}

void TEasyHintWindow::SetSize(int Width, int Height)
{
    FWidth = Width;
    FHeight = Height;
    const TRect b = FWindow->Bounds();
    // Keeps the window's left and top and changes only its size.
    FWindow->SetBounds({b.Left, b.Top, b.Left + Width, b.Top + Height});
}

void TEasyHintWindow::SetCaption(const std::string& Value)
{
    if (Value == FCaption)
        return;
    FCaption = Value;
    // While FActivating is set, the caption is only stored; it is not measured and the window is
    // not resized.
    if (FActivating)
        return;
    TSize size;
    CalcTextSize(FCaption, size);
    // Adds 4 to both the measured width and the measured height.
    SetSize(size.cx + 4, size.cy + 4);
}

void TEasyHintWindow::ActivateHint(TRect Rect, const std::string& Hint)
{
    // Resets FActivating on every exit from ActivateHint, including an exception.
    struct TEnd {
        bool& Flag;
        ~TEnd() { Flag = false; }
    } end{FActivating};
    FActivating = FCaption == Hint;
    SetCaption(Hint);
    Rect.Bottom += 4;
    int w = Rect.Width(), h = Rect.Height();
    // Kept on the work area of the screen holding the hint's corner.
    const TRect work = Shell().WorkAreaAt({Rect.Left, Rect.Top});
    int left = Rect.Left, top = Rect.Top;
    // The rect is moved up or left to fit the work area, then clamped so it never starts above or
    // left of it; a hint larger than the work area keeps its top-left corner there. Example:
    // bottom 1000, top 980 and height 40 give top 960.
    if (top + h > work.Bottom)
        top = work.Bottom - h;
    if (left + w > work.Right)
        left = work.Right - w;
    left = std::max(left, work.Left);
    top = std::max(top, work.Top);
    FWidth = w;
    FHeight = h;
    FWindow->SetBounds({left, top, left + w, top + h});
    // Shown without taking focus, then invalidated and updated, so it paints at once.
    FWindow->ShowNoActivate();
    FWindow->Invalidate();
    FWindow->Update();
}

void TEasyHintWindow::Paint(TCanvas& Canvas)
{
    // Each line is drawn at x 2 below the one before it by its head height; no fill is done per
    // line.
    TRect r{2, 0, FWidth, FHeight};
    Canvas.Font().Assign(&FFont);
    Canvas.Font().SetColor(FTextColor);
    for (const TEasyRtfRun* head : FHeads) {
        FPainter.DrawLine(Canvas, r, false, false, *head);
        r.Top += head->Height;
    }
}

void TEasyHintWindow::Repaint()
{
    FWindow->Invalidate();
    FWindow->Update();
}

// ---- TEasyHint --------------------------------------------------------------------------------------
TEasyHint::TEasyHint(TComponent* Owner) : TComponent(Owner)
{
    FTimer.SetEnabled(false);
    // Ticks every 50 ms, which is also the property's default Interval.
    FTimer.SetInterval(50);
    FTimer.SetOnTimer([this](TObject*) { Tick(); });
}

TEasyHint::~TEasyHint()
{
    FTimer.SetEnabled(false);
}

const TPropertyTable* TEasyHint::PropertyTable() const
{
    // Built once and shared by every instance. An Interval set through the table is clamped to
    // 0..UINT32_MAX before it is narrowed.
    static const TPropertyTable Table =
        TPropertyTable::Of<TEasyHint>("TEasyHint", nullptr)
            .Boolean("AutoHide", &TEasyHint::AutoHide, &TEasyHint::SetAutoHide)
            .Default(true)
            .String("Caption", [](TEasyHint& h) { return h.Caption(); },
                    [](TEasyHint& h, const std::string& v) { h.SetCaption(v); })
            .Boolean("Immediate", &TEasyHint::Immediate, &TEasyHint::SetImmediate)
            .Default(true)
            .Int64("Interval", [](TEasyHint& h) { return int64_t{h.Interval()}; },
                   [](TEasyHint& h, int64_t v) { h.SetInterval(static_cast<uint32_t>(std::clamp<int64_t>(v, 0, UINT32_MAX))); })
            .Default(int64_t{50})
            .Boolean("Visible", &TEasyHint::Visible, &TEasyHint::SetVisible)
            .Default(false)
            .Build();
    return &Table;
}

void TEasyHint::DoVisibleChanged()
{
    if (OnVisibleChanged)
        OnVisibleChanged(this);
}

void TEasyHint::GetHintSize(const std::string& Text, TSize& Size)
{
    FWindow.CalcTextSize(Text, Size);
    // Adds the same 8 that ShowHintAt adds to the hint rect's width.
    Size.cx += 8;
}

void TEasyHint::ShowHint(TPoint Point, const std::string& Text)
{
    ShowHintAt(Point, Text, 0);
}

void TEasyHint::ShowAtCursor(const std::string& Text)
{
    // Shown 20 pixels below the cursor; Activate applies the offset.
    ShowHintAt(Shell().CursorPos(), Text, 20);
}

void TEasyHint::ShowHintAt(TPoint Point, const std::string& Text, int Offset)
{
    // Empty text hides the hint and stops the timer instead of showing an empty window.
    if (Text.empty()) {
        Hide();
        return;
    }
    TSize size;
    FWindow.CalcTextSize(Text, size);
    // Used both to place the window and to test whether the cursor is over the hint.
    FHintRect = {Point.X, Point.Y, Point.X + size.cx + 8, Point.Y + size.cy};
    FOffset = Offset;
    FTimer.SetEnabled(true);
    // 2 waits to show; Tick moves it to 0 (shown) and then to 1, which hides the window and stops
    // the timer once the cursor is outside.
    FState = 2;
    FCaption = Text;
    // Runs the first tick at once; in state 2 with FImmediate, it shows without waiting for a
    // pause.
    if (FImmediate)
        Tick();
}

void TEasyHint::Tick()
{
    // Time since the last reset, taken as ticks times the interval. Example: 10 ticks at 50 ms
    // give 500.
    const int elapsed = static_cast<int>(Interval()) * FTicks;
    const bool inside = IsMouseInHint(FHintRect, Shell().CursorPos());
    switch (FState) {
    case 0:
        if (FAutoHide) {
            // With AutoHide, the hint stays while the cursor is inside and HintHidePause has not
            // passed. Without AutoHide it stays shown and only counts.
            if (inside && elapsed <= HintSettings().HintHidePause)
                ++FTicks;
            else {
                HideWindow();
                FTicks = 0;
                FState = 1;
            }
        } else
            ++FTicks;
        break;
    case 1:
        HideWindow();
        FTicks = 0;
        // Inside the rect, state 1 keeps hiding on every tick; the timer stops only once the
        // cursor leaves.
        if (!inside)
            FTimer.SetEnabled(false);
        break;
    default: {
        // With AutoHide, the cursor leaving before the hint shows sends it to state 1, so the next
        // tick hides it.
        if (FAutoHide && !inside) {
            FState = 1;
            break;
        }
        const THintSettings settings = HintSettings();
        // The shorter pause applies when a hint is already showing.
        const int pause = FWindow.Visible() ? settings.HintShortPause : settings.HintPause;
        if (!FImmediate && pause > elapsed)
            ++FTicks;
        else {
            Activate();
            FTicks = 0;
            FState = 0;
        }
        break;
    }
    }
}

void TEasyHint::Activate()
{
    const bool wasVisible = Visible();
    TRect r = FHintRect;
    // FOffset moves the whole rect down and keeps its height.
    r.Top += FOffset;
    r.Bottom += FOffset;
    FWindow.ActivateHint(r, FCaption);
    // The event fires only when the hint was not visible before.
    if (!wasVisible)
        DoVisibleChanged();
}

void TEasyHint::HideWindow()
{
    if (Visible())
        FWindow.Hide();
    // Raises the event on every call, whether or not the window was visible.
    DoVisibleChanged();
}

void TEasyHint::Hide()
{
    HideWindow();
    FTicks = 0;
    FTimer.SetEnabled(false);
}

bool TEasyHint::Visible() const
{
    return FWindow.Visible();
}

void TEasyHint::SetVisible(bool Value)
{
    if (Value && !Visible())
        ShowAtCursor(FCaption);
    else if (!Value && Visible())
        Hide();
}

void TEasyHint::SetCaption(const std::string& Value)
{
    if (Value == FCaption)
        return;
    FCaption = Value;
    // A visible window takes the new caption and repaints at once; a hidden one gets it at the
    // next show.
    if (Visible()) {
        FWindow.SetCaption(Value);
        FWindow.Repaint();
    }
}

} // namespace pendrel

// The editor's popup list: fills the list box, sizes the host and forwards keys to the editor.
#include "editor/convert/EasyPopupList.h"

#include <algorithm>

#include "editor/view/EasyEditor.h"

namespace pendrel {

namespace {
// Room for a vertical scroll bar when not every row fits.
constexpr int ScrollBarWidth = 16;
// The list's inner margin on each side of a row.
constexpr int RowMargin = 2;
} // namespace

TEasyPopupList::TEasyPopupList(TCustomEasyEdit& Editor) : FEditor(Editor), FHost(CreateListHost(nullptr))
{
    FHost->SetVisible(false);
    FHost->OnDrawItem = [this](TCanvas& Canvas, int Index, const TRect& Rect, bool Selected) {
        if (Index < 0 || Index >= FList.Count())
            return;
        // The list's face and size, in the colour the host chose for the row.
        const TColor colour = Canvas.Font().Color();
        Canvas.Font().Assign(&FList.Font());
        Canvas.Font().SetColor(colour);
        FList.DrawItem(Canvas, Index, Rect, Selected);
    };
    FHost->OnKeyPress = [this](char Key) {
        if (FForward && Visible())
            FEditor.PopupListKeyPress(Key);
    };
}

TEasyPopupList::~TEasyPopupList()
{
    FPopup.reset();
}

void TEasyPopupList::SetItems(const TStrings& Items, int Width, int Height, bool AdjustSize)
{
    FList.Clear();
    for (int i = 0; i < Items.Count(); ++i)
        FList.AddItem(Items.Get(i));
    const int widest = FList.AlignColumns();
    const int row = std::max(1, FList.GetLineHeight());
    FHost->SetItemHeight(row);
    FHost->SetCount(FList.Count());
    FHost->SetItemIndex(FList.Count() > 0 ? 0 : -1);
    int w = std::max(1, Width);
    const int h = std::max(row, Height);
    if (AdjustSize) {
        w = widest + 2 * RowMargin;
        if (FList.Count() * row > h)
            w += ScrollBarWidth;
    }
    FHost->SetBounds({0, 0, w, h});
}

TSize TEasyPopupList::ListSize() const
{
    const TRect r = FHost->Bounds();
    return {r.Width(), r.Height()};
}

void TEasyPopupList::Popup(TPoint ScreenPos, bool ForwardKeys)
{
    if (ShownPopup())
        return;
    FPopup.reset();
    FForward = ForwardKeys;
    const bool sizeable = FEditor.PopupWindow().SizeAble();
    // The editor's window owns the popup: the popup follows its window.
    void* owner = FEditor.Host() ? FEditor.Host()->NativeWindow() : nullptr;
    FPopup = ShowPopup(*FHost, ScreenPos, sizeable,
                       [this](IListHost& List) { FEditor.PopupListSelect(List.ItemIndex()); }, owner);
    if (!FPopup)
        return;
    // Keys the list does not take go to the editor's completion handling first.
    FPopup->Window().OnKeyDown = [this, ForwardKeys, base = FPopup->Window().OnKeyDown](uint16_t Key,
                                                                                       TShiftState Shift) {
        if (ForwardKeys && !FEditor.PopupListKeyDown(Key, Shift))
            return true;
        return base(Key, Shift);
    };
}

void TEasyPopupList::ClosePopup()
{
    if (FPopup)
        FPopup->ClosePopup(false);
}

bool TEasyPopupList::Visible() const
{
    return FPopup && ShownPopup() == FPopup.get();
}

void TEasyEditorHint::ActivateHint(TPoint ScreenPos, const std::string& Text)
{
    TSize size;
    FWindow.CalcTextSize(Text, size);
    FWindow.ActivateHint({ScreenPos.X, ScreenPos.Y, ScreenPos.X + size.cx + 8, ScreenPos.Y + size.cy}, Text);
}

TEasyAidsFactory EasyPopupListFactory()
{
    TEasyAidsFactory f;
    f.CreatePopupList = [](TCustomEasyEdit& Editor) { return std::make_unique<TEasyPopupList>(Editor); };
    f.CreateHintWindow = [](TCustomEasyEdit&) { return std::make_unique<TEasyEditorHint>(); };
    return f;
}

} // namespace pendrel

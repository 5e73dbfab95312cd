// Colour box: a drop-down list of the named colours with a swatch per item and an optional custom colour.
#include "application/dialogs/EasyColorBox.h"

#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include <cstdio>

#include "platform/Graphics.h"
#include "platform/Guard.h"
#include "platform/qt/QtGraphics.h"

namespace pendrel {

namespace {

// The table order is the item order in every colour box. The names keep their "cl" prefix here,
// which Fill drops for display.
constexpr TEasyColorName ColorTable[] = {
    {"clBlack", clBlack},
    {"clMaroon", clMaroon},
    {"clGreen", clGreen},
    {"clOlive", clOlive},
    {"clNavy", clNavy},
    {"clPurple", clPurple},
    {"clTeal", clTeal},
    {"clGray", clGray},
    {"clSilver", clSilver},
    {"clRed", clRed},
    {"clLime", clLime},
    {"clYellow", clYellow},
    {"clBlue", clBlue},
    {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},
    {"clWhite", clWhite},
    {"clMoneyGreen", clMoneyGreen},
    {"clSkyBlue", clSkyBlue},
    {"clCream", clCream},
    {"clMedGray", clMedGray},
    {"clActiveBorder", clActiveBorder},
    {"clActiveCaption", clActiveCaption},
    {"clAppWorkSpace", clAppWorkSpace},
    {"clBackground", clBackground},
    {"clBtnFace", clBtnFace},
    {"clBtnHighlight", clBtnHighlight},
    {"clBtnShadow", clBtnShadow},
    {"clBtnText", clBtnText},
    {"clCaptionText", clCaptionText},
    {"clDefault", clDefault},
    {"clGradientActiveCaption", clGradientActiveCaption},
    {"clGradientInactiveCaption", clGradientInactiveCaption},
    {"clGrayText", clGrayText},
    {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText},
    {"clHotLight", clHotLight},
    {"clInactiveBorder", clInactiveBorder},
    {"clInactiveCaption", clInactiveCaption},
    {"clInactiveCaptionText", clInactiveCaptionText},
    {"clInfoBk", clInfoBk},
    {"clInfoText", clInfoText},
    {"clMenu", clMenu},
    {"clMenuBar", clMenuBar},
    {"clMenuHighlight", clMenuHighlight},
    {"clMenuText", clMenuText},
    {"clNone", clNone},
    {"clScrollBar", clScrollBar},
    {"cl3DDkShadow", cl3DDkShadow},
    {"cl3DLight", cl3DLight},
    {"clWindow", clWindow},
    {"clWindowFrame", clWindowFrame},
    {"clWindowText", clWindowText},
};
constexpr int ColorCount = static_cast<int>(sizeof(ColorTable) / sizeof(ColorTable[0]));
// Adding or removing a colour means changing this count too.
static_assert(ColorCount == 52);

// Returns the first entry with that value, or -1 when the colour is not listed.
int TableIndex(TColor Color)
{
    for (int i = 0; i < ColorCount; ++i)
        if (ColorTable[i].Value == Color)
            return i;
    return -1;
}

// Draws the list's items through the box's own DrawItem.
class TColorDelegate : public QStyledItemDelegate {
public:
    // The delegate is parented to the box, so it is deleted with it.
    explicit TColorDelegate(TEasyColorBox* Box) : QStyledItemDelegate(Box), FBox(Box) {}
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        Painter->save();
        std::unique_ptr<TCanvas> canvas = CreateCanvas(*Painter);
        // Selected rows are drawn with the highlight colours, and other rows with the window
        // colours, before DrawItem paints the row.
        const bool selected = Option.state & QStyle::State_Selected;
        canvas->Brush().SetColor(selected ? clHighlight : clWindow);
        canvas->Font().SetColor(selected ? clHighlightText : clWindowText);
        const QRect r = Option.rect;
        // QRect's right and bottom are inclusive, so +1 turns them into the exclusive edges
        // DrawItem expects.
        FBox->DrawItem(*canvas, Index.row(), {r.left(), r.top(), r.right() + 1, r.bottom() + 1});
        // The canvas is destroyed before restore, so the painter's saved state comes back after
        // the canvas is done with it.
        canvas.reset();
        Painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        // The extra 40 pixels make room for the swatch, and every row is 16 pixels high.
        return {QStyledItemDelegate::sizeHint(Option, Index).width() + 40, 16};
    }

private:
    TEasyColorBox* FBox;
};

} // namespace

const TEasyColorName* EasyColorTable(int& Count)
{
    Count = ColorCount;
    return ColorTable;
}

TEasyColorBox::TEasyColorBox(QWidget* Parent) : QComboBox(Parent)
{
    setItemDelegate(new TColorDelegate(this));
    Fill();
    // activated is emitted only for the user's choice, so programmatic setCurrentIndex calls reach
    // Change only where the setters call it themselves.
    connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int) { Guard([this] { Change(); }); });
}

void TEasyColorBox::Fill()
{
    {
        // Signals are blocked while the items are rebuilt, so clearing and refilling fires no
        // index-change signals.
        const QSignalBlocker block(this);
        clear();
        for (const TEasyColorName& c : ColorTable)
            addItem(QString::fromLatin1(c.Name + 2), QVariant::fromValue<qint64>(c.Value));
        if (FUseCustomColor)
            addItem(QStringLiteral("Custom"), QVariant::fromValue<qint64>(FCustomColor));
    }
    // findData gives -1 when FSelectedColor is not among the items, which leaves the box with no
    // selection.
    setCurrentIndex(findData(QVariant::fromValue<qint64>(FSelectedColor)));
}

TColor TEasyColorBox::ItemColor(int Index) const
{
    // An index out of range gives -1.
    if (Index < 0 || Index >= count())
        return -1;
    return static_cast<TColor>(itemData(Index).toLongLong());
}

void TEasyColorBox::SetSelectedColor(TColor Value)
{
    // Choosing a named colour selects its item without calling Change, so OnChange does not fire.
    // An unknown colour clears the selection unless a custom item exists.
    if (Value == FSelectedColor && currentIndex() >= 0)
        return;
    const int k = TableIndex(Value);
    if (k >= 0) {
        FSelectedColor = Value;
        setCurrentIndex(findData(QVariant::fromValue<qint64>(Value)));
    } else if (!FUseCustomColor) {
        FSelectedColor = -1;
        setCurrentIndex(-1);
    } else {
        // The custom colour takes the value: its write, not a call of the other setter.
        FCustomColor = Value;
        FSelectedColor = Value;
        setItemData(count() - 1, QVariant::fromValue<qint64>(Value));
        // Clearing the index first makes the next line a real change even when the custom item was
        // already current.
        setCurrentIndex(-1);
        setCurrentIndex(count() - 1);
        Change();
    }
}

void TEasyColorBox::SetCustomColor(TColor Value)
{
    // The value is kept even when the custom item is off or the box is empty. Only with an
    // existing custom item is it selected and OnChange fired.
    FCustomColor = Value;
    if (!FUseCustomColor || count() == 0)
        return;
    FSelectedColor = Value;
    setItemData(count() - 1, QVariant::fromValue<qint64>(Value));
    setCurrentIndex(-1);
    setCurrentIndex(count() - 1);
    Change();
}

void TEasyColorBox::SetUseCustomColor(bool Value)
{
    if (Value == FUseCustomColor)
        return;
    FUseCustomColor = Value;
    // Turning the custom item off removes the last item, which is the custom one. If that leaves
    // nothing selected, the first colour is chosen.
    if (!Value) {
        if (count() > 0)
            removeItem(count() - 1);
        if (currentIndex() < 0)
            setCurrentIndex(0);
    } else {
        addItem(QStringLiteral("Custom"), QVariant::fromValue<qint64>(FCustomColor));
    }
}

void TEasyColorBox::Change()
{
    // With no item selected, the selected colour becomes -1.
    FSelectedColor = currentIndex() >= 0 ? ItemColor(currentIndex()) : -1;
    if (OnChange)
        OnChange(this);
}

std::string TEasyColorBox::ColorLabel(TColor Color)
{
    // The table is checked first, so -1 shows "Automatic" only when no entry has that value. Any
    // other colour shows as "$" and eight hex digits, for example "$00123456".
    const int k = TableIndex(Color);
    if (k >= 0)
        return ColorTable[k].Name;
    if (Color == -1)
        return "Automatic";
    char buf[16];
    std::snprintf(buf, sizeof buf, "$%08X", static_cast<unsigned>(Color));
    return buf;
}

void TEasyColorBox::DrawItem(TCanvas& Canvas, int Index, const TRect& Rect)
{
    if (Index < 0 || Index >= count())
        return;
    // The background is filled with the brush the caller set. The swatch runs from 2 to 30 pixels
    // in, one pixel inside the top and bottom, and the brush is then restored for the next item.
    Canvas.FillRect(Rect);
    const TColor saved = Canvas.Brush().Color();
    const TColor color = ItemColor(Index);
    Canvas.Brush().SetColor(color);
    Canvas.Rectangle({Rect.Left + 2, Rect.Top + 1, Rect.Left + 30, Rect.Bottom - 1});
    Canvas.Brush().SetColor(saved);
    Canvas.SetBkMode(TBkMode::bmTransparent);
    Canvas.TextOut(Rect.Left + 32, Rect.Top + 1, ColorLabel(color));
}

void TEasyColorBox::paintEvent(QPaintEvent* Event)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style draws the frame and arrow without text. DrawItem then paints the current item into
    // the edit field, and with no current item the field stays blank.
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect r = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    Guard([&] {
        std::unique_ptr<TCanvas> canvas = CreateCanvas(painter);
        canvas->Brush().SetColor(clWindow);
        canvas->Font().SetColor(clWindowText);
        DrawItem(*canvas, currentIndex(), {r.left(), r.top(), r.right() + 1, r.bottom() + 1});
    });
}

} // namespace pendrel

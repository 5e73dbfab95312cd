// The Format cells dialog: reads the selection's style onto four pages and writes back only what the user changed.
#include "application/dialogs/sxSSStyleDesigner.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>

#include <algorithm>

#include "spreadsheet/control/sxSSCellObject.h"
#include "spreadsheet/control/sxSpreadSheetBook.h"
#include "spreadsheet/data/sxSSUtils.h"
#include "spreadsheet/view/sxCanvasWrapper.h"

namespace pendrel {

const std::array<TsxSSFormatEntry, 15> NumberFormats = {{
    {"0", 0, 1},
    {"0.00", 0, 2},
    {"#,##0", 0, 3},
    {"#,##0.00", 0, 4},
    {"0%", 0, 9},
    {"0.00%", 0, 10},
    {"0.00E+00", 0, 11},
    {"# ?/?", 0, 12},
    {"# ??/??", 0, 13},
    {"(#,##0_);(#,##0)", 0, 37},
    {"(#,##0_);[Red](#,##0)", 0, 38},
    {"(#,##0.00_);(#,##0.00)", 0, 39},
    {"(#,##0.00_);[Red](#,##0.00)", 0, 40},
    {"_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)", 0, 41},
    {"# #0.0E+0", 0, 48},
}};

const std::array<TsxSSFormatEntry, 7> CurrencyFormats = {{
    {"_($#,##0_);($#,##0)", 0, 5},
    {"_($#,##0_);[Red]($#,##0)", 0, 6},
    {"_($#,##0.00_);($#,##0.00)", 0, 7},
    {"_($#,##0.00_);[Red]($#,##0.00)", 0, 8},
    {"_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)", 0, 42},
    {"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)", 0, 43},
    {"_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)", 0, 44},
}};

const std::array<TsxSSFormatEntry, 14> DateTimeFormats = {{
    {"m/d/yy", 0, 14},
    {"dd/mm/yy", 0, 164},
    {"dd.mmmm.yy", 0, 165},
    {"d-mmm-y", 0, 15},
    {"d-mmm", 0, 16},
    {"mmmm-yy", 0, 17},
    {"h:mm AM/PM", 0, 18},
    {"h:mm:ss AM/PM", 0, 19},
    {"h:mm", 0, 20},
    {"h:mm:ss", 0, 21},
    {"m/d/yy h:mm", 0, 22},
    {"mm:ss", 0, 45},
    {"[h]:mm:ss", 0, 46},
    {"mm:ss.ms", 0, 47},
}};

const std::array<const char*, 5> StyleDescriptions = {
    "General format cells have no specific format.",
    "Number is used for general display of numbers.",
    "Currency formats are used for general monetary amounts.",
    "Date/Time formats are used for date and time serial numbers as Date/Time values.",
    "Text formatted cells are treated as text even when a number is in the cell.  The cell is displayed exactly as "
    "entered.",
};

using LS = TsxSSEdgeLineStyle;
const std::array<TsxSSEdgeLineStyle, 14> LineStyleCells = {
    LS::lsDefault, LS::lsHair, LS::lsDotted, LS::lsDashDotDot, LS::lsDashDot, LS::lsDashed, LS::lsThin,
    LS::lsMediumDashDotDot, LS::lsSlantedDashDot, LS::lsMediumDashDot, LS::lsMediumDashed, LS::lsMedium, LS::lsThick,
    LS::lsDouble};

const std::array<int, 15> LineWidths = {1, 1, 2, 1, 1, 3, 3, 1, 2, 1, 2, 1, 2, 2, 0};

namespace {

// Tags of the controls whose changes the mask records.
constexpr int tgHorzAlign = 0, tgVertAlign = 1, tgWordWrap = 2, tgFont = 3, tgNone = 4, tgOuter = 5, tgInner = 6,
              tgTop = 7, tgVMiddle = 8, tgDown = 9, tgLeft = 10, tgMiddle = 11, tgRight = 12, tgPatColor = 13,
              tgPattern = 14, tgFormat = 15;

int LineWidth(TsxSSEdgeLineStyle S)
{
    const auto i = static_cast<size_t>(S);
    return i < LineWidths.size() ? LineWidths[i] : 1;
}

TsxSSDiagramEdge ReadEdge(TsxSSEdgeStyle& E)
{
    TsxSSDiagramEdge d;
    d.Style = E.Style();
    if (static_cast<int>(d.Style) >= static_cast<int>(TsxSSEdgeLineStyle::lsNone))
        d.Style = TsxSSEdgeLineStyle::lsDefault;
    d.Color = E.Color();
    return d;
}

TRect Grown(const TRect& R, int DX, int DY) { return {R.Left - DX, R.Top - DY, R.Right + DX, R.Bottom + DY}; }

TRect Moved(const TRect& R, int DX, int DY) { return {R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY}; }

} // namespace

// ---- the form -------------------------------------------------------------------------------
TsxSSStyleDesigner::TsxSSStyleDesigner(QWidget* Owner)
    : TQtFixedForm("TsxSSStyleDesigner", "Format cells", 392, 343, Owner), FPalette(sxDefaultPalette)
{
    setObjectName(QStringLiteral("sxSSStyleDesigner"));
    // The engine's controls paint in the button face colour: the form's faces match it.
    {
        const TColor face = ColorToRGB(clBtnFace);
        const QColor c(GetRValue(face), GetGValue(face), GetBValue(face));
        QPalette pal = palette();
        pal.setColor(QPalette::Window, c);
        pal.setColor(QPalette::Button, c);
        setPalette(pal);
    }
    FWrapper = std::make_unique<TsxCanvasWrapper>(&FPalette);
    FWrapper->SetBackgroundColor(clWindow);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    Place(PageControl, {0, 0, 392, 305});
    auto page = [&](const char* Name, const char* Caption) {
        auto* w = new QWidget;
        w->setObjectName(QString::fromLatin1(Name));
        PageControl->addTab(w, QString::fromLatin1(Caption));
        return w;
    };
    tbsCellStyle = page("tbsCellStyle", "Cell style");
    tbsAlign = page("tbsAlign", "&Alignment");
    tbsBorder = page("tbsBorder", "&Border");
    tbsPatterns = page("tbsPatterns", "&Patterns");
    BuildCellStylePage();
    BuildAlignPage();
    BuildBorderPage();
    BuildPatternsPage();

    btnOk = AddButton(this, "Ok", {202, 313, 85, 24}, mrOk);
    btnCancel = AddButton(this, "Cancel", {298, 313, 85, 24}, mrCancel);
    SetDefaultButton(btnOk);
    SetCancelButton(btnCancel);
    PageControl->setCurrentWidget(tbsCellStyle);
    FormCreate();
}

TsxSSStyleDesigner::~TsxSSStyleDesigner()
{
    // The format list's rows are painted through this form: let go of the list first.
    FStyleList.reset();
    FStyleListHost.reset();
}

void TsxSSStyleDesigner::DialogFont(TFont& F)
{
    F.SetName("MS Sans Serif");
    F.SetHeight(-11);
}

void TsxSSStyleDesigner::BuildCellStylePage()
{
    gbStyle = AddGroupBox(tbsCellStyle, "Style type", {0, 0, 130, 277});
    const char* captions[] = {"&General", "&Number", "&Currency", "&Date/Time", "&Text"};
    QRadioButton** buttons[] = {&rbGeneral, &rbNumber, &rbCurrency, &rbDateTime, &rbText};
    const int tops[] = {28, 53, 78, 103, 128};
    for (int i = 0; i < 5; ++i) {
        QRadioButton* b = AddRadioButton(gbStyle, captions[i], {12, tops[i], 113, 17});
        *buttons[i] = b;
        connect(b, &QRadioButton::toggled, this, [this, i](bool On) {
            if (On)
                rbStyleTypeClick(i);
        });
    }
    gbStyleSet = AddGroupBox(tbsCellStyle, "Style settings", {130, 0, 254, 277});
    lbStyleDescription = AddLabel(gbStyleSet, StyleDescriptions[0], {10, 24, 230, 46});
    lbStyleDescription->setWordWrap(true);
    lbStyleDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FStyleListHost = CreateListHost(gbStyleSet);
    FStyleListHost->SetBounds({2, 78, 252, 275});
    FStyleListHost->SetItemHeight(16);
    FStyleListHost->SetVisible(false);
    lbStyleTypes = gbStyleSet->findChild<QAbstractItemView*>(QString(), Qt::FindDirectChildrenOnly);
    if (lbStyleTypes)
        lbStyleTypes->setObjectName(QStringLiteral("lbStyleTypes"));
    FStyleList = std::make_unique<TsxSSStyleListBox>(*FStyleListHost);
    FStyleList->OnSelectFormat = [this](TsxSSStyleListBox&, int Format) { FormatSelected(Format); };
    // Tab leaves the style types for the format list.
    if (lbStyleTypes)
        QWidget::setTabOrder(rbText, lbStyleTypes);
    rbGeneral->setChecked(true);
}

void TsxSSStyleDesigner::BuildAlignPage()
{
    bvlTextAlignment = new TQtControlHost<TsxLabelBevel>(tbsAlign);
    Place(bvlTextAlignment, {11, 8, 365, 15});
    cbxHorzAlign = new QComboBox(tbsAlign);
    cbxHorzAlign->setObjectName(QStringLiteral("cbxHorzAlign"));
    Place(cbxHorzAlign, {16, 52, 165, 21});
    lbHorzAlign = AddLabel(tbsAlign, "&Horizontal", {16, 32, 60, 13}, cbxHorzAlign);
    cbxVertAlign = new QComboBox(tbsAlign);
    cbxVertAlign->setObjectName(QStringLiteral("cbxVertAlign"));
    Place(cbxVertAlign, {16, 120, 165, 21});
    lbVertAlign = AddLabel(tbsAlign, "&Vertical", {16, 101, 60, 13}, cbxVertAlign);
    gbFontSample = AddGroupBox(tbsAlign, "Sample", {201, 46, 164, 97});
    ppFontPaint = new TQtControlHost<TsxPaintPanel>(gbFontSample);
    Place(ppFontPaint, {2, 15, 160, 80});
    ppFontPaint->Control().OnPaint = [this](TsxPaintPanel& P) { ppFontPaintPaint(P); };
    bvlTextControl = new TQtControlHost<TsxLabelBevel>(tbsAlign);
    Place(bvlTextControl, {11, 163, 365, 15});
    chxWordWrap = AddCheckBox(tbsAlign, "&Word wrap", {16, 189, 97, 17});
    btnFont = AddButton(tbsAlign, "&Font", {249, 187, 81, 22}, 0, [this](QObject*) { OnbtnFontClick(); });
    connect(cbxHorzAlign, &QComboBox::currentIndexChanged, this, [this](int) { SettingChanged(tgHorzAlign); });
    connect(cbxVertAlign, &QComboBox::currentIndexChanged, this, [this](int) { SettingChanged(tgVertAlign); });
    connect(chxWordWrap, &QCheckBox::toggled, this, [this](bool) { SettingChanged(tgWordWrap); });
    for (auto* b : {bvlTextAlignment, bvlTextControl})
        DialogFont(b->Control().Font());
}

void TsxSSStyleDesigner::BuildBorderPage()
{
    auto bevel = [&](TRect R) {
        auto* b = new TQtControlHost<TsxLabelBevel>(tbsBorder);
        Place(b, R);
        DialogFont(b->Control().Font());
        return b;
    };
    auto button = [&](const char* Name, const char* Picture, TRect R, int Tag) {
        QPushButton* b = AddButton(tbsBorder, "", R, 0, [this, Tag](QObject*) { SettingChanged(Tag); });
        b->setObjectName(QString::fromLatin1(Name));
        b->setIcon(QIcon(QStringLiteral(":/borders/") + QString::fromLatin1(Picture) + QStringLiteral(".png")));
        b->setIconSize(QSize(R.Width() - 8, R.Height() - 8));
        b->setAutoDefault(false);
        return b;
    };
    bvlBorders = bevel({13, 3, 218, 14});
    btnNone = button("btnNone", "none", {65, 21, 40, 40}, tgNone);
    btnOuter = button("btnOuter", "outline", {122, 21, 40, 40}, tgOuter);
    btnInner = button("btnInner", "inside", {179, 21, 40, 40}, tgInner);
    lbNone = AddLabel(tbsBorder, "&None", {55, 65, 60, 13}, btnNone);
    lbOuter = AddLabel(tbsBorder, "&Ou&tl&ine", {112, 65, 60, 13}, btnOuter);
    lbInner = AddLabel(tbsBorder, "&Inside", {169, 65, 60, 13}, btnInner);
    for (QLabel* l : {lbNone, lbOuter, lbInner})
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    bvlItems = bevel({13, 79, 218, 14});
    btnTop = button("btnTop", "top", {19, 98, 26, 26}, tgTop);
    btnVMiddle = button("btnVMiddle", "vmiddle", {19, 147, 26, 26}, tgVMiddle);
    btnDown = button("btnDown", "bottom", {19, 196, 26, 26}, tgDown);
    btnLeft = button("btnLeft", "left", {67, 237, 26, 26}, tgLeft);
    btnMiddle = button("btnMiddle", "middle", {129, 237, 26, 26}, tgMiddle);
    btnRight = button("btnRight", "right", {191, 237, 26, 26}, tgRight);
    ppPaintBorders = new TQtControlHost<TsxPaintPanel>(tbsBorder);
    ppPaintBorders->setObjectName(QStringLiteral("ppPaintBorders"));
    Place(ppPaintBorders, {67, 98, 150, 124});
    ppPaintBorders->Control().OnPaint = [this](TsxPaintPanel& P) { ppPaintBordersPaint(P); };
    ppPaintBorders->Control().OnMouseDown = [this](TsxPaintPanel&, TMouseButton, TShiftState, int X, int Y) {
        ppPaintBordersMouseDown(X, Y);
    };
    gbBorderStyle = AddGroupBox(tbsBorder, "Line", {237, 6, 133, 240});
    drwgLineStyle = new TQtControlHost<TsxDrawGrid>(gbBorderStyle, true);
    drwgLineStyle->setObjectName(QStringLiteral("drwgLineStyle"));
    Place(drwgLineStyle, {2, 36, 129, 156});
    lbStyle = AddLabel(gbBorderStyle, "&Style:", {9, 18, 40, 13}, drwgLineStyle);
    TsxDrawGrid& grid = drwgLineStyle->Control();
    grid.SetLayout(2, 7, 62, 21);
    grid.OnDrawCell = [this](TsxDrawGrid&, TCanvas& Canvas, int C, int R, const TRect& Rect, bool Selected) {
        drwgLineStyleDrawCell(Canvas, C, R, Rect, Selected);
    };
    grid.OnSelectCell = [this](TsxDrawGrid&, int C, int R, bool& Can) {
        Can = true;
        drwgLineStyleSelectCell(C, R);
    };
    cbxBorderColor = new TQtControlHost<TsxSSColorComboBox>(gbBorderStyle, true);
    cbxBorderColor->setObjectName(QStringLiteral("cbxBorderColor"));
    Place(cbxBorderColor, {2, 216, 129, 22});
    lbColor = AddLabel(gbBorderStyle, "&Color:", {7, 198, 40, 13}, cbxBorderColor);
    cbxBorderColor->Control().SetIncludeBrushes(false);
}

void TsxSSStyleDesigner::BuildPatternsPage()
{
    bvlCellShading = new TQtControlHost<TsxLabelBevel>(tbsPatterns);
    Place(bvlCellShading, {11, 8, 365, 15});
    DialogFont(bvlCellShading->Control().Font());
    cplPatColor = new TQtControlHost<TsxSSColorPanel>(tbsPatterns, true);
    cplPatColor->setObjectName(QStringLiteral("cplPatColor"));
    Place(cplPatColor, {12, 40, 158, 181});
    cplPatColor->Control().SetIncludeBrushes(false);
    lbPatColor = AddLabel(tbsPatterns, "&Color:", {12, 26, 60, 13}, cplPatColor);
    cbxPattern = new TQtControlHost<TsxSSColorComboBox>(tbsPatterns, true);
    cbxPattern->setObjectName(QStringLiteral("cbxPattern"));
    Place(cbxPattern, {16, 237, 151, 23});
    lbPattern = AddLabel(tbsPatterns, "&Pattern:", {16, 219, 60, 13}, cbxPattern);
    gbPatSample = AddGroupBox(tbsPatterns, "Sample", {193, 31, 168, 122});
    ppPattern = new TQtControlHost<TsxPaintPanel>(gbPatSample);
    Place(ppPattern, {2, 15, 164, 105});
    ppPattern->Control().OnPaint = [this](TsxPaintPanel& P) { ppPatternPaint(P); };
    cplPatColor->Control().OnChange = [this] { SettingChanged(tgPatColor); };
    cbxPattern->Control().OnChange = [this] { SettingChanged(tgPattern); };
}

TsxSSColorPanel& TsxSSStyleDesigner::PatColor() { return cplPatColor->Control(); }
TsxSSColorComboBox& TsxSSStyleDesigner::Pattern() { return cbxPattern->Control(); }
TsxSSColorComboBox& TsxSSStyleDesigner::BorderColor() { return cbxBorderColor->Control(); }
TsxPaintPanel& TsxSSStyleDesigner::FontPaint() { return ppFontPaint->Control(); }
TsxPaintPanel& TsxSSStyleDesigner::PaintBorders() { return ppPaintBorders->Control(); }
TsxDrawGrid& TsxSSStyleDesigner::LineStyleGrid() { return drwgLineStyle->Control(); }

TSize TsxSSStyleDesigner::Size() const { return {width(), height()}; }

void TsxSSStyleDesigner::SetPosition(int ALeft, int ATop)
{
    TsxSSFormatDialog::SetPosition(ALeft, ATop);
    FPositioned = true;
    move(ALeft, ATop);
}

void TsxSSStyleDesigner::showEvent(QShowEvent* Event)
{
    TQtFixedForm::showEvent(Event);
    // Centred on the sheet that opened it rather than on the screen.
    if (FPositioned)
        move(Left, Top);
}

void TsxSSStyleDesigner::keyPressEvent(QKeyEvent* Event)
{
    // Key preview: Escape cancels from any control.
    if (Event->key() == Qt::Key_Escape) {
        done(mrCancel);
        return;
    }
    TQtFixedForm::keyPressEvent(Event);
}

void TsxSSStyleDesigner::FormCreate()
{
    PatColor().SetAutomaticColor(57);
    PatColor().SetSelectedColor(57);
    FillComboBox(cbxHorzAlign, {"General", "Left", "Center", "Right", "Fill", "Justify"});
    FillComboBox(cbxVertAlign, {"Top", "Center", "Bottom", "Justify"});
    SetCaptions({this, tbsCellStyle, tbsAlign, tbsBorder, tbsPatterns, gbStyle, rbGeneral, rbNumber, rbCurrency,
                 rbDateTime, rbText, gbStyleSet, lbStyleDescription, &bvlTextAlignment->Control(), lbHorzAlign,
                 lbVertAlign, gbFontSample, &bvlTextControl->Control(), chxWordWrap, btnFont,
                 &bvlBorders->Control(), lbNone, lbOuter, lbInner, &bvlItems->Control(), gbBorderStyle, lbStyle,
                 lbColor, &bvlCellShading->Control(), lbPatColor, lbPattern, gbPatSample, btnOk, btnCancel},
                {"Format cells", "Cell style", "&Alignment", "&Border", "&Patterns", "Style type", "&General",
                 "&Number", "&Currency", "&Date/Time", "&Text", "Style settings", StyleDescriptions[0],
                 "Text alignment", "&Horizontal", "&Vertical", "Sample", "Text control", "&Word wrap", "&Font",
                 "All borders", "&None", "&Ou&tl&ine", "&Inside", "Items", "Line", "&Style:", "&Color:",
                 "Cell shading", "&Color:", "&Pattern:", "Sample", "Ok", "Cancel"});
}

// ---- Execute and reading --------------------------------------------------------------------
bool TsxSSStyleDesigner::Execute(const TRect& Cells, TsxSSBookSheet& Sheet)
{
    ReadSelection(Cells, Sheet);
    FResult = Dialogs().ShowModal(*this);
    ApplyChanges();
    return FResult == mrOk;
}

void TsxSSStyleDesigner::ReadSelection(const TRect& Cells, TsxSSBookSheet& Sheet)
{
    FChangeMask = 0;
    FFilling = true;
    FResult = 0;
    FLeft = Cells.Left;
    FTop = Cells.Top;
    FRight = Cells.Right;
    FBottom = Cells.Bottom;
    FSheet = &Sheet;
    FCols = std::clamp(FRight - FLeft + 1, 1, 2);
    FRows = std::clamp(FBottom - FTop + 1, 1, 2);
    const TsxSSPalette& palette = Sheet.Owner().Palette();
    BorderColor().SetPalette(palette);
    Pattern().SetPalette(palette);
    PatColor().SetPalette(palette);
    EnableInnerButtons(FRows > 1, FCols > 1);
    CalcDiagram();
    FPalette = palette;
    FWrapper->SetPalette(&FPalette);
    FWrapper->UpdateSelectedColors();
    {
        struct TFilled {
            bool& Filling;
            ~TFilled() { Filling = false; }
        } filled{FFilling};
        std::unique_ptr<TsxSSCellObject> first = Sheet.GetCellObject(FLeft, FTop);
        std::unique_ptr<TsxSSCellObject> last = Sheet.GetCellObject(FRight, FBottom);
        ReadStyle(&first->CellStyle());
        ReadBorders(&first->CellStyle(), &last->CellStyle());
    }
}

void TsxSSStyleDesigner::ReadStyle(TsxSSCellStyle* Style)
{
    if (!Style)
        return;
    BorderColor().Wrapper().SetBackgroundColor(clBlack);
    BorderColor().SetAutomaticColor(57);
    BorderColor().SetSelectedColor(static_cast<uint8_t>(Style->Borders().Left().Color()));
    cbxHorzAlign->setCurrentIndex(static_cast<int>(Style->HorzTextAlign()));
    cbxVertAlign->setCurrentIndex(static_cast<int>(Style->VertTextAlign()));
    chxWordWrap->setChecked(Style->WordBreak());
    TsxSSFont& font = Style->Font();
    FFont.Name = font.Name();
    FFont.Charset = font.Charset();
    FFont.Bold = (font.Style() & sxfsBold) != 0;
    FFont.Italic = (font.Style() & sxfsItalic) != 0;
    FFont.Underline = (font.Style() & sxfsUnderline) != 0;
    FFont.StrikeOut = (font.Style() & sxfsStrikeOut) != 0;
    const int F = Style->StoredFormat();
    FFormat = F;
    QRadioButton* button = rbGeneral;
    const TsxSSFormatEntry* table = nullptr;
    int high = -1;
    if (IsCurrencyFormatIndex(F)) {
        button = rbCurrency;
        table = CurrencyFormats.data();
        high = 6;
    } else if (IsDateTimeFormatIndex(F)) {
        button = rbDateTime;
        table = DateTimeFormats.data();
        high = 13;
    } else if (IsNumberFormatIndex(F)) {
        button = rbNumber;
        table = NumberFormats.data();
        high = 14;
    } else if (F != 0) {
        button = rbText;
    }
    button->setChecked(true);
    if (table)
        FStyleList->SelectItem(IndexOfFormat(table, high, F));
}

void TsxSSStyleDesigner::ReadBorders(TsxSSCellStyle* First, TsxSSCellStyle* Last)
{
    if (!First || !Last)
        return;
    FH[0] = ReadEdge(First->Borders().Top());
    FV[0] = ReadEdge(First->Borders().Left());
    FH[1] = ReadEdge(First->Borders().Bottom());
    FV[1] = ReadEdge(First->Borders().Right());
    FH[static_cast<size_t>(FRows)] = ReadEdge(Last->Borders().Bottom());
    FV[static_cast<size_t>(FCols)] = ReadEdge(Last->Borders().Right());
    chxWordWrap->setChecked(First->WordBreak());
    cbxHorzAlign->setCurrentIndex(static_cast<int>(First->HorzTextAlign()));
    cbxVertAlign->setCurrentIndex(static_cast<int>(First->VertTextAlign()));
    TsxSSFont& font = First->Font();
    FFont.Name = font.Name();
    FFont.Size = font.Size();
    FFont.Bold = (font.Style() & sxfsBold) != 0;
    FFont.Italic = (font.Style() & sxfsItalic) != 0;
    FFont.Underline = (font.Style() & sxfsUnderline) != 0;
    FFont.StrikeOut = (font.Style() & sxfsStrikeOut) != 0;
    FFont.Charset = font.Charset();
    const TsxSSColor colour = font.FontColor();
    FFont.Color = colour < 56 ? FPalette[colour] : clBlack;
    TsxSSBrush& brush = First->Brush();
    Pattern().SetSelectedBrush(brush.Style());
    const TsxSSColor back = brush.BackgroundColor(), fore = brush.ForegroundColor();
    PatColor().SetSelectedColor(static_cast<uint8_t>(back > 55 ? 57 : back));
    Pattern().SetAutomaticColor(0);
    Pattern().SetSelectedColor(static_cast<uint8_t>(fore > 55 ? 0 : fore));
}

int TsxSSStyleDesigner::IndexOfFormat(const TsxSSFormatEntry* Table, int High, int FormatIndex)
{
    for (int i = 0; Table && i <= High; ++i)
        if (Table[i].FormatIndex == FormatIndex)
            return i;
    return 0;
}

// ---- changes --------------------------------------------------------------------------------
void TsxSSStyleDesigner::SettingChanged(int Tag)
{
    if (FFilling)
        return;
    if (Tag >= 0 && Tag < 16)
        FChangeMask = static_cast<uint16_t>(FChangeMask | (1u << Tag));
    if (Tag >= tgHorzAlign && Tag <= tgFont)
        FontPaint().Invalidate();
    else if (Tag >= tgNone && Tag <= tgRight)
        ToggleOrSet(Tag);
    else if (Tag == tgPatColor || Tag == tgPattern) {
        ppPattern->Control().Invalidate();
        PaintBorders().Invalidate();
    }
}

void TsxSSStyleDesigner::OnbtnFontClick()
{
    TFontDialogParams params = FFont;
    if (!Dialogs().FontDialog(params))
        return;
    FFont = params;
    TFont& f = FontPaint().Font();
    f.SetName(FFont.Name);
    f.SetSize(FFont.Size);
    f.SetColor(FFont.Color);
    f.SetCharset(FFont.Charset);
    SettingChanged(tgFont);
}

void TsxSSStyleDesigner::rbStyleTypeClick(int Tag)
{
    if (!FFilling)
        FChangeMask = static_cast<uint16_t>(FChangeMask | (1u << tgFormat));
    if (Tag >= 0 && Tag < static_cast<int>(StyleDescriptions.size()))
        lbStyleDescription->setText(QString::fromLatin1(StyleDescriptions[static_cast<size_t>(Tag)]));
    switch (Tag) {
    case 0:
        FStyleList->SetItems(nullptr, -1);
        FFormat = 0;
        break;
    case 1:
        FStyleList->SetItems(NumberFormats.data(), 14);
        break;
    case 2:
        FStyleList->SetItems(CurrencyFormats.data(), 6);
        break;
    case 3:
        FStyleList->SetItems(DateTimeFormats.data(), 13);
        break;
    case 4:
        FStyleList->SetItems(nullptr, -1);
        FFormat = 49;
        break;
    default:
        break;
    }
}

void TsxSSStyleDesigner::FormatSelected(int FormatIndex)
{
    if (FFilling)
        return;
    FChangeMask = static_cast<uint16_t>(FChangeMask | (1u << tgFormat));
    FFormat = FormatIndex;
}

// ---- samples --------------------------------------------------------------------------------
void TsxSSStyleDesigner::ppFontPaintPaint(TsxPaintPanel& Sender)
{
    TCanvas* canvas = Sender.Canvas();
    if (!canvas)
        return;
    TsxCanvasWrapper& w = *FWrapper;
    w.SetCanvas(canvas);
    const TRect R = Sender.ClientRect();
    w.FillRect(R, TsxSSFillStyle::fsSolid, clBlack, clBtnFace);
    TFont font;
    font.SetName(FFont.Name);
    font.SetSize(FFont.Size);
    TFontStyles styles;
    if (FFont.Bold)
        styles.Include(TFontStyle::fsBold);
    if (FFont.Italic)
        styles.Include(TFontStyle::fsItalic);
    if (FFont.Underline)
        styles.Include(TFontStyle::fsUnderline);
    if (FFont.StrikeOut)
        styles.Include(TFontStyle::fsStrikeOut);
    font.SetStyle(styles);
    font.SetCharset(FFont.Charset);
    font.SetColor(FFont.Color);
    w.SetFont(font);
    w.SetForeColor(clBlack);
    TsxTextLayout layout;
    w.PrepareText("The quick brown fox jumps over the lazy dog", R, layout, chxWordWrap->isChecked(),
                  static_cast<TsxVertTextAlign>(std::max(0, cbxVertAlign->currentIndex())),
                  static_cast<TsxHorzTextAlign>(std::max(0, cbxHorzAlign->currentIndex())));
    w.DrawTextBlock(R, layout);
    w.Reset();
}

void TsxSSStyleDesigner::ppPatternPaint(TsxPaintPanel& Sender)
{
    TCanvas* canvas = Sender.Canvas();
    if (!canvas)
        return;
    FWrapper->SetCanvas(canvas);
    FWrapper->FillCell(Sender.ClientRect(), Pattern().SelectedBrush(), false, Pattern().SelectedColor(),
                       PatColor().SelectedColor());
    FWrapper->Reset();
}

// ---- applying -------------------------------------------------------------------------------
void TsxSSStyleDesigner::ApplyChanges()
{
    if (FResult != mrOk || FChangeMask == 0 || !FSheet)
        return;
    ExpandPresets();
    TsxCustomSpreadSheetBook& book = FSheet->Owner();
    book.BeginUpdate();
    struct TEnd {
        TsxCustomSpreadSheetBook& B;
        ~TEnd() { B.EndUpdate(); }
    } end{book};
    // The lines right of and below the selection go into the next column and row, which do
    // not exist at the sheet's last column or row: there the selection's own edges take them.
    const int lastCol = std::min(FRight + 1, sxMaxCols - 1);
    const int lastRow = std::min(FBottom + 1, sxMaxRows - 1);
    // One undo record of the whole range; the cells' own records (each a pass over the sheet)
    // are held back while they are written.
    IsxSSHistoryLink* history = book.HistoryLink();
    if (history) {
        history->ChangeData(FSheet->Storage(), {FLeft, FTop, lastCol, lastRow});
        history->BeginUpdate();
    }
    struct TUnlock {
        IsxSSHistoryLink* H;
        ~TUnlock()
        {
            if (H)
                H->EndUpdate();
        }
    } unlock{history};
    for (int c = FLeft; c <= lastCol; ++c)
        for (int r = FTop; r <= lastRow; ++r) {
            std::unique_ptr<TsxSSCellObject> cell = FSheet->GetCellObject(c, r);
            TsxSSCellStyle& style = cell->CellStyle();
            if (c <= FRight && r <= FBottom)
                ApplyStyle(style);
            BorderStep(c, r, style);
        }
}

void TsxSSStyleDesigner::ApplyStyle(TsxSSCellStyle& Style)
{
    if (IsChanged(tgHorzAlign))
        Style.SetHorzTextAlign(static_cast<TsxHorzTextAlign>(std::max(0, cbxHorzAlign->currentIndex())));
    if (IsChanged(tgVertAlign))
        Style.SetVertTextAlign(static_cast<TsxVertTextAlign>(std::max(0, cbxVertAlign->currentIndex())));
    if (IsChanged(tgWordWrap))
        Style.SetWordBreak(chxWordWrap->isChecked());
    if (IsChanged(tgFont)) {
        uint8_t styles = 0;
        if (FFont.Bold)
            styles |= sxfsBold;
        if (FFont.Italic)
            styles |= sxfsItalic;
        if (FFont.Underline)
            styles |= sxfsUnderline;
        if (FFont.StrikeOut)
            styles |= sxfsStrikeOut;
        Style.Font().SetFont(FFont.Name, FFont.Size, ColorToPaletteIndex(FFont.Color, FPalette, 56), styles,
                             FFont.Charset);
    }
    if (IsChanged(tgPatColor) || IsChanged(tgPattern))
        Style.Brush().SetBrush(Pattern().SelectedBrush(), PatColor().SelectedColor(), Pattern().SelectedColor());
    if (IsChanged(tgFormat) && Style.StoredFormat() != FFormat)
        Style.SetStoredFormat(FFormat);
}

// ---- border page ----------------------------------------------------------------------------
void TsxSSStyleDesigner::EnableInnerButtons(bool Rows, bool Cols)
{
    btnVMiddle->setEnabled(Rows);
    btnMiddle->setEnabled(Cols);
    btnInner->setEnabled(Rows || Cols);
}

void TsxSSStyleDesigner::CalcDiagram()
{
    const TRect client = PaintBorders().ClientRect();
    const int W = client.Width(), Hh = client.Height();
    FRowStep = sxNearest(static_cast<double>(Hh - 40) / FRows);
    FHRect[0] = {20, 20, W - 21, 20};
    for (int i = 1; i <= FRows; ++i)
        FHRect[static_cast<size_t>(i)] = Moved(FHRect[static_cast<size_t>(i - 1)], 0, FRowStep);
    FColStep = sxNearest(static_cast<double>(W - 40) / FCols);
    FVRect[0] = {20, 20, 20, Hh - 20};
    for (int i = 1; i <= FCols; ++i)
        FVRect[static_cast<size_t>(i)] = Moved(FVRect[static_cast<size_t>(i - 1)], FColStep, 0);
}

void TsxSSStyleDesigner::SetDiagramEdge(const TRect& R, TsxSSDiagramEdge& Edge, bool Force, uint16_t Colour,
                                        TsxSSEdgeLineStyle Style)
{
    TsxSSEdgeLineStyle s = Style;
    if (!Force && Edge.Style == Style && Edge.Color == Colour)
        s = TsxSSEdgeLineStyle::lsNone;
    Edge.Style = s;
    Edge.Color = s == TsxSSEdgeLineStyle::lsDefault ? 56 : Colour;
    PaintBorders().InvalidateRect(Grown(R, 5, 5), false);
}

void TsxSSStyleDesigner::ToggleOrSet(int Tag)
{
    const uint16_t C = BorderColor().SelectedColor();
    const TsxSSEdgeLineStyle S = FLineStyle;
    auto h = [&](int i, bool Force, uint16_t Colour, TsxSSEdgeLineStyle Style) {
        SetDiagramEdge(FHRect[static_cast<size_t>(i)], FH[static_cast<size_t>(i)], Force, Colour, Style);
    };
    auto v = [&](int i, bool Force, uint16_t Colour, TsxSSEdgeLineStyle Style) {
        SetDiagramEdge(FVRect[static_cast<size_t>(i)], FV[static_cast<size_t>(i)], Force, Colour, Style);
    };
    switch (Tag) {
    case tgNone:
        for (int i = 0; i < 3; ++i)
            h(i, false, 56, TsxSSEdgeLineStyle::lsNone);
        for (int i = 0; i < 3; ++i)
            v(i, false, 56, TsxSSEdgeLineStyle::lsNone);
        break;
    case tgOuter:
        v(0, true, C, S);
        v(FCols, true, C, S);
        h(0, true, C, S);
        h(FRows, true, C, S);
        break;
    case tgInner:
        if (FRows == 2)
            h(1, true, C, S);
        if (FCols == 2)
            v(1, true, C, S);
        break;
    case tgTop:
        h(0, false, C, S);
        break;
    case tgVMiddle:
        h(1, false, C, S);
        break;
    case tgDown:
        h(FRows, false, C, S);
        break;
    case tgLeft:
        v(0, false, C, S);
        break;
    case tgMiddle:
        v(1, false, C, S);
        break;
    case tgRight:
        v(FCols, false, C, S);
        break;
    default:
        break;
    }
}

void TsxSSStyleDesigner::ppPaintBordersMouseDown(int X, int Y)
{
    const uint16_t C = BorderColor().SelectedColor();
    auto inside = [](const TRect& R, int PX, int PY) {
        return PX >= R.Left && PX <= R.Right && PY >= R.Top && PY <= R.Bottom;
    };
    uint16_t bits = 0;
    for (int i = 0; i <= FRows; ++i)
        if (inside(Grown(FHRect[static_cast<size_t>(i)], 0, 5), X, Y)) {
            SetDiagramEdge(FHRect[static_cast<size_t>(i)], FH[static_cast<size_t>(i)], false, C, FLineStyle);
            bits |= static_cast<uint16_t>(1u << (i == 0 ? tgTop : i == FRows ? tgDown : tgVMiddle));
        }
    for (int j = 0; j <= FCols; ++j)
        if (inside(Grown(FVRect[static_cast<size_t>(j)], 5, 1), X, Y)) {
            SetDiagramEdge(FVRect[static_cast<size_t>(j)], FV[static_cast<size_t>(j)], false, C, FLineStyle);
            bits |= static_cast<uint16_t>(1u << (j == 0 ? tgLeft : j == FCols ? tgRight : tgMiddle));
        }
    FChangeMask = static_cast<uint16_t>(FChangeMask | bits);
}

TRect TsxSSStyleDesigner::LineRect(bool Horizontal, int Index) const
{
    const auto i = static_cast<size_t>(Index);
    const TsxSSDiagramEdge& e = Horizontal ? FH[i] : FV[i];
    const int w = LineWidth(e.Style);
    TRect R = Horizontal ? FHRect[i] : FVRect[i];
    if (Horizontal) {
        R = Moved(R, 0, -(w - 1));
        R.Bottom = R.Top + w - 1;
        if (LineWidth(FV[0].Style) == 3)
            --R.Left;
        if (LineWidth(FV[static_cast<size_t>(FCols)].Style) == 3)
            ++R.Right;
    } else {
        R = Moved(R, -(w - 1), 0);
        R.Right = R.Left + w - 1;
        if (LineWidth(FH[0].Style) == 3)
            --R.Top;
        if (LineWidth(FH[static_cast<size_t>(FRows)].Style) == 3)
            ++R.Bottom;
    }
    return R;
}

void TsxSSStyleDesigner::ppPaintBordersPaint(TsxPaintPanel& Sender)
{
    TCanvas* canvas = Sender.Canvas();
    if (!canvas)
        return;
    TsxCanvasWrapper& w = *FWrapper;
    w.SetCanvas(canvas);
    const uint8_t back = PatColor().SelectedColor();
    w.FillCell(Sender.ClientRect(), Pattern().SelectedBrush(), false, Pattern().SelectedColor(), back);
    TFont font;
    DialogFont(font);
    font.SetColor(clBlack);
    w.SetFont(font);
    w.SetForeColor(clBlack);
    for (int c = 0; c < FCols; ++c)
        for (int r = 0; r < FRows; ++r)
            w.DrawCenteredText("Text", {20 + c * FColStep, 20 + r * FRowStep, 20 + (c + 1) * FColStep,
                                        20 + (r + 1) * FRowStep});
    for (int i = 0; i <= FRows; ++i) {
        const TRect R = LineRect(true, i);
        const TsxSSDiagramEdge& e = FH[static_cast<size_t>(i)];
        w.DrawCellEdge({R, R, R}, false, false, e.Color, back, false, e.Style);
        if (LineWidth(e.Style) == 3)
            w.ExcludeClipRect({R.Left + 1, R.Top + 2 - (i == 0 ? 1 : 0), R.Right, R.Top + 2 + (i == FRows ? 1 : 0)});
    }
    for (int j = 0; j <= FCols; ++j) {
        const TRect R = LineRect(false, j);
        const TsxSSDiagramEdge& e = FV[static_cast<size_t>(j)];
        w.DrawCellEdge({R, R, R}, false, false, e.Color, back, true, e.Style);
    }
    canvas->RemoveClip();
    w.Reset();
}

void TsxSSStyleDesigner::drwgLineStyleDrawCell(TCanvas& Canvas, int Col, int Row, const TRect& Rect, bool Selected)
{
    TsxCanvasWrapper& w = *FWrapper;
    w.SetCanvas(&Canvas);
    TRect R{Rect.Left, Rect.Top, Rect.Right - 1, Rect.Bottom - 1};
    w.FillRect(R, TsxSSFillStyle::fsSolid, clBlack, clWindow);
    if (Selected && !LineStyleGrid().Focused())
        w.FrameRect(Grown(R, -1, -1), clBlack, false);
    const size_t k = static_cast<size_t>(Col * 7 + Row);
    const TsxSSEdgeLineStyle s = k < LineStyleCells.size() ? LineStyleCells[k] : TsxSSEdgeLineStyle::lsDefault;
    R = Grown(R, -5, -3);
    if (s == TsxSSEdgeLineStyle::lsDefault) {
        TFont font;
        DialogFont(font);
        font.SetColor(clBlack);
        w.SetFont(font);
        w.SetForeColor(clBlack);
        w.DrawCenteredText("None", R);
    } else {
        const int m = (R.Top + R.Bottom) / 2;
        w.DrawColoredLine({R.Left, m, R.Right, m + LineWidth(s) - 1}, s, clBlack, clWindow, false);
    }
    w.Reset();
}

void TsxSSStyleDesigner::drwgLineStyleSelectCell(int Col, int Row)
{
    const size_t k = static_cast<size_t>(Col * 7 + Row);
    if (k < LineStyleCells.size())
        FLineStyle = LineStyleCells[k];
}

void TsxSSStyleDesigner::ExpandPresets()
{
    auto has = [&](int b) { return (FChangeMask & (1u << b)) != 0; };
    auto add = [&](std::initializer_list<int> bits) {
        for (int b : bits)
            FChangeMask = static_cast<uint16_t>(FChangeMask | (1u << b));
    };
    if (has(tgNone))
        add({tgOuter, tgInner});
    if (has(tgOuter))
        add({tgTop, tgDown, tgLeft, tgRight});
    if (has(tgInner))
        add({tgVMiddle, tgMiddle});
}

void TsxSSStyleDesigner::BorderStep(int c, int r, TsxSSCellStyle& Style)
{
    auto put = [&](int EdgeIndex, const TsxSSDiagramEdge& E) {
        TsxSSEdgeRec rec;
        rec.Style = E.Style;
        rec.Color = E.Color;
        Style.Borders().Edge(EdgeIndex).SetPacked(rec);
    };
    const bool lastCol = FRight >= sxMaxCols - 1, lastRow = FBottom >= sxMaxRows - 1;
    if (r <= FBottom) {
        if (c == FLeft && IsChanged(tgLeft))
            put(eLeft, FV[0]);
        else if (c == FRight + 1 && IsChanged(tgRight))
            put(eLeft, FV[static_cast<size_t>(FCols)]);
        else if (IsChanged(tgMiddle) && FLeft < c && c <= FRight)
            put(eLeft, FV[1]);
        // At the sheet's last column the right line goes into the selection's own right edge.
        if (lastCol && c == FRight && IsChanged(tgRight))
            put(eRight, FV[static_cast<size_t>(FCols)]);
    }
    if (c <= FRight) {
        if (r == FTop && IsChanged(tgTop))
            put(eTop, FH[0]);
        else if (r == FBottom + 1 && IsChanged(tgDown))
            put(eTop, FH[static_cast<size_t>(FRows)]);
        else if (IsChanged(tgVMiddle) && FTop < r && r <= FBottom)
            put(eTop, FH[1]);
        if (lastRow && r == FBottom && IsChanged(tgDown))
            put(eBottom, FH[static_cast<size_t>(FRows)]);
    }
}

void InstallStyleDesigner()
{
    SetDefaultFormatDialogClass([]() -> std::unique_ptr<TsxSSFormatDialog> {
        return std::make_unique<TsxSSStyleDesigner>();
    });
}

} // namespace pendrel

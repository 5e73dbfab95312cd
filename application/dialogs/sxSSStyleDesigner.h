// The Format cells dialog: reads the selection's style onto four pages and writes back only what the user changed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "application/dialogs/sxSSDialogCtrls.h"
#include "platform/Services.h"
#include "platform/qt/QtFixedForm.h"
#include "spreadsheet/control/sxSSBookSheet.h"
#include "spreadsheet/control/sxSSCtrls.h"

// Forward declarations are enough here because the header only holds pointers to these Qt widget
// types.
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

namespace pendrel {

// The class is only declared here, but it is held by unique_ptr in FWrapper. The destructor
// therefore has to be declared out of line and defined where this type is complete.
class TsxCanvasWrapper;

// One line of the border diagram, as the edge's packed setter takes it.
struct TsxSSDiagramEdge {
    TsxSSEdgeLineStyle Style = TsxSSEdgeLineStyle::lsDefault;
    // An edge that has not been set yet starts out as the default line style with colour index 56.
    uint16_t Color = 56;
    // The defaulted equality compares Style, then Color, so two edges are equal only when both
    // match.
    friend bool operator==(const TsxSSDiagramEdge&, const TsxSSDiagramEdge&) = default;
};

// The format lists of the cell style page.
extern const std::array<TsxSSFormatEntry, 15> NumberFormats;
// The element counts are part of these declarations, so each definition must have exactly this
// many entries or the program will not build.
extern const std::array<TsxSSFormatEntry, 7> CurrencyFormats;
extern const std::array<TsxSSFormatEntry, 14> DateTimeFormats;
extern const std::array<const char*, 5> StyleDescriptions;
// The line-style grid (column × 7 + row) and the line widths by edge style.
extern const std::array<TsxSSEdgeLineStyle, 14> LineStyleCells;
extern const std::array<int, 15> LineWidths;

// The dialog is both a Qt form and a TsxSSFormatDialog. Execute, Size and SetPosition are the
// overrides the sheet side calls through the TsxSSFormatDialog interface.
class TsxSSStyleDesigner : public TQtFixedForm, public TsxSSFormatDialog {
public:
    explicit TsxSSStyleDesigner(QWidget* Owner = nullptr);
    ~TsxSSStyleDesigner() override;

    // True when closed with OK; then the changed settings are written to every cell of Cells.
    bool Execute(const TRect& Cells, TsxSSBookSheet& Sheet) override;
    TSize Size() const override;
    void SetPosition(int ALeft, int ATop) override;

    // Handlers.
    void FormCreate();
    void rbStyleTypeClick(int Tag);
    void SettingChanged(int Tag);
    void OnbtnFontClick();
    void ppFontPaintPaint(TsxPaintPanel& Sender);
    void ppPatternPaint(TsxPaintPanel& Sender);
    void ppPaintBordersPaint(TsxPaintPanel& Sender);
    void ppPaintBordersMouseDown(int X, int Y);
    void drwgLineStyleDrawCell(TCanvas& Canvas, int Col, int Row, const TRect& R, bool Selected);
    void drwgLineStyleSelectCell(int Col, int Row);

    // Operations. Execute is ReadSelection, the modal run, Confirm with its result and ApplyChanges.
    void ReadSelection(const TRect& Cells, TsxSSBookSheet& Sheet);
    // Confirm only records the result code in FResult and does nothing else.
    void Confirm(int Result) { FResult = Result; }
    void ReadStyle(TsxSSCellStyle* Style);
    void ReadBorders(TsxSSCellStyle* First, TsxSSCellStyle* Last);
    void FormatSelected(int FormatIndex);
    // IndexOfFormat is static and keeps no dialog state, so it can be called on any of the format
    // tables, passed as a pointer together with its bound High.
    static int IndexOfFormat(const TsxSSFormatEntry* Table, int High, int FormatIndex);
    void ApplyChanges();
    void ApplyStyle(TsxSSCellStyle& Style);
    // IsChanged tests one bit of the 16-bit FChangeMask. For example, Bit 3 checks the mask
    // against 1u << 3 = 0x0008. Bits from 16 upward are never set in a uint16_t, so they always
    // read as false.
    bool IsChanged(int Bit) const { return (FChangeMask & (1u << Bit)) != 0; }
    void EnableInnerButtons(bool Rows, bool Cols);
    void CalcDiagram();
    void SetDiagramEdge(const TRect& R, TsxSSDiagramEdge& Edge, bool Force, uint16_t Colour, TsxSSEdgeLineStyle Style);
    void ExpandPresets();
    // The rectangle a line is drawn in: Horizontal lines H[Index], else V[Index].
    TRect LineRect(bool Horizontal, int Index) const;

    // State, open to tests.
    uint16_t ChangeMask() const { return FChangeMask; }
    int ChosenFormat() const { return FFormat; }
    TsxSSEdgeLineStyle ChosenLineStyle() const { return FLineStyle; }
    bool Filling() const { return FFilling; }
    int DiagramRows() const { return FRows; }
    int DiagramCols() const { return FCols; }
    TsxSSDiagramEdge& H(int I) { return FH[static_cast<size_t>(I)]; }
    TsxSSDiagramEdge& V(int I) { return FV[static_cast<size_t>(I)]; }
    // HRect and VRect return copies of the rectangles stored for the same index as H and V.
    TRect HRect(int I) const { return FHRect[static_cast<size_t>(I)]; }
    TRect VRect(int I) const { return FVRect[static_cast<size_t>(I)]; }
    // FontParams returns the stored font parameters by reference, so callers can change them in
    // place.
    TFontDialogParams& FontParams() { return FFont; }
    // StyleList dereferences FStyleList without a check, so it must only be called once that list
    // exists.
    TsxSSStyleListBox& StyleList() { return *FStyleList; }
    TsxSSColorPanel& PatColor();
    TsxSSColorComboBox& Pattern();
    TsxSSColorComboBox& BorderColor();
    TsxPaintPanel& FontPaint();
    TsxPaintPanel& PaintBorders();
    TsxDrawGrid& LineStyleGrid();

    // These widget pointers stay null until the dialog assigns them, and every one of them is
    // public so tests can reach it.
    QTabWidget* PageControl = nullptr;
    QWidget* tbsCellStyle = nullptr;
    QWidget* tbsAlign = nullptr;
    QWidget* tbsBorder = nullptr;
    QWidget* tbsPatterns = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    // Cell style page.
    QGroupBox* gbStyle = nullptr;
    QRadioButton* rbGeneral = nullptr;
    QRadioButton* rbNumber = nullptr;
    QRadioButton* rbCurrency = nullptr;
    QRadioButton* rbDateTime = nullptr;
    QRadioButton* rbText = nullptr;
    QGroupBox* gbStyleSet = nullptr;
    QLabel* lbStyleDescription = nullptr;
    QWidget* lbStyleTypes = nullptr;
    // Alignment page.
    TQtControlHost<TsxLabelBevel>* bvlTextAlignment = nullptr;
    QLabel* lbHorzAlign = nullptr;
    QComboBox* cbxHorzAlign = nullptr;
    QLabel* lbVertAlign = nullptr;
    QComboBox* cbxVertAlign = nullptr;
    QGroupBox* gbFontSample = nullptr;
    TQtControlHost<TsxPaintPanel>* ppFontPaint = nullptr;
    TQtControlHost<TsxLabelBevel>* bvlTextControl = nullptr;
    QCheckBox* chxWordWrap = nullptr;
    QPushButton* btnFont = nullptr;
    // Border page.
    TQtControlHost<TsxLabelBevel>* bvlBorders = nullptr;
    QPushButton* btnNone = nullptr;
    QPushButton* btnOuter = nullptr;
    QPushButton* btnInner = nullptr;
    QLabel* lbNone = nullptr;
    QLabel* lbOuter = nullptr;
    QLabel* lbInner = nullptr;
    TQtControlHost<TsxLabelBevel>* bvlItems = nullptr;
    QPushButton* btnTop = nullptr;
    QPushButton* btnVMiddle = nullptr;
    QPushButton* btnDown = nullptr;
    QPushButton* btnLeft = nullptr;
    QPushButton* btnMiddle = nullptr;
    QPushButton* btnRight = nullptr;
    TQtControlHost<TsxPaintPanel>* ppPaintBorders = nullptr;
    QGroupBox* gbBorderStyle = nullptr;
    QLabel* lbStyle = nullptr;
    TQtControlHost<TsxDrawGrid>* drwgLineStyle = nullptr;
    QLabel* lbColor = nullptr;
    TQtControlHost<TsxSSColorComboBox>* cbxBorderColor = nullptr;
    // Patterns page.
    TQtControlHost<TsxLabelBevel>* bvlCellShading = nullptr;
    QLabel* lbPatColor = nullptr;
    TQtControlHost<TsxSSColorPanel>* cplPatColor = nullptr;
    QLabel* lbPattern = nullptr;
    TQtControlHost<TsxSSColorComboBox>* cbxPattern = nullptr;
    QGroupBox* gbPatSample = nullptr;
    TQtControlHost<TsxPaintPanel>* ppPattern = nullptr;

protected:
    // These two methods are Qt event overrides for key presses and for the dialog being shown.
    void keyPressEvent(QKeyEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    void BuildCellStylePage();
    void BuildAlignPage();
    void BuildBorderPage();
    void BuildPatternsPage();
    static void DialogFont(TFont& F);
    void BorderStep(int Col, int Row, TsxSSCellStyle& Style);
    void ToggleOrSet(int Tag);

    // The dialog owns these three objects, and they are released when it is destroyed.
    std::unique_ptr<TsxCanvasWrapper> FWrapper;
    std::unique_ptr<IListHost> FStyleListHost;
    std::unique_ptr<TsxSSStyleListBox> FStyleList;
    TsxSSPalette FPalette;
    // FLeft, FTop, FRight and FBottom all start at zero.
    int FLeft = 0, FTop = 0, FRight = 0, FBottom = 0;
    // FChangeMask starts at zero, so nothing counts as changed until a bit is set. IsChanged and
    // ChangeMask both read this one field.
    uint16_t FChangeMask = 0;
    TsxSSEdgeLineStyle FLineStyle = TsxSSEdgeLineStyle::lsDefault;
    int FFormat = 0;
    bool FFilling = false;
    // FH and FV each hold three diagram edges. FHRect and FVRect hold the matching rectangles at
    // the same index, and LineRect chooses between the two rectangle arrays by the Horizontal
    // flag.
    std::array<TsxSSDiagramEdge, 3> FH, FV;
    std::array<TRect, 3> FHRect, FVRect;
    // The diagram starts at one row and one column, with both step values at zero.
    int FRows = 1, FCols = 1, FRowStep = 0, FColStep = 0;
    // FSheet is a non-owning pointer to a sheet and starts out null.
    TsxSSBookSheet* FSheet = nullptr;
    TFontDialogParams FFont;
    TFont FSampleFont;
    // FResult starts at zero and is overwritten by Confirm.
    int FResult = 0;
    bool FPositioned = false;
};

// Makes this dialog the one the sheets' FormatCells opens.
void InstallStyleDesigner();

} // namespace pendrel

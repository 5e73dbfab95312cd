// The preferences dialog: editor, display, colour and user-tool settings, copied in at creation and written back on OK.
#include "application/dialogs/EasyCustomDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>

#include <fstream>
#include <iterator>

#include "application/dialogs/EasyColorBox.h"
#include "application/dialogs/EasyHistoryEditor.h"
#include "application/dialogs/EasySearchDlg.h"
#include "application/storage/PDStringHolder.h"
#include "application/UMain.h"
#include "editor/render/EasyCompanions.h"
#include "editor/render/EasyGraphics.h"
#include "editor/render/EasyPages.h"
#include "editor/syntax/EasyParserStyles.h"
#include "editor/view/EasyEditor.h"
#include "editor/view/EasyEditSettings.h"
#include "platform/AppShell.h"
#include "platform/Guard.h"
#include "platform/qt/QtGuard.h"
#include "platform/qt/QtMenuKeys.h"
#include "platform/qt/QtText.h"
#include "platform/Registry.h"
#include "platform/SysUtils.h"
#include "platform/UpdateGuard.h"

namespace pendrel {

namespace {

// A check box bound to one element of the shared source or editor options.
struct TOptionBox {
    // Text of the check box and also the object name it gets, which Load and Save pass to CheckBox
    // to find the widget again, so the name must match the one given when the box was created.
    const char* Caption;
    const char* Name;
    bool Source;  // TEasySourceOption, else TEasyEditorOption
    // The enum value cast to int; -1 marks a box with no option bit, which the load and save loops
    // skip so that it can be handled on its own.
    int Element;
};

// Turns an option enumerator into the int stored in TOptionBox::Element; the matching loop casts
// it back to the enum before testing or changing the option set.
constexpr auto S = [](TEasySourceOption O) { return static_cast<int>(O); };
constexpr auto O = [](TEasyEditorOption Opt) { return static_cast<int>(Opt); };

// Table order sets the grid on the Editor page: entry i goes to column i % 2 and row i / 2, so
// inserting an entry moves every later box.
const TOptionBox EditorBoxes[] = {
    {"&Auto Indent Mode", "cbAutoIndentMode", true, S(TEasySourceOption::srAutoIndent)},
    {"&Insert Mode", "cbInsertMode", false, -1},
    {"Use Tab Cha&racter", "cbUseTabCharacter", true, S(TEasySourceOption::srUseTab)},
    {"S&mart Tab", "cbSmartTab", true, S(TEasySourceOption::srSmartTab)},
    {"&Optimal Fill", "cbOptimalFill", true, S(TEasySourceOption::srOptimalFill)},
    {"Backspace &Unindents", "cbBackspaceUnindents", true, S(TEasySourceOption::srBackUnindents)},
    {"&Cursor Through Tabs", "cbCursorThroughTabs", true, S(TEasySourceOption::srCursorThroughTabs)},
    {"&Group Undo", "cbGroupUndo", true, S(TEasySourceOption::srGroupUndo)},
    {"Cursor Beyond &EOF", "cbCursorBeyondEOF", true, S(TEasySourceOption::srBeyondEof)},
    {"&Keep Trailing Blanks", "cbKeepTrailingBlanks", true, S(TEasySourceOption::srLeaveTrailSpaces)},
    {"&Persistent Blocks", "cbPersistentBlocks", false, O(TEasyEditorOption::eoPersistentBlocks)},
    {"Over&write Blocks", "cbOverwriteBlocks", false, O(TEasyEditorOption::eoOverwriteBlocks)},
    {"&Double Click Line", "cbDoubleClickLine", false, O(TEasyEditorOption::eoDblClickLine)},
    {"Find Te&xt At Cursor", "cbFindTextAtCursor", false, O(TEasyEditorOption::eoFindTextAtCursor)},
    {"&Force cut And Copy Enabled", "cbForceCutAndCopyEnabled", false, O(TEasyEditorOption::eoForceCutCopy)},
    {"Enable Selection", "cbEnableSelection", false, O(TEasyEditorOption::eoEnableSelection)},
    {"Enable Dragging", "cbEnableDragging", false, O(TEasyEditorOption::eoEnableDragging)},
    {"Cursor Beyond EOL", "cbCursorBeyondEol", true, S(TEasySourceOption::srBeyondEol)},
    {"Enable Search Highlight", "cbEnableSearchHighlight", false, O(TEasyEditorOption::eoEnableSearchHighlight)},
    {"Select Found Text", "cbSelectFoundText", false, O(TEasyEditorOption::eoSelectFoundText)},
    {"Undo Only Changes", "cbUndoOnlyChanges", true, S(TEasySourceOption::srUndoOnlyChanges)},
    {"Move Down At Line End", "cbMoveDownAtLineEnd", true, S(TEasySourceOption::srMoveDownAtLineEnd)},
    {"Move Up At Line Begin", "cbMoveUpAtLineBegin", true, S(TEasySourceOption::srMoveUpAtLineBegin)},
    {"Use Over Write Caret", "cbOverWriteCaret", false, O(TEasyEditorOption::eoOverwriteCaret)},
    {"Break Words At Margin", "cbBreakWordsAtMargin", false, O(TEasyEditorOption::eoBreakWordsAtMargin)},
    {"Center On Bookmark", "cbCenterOnBookmark", false, O(TEasyEditorOption::eoCenterOnBookmark)},
    {"Automatic Word Selection", "cbWordSelection", false, O(TEasyEditorOption::eoWordSelection)},
    {"Selection Beyond EOL", "cbSelectBeyondEOL", false, O(TEasyEditorOption::eoSelectBeyondEol)},
    {"Tab Indent Block", "cbEnTabBlock", false, O(TEasyEditorOption::eoEnTabBlock)},
};

// The option boxes of the Display page's "Display Options" and "Miscellaneous" groups.
const TOptionBox DisplayBoxes[] = {
    {"&Right Margin", "chbVisibleRightMargin", false, O(TEasyEditorOption::eoPaintMargin)},
    {"&Gutter", "chbVisibleGutter", false, O(TEasyEditorOption::eoPaintGutter)},
    {"Paint Wrap Bookmark", "cbPaintWrapBookmark", false, O(TEasyEditorOption::eoPaintWrapBookmark)},
    {"Use Read Only Color", "cbUseReadOnlyColor", false, O(TEasyEditorOption::eoUseReadOnlyColor)},
    {"Collapse Button On Gutter", "cbCollapseButtonOnGutter", false, O(TEasyEditorOption::eoCollapseButtonOnGutter)},
    {"Allow Code Collapsing", "cbAllowHiddenLines", true, S(TEasySourceOption::srAllowHiddenLines)},
    {"Show Scroll Hint", "cbShowScrollHint", false, O(TEasyEditorOption::eoShowScrollHint)},
    {"Highlight URLs", "cbHighlightURLS", true, S(TEasySourceOption::srHighlightUrls)},
};

// "True"/"False" (any case) or an integer (0 false); anything else keeps Default.
bool TextToBoolean(const std::string& Text, bool Default)
{
    // SameText matches without regard to case, so "TRUE" and "true" both give true.
    if (SameText(Text, "True"))
        return true;
    if (SameText(Text, "False"))
        return false;
    // The integer form reads stored flags such as DefaultUncollapsed, which Save writes as "-1" or
    // "0": "-1" gives true and " 0 " gives false once trimmed.
    int n = 0;
    if (TryStrToInt(Trim(Text), n))
        return n != 0;
    // Empty or unreadable text, such as "yes", falls back to the caller's default.
    return Default;
}

// The whole trimmed text must parse as an integer, so " 12 " gives 12 and "12px" gives Default.
int NumberOr(const std::string& Text, int Default)
{
    int n = 0;
    return TryStrToInt(Trim(Text), n) ? n : Default;
}

// A number box's value: a whole number from Min to Max, else Default (as the stored settings
// keep their defaults for values outside the same ranges).
int BoxNumber(const std::string& Text, int Min, int Max, int Default)
{
    // Text that isn't a number is replaced by Default before the range test, so Default also comes
    // back for it; with Min 1, Max 16 and Default 2, "200" and "abc" both give 2 and "8" gives 8.
    const int n = NumberOr(Text, Default);
    return n >= Min && n <= Max ? n : Default;
}

// Decodes raw file bytes as a BMP only; empty bytes or data that won't decode give a null icon,
// which SetImageExecute uses to reject a file and ShowToolList shows as an item without a picture.
QIcon BitmapIcon(const std::string& Bytes)
{
    QPixmap pixmap;
    if (Bytes.empty() || !pixmap.loadFromData(reinterpret_cast<const uchar*>(Bytes.data()),
                                              static_cast<uint>(Bytes.size()), "BMP"))
        return {};
    return QIcon(pixmap);
}


// Sets a flag for the life of the scope (controls being filled, not edited by the user).
class TGuardFlag {
public:
    // Saves the flag's earlier value and restores it rather than clearing it, so a guarded scope
    // nested inside another keeps the flag set until the outer one ends.
    explicit TGuardFlag(bool& Flag) : FFlag(Flag), FOld(Flag) { FFlag = true; }
    ~TGuardFlag() { FFlag = FOld; }
    TGuardFlag(const TGuardFlag&) = delete;
    TGuardFlag& operator=(const TGuardFlag&) = delete;

private:
    bool& FFlag;
    bool FOld;
};

} // namespace

// ---- construction ------------------------------------------------------------------------------

TCustomizeForm::TCustomizeForm(TMain& Main, QWidget* Parent)
    : TQtFixedForm("TCustomizeForm", "Preferences", 620, 452, Parent), FMain(Main),
      FStyles(std::make_unique<TEasyParserStyles>())
{
    // The busy cursor lasts until the constructor returns, covering the page building, history
    // loading and font listing below.
    setObjectName(QStringLiteral("CustomizeForm"));
    TBusyCursor busy;
    TreeViewOptions = new QTreeWidget(this);
    TreeViewOptions->setObjectName(QStringLiteral("TreeViewOptions"));
    TreeViewOptions->setHeaderHidden(true);
    // Place takes left, top, width and height, as the 150-wide tree at x 8 and the pages at x 166
    // show.
    Place(TreeViewOptions, {8, 8, 150, 396});
    // Tree nodes in top-down order are the "Text and RTF" parent, Editor, Display, Colors, and
    // then User Tools; TreeViewOptionsChange maps node k to page k - 1, so this order must match
    // the page order below.
    auto* text = new QTreeWidgetItem(TreeViewOptions, {QStringLiteral("Text and RTF")});
    for (const char* n : {"Editor", "Display", "Colors"})
        new QTreeWidgetItem(text, {QString::fromLatin1(n)});
    new QTreeWidgetItem(TreeViewOptions, {QStringLiteral("User Tools")});

    // The pages without tabs: the tree chooses them.
    PageControl = new QStackedWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    Place(PageControl, {166, 8, 446, 396});
    const char* pageNames[] = {"Editor", "Display", "Colors", "User Tools"};
    // addWidget gives each page to the stacked widget, which owns it from then on.
    QWidget* pages[4];
    for (int i = 0; i < 4; ++i) {
        pages[i] = new QWidget;
        pages[i]->setObjectName(QString::fromLatin1(pageNames[i]));
        PageControl->addWidget(pages[i]);
    }
    // The pages have to exist before Load and ShowStyle run, since both reach the controls through
    // the member pointers these calls set.
    BuildEditorPage(pages[0]);
    BuildDisplayPage(pages[1]);
    BuildColorsPage(pages[2]);
    BuildToolsPage(pages[3]);

    btOK = AddButton(this, "OK", {372, 416, 75, 25}, mrOk);
    btCancel = AddButton(this, "Cancel", {452, 416, 75, 25}, mrCancel);
    btHelp = AddButton(this, "&Help", {532, 416, 75, 25}, 0);
    SetDefaultButton(btOK);
    SetCancelButton(btCancel);

    // Creation: the styles of the "Default" scheme name the elements.
    if (const TEasyStyleTable* table = ColorSchemeTable(cmDefault)) {
        // FStyles first holds the table's styles so it has entries before Load replaces its
        // contents with the current settings by Assign.
        LoadStylesFromTable(*FStyles, *table);
        for (const TEasyStyleRow& row : *table)
            lsbElements->addItem(ToQString(row.DisplayName ? row.DisplayName : row.Name));
    }
    // Only these four boxes get the dialogs' ini file; all eight number boxes then load their
    // history.
    for (TEasyHistoryEditor* box : {cbBlockIndent, cbTabStops, cbRightMargin, cbGutterWidth})
        box->SetFileName(DialogsIniName());
    for (TEasyHistoryEditor* box :
         {cbBlockIndent, cbTabStops, cbRightMargin, cbGutterWidth, LeftGutterWidth, TopGutterHeight, PageWidth, PageHeight})
        box->LoadHistory();
    // The fixed-pitch screen fonts.
    for (const QString& family : QFontDatabase::families())
        if (QFontDatabase::isFixedPitch(family))
            cbEditorFont->addItem(family);
    // Load fills the controls from the settings; the later calls then show the first style,
    // refresh the font sample and open the Editor page.
    Load();
    if (lsbElements->count() > 0)
        lsbElements->setCurrentRow(0);
    ShowStyle();
    UpdateSample();
    TreeViewOptions->expandAll();
    // Child 0 of "Text and RTF" is the Editor node; this selection happens before the signal is
    // connected, so TreeViewOptionsChange is called by hand to show its page.
    TreeViewOptions->setCurrentItem(text->child(0));
    TreeViewOptionsChange();
    GuardedConnect(TreeViewOptions, &QTreeWidget::currentItemChanged, this, [this] { TreeViewOptionsChange(); });
    SetActiveControl(TreeViewOptions);
}

TCustomizeForm::~TCustomizeForm() = default;

QCheckBox* TCustomizeForm::CheckBox(const std::string& Name) const
{
    // Searches all descendants of the form by object name and gives null if there is no such check
    // box, which the option loops check for.
    return findChild<QCheckBox*>(QString::fromStdString(Name));
}

TEasyColorBox* TCustomizeForm::AddColorBox(QWidget* Parent, TRect Bounds)
{
    auto* box = new TEasyColorBox(Parent);
    // Bounds here hold a width and height in Right and Bottom: {220, 42, 218, 21} gives a 194-wide
    // box at x 220 and a 22-wide button at x 416, ending at 438 with a 2-pixel gap.
    Place(box, {Bounds.Left, Bounds.Top, Bounds.Right - 24, Bounds.Bottom});
    // The button beside it: the colour dialog, its answer the box's custom colour.
    auto* pick = new QPushButton(QStringLiteral("..."), Parent);
    Place(pick, {Bounds.Left + Bounds.Right - 22, Bounds.Top, 22, Bounds.Bottom});
    // The lambda captures the box pointer, so the button stays tied to its own colour box.
    GuardedConnect(pick, &QPushButton::clicked, this, [box] {
        TColor color = ColorToRGB(box->SelectedColor());
        // A cancelled colour dialog leaves both colours unchanged.
        if (!Dialogs().ColorDialog(color))
            return;
        // The picked colour becomes the box's custom colour and then its selection; the setter
        // fires the box's OnChange, so on the Colors page the current style takes the colour at
        // once.
        box->SetCustomColor(color);
        box->SetSelectedColor(color);
    });
    return box;
}

TEasyHistoryEditor* TCustomizeForm::AddNumberBox(QWidget* Parent, const char* Name, TRect Bounds)
{
    // The form is given as owner and Parent as the widget the box sits in; the object name set
    // next is the one its history is stored under.
    auto* box = new TEasyHistoryEditor(this, Parent);
    box->setObjectName(QString::fromLatin1(Name));
    Place(box, Bounds);
    return box;
}

void TCustomizeForm::BuildEditorPage(QWidget* Page)
{
    // With 29 entries the grid has 15 rows; the last row starts at 16 + 14 * 17 = 254 and ends at
    // 271, inside the 280-high group.
    QGroupBox* group = AddGroupBox(Page, "Editor Options", {0, 0, 446, 280});
    int i = 0;
    for (const TOptionBox& b : EditorBoxes) {
        const int col = i % 2, row = i / 2;
        QCheckBox* box = AddCheckBox(group, b.Caption, {8 + col * 218, 16 + row * 17, 212, 17});
        box->setObjectName(QString::fromLatin1(b.Name));
        ++i;
    }
    // The Insert Mode box has Element -1, so it is fetched by name for Load and Save, which tie it
    // to the editor's overwrite state instead of an option set.
    cbInsertMode = CheckBox("cbInsertMode");
    AddLabel(Page, "Key Mapping", {8, 290, 100, 13});
    cbEditorSpeedSetting = new QComboBox(Page);
    cbEditorSpeedSetting->setObjectName(QStringLiteral("cbEditorSpeedSetting"));
    // Item index is cast straight to TEasyKeyMapping in Save and back in Load, so the order of
    // these names must follow that enum.
    for (const char* n : {"Default", "Classic", "BRIEF", "Epsilon", "Visual Studio"})
        cbEditorSpeedSetting->addItem(QString::fromLatin1(n));
    Place(cbEditorSpeedSetting, {8, 306, 150, 21});
    cbTabStops = AddNumberBox(Page, "cbTabStops", {170, 306, 120, 21});
    AddLabel(Page, "&Tab Stops", {170, 290, 100, 13}, cbTabStops);
    cbBlockIndent = AddNumberBox(Page, "cbBlockIndent", {302, 306, 80, 21});
    AddLabel(Page, "Block &Indent", {302, 290, 100, 13}, cbBlockIndent);
    ComboBoxMenuKey = new QComboBox(Page);
    ComboBoxMenuKey->setObjectName(QStringLiteral("ComboBoxMenuKey"));
    // Indices 0 and 1 are the ones the shift-state checks in Load and the switch in Save map to
    // Alt and Shift+Alt.
    ComboBoxMenuKey->addItems({QStringLiteral("Alt"), QStringLiteral("Shift+Alt")});
    Place(ComboBoxMenuKey, {100, 340, 100, 21});
    AddLabel(Page, "Menu Key :", {8, 343, 90, 13}, ComboBoxMenuKey);
    ComboBoxQuickTypeKey = new QComboBox(Page);
    ComboBoxQuickTypeKey->setObjectName(QStringLiteral("ComboBoxQuickTypeKey"));
    // Indices 0 to 2 match the three shift states Load tests and Save sets for the quick-type key.
    ComboBoxQuickTypeKey->addItems({QStringLiteral("Alt"), QStringLiteral("Shift+Alt"), QStringLiteral("Shift+Ctrl")});
    Place(ComboBoxQuickTypeKey, {320, 340, 100, 21});
    AddLabel(Page, "Quick Type Key :", {216, 343, 100, 13}, ComboBoxQuickTypeKey);
}

void TCustomizeForm::BuildDisplayPage(QWidget* Page)
{
    // Makes a named combo box with the given items; an empty list gives an empty box that the
    // caller fills.
    auto combo = [&](QWidget* Parent, const char* Name, std::initializer_list<const char*> Items, TRect Bounds) {
        auto* box = new QComboBox(Parent);
        box->setObjectName(QString::fromLatin1(Name));
        for (const char* item : Items)
            box->addItem(QString::fromLatin1(item));
        Place(box, Bounds);
        return box;
    };
    QGroupBox* layout = AddGroupBox(Page, "Page Layout", {0, 0, 446, 92});
    // The item orders of this box, RulerUnits, PageOrientation and BackGroundType are cast
    // straight to their enums in Load and Save.
    ComboBoxPageType = combo(layout, "ComboBoxPageType", {"Normal", "Page Break", "Page Layout"}, {80, 14, 100, 21});
    AddLabel(layout, "Page Type :", {8, 17, 70, 13}, ComboBoxPageType);
    cbShowHorizontalRuler = AddCheckBox(layout, "Horizontal Ruler", {190, 16, 120, 17});
    cbShowVerticalRuler = AddCheckBox(layout, "Vertical Ruler", {316, 16, 120, 17});
    RulerUnits = combo(layout, "RulerUnits", {"Centimeters", "Inches", "Pixels", "Characters"}, {80, 38, 100, 21});
    AddLabel(layout, "Ruler Units :", {8, 41, 70, 13}, RulerUnits);
    LeftGutterWidth = AddNumberBox(layout, "LeftGutterWidth", {266, 38, 50, 21});
    AddLabel(layout, "Left Gutter :", {190, 41, 74, 13}, LeftGutterWidth);
    TopGutterHeight = AddNumberBox(layout, "TopGutterHeight", {390, 38, 50, 21});
    AddLabel(layout, "Top Gutter :", {322, 41, 66, 13}, TopGutterHeight);
    PageWidth = AddNumberBox(layout, "PageWidth", {80, 62, 50, 21});
    AddLabel(layout, "Page Width :", {8, 65, 70, 13}, PageWidth);
    PageHeight = AddNumberBox(layout, "PageHeight", {216, 62, 50, 21});
    AddLabel(layout, "Page Height :", {140, 65, 74, 13}, PageHeight);
    PageOrientation = combo(layout, "PageOrientation", {"Portrait", "Landscape"}, {350, 62, 90, 21});
    AddLabel(layout, "Orientation :", {276, 65, 72, 13}, PageOrientation);

    QGroupBox* display = AddGroupBox(Page, "Display Options", {0, 96, 446, 92});
    cbEditorFont = new QComboBox(display);
    cbEditorFont->setObjectName(QStringLiteral("cbEditorFont"));
    Place(cbEditorFont, {8, 16, 160, 21});
    cbSize = combo(display, "cbSize", {}, {210, 16, 50, 21});
    // Editable, so the user can type a size outside the listed 7 to 72; Save and UpdateSample
    // accept it only within MinFontSize..MaxFontSize.
    cbSize->setEditable(true);
    for (int s = 7; s <= 72; ++s)
        cbSize->addItem(QString::number(s));
    AddLabel(display, "&Size :", {176, 19, 32, 13}, cbSize);
    PanelSample = new QLabel(QStringLiteral("AaBbYyZz"), display);
    PanelSample->setObjectName(QStringLiteral("PanelSample"));
    PanelSample->setAlignment(Qt::AlignCenter);
    PanelSample->setFrameShape(QFrame::StyledPanel);
    Place(PanelSample, {270, 12, 168, 28});
    chbVisibleRightMargin = AddCheckBox(display, "&Right Margin", {8, 44, 100, 17});
    // The object name matches the DisplayBoxes entry, so the Load and Save loops handle this box
    // as the paint-margin option; the same goes for the gutter box.
    chbVisibleRightMargin->setObjectName(QStringLiteral("chbVisibleRightMargin"));
    cbRightMargin = AddNumberBox(display, "cbRightMargin", {160, 42, 50, 21});
    AddLabel(display, "Position :", {110, 45, 48, 13}, cbRightMargin);
    MarginColor = AddColorBox(display, {220, 42, 218, 21});
    chbVisibleGutter = AddCheckBox(display, "&Gutter", {8, 68, 100, 17});
    chbVisibleGutter->setObjectName(QStringLiteral("chbVisibleGutter"));
    cbGutterWidth = AddNumberBox(display, "cbGutterWidth", {160, 66, 50, 21});
    AddLabel(display, "Gutter &Width :", {90, 69, 68, 13}, cbGutterWidth);
    GutterColor = AddColorBox(display, {220, 66, 218, 21});

    QGroupBox* misc = AddGroupBox(Page, "Miscellaneous", {0, 192, 446, 126});
    // Places Miscellaneous boxes on the same two-column, 17-pixel grid as the Editor page, at the
    // given column and row.
    auto misc_box = [&](const char* Caption, const char* Name, int Col, int Row) {
        QCheckBox* box = AddCheckBox(misc, Caption, {8 + Col * 218, 14 + Row * 17, 212, 17});
        box->setObjectName(QString::fromLatin1(Name));
        return box;
    };
    // Boxes kept without a member pointer are reached only by name through DisplayBoxes.
    misc_box("Paint Wrap Bookmark", "cbPaintWrapBookmark", 0, 0);
    cbShowLineNumbers = misc_box("Show Line Numbers", "cbShowLineNumbers", 1, 0);
    cbLineNumbersOnGutter = misc_box("Line Numbers On Gutter", "cbLineNumbersOnGutter", 0, 1);
    cbLineNumbersBeyondEOF = misc_box("Line Numbers Beyond EOF", "cbLineNumbersBeyondEOF", 1, 1);
    cbHideScrollBars = misc_box("Hide Scroll Bars", "cbHideScrollBars", 0, 2);
    cbFlatScrollBars = misc_box("Flat Scroll Bars", "cbFlatScrollBars", 1, 2);
    misc_box("Use Read Only Color", "cbUseReadOnlyColor", 0, 3);
    misc_box("Collapse Button On Gutter", "cbCollapseButtonOnGutter", 1, 3);
    cbAllowHiddenLines = misc_box("Allow Code Collapsing", "cbAllowHiddenLines", 0, 4);
    misc_box("Show Scroll Hint", "cbShowScrollHint", 1, 4);
    misc_box("Highlight URLs", "cbHighlightURLS", 0, 5);
    cbDefaultWordWrap = misc_box("Default Word Wrap", "cbDefaultWordWrap", 1, 5);
    cbDefaultUncollapsed = misc_box("Default Uncollapsed", "cbDefaultUncollapsed", 0, 6);
    // Top is lowered by 2 so the 19-high box lines up with its label on row 6.
    LineNumbersColor = AddColorBox(misc, {320, 14 + 6 * 17 - 2, 118, 19});
    AddLabel(misc, "Line Numbers Color :", {218, 14 + 6 * 17, 100, 13}, LineNumbersColor);

    QGroupBox* divide = AddGroupBox(Page, "Line Divide", {0, 322, 446, 72});
    CheckBoxSeparateLines = AddCheckBox(divide, "Separate Lines", {8, 16, 140, 17});
    CheckBoxHighLightCurrentLine = AddCheckBox(divide, "Highlight Current Line", {8, 33, 140, 17});
    CheckBoxSeparateWrapLines = AddCheckBox(divide, "Separate Wrap Lines", {8, 50, 140, 17});
    LineSeparatorColor = AddColorBox(divide, {260, 16, 178, 21});
    AddLabel(divide, "Separator Color :", {160, 19, 98, 13}, LineSeparatorColor);
    LineHighlightColor = AddColorBox(divide, {260, 42, 178, 21});
    AddLabel(divide, "Higlight Color :", {160, 45, 98, 13}, LineHighlightColor);

    // clicked fires only on user clicks, not on setChecked, so Load calls cbDefaultWordWrapClick
    // itself after setting the box.
    GuardedConnect(cbDefaultWordWrap, &QCheckBox::clicked, this, [this] { cbDefaultWordWrapClick(); });
    GuardedConnect(cbEditorFont, &QComboBox::currentTextChanged, this, [this] { UpdateSample(); });
    GuardedConnect(cbSize, &QComboBox::currentTextChanged, this, [this] { UpdateSample(); });
}

void TCustomizeForm::BuildColorsPage(QWidget* Page)
{
    QGroupBox* group = AddGroupBox(Page, "Colors Options", {0, 0, 446, 250});
    cbColorSpeedSetting = new QComboBox(group);
    cbColorSpeedSetting->setObjectName(QStringLiteral("cbColorSpeedSetting"));
    for (const char* n : {"Default", "Classic", "Ocean", "Twilight"})
        cbColorSpeedSetting->addItem(QString::fromLatin1(n));
    Place(cbColorSpeedSetting, {8, 16, 180, 21});
    lsbElements = new QListWidget(group);
    lsbElements->setObjectName(QStringLiteral("lsbElements"));
    Place(lsbElements, {8, 42, 180, 200});
    EasycbForegroundColor = AddColorBox(group, {200, 32, 238, 21});
    AddLabel(group, "Foreground :", {200, 16, 100, 13}, EasycbForegroundColor);
    EasycbBackgroundColor = AddColorBox(group, {200, 76, 238, 21});
    AddLabel(group, "Background :", {200, 60, 100, 13}, EasycbBackgroundColor);
    AddLabel(group, "Attributes :", {200, 104, 100, 13});
    cbBold = AddCheckBox(group, "&Bold", {200, 120, 100, 17});
    cbItalic = AddCheckBox(group, "&Italic", {200, 137, 100, 17});
    cbUnderline = AddCheckBox(group, "&Underline", {200, 154, 100, 17});
    // Shown as designed, without effect.
    QGroupBox* defaults = AddGroupBox(group, "Use defaults for :", {310, 104, 128, 52});
    AddCheckBox(defaults, "F&oreground", {8, 14, 110, 17});
    AddCheckBox(defaults, "Back&ground", {8, 31, 110, 17});
    defaults->setEnabled(false);
    QPushButton* open = AddButton(group, "&Open", {310, 180, 60, 23}, 0);
    QPushButton* save = AddButton(group, "&Save", {378, 180, 60, 23}, 0);
    open->setEnabled(false);
    save->setEnabled(false);

    QGroupBox* back = AddGroupBox(Page, "Background", {0, 256, 446, 110});
    BackGroundType = new QComboBox(back);
    BackGroundType->setObjectName(QStringLiteral("BackGroundType"));
    for (const char* n : {"None", "Stretch", "Center", "Tile", "Horizontal Gradient", "Vertical Gradient"})
        BackGroundType->addItem(QString::fromLatin1(n));
    Place(BackGroundType, {120, 16, 160, 21});
    AddLabel(back, "Background Type :", {8, 19, 110, 13}, BackGroundType);
    GradientStart = AddColorBox(back, {120, 40, 160, 21});
    AddLabel(back, "Gradient Start :", {8, 43, 110, 13}, GradientStart);
    GradientEnd = AddColorBox(back, {120, 64, 160, 21});
    AddLabel(back, "Gradient End :", {8, 67, 110, 13}, GradientEnd);
    BackgroundImage = new QLineEdit(back);
    BackgroundImage->setObjectName(QStringLiteral("BackgroundImage"));
    Place(BackgroundImage, {120, 86, 290, 21});
    AddLabel(back, "Background Image :", {8, 89, 110, 13}, BackgroundImage);
    AddButton(back, "...", {414, 86, 24, 21}, 0, [this](QObject*) { BackgroundImageBrowse(); });

    // activated fires only on a user choice, so Load's setCurrentIndex shows the stored mapping
    // without applying a scheme over the loaded styles.
    GuardedConnect(cbColorSpeedSetting, &QComboBox::activated, this, [this] { cbColorSpeedSettingChange(); });
    GuardedConnect(lsbElements, &QListWidget::currentRowChanged, this, [this] { lsbElementsClick(); });
    // The colour boxes fire OnChange for setter calls too, as do toggled signals for setChecked,
    // which is why StyleFieldChanged ignores changes while FShowing is set.
    EasycbForegroundColor->OnChange = [this](QObject*) { StyleFieldChanged(); };
    EasycbBackgroundColor->OnChange = [this](QObject*) { StyleFieldChanged(); };
    for (QCheckBox* b : {cbBold, cbItalic, cbUnderline})
        GuardedConnect(b, &QCheckBox::toggled, this, [this] { StyleFieldChanged(); });
}

void TCustomizeForm::BuildToolsPage(QWidget* Page)
{
    uiImageListBoxUserTools = new QListWidget(Page);
    uiImageListBoxUserTools->setObjectName(QStringLiteral("uiImageListBoxUserTools"));
    Place(uiImageListBoxUserTools, {0, 0, 330, 200});
    btAddTool = AddButton(Page, "Add Tool", {340, 0, 100, 25}, 0, [this](QObject*) { AddToolExecute(); });
    btRemoveTool = AddButton(Page, "Remove Tool", {340, 30, 100, 25}, 0, [this](QObject*) { RemoveToolExecute(); });
    btRenameTool = AddButton(Page, "Rename Tool", {340, 60, 100, 25}, 0, [this](QObject*) { RenameToolExecute(); });
    btSetImage = AddButton(Page, "Assign Icon", {340, 90, 100, 25}, 0, [this](QObject*) { SetImageExecute(); });

    GroupBoxToolProperties = AddGroupBox(Page, "Tool Properties", {0, 208, 446, 150});
    QWidget* g = GroupBoxToolProperties;
    // Adds a labelled 300-wide line edit at the given top in the tool properties group.
    auto edit = [&](const char* Name, const char* Caption, int Top) {
        auto* e = new QLineEdit(g);
        e->setObjectName(QString::fromLatin1(Name));
        Place(e, {110, Top, 300, 21});
        AddLabel(g, Caption, {8, Top + 3, 100, 13}, e);
        return e;
    };
    sxButtonEditCommand = edit("sxButtonEditCommand", "Command", 18);
    sxButtonEditArguments = edit("sxButtonEditArguments", "Agruments", 46);
    sxButtonEditInitialDirectory = edit("sxButtonEditInitialDirectory", "Initial Directory", 74);
    sxCheckBoxSaveFile = AddCheckBox(g, "Save File First", {110, 102, 200, 17});
    AddButton(g, "...", {414, 18, 24, 21}, 0, [this](QObject*) { CommandBrowse(); });
    // Adds a "..." button that pops up a menu at the mouse; the chosen item's index goes to the
    // argument or directory macro inserter.
    auto menuButton = [&](int Top, std::initializer_list<const char*> Items, bool Arguments) {
        // The items are copied into a vector because the array behind an initializer_list lives
        // only until this call returns, while the lambda runs later.
        AddButton(g, "...", {414, Top, 24, 21}, 0, [this, Items = std::vector<const char*>(Items), Arguments](QObject*) {
            QMenu menu;
            for (size_t i = 0; i < Items.size(); ++i) {
                QAction* a = menu.addAction(QString::fromLatin1(Items[i]));
                a->setData(static_cast<int>(i));
            }
            QAction* chosen = menu.exec(QCursor::pos());
            if (!chosen)
                return;
            if (Arguments)
                InsertArgumentMacro(chosen->data().toInt());
            else
                InsertDirectoryMacro(chosen->data().toInt());
        });
    };
    menuButton(46, {"Full file name", "File name", "File path"}, true);
    menuButton(74, {"Command Path", "File Path"}, false);
    // Disabled until ToolSelected finds a selected tool.
    GroupBoxToolProperties->setEnabled(false);

    GuardedConnect(uiImageListBoxUserTools, &QListWidget::currentRowChanged, this, [this] { ToolSelected(); });
    // Binds a line edit to one string field of the selected tool through a pointer to member;
    // textEdited fires only on user typing, so ToolSelected's setText calls write nothing back.
    auto line = [this](QLineEdit* Edit, std::string TUserToolItem::*Field) {
        GuardedConnect(Edit, &QLineEdit::textEdited, this, [this, Edit, Field] {
            const int i = SelectedTool();
            if (i >= 0)
                FTools[static_cast<size_t>(i)].*Field = FromQString(Edit->text());
        });
    };
    line(sxButtonEditCommand, &TUserToolItem::Command);
    line(sxButtonEditArguments, &TUserToolItem::Arguments);
    line(sxButtonEditInitialDirectory, &TUserToolItem::InitialDirectory);
    GuardedConnect(sxCheckBoxSaveFile, &QCheckBox::clicked, this, [this] {
        const int i = SelectedTool();
        if (i >= 0)
            FTools[static_cast<size_t>(i)].SaveFile = sxCheckBoxSaveFile->isChecked() ? "True" : "False";
    });
}

// ---- load and save -------------------------------------------------------------------------------

void TCustomizeForm::Load()
{
    TEasyEditSettings& g = GlobalEditSettings();
    TEasyEdit& e = *FMain.EditorSettings;
    // FShowing is held for all of Load while the controls are filled.
    const TGuardFlag showing(FShowing);
    // Shift states.
    if (QuickTypeShift == TShiftState{ssAlt})
        ComboBoxQuickTypeKey->setCurrentIndex(0);
    else if (QuickTypeShift == TShiftState{ssShift, ssAlt})
        ComboBoxQuickTypeKey->setCurrentIndex(1);
    else if (QuickTypeShift == TShiftState{ssShift, ssCtrl})
        ComboBoxQuickTypeKey->setCurrentIndex(2);
    else
        ComboBoxQuickTypeKey->setCurrentIndex(-1);
    if (MenuKeyShift == TShiftState{ssAlt})
        ComboBoxMenuKey->setCurrentIndex(0);
    else if (MenuKeyShift == TShiftState{ssShift, ssAlt})
        ComboBoxMenuKey->setCurrentIndex(1);
    else
        ComboBoxMenuKey->setCurrentIndex(-1);

    // Option boxes.
    auto load = [&](const TOptionBox& b) {
        QCheckBox* box = CheckBox(b.Name);
        // Boxes not found by name, and Insert Mode with Element -1, are skipped.
        if (!box || b.Element < 0)
            return;
        box->setChecked(b.Source ? g.SourceOptions().Contains(static_cast<TEasySourceOption>(b.Element))
                                 : g.Options().Contains(static_cast<TEasyEditorOption>(b.Element)));
    };
    for (const TOptionBox& b : EditorBoxes)
        load(b);
    for (const TOptionBox& b : DisplayBoxes)
        load(b);
    // The box shows insert mode, so it is checked when overwrite is off.
    cbInsertMode->setChecked(!TCustomEasyEdit::GetOverwrite());
    // The stored mapping is clamped into -1..4, the range the five items allow, so an out-of-range
    // value shows as no selection or the last item instead of an index past the end.
    cbEditorSpeedSetting->setCurrentIndex(std::clamp(static_cast<int>(g.KeyMapping()), -1, 4));
    cbTabStops->SetText(g.TabStops());
    cbBlockIndent->SetText(std::to_string(g.BlockIndent()));

    // Display.
    ComboBoxPageType->setCurrentIndex(static_cast<int>(g.PageType()));
    cbShowHorizontalRuler->setChecked(e.Ruler().Options().Contains(TEasyEditorRulerOption::roHorzRuler));
    cbShowVerticalRuler->setChecked(e.Ruler().Options().Contains(TEasyEditorRulerOption::roVertRuler));
    RulerUnits->setCurrentIndex(static_cast<int>(e.Ruler().Units()));
    // Page layout fields are filled only when the editor has a default page; otherwise they keep
    // whatever their history left.
    if (TEasyPage* page = e.DefaultPage()) {
        LeftGutterWidth->SetText(std::to_string(page->LeftGutterWidth()));
        TopGutterHeight->SetText(std::to_string(page->TopGutterHeight()));
        PageWidth->SetText(std::to_string(page->PageWidth()));
        PageHeight->SetText(std::to_string(page->PageHeight()));
        PageOrientation->setCurrentIndex(static_cast<int>(page->Orientation()));
    }
    const QString fontName = ToQString(g.Font().Name());
    // A non-editable combo box selects only an existing item, so the configured font is added
    // first when it is not among the fixed-pitch families.
    if (cbEditorFont->findText(fontName) < 0)
        cbEditorFont->addItem(fontName);
    cbEditorFont->setCurrentText(fontName);
    cbSize->setCurrentText(QString::number(g.Font().Size()));
    cbRightMargin->SetText(std::to_string(g.Margin().Position()));
    cbGutterWidth->SetText(std::to_string(g.Gutter().Width()));
    MarginColor->SetSelectedColor(g.Margin().Pen().Color());
    GutterColor->SetSelectedColor(g.Gutter().Brush().Color());
    cbShowLineNumbers->setChecked(e.LineNumbers()->Visible());
    cbLineNumbersOnGutter->setChecked(e.LineNumbers()->Options().Contains(TEasyLineNumbersOption::lnPaintOnGutter));
    cbLineNumbersBeyondEOF->setChecked(e.LineNumbers()->Options().Contains(TEasyLineNumbersOption::lnPaintBeyondEof));
    LineNumbersColor->SetSelectedColor(e.LineNumbers()->Color());
    cbHideScrollBars->setChecked(e.HideScrollBars());
    cbFlatScrollBars->setChecked(e.FlatScrollBars());
    cbDefaultWordWrap->setChecked(e.WordWrap());
    // With word wrap on, collapsing is disabled and unchecked here, after the display loop loaded
    // it, so Save will clear the collapsing option.
    if (cbDefaultWordWrap->isChecked())
        cbDefaultWordWrapClick();
    // Without the StoredValues list, DefaultUncollapsed reads as false and the background image as
    // empty.
    TStrings* stored = FMain.PDStringHolder->StringsByName("StoredValues");
    const std::string uncollapsed = stored ? stored->Values("DefaultUncollapsed") : std::string();
    cbDefaultUncollapsed->setChecked(TextToBoolean(uncollapsed, false));
    const TEasyLineDividerOptions div = e.LineDivider()->Options();
    CheckBoxSeparateLines->setChecked(div.Contains(TEasyLineDividerOption::ldSeparateLines));
    CheckBoxHighLightCurrentLine->setChecked(div.Contains(TEasyLineDividerOption::ldHighlightCurrentLine));
    CheckBoxSeparateWrapLines->setChecked(div.Contains(TEasyLineDividerOption::ldSeparateWrapLines));
    LineSeparatorColor->SetSelectedColor(e.LineDivider()->Pen().Color());
    LineHighlightColor->SetSelectedColor(e.LineDivider()->Brush().Color());

    // Colors.
    cbColorSpeedSetting->setCurrentIndex(static_cast<int>(g.ColorMapping()));
    // The dialog edits this copy of the styles; they reach the settings only through SetStyles in
    // Save, so Cancel drops every style edit.
    FStyles->Assign(&g.Styles());
    BackGroundType->setCurrentIndex(static_cast<int>(e.Background()->Option()));
    GradientStart->SetSelectedColor(e.Background()->GradientStartColor());
    GradientEnd->SetSelectedColor(e.Background()->GradientEndColor());
    BackgroundImage->setText(FileNameToQString(stored ? stored->Values("BackgroundImage") : std::string()));

    // User tools.
    FTools = ReadUserTools(RegistryKey);
    // -1 leaves no tool selected, so the properties group starts disabled.
    ShowToolList(-1);
}

void TCustomizeForm::Save()
{
    TEasyEditSettings& g = GlobalEditSettings();
    TEasyEdit& e = *FMain.EditorSettings;
    {
        // An invalid tab-stop text raises before anything changed.
        g.SetTabStops(cbTabStops->Text());
        // The inner braces end the update guard's scope before ApplySettings runs at the end.
        TUpdateGuard<TEasyEditSettings> update(g);
        // Starting from the current sets means options with no box on either page keep their
        // state; each box adds or removes only its own bit.
        TEasySourceOptions src = g.SourceOptions();
        TEasyEditorOptions opt = g.Options();
        auto save = [&](const TOptionBox& b) {
            QCheckBox* box = CheckBox(b.Name);
            if (!box || b.Element < 0)
                return;
            if (b.Source) {
                const TEasySourceOptions one{static_cast<TEasySourceOption>(b.Element)};
                if (box->isChecked())
                    src += one;
                else
                    src -= one;
            } else {
                const TEasyEditorOptions one{static_cast<TEasyEditorOption>(b.Element)};
                if (box->isChecked())
                    opt += one;
                else
                    opt -= one;
            }
        };
        for (const TOptionBox& b : EditorBoxes)
            save(b);
        for (const TOptionBox& b : DisplayBoxes)
            save(b);
        g.SetSourceOptions(src);
        g.SetOptions(opt);
        TCustomEasyEdit::SetOverwrite(!cbInsertMode->isChecked());
        // std::max turns no selection (-1) into item 0; the page type and colour mapping below do
        // the same.
        g.SetKeyMapping(static_cast<TEasyKeyMapping>(std::max(cbEditorSpeedSetting->currentIndex(), 0)));
        g.SetBlockIndent(BoxNumber(cbBlockIndent->Text(), MinBlockIndent, MaxBlockIndent, 2));

        g.SetPageType(static_cast<TEasyPageType>(std::max(ComboBoxPageType->currentIndex(), 0)));
        // The ruler set is built from scratch, so only the two ruler flags shown here survive a
        // save.
        TEasyEditorRulerOptions ruler;
        if (cbShowHorizontalRuler->isChecked())
            ruler += TEasyEditorRulerOptions{TEasyEditorRulerOption::roHorzRuler};
        if (cbShowVerticalRuler->isChecked())
            ruler += TEasyEditorRulerOptions{TEasyEditorRulerOption::roVertRuler};
        e.Ruler().SetOptions(ruler);
        // A ruler unit with no selection keeps the current unit rather than falling back to the
        // first item.
        if (RulerUnits->currentIndex() >= 0)
            e.Ruler().SetUnits(static_cast<TEasyRulerUnits>(RulerUnits->currentIndex()));
        if (TEasyPage* page = e.DefaultPage()) {
            // Each page value outside its range, or not a number, is replaced by the fixed default
            // shown: 24 for gutters, 210 for width and 297 for height.
            page->SetLeftGutterWidth(BoxNumber(LeftGutterWidth->Text(), MinPageGutter, MaxPageGutter, 24));
            page->SetTopGutterHeight(BoxNumber(TopGutterHeight->Text(), MinPageGutter, MaxPageGutter, 24));
            page->SetPageWidth(BoxNumber(PageWidth->Text(), MinPageSide, MaxPageSide, 210));
            page->SetPageHeight(BoxNumber(PageHeight->Text(), MinPageSide, MaxPageSide, 297));
            if (PageOrientation->currentIndex() >= 0)
                page->SetOrientation(static_cast<TEasyPageOrientation>(PageOrientation->currentIndex()));
        }
        g.Font().SetName(FromQString(cbEditorFont->currentText()));
        // A size that is no number, or none the settings accept, keeps the font's size.
        g.Font().SetSize(BoxNumber(FromQString(cbSize->currentText()), MinFontSize, MaxFontSize, g.Font().Size()));
        g.Margin().SetPosition(BoxNumber(cbRightMargin->Text(), MinMarginPosition, MaxMarginPosition, 80));
        g.Gutter().SetWidth(BoxNumber(cbGutterWidth->Text(), MinGutterWidth, MaxGutterWidth, 32));
        g.Margin().Pen().SetColor(MarginColor->SelectedColor());
        g.Gutter().Brush().SetColor(GutterColor->SelectedColor());
        e.LineNumbers()->SetVisible(cbShowLineNumbers->isChecked());
        // The line-number options are built from scratch from the two boxes, as is the line
        // divider set below.
        TEasyLineNumbersOptions ln;
        if (cbLineNumbersOnGutter->isChecked())
            ln += TEasyLineNumbersOptions{TEasyLineNumbersOption::lnPaintOnGutter};
        if (cbLineNumbersBeyondEOF->isChecked())
            ln += TEasyLineNumbersOptions{TEasyLineNumbersOption::lnPaintBeyondEof};
        e.LineNumbers()->SetOptions(ln);
        e.LineNumbers()->SetColor(LineNumbersColor->SelectedColor());
        e.SetHideScrollBars(cbHideScrollBars->isChecked());
        e.SetFlatScrollBars(cbFlatScrollBars->isChecked());
        e.SetWordWrap(cbDefaultWordWrap->isChecked());
        TEasyLineDividerOptions div;
        if (CheckBoxSeparateLines->isChecked())
            div += TEasyLineDividerOptions{TEasyLineDividerOption::ldSeparateLines};
        if (CheckBoxHighLightCurrentLine->isChecked())
            div += TEasyLineDividerOptions{TEasyLineDividerOption::ldHighlightCurrentLine};
        if (CheckBoxSeparateWrapLines->isChecked())
            div += TEasyLineDividerOptions{TEasyLineDividerOption::ldSeparateWrapLines};
        e.LineDivider()->SetOptions(div);
        e.LineDivider()->Pen().SetColor(LineSeparatorColor->SelectedColor());
        e.LineDivider()->Brush().SetColor(LineHighlightColor->SelectedColor());

        g.SetColorMapping(static_cast<TEasyColorMapping>(std::max(cbColorSpeedSetting->currentIndex(), 0)));
        g.SetStyles(*FStyles);
        if (BackGroundType->currentIndex() >= 0)
            e.Background()->SetOption(static_cast<TEasyBackgroundOption>(BackGroundType->currentIndex()));
        e.Background()->SetGradientStartColor(GradientStart->SelectedColor());
        e.Background()->SetGradientEndColor(GradientEnd->SelectedColor());

        if (TStrings* stored = FMain.PDStringHolder->StringsByName("StoredValues")) {
            stored->SetValue("BackgroundImage", FileNameFromQString(BackgroundImage->text()));
            // Written as "-1" or "0"; Load reads this back through TextToBoolean's integer branch.
            stored->SetValue("DefaultUncollapsed", cbDefaultUncollapsed->isChecked() ? "-1" : "0");
            // The key indices are stored as shown, -1 included when a box has no selection.
            stored->SetValue("QuickTypeKey", std::to_string(ComboBoxQuickTypeKey->currentIndex()));
            stored->SetValue("MenuKey", std::to_string(ComboBoxMenuKey->currentIndex()));
        }
        switch (ComboBoxQuickTypeKey->currentIndex()) {
        case 0: QuickTypeShift = {ssAlt}; break;
        case 1: QuickTypeShift = {ssShift, ssAlt}; break;
        case 2: QuickTypeShift = {ssShift, ssCtrl}; break;
        default: break;
        }
        switch (ComboBoxMenuKey->currentIndex()) {
        case 0: MenuKeyShift = {ssAlt}; break;
        case 1: MenuKeyShift = {ssShift, ssAlt}; break;
        default: break;
        }
        // Shift+Alt mode is chosen whenever the menu key state holds Shift, otherwise Alt mode.
        if (FMain.MenuKeys())
            FMain.MenuKeys()->SetMode(MenuKeyShift.Contains(ssShift) ? TMenuKeyMode::mkShiftAlt : TMenuKeyMode::mkAlt);
        // The edited tool list replaces the stored one under the same registry key it was read
        // from in Load.
        WriteUserTools(RegistryKey, FTools);
    }
    // Runs after the update guard's scope has ended.
    FMain.ApplySettings();
}

// ---- control rules -------------------------------------------------------------------------------

void TCustomizeForm::TreeViewOptionsChange()
{
    // Nothing changes if no node is current.
    QTreeWidgetItem* item = TreeViewOptions->currentItem();
    if (!item)
        return;
    // Node k in top-down order shows page k - 1.
    int k = 0;
    // The iterator visits every node in top-down order, children after their parent: "Text and
    // RTF" is node 0 and shows no page, Editor (1) shows page 0, and User Tools (4) shows page 3.
    for (QTreeWidgetItemIterator it(TreeViewOptions); *it; ++it, ++k)
        if (*it == item)
            break;
    // k also reaches the node count when the item is not found; the bound against
    // PageControl->count() keeps that from selecting a page.
    if (k >= 1 && k - 1 < PageControl->count())
        PageControl->setCurrentIndex(k - 1);
}

void TCustomizeForm::cbDefaultWordWrapClick()
{
    // Code collapsing is offered only without word wrap; turning wrap on also clears the
    // collapsing box.
    const bool wrap = cbDefaultWordWrap->isChecked();
    cbAllowHiddenLines->setEnabled(!wrap);
    if (wrap)
        cbAllowHiddenLines->setChecked(false);
}

void TCustomizeForm::cbColorSpeedSettingChange()
{
    int index = cbColorSpeedSetting->currentIndex();
    // Any index outside the four schemes, including no selection, applies scheme 0.
    if (index < 0 || index > 3)
        index = 0;
    // The scheme rewrites the working styles in FStyles; ShowStyle then shows the current
    // element's new values.
    ApplyColorScheme(*FStyles, static_cast<TEasyColorMapping>(index));
    ShowStyle();
}

void TCustomizeForm::lsbElementsClick() { ShowStyle(); }

void TCustomizeForm::ShowStyle()
{
    const int i = lsbElements->currentRow();
    // No current row, or a row with no matching style, leaves the controls as they are.
    if (i < 0 || i >= FStyles->Count())
        return;
    // Each setter below fires StyleFieldChanged; without the flag, setting the foreground would
    // write the old background and font boxes back into the style before they were updated.
    const TGuardFlag showing(FShowing);
    const TEasyParserStyle* s = FStyles->Items(i);
    EasycbForegroundColor->SetSelectedColor(s->FontColor());
    EasycbBackgroundColor->SetSelectedColor(s->Color());
    cbBold->setChecked(s->FontStyle().Contains(TFontStyle::fsBold));
    cbItalic->setChecked(s->FontStyle().Contains(TFontStyle::fsItalic));
    cbUnderline->setChecked(s->FontStyle().Contains(TFontStyle::fsUnderline));
}

void TCustomizeForm::StyleFieldChanged()
{
    const int i = lsbElements->currentRow();
    // Also ignores changes while ShowStyle or Load is filling the controls.
    if (FShowing || i < 0 || i >= FStyles->Count())
        return;
    TEasyParserStyle* s = FStyles->Items(i);
    s->SetFontColor(EasycbForegroundColor->SelectedColor());
    s->SetColor(EasycbBackgroundColor->SelectedColor());
    // Starting from the style's own flags keeps any font style other than bold, italic and
    // underline.
    TFontStyles style = s->FontStyle();
    auto flag = [&](QCheckBox* Box, TFontStyle F) {
        if (Box->isChecked())
            style += TFontStyles{F};
        else
            style -= TFontStyles{F};
    };
    flag(cbBold, TFontStyle::fsBold);
    flag(cbItalic, TFontStyle::fsItalic);
    flag(cbUnderline, TFontStyle::fsUnderline);
    s->SetFontStyle(style);
}

void TCustomizeForm::UpdateSample()
{
    // The font is rebuilt from the family on each change, so the size follows only the size box.
    QFont font(cbEditorFont->currentText());
    // The size box offers whole numbers; any other text keeps the sample's size.
    const int size = NumberOr(FromQString(cbSize->currentText()), 0);
    if (size >= MinFontSize && size <= MaxFontSize)
        font.setPointSize(size);
    PanelSample->setFont(font);
}

// ---- user tools ----------------------------------------------------------------------------------

int TCustomizeForm::SelectedTool() const
{
    const int i = uiImageListBoxUserTools->currentRow();
    // Gives -1 for no selection and for a row past the end of FTools, so callers can index FTools
    // after a single i >= 0 test.
    return i >= 0 && i < static_cast<int>(FTools.size()) ? i : -1;
}

void TCustomizeForm::ShowToolList(int Select)
{
    {
        // The blocker keeps clear, addItem and setCurrentRow from calling ToolSelected; it is
        // called once after the block ends.
        const QSignalBlocker block(uiImageListBoxUserTools);
        uiImageListBoxUserTools->clear();
        for (const TUserToolItem& t : FTools)
            uiImageListBoxUserTools->addItem(new QListWidgetItem(BitmapIcon(t.Image), ToQString(t.Name)));
        // Select -1 leaves no row current.
        uiImageListBoxUserTools->setCurrentRow(Select);
    }
    ToolSelected();
}

void TCustomizeForm::ToolSelected()
{
    const int i = SelectedTool();
    // With no selection the group is disabled and its fields keep the previous tool's text.
    GroupBoxToolProperties->setEnabled(i >= 0);
    if (i < 0)
        return;
    const TUserToolItem& t = FTools[static_cast<size_t>(i)];
    // setText doesn't fire textEdited, so showing a tool doesn't write back into FTools.
    sxButtonEditCommand->setText(FileNameToQString(t.Command));
    sxButtonEditArguments->setText(ToQString(t.Arguments));
    sxButtonEditInitialDirectory->setText(FileNameToQString(t.InitialDirectory));
    // An empty SaveFile, as a newly added tool has, shows unchecked.
    sxCheckBoxSaveFile->setChecked(!t.SaveFile.empty() && TextToBoolean(t.SaveFile, false));
}

// Name is both the proposed name and the answer; Except is the index to skip in the duplicate
// test, so a rename may keep its own name or change only its case.
bool TCustomizeForm::AskToolName(const std::string& Caption, std::string& Name, int Except)
{
    if (!Dialogs().InputQuery(Caption, "Enter tool name :", Name))
        return false;
    // Only whitespace counts as empty here, but the name is kept as typed.
    if (Trim(Name).empty()) {
        ShowMessage("Tool name cannot be empty !");
        return false;
    }
    for (size_t i = 0; i < FTools.size(); ++i)
        if (static_cast<int>(i) != Except && SameText(FTools[i].Name, Name)) {
            ShowMessage("This tool name already exists !");
            return false;
        }
    return true;
}

void TCustomizeForm::AddToolExecute()
{
    std::string name;
    if (!AskToolName("New Tool", name, -1))
        return;
    TUserToolItem t;
    t.Name = name;
    FTools.push_back(std::move(t));
    // The new tool is selected, which enables the properties group for it.
    ShowToolList(static_cast<int>(FTools.size()) - 1);
}

void TCustomizeForm::RemoveToolExecute()
{
    const int i = SelectedTool();
    if (i < 0)
        return;
    if (MessageDlg("Are you sure to delete selected tool ?", TMsgDlgType::mtConfirmation,
                   {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) != mrYes)
        return;
    FTools.erase(FTools.begin() + i);
    // The previous tool is selected after a removal: removing index 2 selects 1, removing index 0
    // selects the new first tool, and removing the last one left selects nothing.
    int select = i > 0 ? i - 1 : 0;
    if (FTools.empty())
        select = -1;
    ShowToolList(select);
}

void TCustomizeForm::RenameToolExecute()
{
    const int i = SelectedTool();
    if (i < 0)
        return;
    std::string name = FTools[static_cast<size_t>(i)].Name;
    if (!AskToolName("Rename Tool", name, i))
        return;
    FTools[static_cast<size_t>(i)].Name = name;
    // The list is rebuilt to show the new name, keeping the same row selected.
    ShowToolList(i);
}

void TCustomizeForm::SetImageExecute()
{
    const int i = SelectedTool();
    if (i < 0)
        return;
    TFileDialogParams p;
    p.Filter = "Bitmaps (*.bmp)|*.bmp";
    if (!Dialogs().OpenDialog(p))
        return;
    // A tool picture is small; a file that is no bitmap is refused.
    constexpr std::streamsize MaxPicture = 4 * 1024 * 1024;
    std::ifstream f(p.FileName, std::ios::binary);
    std::string bytes;
    if (f) {
        bytes.resize(static_cast<size_t>(MaxPicture) + 1);
        f.read(bytes.data(), MaxPicture + 1);
        bytes.resize(static_cast<size_t>(f.gcount()));
    }
    // An unreadable file gives no bytes; the BitmapIcon test refuses data that won't decode as a
    // BMP.
    if (bytes.empty() || static_cast<std::streamsize>(bytes.size()) > MaxPicture || BitmapIcon(bytes).isNull()) {
        MessageDlg("Bitmap image is not valid", TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        return;
    }
    // The raw file bytes are kept as the tool's image and decoded again by BitmapIcon whenever the
    // list is rebuilt.
    FTools[static_cast<size_t>(i)].Image = std::move(bytes);
    ShowToolList(i);
}

void TCustomizeForm::CommandBrowse()
{
    const int i = SelectedTool();
    if (i < 0)
        return;
    TFileDialogParams p;
    p.Filter = "All files (*.*)|*.*|Executable files (*.exe)|*.exe";
    p.FilterIndex = 1;
    if (!Dialogs().OpenDialog(p))
        return;
    // Both the tool and the edit are updated here, since setText doesn't fire the edit's
    // textEdited handler.
    FTools[static_cast<size_t>(i)].Command = p.FileName;
    sxButtonEditCommand->setText(FileNameToQString(p.FileName));
}

void TCustomizeForm::BackgroundImageBrowse()
{
    TFileDialogParams p;
    p.Filter = "All pictures (*.bmp;*.png;*.jpg;*.jpeg)|*.bmp;*.png;*.jpg;*.jpeg|All files (*.*)|*.*";
    // Only the edit changes; Save writes its text to StoredValues as BackgroundImage.
    if (Dialogs().OpenDialog(p))
        BackgroundImage->setText(FileNameToQString(p.FileName));
}

void TCustomizeForm::InsertArgumentMacro(int Index)
{
    static const char* const Macros[] = {"$(FileNameFull)", "$(FileName)", "$(FilePath)"};
    const int i = SelectedTool();
    // Index must be one of the three argument menu items, 0 to 2.
    if (i < 0 || Index < 0 || Index > 2)
        return;
    // The macro is inserted at the cursor, replacing any selected text, and the whole resulting
    // text is then copied into the selected tool.
    sxButtonEditArguments->insert(QString::fromLatin1(Macros[Index]));
    FTools[static_cast<size_t>(i)].Arguments = FromQString(sxButtonEditArguments->text());
}

void TCustomizeForm::InsertDirectoryMacro(int Index)
{
    static const char* const Macros[] = {"$(CommandPath)", "$(FilePath)"};
    const int i = SelectedTool();
    // Index must be one of the two directory menu items, 0 or 1.
    if (i < 0 || Index < 0 || Index > 1)
        return;
    sxButtonEditInitialDirectory->insert(QString::fromLatin1(Macros[Index]));
    FTools[static_cast<size_t>(i)].InitialDirectory = FromQString(sxButtonEditInitialDirectory->text());
}

} // namespace pendrel

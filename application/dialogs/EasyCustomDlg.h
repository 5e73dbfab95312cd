// The preferences dialog: editor, display, colour and user-tool settings, copied in at creation and written back on OK.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "application/panels/UUserTools.h"
#include "platform/qt/QtFixedForm.h"
#include "platform/Types.h"

// Forward declarations are enough because the class holds only pointers and references to these
// types, which keeps the Qt widget headers out of every file that includes this one.
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace pendrel {

// These types stay incomplete here; TEasyParserStyles is held through std::unique_ptr, which is
// why the destructor is declared below.
class TEasyColorBox;
class TEasyHistoryEditor;
class TEasyParserStyles;
class TMain;

// The controls are public fields grouped by page, each nullptr until assigned, so the rule methods
// and tests can reach them by name. The settings being edited are held in FStyles and FTools.
class TCustomizeForm : public TQtFixedForm {
public:
    explicit TCustomizeForm(TMain& Main, QWidget* Parent = nullptr);
    // Declared here and defined elsewhere because destroying FStyles through std::unique_ptr needs
    // TEasyParserStyles to be a complete type where the destructor is defined.
    ~TCustomizeForm() override;

    // Settings into the controls, and back (the OK path).
    void Load();
    void Save();

    // ---- control rules -----------------------------------------------------------------
    void TreeViewOptionsChange();
    // The rule methods take no sender argument, so they can be called directly after a control has
    // been set, without a widget to trigger them.
    void cbDefaultWordWrapClick();
    void cbColorSpeedSettingChange();
    void lsbElementsClick();
    void UpdateSample();
    void AddToolExecute();
    void RemoveToolExecute();
    void RenameToolExecute();
    void SetImageExecute();
    void ToolSelected();
    void CommandBrowse();
    void BackgroundImageBrowse();
    // Inserts a macro at the cursor of the arguments box (0 full name, 1 name, 2 path) or
    // of the initial-directory box (0 command path, 1 file path).
    void InsertArgumentMacro(int Index);
    void InsertDirectoryMacro(int Index);

    // ---- state for the rules and tests -----------------------------------------------------
    TEasyParserStyles& WorkingStyles() const { return *FStyles; }
    // Returns a reference to the member itself, not a copy. It is valid only while the form exists
    // and reflects any later change to the list.
    const std::vector<TUserToolItem>& Tools() const { return FTools; }
    QCheckBox* CheckBox(const std::string& Name) const;

    QTreeWidget* TreeViewOptions = nullptr;
    QStackedWidget* PageControl = nullptr;
    // Editor page
    QComboBox* cbEditorSpeedSetting = nullptr;
    TEasyHistoryEditor* cbTabStops = nullptr;
    TEasyHistoryEditor* cbBlockIndent = nullptr;
    QComboBox* ComboBoxMenuKey = nullptr;
    QComboBox* ComboBoxQuickTypeKey = nullptr;
    QCheckBox* cbInsertMode = nullptr;
    // Display page
    QComboBox* ComboBoxPageType = nullptr;
    QCheckBox* cbShowHorizontalRuler = nullptr;
    QCheckBox* cbShowVerticalRuler = nullptr;
    QComboBox* RulerUnits = nullptr;
    TEasyHistoryEditor* LeftGutterWidth = nullptr;
    TEasyHistoryEditor* TopGutterHeight = nullptr;
    TEasyHistoryEditor* PageWidth = nullptr;
    TEasyHistoryEditor* PageHeight = nullptr;
    QComboBox* PageOrientation = nullptr;
    QComboBox* cbEditorFont = nullptr;
    QComboBox* cbSize = nullptr;
    QLabel* PanelSample = nullptr;
    QCheckBox* chbVisibleRightMargin = nullptr;
    TEasyHistoryEditor* cbRightMargin = nullptr;
    QCheckBox* chbVisibleGutter = nullptr;
    TEasyHistoryEditor* cbGutterWidth = nullptr;
    TEasyColorBox* MarginColor = nullptr;
    TEasyColorBox* GutterColor = nullptr;
    QCheckBox* cbShowLineNumbers = nullptr;
    QCheckBox* cbLineNumbersOnGutter = nullptr;
    QCheckBox* cbLineNumbersBeyondEOF = nullptr;
    TEasyColorBox* LineNumbersColor = nullptr;
    QCheckBox* cbHideScrollBars = nullptr;
    QCheckBox* cbFlatScrollBars = nullptr;
    QCheckBox* cbAllowHiddenLines = nullptr;
    QCheckBox* cbDefaultWordWrap = nullptr;
    QCheckBox* cbDefaultUncollapsed = nullptr;
    QCheckBox* CheckBoxSeparateLines = nullptr;
    QCheckBox* CheckBoxHighLightCurrentLine = nullptr;
    QCheckBox* CheckBoxSeparateWrapLines = nullptr;
    TEasyColorBox* LineSeparatorColor = nullptr;
    TEasyColorBox* LineHighlightColor = nullptr;
    // Colors page
    QComboBox* cbColorSpeedSetting = nullptr;
    QListWidget* lsbElements = nullptr;
    TEasyColorBox* EasycbForegroundColor = nullptr;
    TEasyColorBox* EasycbBackgroundColor = nullptr;
    QCheckBox* cbBold = nullptr;
    QCheckBox* cbItalic = nullptr;
    QCheckBox* cbUnderline = nullptr;
    QComboBox* BackGroundType = nullptr;
    TEasyColorBox* GradientStart = nullptr;
    TEasyColorBox* GradientEnd = nullptr;
    QLineEdit* BackgroundImage = nullptr;
    // User Tools page
    QListWidget* uiImageListBoxUserTools = nullptr;
    QGroupBox* GroupBoxToolProperties = nullptr;
    QLineEdit* sxButtonEditCommand = nullptr;
    QLineEdit* sxButtonEditArguments = nullptr;
    QLineEdit* sxButtonEditInitialDirectory = nullptr;
    QCheckBox* sxCheckBoxSaveFile = nullptr;
    QPushButton* btAddTool = nullptr;
    QPushButton* btRemoveTool = nullptr;
    QPushButton* btRenameTool = nullptr;
    QPushButton* btSetImage = nullptr;
    // Buttons
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;
    QPushButton* btHelp = nullptr;

private:
    void BuildEditorPage(QWidget* Page);
    void BuildDisplayPage(QWidget* Page);
    void BuildColorsPage(QWidget* Page);
    void BuildToolsPage(QWidget* Page);
    TEasyColorBox* AddColorBox(QWidget* Parent, TRect Bounds);
    TEasyHistoryEditor* AddNumberBox(QWidget* Parent, const char* Name, TRect Bounds);
    void ShowStyle();
    void StyleFieldChanged();
    int SelectedTool() const;
    void ShowToolList(int Select);
    // Asks for a tool name; True with a usable one. Except is the index allowed to hold it.
    bool AskToolName(const std::string& Caption, std::string& Name, int Except);

    // Because this is a reference member, Main must outlive the form, and the class gets no
    // implicit copy assignment.
    TMain& FMain;
    // The form is the sole owner of the styles. WorkingStyles dereferences this pointer without a
    // check, so it must be non-null whenever that accessor is called.
    std::unique_ptr<TEasyParserStyles> FStyles;
    // Held by value, so the vector belongs to the form and is destroyed with it.
    std::vector<TUserToolItem> FTools;
    bool FShowing = false;
};

} // namespace pendrel

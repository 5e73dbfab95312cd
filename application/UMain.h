// The main window: hosts the documents and panels and routes commands to the active document.
#pragma once

#include <QMainWindow>
#include <QByteArray>
#include <QPointer>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "application/storage/PDRApplicationUtils.h"
#include "application/USchemes.h"
#include "editor/view/EasyEditSettings.h"
#include "platform/Types.h"

class QAction;
class QComboBox;
class QToolBar;

namespace pendrel {

class TClipTextTree;
class TFileExplorer;
class TFormDB;
class TRzSizePanel;
class TCustomEasyEdit;
class TCustomEasyRichEdit;
class TEasyEdit;
class TDocumentForm;
class TEditorForm;
class TRichEditorForm;
class TXLSEditorForm;
class TEasyColorBox;
class TFileDropTarget;
class TMainWindowHost;
class TMenuKeyFilter;
class TMenuList;
class TShortCutHook;
class TPDRStorage;
class TPDRRichEdit;
class TBitmap;
class TComponentPrinter;
class TRichEditPrinterLink;
class TWorkbookPrinterLink;
class TPDStringHolder;
class THeadlessHost;
class TuiBarButton;
class TuiBarManager;
class TuiBarMRUFiles;
class TuiDockingManager;
class TuiStatusBar;

// Unit variables of the main window, set by FormCreate ("/" separators).
extern std::string RegistryKey;
extern std::string SchemesPath;
extern std::string QuickTypePath;
extern std::string TemplatesPath;
extern std::string EditorIniName;
extern std::string ClipTextFileName;
extern std::string DatabaseIniName;
// The shift state that opens menus by their letters, and the one of quick-type keys.
extern TShiftState MenuKeyShift;
extern TShiftState QuickTypeShift;

// The status texts of documents.
inline constexpr const char* StatusReady = "Ready";

// The kind of the active document, for the toolbar state.
enum class TDocumentKind { dkNone, dkText, dkRich, dkWorkbook };

// The size above which opening a file asks first.
inline constexpr int64_t LargeFileSize = 52428800;

class TMain : public QMainWindow {
public:
    // Captioned "Pendrel Editor", 792 by 614, maximized; becomes the application's exception handler.
    // Runs FormCreate.
    explicit TMain(QWidget* Parent = nullptr);
    ~TMain() override;

    // ---- parts --------------------------------------------------------------------
    TMainWindowHost& Host() const { return *FHost; }
    TFormRoot& Root() const { return *FRoot; }
    TEasyEdit* EditorSettings = nullptr;
    TPDStringHolder* PDStringHolder = nullptr;
    TPDRStorage* PDRStorage = nullptr;
    TuiBarMRUFiles* uiBarMRUFiles = nullptr;
    TuiBarManager* uiBarManager = nullptr;
    TuiStatusBar* uiStatusBar = nullptr;
    TuiDockingManager* uiDockingManager = nullptr;
    // Printing: the component printer, its rich-edit and workbook links, and the hidden print source.
    TComponentPrinter* uiComponentPrinter = nullptr;
    TRichEditPrinterLink* uiComponentPrinterLink = nullptr;
    TWorkbookPrinterLink* uiComponentPrinterLinkXLS = nullptr;
    std::unique_ptr<TPDRRichEdit> PDRRichEditPrint;
    // The hidden picture a bitmap pasted into rich text passes through.
    std::unique_ptr<TBitmap> ImageTemp;
    QComboBox* uiBarComboSyntaxParsers = nullptr;
    // The "RTF Edit" bar's font boxes, shared by rich texts and workbooks.
    QComboBox* uiBarFontNameCombo = nullptr;
    QComboBox* uiBarFontSizeCombo = nullptr;
    TEasyColorBox* uiBarColorComboFont = nullptr;
    TEasyColorBox* uiBarColorComboFontBack = nullptr;
    // The bar's font boxes show a font without running their commands.
    void ShowBarFont(const std::string& Name, int Size, TColor Color, TColor BackColor);
    // Both colour boxes with or without their custom-colour item.
    void SetColorBoxesCustom(bool Value);
    TMenuList* uiBarListWindows = nullptr;
    TMenuList* uiBarMRUFilesMenu = nullptr;
    TClipTextTree* uiTreeViewTextMemory = nullptr;
    TFileExplorer* FileExplorer = nullptr;
    // The database form in its panel.
    TFormDB* FormDB = nullptr;
    // The database form; the silent abort when it does not exist.
    TFormDB& FormDBInstance() const;
    TRzSizePanel* RzSizePanelShellTree = nullptr;
    // A named check button of the bars (nullptr when unknown).
    TuiBarButton* BarButton(const std::string& Name) const;
    // The scheme list: names and files as the scan found them.
    const std::vector<TSchemeEntry>& SchemeList() const { return FSchemeList; }
    int DocumentCounter() const { return FDocumentCounter; }
    TMenuKeyFilter* MenuKeys() const { return FMenuKeys.get(); }

    // ---- life cycle ---------------------------------------------------------------
    void FormCreate();
    void FormActivate();
    void ApplicationEventsActivate();
    void FormCloseQuery(bool& CanClose);
    void FormClose();
    void PDRStorageRestorePlacement();
    void PDRStorageSavePlacement();
    void ApplyEditorSettings(TDocumentForm& Form);
    void ApplySettings();
    // The application's exception handler: resets the cursor and shows the message in an error box.
    void ApplicationEventsException(const std::exception& E);
    // The toolbar state of the active form kind (text and database form: groups 2, 3, 5; rich text: 0 to 3).
    void ApplyToolbarState(TDocumentKind Kind);

    // ---- documents ----------------------------------------------------------------
    // Creates a document; nullptr when it could not be made (the error was shown).
    QWidget* CreateDocument(bool IsNew, const std::string& FileName, bool IsRTF, bool IsXLS);
    void OpenFile(const std::string& FileName);
    QWidget* ActiveDocumentForm(bool SkipDatabase) const;
    // The editor of the active document; the silent abort without one.
    TCustomEasyEdit& ActiveEditor(bool SkipDatabase) const;
    // The documents (text and rich text) in tab order.
    std::vector<TDocumentForm*> Documents() const;
    // The active rich editor; nullptr when the active document is no rich text.
    TCustomEasyRichEdit* ActiveRichEditor() const;
    // Saves Form under its name (asking for one when it has none); True when the save completed.
    bool SaveDocument(TDocumentForm& Form);
    bool SaveDocumentAs(TDocumentForm& Form);
    // Asks Form's close question and closes it when allowed; True when it was closed.
    bool CloseDocument(TDocumentForm& Form);
    void FileDockPanelActivate(QWidget* Page);
    void SetStatusText(int Panel, const std::string& Text);
    std::string StatusText(int Panel) const;
    void uiBarMRUFilesClick(int Index);
    void uiBarListWindowsClick(int Index);
    void DropFileTargetDrop(const std::vector<std::string>& Files);

    // ---- action handlers ----------------------------------------------------------
    void NewFileExecute();
    void NewRTFFileExecute();
    void NewXLSFileExecute();
    void ImportFromHtmlExecute();
    void OpenExecute();
    void SaveExecute();
    void SaveAsExecute();
    void SaveAllExecute();
    // Help: the About box, and the file-type association dialog.
    void AboutApplicationExecute();
    // Print and Print Preview: the focused database grid, else the active workbook, else the
    // active editor's text.
    void PrintExecute();
    void PrintPreviewExecute();
    void RegFileTypesExecute();
    void FileCloseExecute();
    void ExitApplicationExecute();

    // ---- rich-text formatting (acting only on a rich active editor) ----------------------
    void BoldFontExecute();
    void ItalicFontExecute();
    void UnderlineFontExecute();
    void StrikeoutFontExecute();
    void AlignLeftExecute();
    void AlignCenterExecute();
    void AlignRightExecute();
    void AlignJustifyExecute();
    void BulletsExecute();
    void NumbersExecute();
    void SubTextExecute();
    void SuperTextExecute();
    void IncreaseIndentExecute();
    void DecreaseIndentExecute();
    void ShowFontDialogExecute();
    // The font boxes' commands, on rich text and on workbooks.
    void ChangeFontExecute();
    void ChangeFontColorExecute();
    void ChangeFontBackColorExecute();
    void ChangeFontSizeExecute();
    void IncreaseFontSizeExecute();
    void DecreaseFontSizeExecute();
    // The active workbook form; nullptr when the active document is no workbook.
    TXLSEditorForm* ActiveWorkbookForm() const;
    // The picture dialog; an existing chosen file is inserted at the caret (an unreadable one: its error box).
    void InsertImageFromFileExecute();

    // ---- syntax schemes -----------------------------------------------------------
    void GetSyntaxParsersExecute();
    void SetSyntaxParsersExecute();
    void ChooseSyntaxParserExecute();
    void uiBarComboSyntaxParsersChange();
    const std::string& SavedSchemeName() const { return FSavedSchemeName; }

    // ---- folding and quick type -----------------------------------------------------
    // Recomputes the fold marks of Form's text, keeping its modified flag.
    void UpdateCollapsing(TEditorForm& Form, bool Collapse, bool Reset);
    // The stored "DefaultUncollapsed"; a value that is no Boolean text counts as False.
    bool DefaultUncollapsed() const;
    // Every key press before menus and shortcuts: quick-type keys.
    void ApplicationEventsShortCut(uint16_t Key, TShiftState Shift, bool& Handled);
    // Inserts the quick-type text of Key into the active text document; True when it did.
    bool QuickTypeInsert(TShiftState Shift, int Key);

    // ---- tool panels and preferences ----------------------------------------------------
    // Options > Preferences: the preferences dialog, its settings applied on OK.
    void OptionsExecute();
    // Lets Form's text views take snippets dropped from the Clip Text tree.
    void AttachClipTextDrops(TEditorForm& Form);
    void AttachClipTextDrops(TRichEditorForm& Form);
    // The bar, status bar and docking look of the pressed style button.
    void ApplyStyle(int Style);
    // Style, explorer tree and view as the stored properties left them.
    void RestorePanelState();
    // Shows or hides a tool panel as its view button says.
    void ViewPanelExecute(const std::string& Button, const std::string& Dock);
    void FullMenuResetExecute();
    void HelpContentsExecute();

    // ---- user tools ---------------------------------------------------------------------
    // Rebuilds the tool buttons of the "User tools" bar from the store.
    void LoadUserTools();
    // Runs tool K (1-based) as its button does.
    void uiBarButtonUserToolClick(int K);
    // Text with the file macros replaced by the active document's names (bare; a document
    // without a name is saved first, and a cancelled save ends the run silently).
    std::string ExpandToolMacros(const std::string& Text, const std::string& Command, bool CommandMacro);
    // The buttons uiBarButtonUserTool1 to 20.
    const std::vector<QAction*>& UserToolButtons() const { return FUserToolButtons; }

    // A stored value of the holder item "StoredValues".
    std::string StoredValue(const std::string& Name) const;

    // The page-type buttons' action names.
    static const char* PageButtonAction(int PageType);

protected:
    void closeEvent(QCloseEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    void CreateInventory();
    void CreateEditorSettings();
    void CreateStorage();
    void BindHandlers();
    // The handlers of the tool panels, the view commands and the preferences.
    void BindPanelHandlers();
    void UpdateWindowList();
    // Ticks the current scheme in Edit > Syntax Parser and the active document in the Windows menu.
    void UpdateMenuTicks();
    void UpdateRecentFiles();
    void AddRecentFile(const std::string& FileName);
    TRichEditorForm* CreateRichDocument(bool IsNew, const std::string& FileName);
    TXLSEditorForm* CreateWorkbookDocument(bool IsNew, const std::string& FileName);
    // The workbook commands of the X&LS Edit menu and the workbook branches of the editing commands.
    void BindWorkbookHandlers();
    // The workbook branch of an editing command; False when the active document is no workbook.
    bool WorkbookEditAction(const std::string& Name);
    void CreateFontBoxes(QToolBar* Bar);
    void WorkbookStyleCommand(const char* Action, int Member);
    void WriteDocument(TDocumentForm& Form, const std::string& FileName);
    void RemoveDocument(TDocumentForm& Form);
    void StyleCommand(const char* Action, TFontStyle Style);
    void AlignCommand(uint8_t Alignment);
    void ListCommand(uint8_t Numbering);
    void ScriptCommand(uint8_t Script);
    void EditAction(const std::string& Name, void (*Fn)(TMain&, TCustomEasyEdit&));
    // The scheme's code templates and quick-type list for Form, then its folding.
    void LoadSchemeCompanions(TEditorForm& Form, const std::string& File);

    std::unique_ptr<TFormRoot> FRoot;
    std::unique_ptr<TMainWindowHost> FHost;
    std::unique_ptr<THeadlessHost> FSettingsHost;
    std::unique_ptr<TMenuKeyFilter> FMenuKeys;
    std::unique_ptr<TShortCutHook> FShortCutHook;
    std::unique_ptr<TFileDropTarget> FDrop;
    TMenuList* FSchemeMenu = nullptr;
    std::vector<TSchemeEntry> FSchemeList;
    std::vector<QPointer<TDocumentForm>> FWindowList;
    std::string FSavedSchemeName;
    int FDocumentCounter = 0;
    bool FStartDocumentsCreated = false;
    bool FFirstActivationDone = false;
    bool FClosing = false;
    bool FCursorPushed = false;
    // The context of the panels' links to the bar buttons; gone before the buttons are.
    std::unique_ptr<QObject> FPanelLinks;
    QByteArray FDesignLayout;
    std::vector<QAction*> FUserToolButtons;
};

} // namespace pendrel

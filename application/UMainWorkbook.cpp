// The main window's workbook commands and the font boxes of the "RTF Edit" bar that rich texts and workbooks share.
#include "application/UMain.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolBar>

#include "application/URichEditorForm.h"
#include "application/UXLSEditorForm.h"
#include "application/dialogs/EasyColorBox.h"
#include "editor/rich/EasyRichEdit.h"
#include "platform/AppShell.h"
#include "platform/FileFacts.h"
#include "platform/qt/QtEditorHost.h"
#include "platform/Guard.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"
#include "platform/qt/QtGuard.h"
#include "platform/qt/QtMainWindowHost.h"
#include "platform/qt/QtText.h"
#include "spreadsheet/control/sxSpreadSheetBook.h"

namespace pendrel {

namespace {

// The host group that the four font boxes join, so the group can be handled as one.
constexpr int GroupRTFStandard = 0;
// IncreaseFontSizeExecute stops at this size.
constexpr int MaxBarFontSize = 999;

} // namespace

// The font name box, text colour box, background colour box and size box are created and added to
// the bar in that order. In the editable combos, choosing an entry or pressing Return runs the
// command, and NoInsert keeps typed text out of the list.
void TMain::CreateFontBoxes(QToolBar* Bar)
{
    uiBarFontNameCombo = new QComboBox(Bar);
    uiBarFontNameCombo->setObjectName("uiBarFontNameCombo");
    uiBarFontNameCombo->setToolTip("Font");
    uiBarFontNameCombo->setEditable(true);
    uiBarFontNameCombo->setInsertPolicy(QComboBox::NoInsert);
    uiBarFontNameCombo->setMinimumContentsLength(14);
    for (const QString& family : QFontDatabase::families())
        uiBarFontNameCombo->addItem(family);
    uiBarColorComboFont = new TEasyColorBox(Bar);
    uiBarColorComboFont->setObjectName("uiBarColorComboFont");
    uiBarColorComboFont->setToolTip("Text Color");
    uiBarColorComboFontBack = new TEasyColorBox(Bar);
    uiBarColorComboFontBack->setObjectName("uiBarColorComboFontBack");
    uiBarColorComboFontBack->setToolTip("Background Color");
    uiBarFontSizeCombo = new QComboBox(Bar);
    uiBarFontSizeCombo->setObjectName("uiBarFontSizeCombo");
    uiBarFontSizeCombo->setToolTip("Size");
    uiBarFontSizeCombo->setEditable(true);
    uiBarFontSizeCombo->setInsertPolicy(QComboBox::NoInsert);
    uiBarFontSizeCombo->setMinimumContentsLength(3);
    // Preset sizes; any other size can be typed into the box.
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        uiBarFontSizeCombo->addItem(QString::number(size));
    for (QWidget* w : std::initializer_list<QWidget*>{uiBarFontNameCombo, uiBarColorComboFont, uiBarColorComboFontBack,
                                                      uiBarFontSizeCombo}) {
        Bar->addWidget(w);
        FHost->AddToGroup(GroupRTFStandard, w);
    }
    // The boxes run their commands when the user changes them.
    GuardedConnect(uiBarFontNameCombo, &QComboBox::activated, this, [this] { FHost->Execute("ChangeFont"); });
    GuardedConnect(uiBarFontNameCombo->lineEdit(), &QLineEdit::returnPressed, this,
                   [this] { FHost->Execute("ChangeFont"); });
    GuardedConnect(uiBarFontSizeCombo, &QComboBox::activated, this, [this] { FHost->Execute("ChangeFontSize"); });
    GuardedConnect(uiBarFontSizeCombo->lineEdit(), &QLineEdit::returnPressed, this,
                   [this] { FHost->Execute("ChangeFontSize"); });
    uiBarColorComboFont->OnChange = [this](QObject*) { FHost->Execute("ChangeFontColor"); };
    uiBarColorComboFontBack->OnChange = [this](QObject*) { FHost->Execute("ChangeFontBackColor"); };
}

// Shows the current font without running ChangeFont and its siblings, which would otherwise write
// the shown values back into the document. The combos are quieted with QSignalBlocker; the colour
// boxes report through OnChange rather than signals, so their handlers are taken off instead.
void TMain::ShowBarFont(const std::string& Name, int Size, TColor Color, TColor BackColor)
{
    {
        const QSignalBlocker block(uiBarFontNameCombo);
        uiBarFontNameCombo->setEditText(ToQString(Name));
    }
    {
        const QSignalBlocker block(uiBarFontSizeCombo);
        uiBarFontSizeCombo->setEditText(QString::number(Size));
    }
    // The colour boxes' change events are detached while they are set.
    for (auto [box, color] : {std::pair{uiBarColorComboFont, Color}, std::pair{uiBarColorComboFontBack, BackColor}}) {
        auto handler = std::move(box->OnChange);
        // A moved-from std::function is left in an unspecified state, so it is cleared explicitly
        // before the colour is set.
        box->OnChange = nullptr;
        box->SetSelectedColor(color);
        box->OnChange = std::move(handler);
    }
}

// Boxes already in the requested mode are skipped. The others keep their selected colour across
// the mode switch, with OnChange detached so nothing is applied to the document.
void TMain::SetColorBoxesCustom(bool Value)
{
    for (TEasyColorBox* box : {uiBarColorComboFont, uiBarColorComboFontBack}) {
        if (box->UseCustomColor() == Value)
            continue;
        auto handler = std::move(box->OnChange);
        box->OnChange = nullptr;
        const TColor keep = box->SelectedColor();
        box->SetUseCustomColor(Value);
        box->SetSelectedColor(keep);
        box->OnChange = std::move(handler);
    }
}

TXLSEditorForm* TMain::ActiveWorkbookForm() const
{
    // Null when no document is active or the active one is not a workbook.
    return dynamic_cast<TXLSEditorForm*>(ActiveDocumentForm(false));
}

void TMain::NewXLSFileExecute()
{
    CreateDocument(true, "", false, true);
}

// Until the load succeeds the form is held by the unique_ptr, so a failed load frees it. A new
// book takes the next counter value, for example "New XLS file 3"; a loaded book is read-only when
// its file is.
TXLSEditorForm* TMain::CreateWorkbookDocument(bool IsNew, const std::string& FileName)
{
    auto form = std::make_unique<TXLSEditorForm>(*this);
    form->FormCreate();
    if (IsNew) {
        ++FDocumentCounter;
        form->SetCaption("New XLS file " + std::to_string(FDocumentCounter));
    } else {
        form->SetCaption(FileNameOnly(FileName));
        form->SaveDialog.FileName = FileName;
        try {
            TBusyCursor busy;
            CheckRegularFile(FileName);
            form->Book().LoadFromFile(FileName);
        } catch (const std::exception& e) {
            // A file that is not a workbook opens no document and joins no list.
            ShowExceptionBox(e);
            return nullptr;
        }
        form->Book().SetReadOnly(IsOwnerReadOnly(FileName));
    }
    // Ownership passes to the host here, and only after the load has worked.
    TXLSEditorForm* f = form.release();
    FHost->AddDocument(f, f->Caption());
    f->SetModified(false);
    // Status panel 4 shows the book's read-only state.
    SetStatusText(4, f->Book().ReadOnly() ? "Read only" : "Writable");
    FWindowList.emplace_back(f);
    UpdateWindowList();
    if (!IsNew)
        AddRecentFile(FileName);
    f->sxSpreadSheetBookHost->setFocus();
    FileDockPanelActivate(f);
    return f;
}

// ---- the font boxes' commands -------------------------------------------------------------

void TMain::ChangeFontExecute()
{
    // The combo's current text, whether chosen from the list or typed in.
    const std::string name = FromQString(uiBarFontNameCombo->currentText());
    // A workbook takes the change for its selected cells, a rich text takes it for its current
    // attributes, and any other form is left unchanged.
    if (TXLSEditorForm* form = ActiveWorkbookForm()) {
        TCellsStyleValues v;
        v.FontName = name;
        // The member set names which field of v the call uses.
        form->SetCellsStyle({TCellsStyleMember::csFontName}, v);
        form->SetModified(true);
    } else if (auto* rich = dynamic_cast<TRichEditorForm*>(ActiveDocumentForm(false))) {
        rich->EasyRichEdit->GetCurrentAttributes().SetName(name);
    }
}

void TMain::ChangeFontColorExecute()
{
    if (TXLSEditorForm* form = ActiveWorkbookForm()) {
        TCellsStyleValues v;
        // The box colour is turned into the book's palette index for that colour.
        v.FontColor = XlsIndexOfBoxColor(form->Book().PaletteColors(), uiBarColorComboFont->SelectedColor());
        form->SetCellsStyle({TCellsStyleMember::csFontColor}, v);
        form->SetModified(true);
    } else if (auto* rich = dynamic_cast<TRichEditorForm*>(ActiveDocumentForm(false))) {
        rich->EasyRichEdit->GetCurrentAttributes().SetColor(uiBarColorComboFont->SelectedColor());
    }
}

void TMain::ChangeFontBackColorExecute()
{
    if (TXLSEditorForm* form = ActiveWorkbookForm()) {
        TCellsStyleValues v;
        v.BackColor = XlsIndexOfBoxColor(form->Book().PaletteColors(), uiBarColorComboFontBack->SelectedColor());
        form->SetCellsStyle({TCellsStyleMember::csBackColor}, v);
        form->SetModified(true);
    } else if (auto* rich = dynamic_cast<TRichEditorForm*>(ActiveDocumentForm(false))) {
        rich->EasyRichEdit->GetCurrentAttributes().SetBackColor(uiBarColorComboFontBack->SelectedColor());
    }
}

void TMain::ChangeFontSizeExecute()
{
    const std::string text = FromQString(uiBarFontSizeCombo->currentText());
    // Empty text changes nothing in either kind of document.
    if (text.empty())
        return;
    if (TXLSEditorForm* form = ActiveWorkbookForm()) {
        TCellsStyleValues v;
        v.FontSize = XlsFontSizeOfText(text);
        form->SetCellsStyle({TCellsStyleMember::csFontSize}, v);
        form->SetModified(true);
    } else if (auto* rich = dynamic_cast<TRichEditorForm*>(ActiveDocumentForm(false))) {
        // Not a number: the conversion error reaches the error box and nothing changes.
        rich->EasyRichEdit->GetCurrentAttributes().SetSize(StrToInt(Trim(text)));
    }
}

void TMain::IncreaseFontSizeExecute()
{
    int size = 0;
    // Text that is no number, or a size already at 999, is ignored; 12 becomes 13.
    if (!TryStrToInt(Trim(FromQString(uiBarFontSizeCombo->currentText())), size) || size >= MaxBarFontSize)
        return;
    {
        const QSignalBlocker block(uiBarFontSizeCombo);
        // The new size is written with the box's signals blocked, and the call below applies it
        // once.
        uiBarFontSizeCombo->setEditText(QString::number(size + 1));
    }
    ChangeFontSizeExecute();
}

void TMain::DecreaseFontSizeExecute()
{
    int size = 0;
    // Stops at 1: 2 becomes 1, and 1 stays 1.
    if (!TryStrToInt(Trim(FromQString(uiBarFontSizeCombo->currentText())), size) || size <= 1)
        return;
    {
        const QSignalBlocker block(uiBarFontSizeCombo);
        uiBarFontSizeCombo->setEditText(QString::number(size - 1));
    }
    ChangeFontSizeExecute();
}

// ---- workbook commands --------------------------------------------------------------------

void TMain::WorkbookStyleCommand(const char* Action, int Member)
{
    // Member is a TCellsStyleMember given as an int. Each style is set from whether its action is
    // checked: a checked Bold gives FontStyle sxfsBold under csBold, and unchecked gives 0. Other
    // members are sent with a default v.
    TXLSEditorForm* form = ActiveWorkbookForm();
    if (!form)
        return;
    using M = TCellsStyleMember;
    const auto member = static_cast<M>(Member);
    TCellsStyleValues v;
    const bool down = FHost->ActionChecked(Action);
    switch (member) {
    case M::csBold:
        v.FontStyle = down ? sxfsBold : 0;
        break;
    case M::csItalic:
        v.FontStyle = down ? sxfsItalic : 0;
        break;
    case M::csUnderline:
        v.FontStyle = down ? sxfsUnderline : 0;
        break;
    case M::csStrikeout:
        v.FontStyle = down ? sxfsStrikeOut : 0;
        break;
    case M::csWordBreak:
        v.WordBreak = down;
        break;
    default:
        break;
    }
    form->SetCellsStyle({member}, v);
    // A word break change leaves the modified flag as it is; the font styles set it.
    if (member != M::csWordBreak)
        form->SetModified(true);
}

// False when no workbook is active or the name is unknown, so the caller can handle the command
// itself. Undo and Redo need no sheet; without an active sheet, every other name counts as handled
// and nothing is done.
bool TMain::WorkbookEditAction(const std::string& Name)
{
    TXLSEditorForm* form = ActiveWorkbookForm();
    if (!form)
        return false;
    TsxSpreadSheetBook& book = form->Book();
    TsxSSBookSheet* sheet = book.ActiveSheet();
    if (Name == "Undo")
        book.History().Undo(1);
    else if (Name == "Redo")
        book.History().Redo(1);
    else if (!sheet)
        return true;
    else if (Name == "CopyText")
        sheet->Copy(sheet->SelectionRect(), false);
    else if (Name == "Cut")
        sheet->Copy(sheet->SelectionRect(), true);
    else if (Name == "Paste")
        sheet->Paste(sheet->SelectionRect());
    else if (Name == "Delete")
        sheet->ClearCells(sheet->SelectionRect(), false);
    else if (Name == "WordWrap")
        WorkbookStyleCommand("WordWrap", static_cast<int>(TCellsStyleMember::csWordBreak));
    else
        return false;
    return true;
}

void TMain::BindWorkbookHandlers()
{
    TMainWindowHost& h = *FHost;
    h.SetOnExecute("NewXLSFile", [this] { NewXLSFileExecute(); });
    h.SetOnExecute("ChangeFont", [this] { ChangeFontExecute(); });
    h.SetOnExecute("ChangeFontColor", [this] { ChangeFontColorExecute(); });
    h.SetOnExecute("ChangeFontBackColor", [this] { ChangeFontBackColorExecute(); });
    h.SetOnExecute("ChangeFontSize", [this] { ChangeFontSizeExecute(); });
    h.SetOnExecute("IncreaseFontSize", [this] { IncreaseFontSizeExecute(); });
    h.SetOnExecute("DecreaseFontSize", [this] { DecreaseFontSizeExecute(); });

    // A command on the active workbook's active sheet and its selection.
    auto sheetCommand = [this](const std::string& Name, std::function<void(TXLSEditorForm&, TsxSSBookSheet&, TRect)> Fn) {
        // The form and sheet are looked up each time the command runs, and the command does
        // nothing when either is missing.
        FHost->SetOnExecute(Name, [this, Fn] {
            TXLSEditorForm* form = ActiveWorkbookForm();
            if (!form)
                return;
            TsxSSBookSheet* sheet = form->Book().ActiveSheet();
            if (sheet)
                Fn(*form, *sheet, sheet->SelectionRect());
        });
    };
    sheetCommand("MergeCells", [](TXLSEditorForm&, TsxSSBookSheet& S, TRect R) { S.SetMergedState(R, true); });
    sheetCommand("SplitCells", [](TXLSEditorForm&, TsxSSBookSheet& S, TRect R) { S.SetMergedState(R, false); });
    // Each action passes its function name to CalculateSummary.
    const std::pair<const char*, const char*> summaries[] = {
        {"SumFunc", "SUM"}, {"AverageFunc", "AVERAGE"}, {"CountFunc", "COUNT"}, {"MaxFunc", "MAX"}, {"MinFunc", "MIN"}};
    for (const auto& [action, fn] : summaries) {
        const std::string function = fn;
        sheetCommand(action, [function](TXLSEditorForm& F, TsxSSBookSheet&, TRect) { F.CalculateSummary(function); });
    }
    sheetCommand("SortAscending", [](TXLSEditorForm&, TsxSSBookSheet& S, TRect R) {
        S.Sort(R, {TsxSSSortDirection::sdAscending});
    });
    sheetCommand("SortDescending", [](TXLSEditorForm&, TsxSSBookSheet& S, TRect R) {
        S.Sort(R, {TsxSSSortDirection::sdDescending});
    });
    sheetCommand("FormatCells", [](TXLSEditorForm&, TsxSSBookSheet& S, TRect R) { S.FormatCells(R); });
    // Border0 to Border11 carry their number as the action tag; the handler reads the tag when it
    // runs, so a changed tag changes the borders that are set.
    for (int i = 0; i <= 11; ++i) {
        const std::string name = "Border" + std::to_string(i);
        h.SetActionTag(name, i);
        sheetCommand(name, [this, name](TXLSEditorForm& F, TsxSSBookSheet&, TRect) {
            F.SetBorders(FHost->ActionTag(name));
        });
    }
    sheetCommand("InsertCells", [](TXLSEditorForm& F, TsxSSBookSheet&, TRect) { F.ModifyCells(true); });
    sheetCommand("DeleteCells", [](TXLSEditorForm& F, TsxSSBookSheet&, TRect) { F.ModifyCells(false); });
    sheetCommand("InsertRows", [](TXLSEditorForm&, TsxSSBookSheet& S, TRect R) {
        S.InsertCells(R, TsxSSShiftMode::smEntireRows);
    });
    sheetCommand("InsertColumns", [](TXLSEditorForm&, TsxSSBookSheet& S, TRect R) {
        S.InsertCells(R, TsxSSShiftMode::smEntireColumns);
    });
    sheetCommand("DeleteRows", [](TXLSEditorForm&, TsxSSBookSheet& S, TRect R) {
        S.DeleteCells(R, TsxSSShiftMode::smEntireRows);
    });
    sheetCommand("DeleteColumns", [](TXLSEditorForm&, TsxSSBookSheet& S, TRect R) {
        S.DeleteCells(R, TsxSSShiftMode::smEntireColumns);
    });
    // Columns and Rows choose what is hidden or shown; the Cells entries set both.
    const struct {
        const char* Name;
        bool Columns, Rows, Visible;
    } visibility[] = {{"HideCells", true, true, false},   {"ShowCells", true, true, true},
                      {"HideRows", false, true, false},   {"ShowRows", false, true, true},
                      {"HideColumns", true, false, false}, {"ShowColumns", true, false, true}};
    for (const auto& v : visibility) {
        const bool c = v.Columns, r = v.Rows, vis = v.Visible;
        sheetCommand(v.Name, [c, r, vis](TXLSEditorForm&, TsxSSBookSheet& S, TRect R) {
            S.SetVisibleState(R, c, r, vis);
        });
    }

    // Commands on the book as a whole.
    auto bookCommand = [this](const std::string& Name, std::function<void(TXLSEditorForm&, TsxSpreadSheetBook&)> Fn) {
        FHost->SetOnExecute(Name, [this, Fn] {
            if (TXLSEditorForm* form = ActiveWorkbookForm())
                Fn(*form, form->Book());
        });
    };
    // Raises the page count by one.
    bookCommand("InsertSheet", [](TXLSEditorForm&, TsxSpreadSheetBook& B) { B.SetPageCount(B.PageCount() + 1); });
    bookCommand("DeleteSheet", [](TXLSEditorForm&, TsxSpreadSheetBook& B) {
        if (MessageDlg("Delete active sheet ?", TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) ==
            mrYes)
            B.DeleteSheet(B.ActivePage());
    });
    bookCommand("RenameSheet", [](TXLSEditorForm&, TsxSpreadSheetBook& B) { B.EditActiveSheetCaption(); });
    // Turning recalculation on recalculates once and redraws at once; the action's check mark is
    // then set from the book's own state.
    bookCommand("AutomaticCalculation", [this](TXLSEditorForm&, TsxSpreadSheetBook& B) {
        B.SetAutoRecalc(!B.AutoRecalc());
        if (B.AutoRecalc()) {
            B.Recalc();
            B.UpdateControl();
        }
        FHost->SetActionChecked("AutomaticCalculation", B.AutoRecalc());
    });
    bookCommand("RecalcFormulas", [](TXLSEditorForm&, TsxSpreadSheetBook& B) {
        B.Recalc();
        B.UpdateControl();
    });
    bookCommand("ShowFormulas", [this](TXLSEditorForm&, TsxSpreadSheetBook& B) {
        B.SetShowFormulas(!B.ShowFormulas());
        FHost->SetActionChecked("ShowFormulas", B.ShowFormulas());
    });
    bookCommand("ShowGrid", [this](TXLSEditorForm&, TsxSpreadSheetBook& B) {
        B.SetShowGrid(!B.ShowGrid());
        FHost->SetActionChecked("ShowGrid", B.ShowGrid());
    });
    bookCommand("ShowHeaders", [this](TXLSEditorForm&, TsxSpreadSheetBook& B) {
        B.SetShowHeaders(!B.ShowHeaders());
        FHost->SetActionChecked("ShowHeaders", B.ShowHeaders());
    });
    bookCommand("ShowCaptions", [this](TXLSEditorForm&, TsxSpreadSheetBook& B) {
        B.SetShowCaptionBar(!B.ShowCaptionBar());
        FHost->SetActionChecked("ShowCaptions", B.ShowCaptionBar());
    });
    // After the switch, the selection's reference is rewritten in the new style into the cell
    // panel and into status panel 2.
    bookCommand("R1C1ReferenceStyle", [this](TXLSEditorForm& F, TsxSpreadSheetBook& B) {
        B.SetR1C1ReferenceStyle(!B.R1C1ReferenceStyle());
        FHost->SetActionChecked("R1C1ReferenceStyle", B.R1C1ReferenceStyle());
        if (TsxSSBookSheet* sheet = B.ActiveSheet()) {
            const std::string text = TXLSEditorForm::GetCellText(sheet->SelectionRect(), B.R1C1ReferenceStyle());
            F.PanelCellRect->setText(ToQString(text));
            SetStatusText(2, text);
        }
    });
    // These actions show a check mark that their handlers set from the book's state.
    for (const char* n :
         {"AutomaticCalculation", "ShowFormulas", "ShowGrid", "ShowHeaders", "ShowCaptions", "R1C1ReferenceStyle"})
        h.Action(n)->setCheckable(true);
    // WorkbookStyleCommand reads WordWrap's checked state to decide the word break value.
    h.Action("WordWrap")->setCheckable(true);
}

} // namespace pendrel

// The database panel: named connections, the SQL editor, the result grid with its navigator, and exports.
#include "application/panels/UFormDB.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>

#include <algorithm>
#include <cstdlib>

#include "application/UBarItems.h"
#include "application/UMain.h"
#include "application/UPrinting.h"
#include "application/UQuickType.h"
#include "application/UXLSEditorForm.h"
#include "application/dialogs/UFormConnection.h"
#include "application/panels/DBConnections.h"
#include "application/storage/PDRApplicationUtils.h"
#include "application/storage/PDStringHolder.h"
#include "editor/syntax/EasyParser.h"
#include "editor/view/EasyEditor.h"
#include "platform/AppShell.h"
#include "platform/Classes.h"
#include "platform/FileFacts.h"
#include "platform/Keys.h"
#include "platform/Registry.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"
#include "platform/qt/QtEditorHost.h"
#include "platform/qt/QtGuard.h"
#include "platform/qt/QtMainWindowHost.h"
#include "platform/qt/QtText.h"
#include "spreadsheet/control/sxSSCellObject.h"
#include "spreadsheet/control/sxSpreadSheetBook.h"
#include "spreadsheet/file/sxExcelWriter.h"

namespace pendrel {

namespace {

// The card view: one card per record, each field on its own line.
class TDBCardModel : public QAbstractListModel {
public:
    // Any reset, insert or removal in the rows model resets this model as a whole, because each
    // card shows every column of its record. Cell changes map to the same rows, so only the
    // affected cards repaint.
    TDBCardModel(TDBResultModel& Rows, QObject* Parent) : QAbstractListModel(Parent), FRows(Rows)
    {
        connect(&Rows, &QAbstractItemModel::modelReset, this, [this] { beginResetModel(); endResetModel(); });
        connect(&Rows, &QAbstractItemModel::rowsInserted, this, [this] { beginResetModel(); endResetModel(); });
        connect(&Rows, &QAbstractItemModel::rowsRemoved, this, [this] { beginResetModel(); endResetModel(); });
        connect(&Rows, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& A, const QModelIndex& B) {
            emit dataChanged(index(A.row()), index(B.row()));
        });
    }
    // One card per record; the list is flat, so a valid parent has no rows.
    int rowCount(const QModelIndex& Parent = {}) const override { return Parent.isValid() ? 0 : FRows.rowCount(); }
    QVariant data(const QModelIndex& Index, int Role) const override
    {
        if (!Index.isValid())
            return {};
        // Cards hold several lines, so they are aligned to the top left rather than centred.
        if (Role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignTop);
        if (Role != Qt::DisplayRole)
            return {};
        // Each line is "header: value". A value longer than 60 characters is cut to 57 plus "...",
        // so a 75-character value shows as 60.
        QStringList lines;
        for (int f = 0; f < FRows.columnCount(); ++f) {
            QString value = FRows.data(FRows.index(Index.row(), f), Qt::DisplayRole).toString();
            if (value.size() > 60)
                value = value.left(57) + QStringLiteral("...");
            lines << FRows.headerData(f, Qt::Horizontal, Qt::DisplayRole).toString() + QStringLiteral(": ") + value;
        }
        return lines.join(QLatin1Char('\n'));
    }

private:
    // A reference, so the rows model must outlive this card model.
    TDBResultModel& FRows;
};

// XML 1.0 allows no control characters but tab, CR and LF.
std::string XmlEscape(const std::string& S)
{
    // Bytes 128 and up are kept unchanged, so multibyte text passes through. Only bytes below 32
    // other than tab, LF and CR are dropped before markup escaping: a byte of value 1 between "a"
    // and "b" gives "ab".
    std::string kept;
    for (char c : S) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 32 || c == '\t' || c == '\n' || c == '\r')
            kept += c;
    }
    return EscapeMarkup(kept);
}

// A field name as an element name: letters, digits, "_", "-" and "." kept, the rest "_".
std::string XmlName(const std::string& S)
{
    // Each other byte becomes "_", one per byte, so "order date" gives "order_date". A name that
    // does not start with a letter or "_" gets a "_" in front ("1st" gives "_1st", "" gives "_"),
    // and so does one starting with "xml" in any case ("XmlData" gives "_XmlData").
    std::string out;
    for (char c : S) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.';
        out += ok ? c : '_';
    }
    if (out.empty() || !((out[0] >= 'A' && out[0] <= 'Z') || (out[0] >= 'a' && out[0] <= 'z') || out[0] == '_'))
        out = "_" + out;
    if (out.size() >= 3 && UpperCase(out.substr(0, 3)) == "XML")
        out = "_" + out;
    return out;
}

// Text over 40 characters or with a leading or trailing space is refused first. Only digits,
// signs, ".", "e" and "E" pass the next check, which keeps out "inf", "nan" and hex. strtod must
// then use every character: "12.5" gives 12.5, while "1-2" and "e" fail because strtod stops
// early.
bool IsNumberText(const std::string& S, double& Value)
{
    if (S.empty() || S.size() > 40 || S[0] == ' ' || S.back() == ' ')
        return false;
    for (char c : S)
        if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'))
            return false;
    char* end = nullptr;
    Value = std::strtod(S.c_str(), &end);
    return end && *end == 0;
}

// What FocusedRecord returns when the showing view has no current index.
constexpr int NoRecord = -1;

} // namespace

// ---- the form ---------------------------------------------------------------------------

TFormDB::TFormDB(TMain& Main, QWidget* Parent) : QMainWindow(Parent), FMain(Main)
{
    // Qt::Widget lets this main window sit inside another widget as a plain child while keeping
    // its own toolbar areas.
    setObjectName(QStringLiteral("FormDB"));
    setWindowTitle(QStringLiteral("Database"));
    setWindowFlags(Qt::Widget);
    // FRoot owns the parser, editor and printer components through Own, while Qt widgets are owned
    // by their parents. That is why the destructor unlinks the editor from its host before FRoot
    // is reset.
    FRoot = std::make_unique<TFormRoot>(this, "TFormDB");
    FRoot->SetName("FormDB");
    EasyEditorParser = FRoot->Own(std::make_unique<TEasyEditorParser>(FRoot.get()));
    EasyEditorParser->SetName("EasyEditorParser");
    EasyEdit = FRoot->Own(std::make_unique<TEasyEdit>(FRoot.get()));
    EasyEdit->SetName("EasyEdit");
    uiComponentPrinterDB = FRoot->Own(std::make_unique<TComponentPrinter>(FRoot.get()));
    uiComponentPrinterDB->SetName("uiComponentPrinterDB");
    // The grid printer link gets US Letter size, 215.9 by 279.4 millimetres.
    TPageSettings letter;
    letter.PaperWidth = 215.9;
    letter.PaperHeight = 279.4;
    uiComponentPrinterDBLink = FRoot->Own(std::make_unique<TGridPrinterLink>(FRoot.get(), "Tahoma", letter));
    uiComponentPrinterDBLink->SetName("uiComponentPrinterDBLink");

    sxSplitter = new QSplitter(Qt::Vertical, this);
    sxSplitter->setObjectName(QStringLiteral("sxSplitter"));
    sxSplitter->setChildrenCollapsible(false);
    // EasyEdit is a component drawn through this host; SetHost links the two, and the host's
    // events reach eventFilter for focus and the right-click menu.
    EasyEditHost = new TQtEditorHost(sxSplitter);
    EasyEditHost->setObjectName(QStringLiteral("EasyEdit"));
    EasyEditHost->setMinimumHeight(20);
    EasyEdit->FontObject().SetName("Courier New");
    EasyEdit->FontObject().SetHeight(-13);
    EasyEdit->LineNumbers()->SetVisible(true);
    EasyEdit->LineNumbers()->SetOptions({TEasyLineNumbersOption::lnPaintOnGutter});
    EasyEdit->SetFlatScrollBars(true);
    EasyEdit->SetHideScrollBars(true);
    EasyEdit->SetScrollBars(TScrollStyle::ssBoth);
    EasyEdit->SetLineBreak(TEasyLineBreak::lbCRLF);
    EasyEdit->SetParser(EasyEditorParser);
    EasyEdit->SetHost(EasyEditHost);
    EasyEditHost->installEventFilter(this);
    // Any edit puts status panel 0 back to the ready text, clearing a previous execution message.
    EasyEdit->OnSourceChanged = [this](TObject*, TEasyEditSourceStates State) {
        if (State.Contains(TEasyEditSourceState::csEdit))
            FMain.SetStatusText(0, StatusReady);
    };
    // The list is looked up on every key press, so whatever FormCreate loaded into it is what gets
    // inserted.
    EasyEdit->OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState Shift) {
        // Quick type for SQL: every press with the quick-type shift inserts its entry.
        if (Shift != QuickTypeShift)
            return;
        if (TStrings* list = FMain.PDStringHolder->StringsByName("SQLQuickType"))
            InsertQuickTypeText(*EasyEdit, *list, Key);
    };

    sxGridDB = new QTabWidget(sxSplitter);
    sxGridDB->setObjectName(QStringLiteral("sxGridDB"));
    sxGridDB->setTabPosition(QTabWidget::North);
    // FModel is the single source of rows: the table view uses it directly and the card view
    // through TDBCardModel.
    FModel = new TDBResultModel(this);
    sxGridDBTableView = new QTableView;
    sxGridDBTableView->setObjectName(QStringLiteral("sxGridDBTableView"));
    sxGridDBTableView->setModel(FModel);
    sxGridDBTableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    sxGridDBTableView->setSelectionBehavior(QAbstractItemView::SelectItems);
    // AnyKeyPressed lets typing in a cell start editing it.
    sxGridDBTableView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                       QAbstractItemView::AnyKeyPressed);
    sxGridDBTableView->verticalHeader()->setVisible(true);
    sxGridDBTableView->verticalHeader()->setDefaultSectionSize(20);
    sxGridDBTableView->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    sxGridDBTableView->installEventFilter(this);
    // Columns can be hidden and shown again from the header's menu.
    GuardedConnect(sxGridDBTableView->horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
                   [this](const QPoint& At) {
                       // The menu is built anew on each request from the current column names and
                       // hidden states. Each checkable action shows or hides its column, and the
                       // actions go with the menu when exec returns.
                       QMenu menu;
                       for (int c = 0; c < FModel->columnCount(); ++c) {
                           QAction* a = menu.addAction(FModel->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
                           a->setCheckable(true);
                           a->setChecked(!sxGridDBTableView->isColumnHidden(c));
                           connect(a, &QAction::toggled, this, [this, c](bool On) { sxGridDBTableView->setColumnHidden(c, !On); });
                       }
                       menu.exec(sxGridDBTableView->horizontalHeader()->mapToGlobal(At));
                   });
    sxGridDB->addTab(sxGridDBTableView, QStringLiteral("Table view"));
    sxGridDBCardView = new QListView;
    sxGridDBCardView->setObjectName(QStringLiteral("sxGridDBCardView"));
    sxGridDBCardView->setModel(new TDBCardModel(*FModel, this));
    sxGridDBCardView->setViewMode(QListView::IconMode);
    sxGridDBCardView->setFlow(QListView::TopToBottom);
    sxGridDBCardView->setWrapping(true);
    sxGridDBCardView->setResizeMode(QListView::Adjust);
    sxGridDBCardView->setMovement(QListView::Static);
    sxGridDBCardView->setWordWrap(false);
    sxGridDBCardView->setSpacing(4);
    sxGridDBCardView->setStyleSheet(QStringLiteral("QListView::item { border: 1px solid #8f8f8f; padding: 3px; }"));
    sxGridDB->addTab(sxGridDBCardView, QStringLiteral("Card view"));
    sxSplitter->addWidget(EasyEditHost);
    sxSplitter->addWidget(sxGridDB);
    sxSplitter->setStretchFactor(0, 0);
    sxSplitter->setStretchFactor(1, 1);
    // Starting sizes are 89 for the editor and 200 for the grid; FormCreate may replace them with
    // the stored editor height.
    sxSplitter->setSizes({89, 200});
    setCentralWidget(sxSplitter);

    // CreateActions must come first, because ADODataSetAfterClose and UpdateActions look actions
    // up by name and Action returns nullptr before they exist.
    CreateActions();
    ADODataSetAfterClose();
}

// Teardown goes model first, then dataset, then connection: the model reads the dataset, and the
// dataset was built on a reference to the connection. The editor's callbacks and host link are
// cleared before FRoot destroys the editor.
TFormDB::~TFormDB()
{
    FModel->SetDataSet(nullptr, false);
    ADODataSet.reset();
    DBConnection.reset();
    EasyEdit->OnKeyDown = nullptr;
    EasyEdit->OnSourceChanged = nullptr;
    EasyEdit->SetHost(nullptr);
    EasyEditHost->SetClient(nullptr);
    FRoot.reset();
}

void TFormDB::CreateActions()
{
    // ShortCut only feeds the tooltip text. No action gets a real shortcut; TakeShortCut handles
    // those keys.
    struct TDef {
        const char* Name;
        const char* Caption;
        const char* Hint;
        const char* ShortCut;
        bool Enabled;
        const char* Icon;
    };
    // Only the connection commands start enabled; execution, export and navigation wait for a
    // connection or an open result.
    const TDef defs[] = {
        {"AddConnection", "Add connection", "Add Connection", "", true, "list-add"},
        {"DeleteConnection", "Delete connection", "Delete Connection", "", true, "list-remove"},
        {"ModifyConnection", "Modify connection", "Modify Connection", "", true, "document-properties"},
        {"RenameConnection", "&Rename Connection", "Rename Connection", "", true, "edit-rename"},
        {"Connect", "Connect", "Connect", "", true, "network-connect"},
        {"Disconnect", "Disconnect", "Disconnect", "", false, "network-disconnect"},
        {"ExecuteSQL", "Execute SQL", "Execute", "Ctrl+E", false, "system-run"},
        {"ExecuteAsSQL", "Execute As SQL", "Execute Edited Text As SQL", "F9", false, "media-playback-start"},
        {"ExportData", "Export data", "Export data", "", false, "document-save-as"},
        {"First", "First", "First", "", false, "go-first"},
        {"Prior", "Prior", "Prior", "", false, "go-previous"},
        {"Next", "Next", "Next", "", false, "go-next"},
        {"Last", "Last", "Last", "", false, "go-last"},
        {"Insert", "Insert", "Insert", "", false, "list-add"},
        {"Delete", "Delete", "Delete", "", false, "list-remove"},
        {"Edit", "Edit", "Edit", "", false, "document-edit"},
        {"Post", "Post", "Post", "", false, "dialog-ok-apply"},
        {"Cancel", "Cancel", "Cancel", "", false, "dialog-cancel"},
        {"Refresh", "Refresh", "Refresh", "", false, "view-refresh"},
    };
    for (const TDef& d : defs) {
        auto* a = new QAction(ToQString(d.Caption), this);
        // The name is what Action searches for. The tooltip adds any shortcut in brackets, e.g.
        // "Execute (Ctrl+E)", and an empty ShortCut leaves the hint alone.
        a->setObjectName(QString::fromLatin1(d.Name));
        // The short cuts are taken by the main window's key hook, before any other.
        a->setToolTip(*d.ShortCut ? QStringLiteral("%1 (%2)").arg(ToQString(d.Hint), QString::fromLatin1(d.ShortCut))
                                  : ToQString(d.Hint));
        a->setIcon(QIcon::fromTheme(QString::fromLatin1(d.Icon)));
        a->setEnabled(d.Enabled);
        // Kept in table order; Action searches this list by name.
        FActions.emplace_back(d.Name, a);
    }
    auto bind = [this](const char* Name, std::function<void()> Fn) {
        GuardedConnect(Action(Name), &QAction::triggered, this, [Fn] { Fn(); });
    };
    bind("AddConnection", [this] { AddConnectionExecute(); });
    bind("DeleteConnection", [this] { DeleteConnectionExecute(); });
    bind("ModifyConnection", [this] { ModifyConnectionExecute(); });
    bind("RenameConnection", [this] { RenameConnectionExecute(); });
    bind("Connect", [this] { ConnectExecute(); });
    bind("Disconnect", [this] { DisconnectExecute(); });
    bind("ExecuteSQL", [this] { ExecuteSQLExecute(); });
    bind("ExecuteAsSQL", [this] { ExecuteAsSQLExecute(); });
    bind("ExportData", [this] { ExportDataExecute(); });
    // Each navigator action passes its own name, which must match one of the names NavigatorClick
    // compares against.
    for (const char* n : {"First", "Prior", "Next", "Last", "Insert", "Delete", "Edit", "Post", "Cancel", "Refresh"}) {
        const std::string name = n;
        bind(n, [this, name] { NavigatorClick(name); });
    }

    BarDatabase = new QToolBar(QStringLiteral("Database"), this);
    BarDatabase->setObjectName(QStringLiteral("Database"));
    BarDatabase->setIconSize(QSize(16, 16));
    uiBarComboDatabases = new QComboBox;
    uiBarComboDatabases->setObjectName(QStringLiteral("uiBarComboDatabases"));
    uiBarComboDatabases->setToolTip(QStringLiteral("Connections"));
    uiBarComboDatabases->setEditable(false);
    uiBarComboDatabases->setMinimumContentsLength(14);
    BarDatabase->addWidget(new QLabel(QStringLiteral("Connections ")));
    BarDatabase->addWidget(uiBarComboDatabases);
    for (const char* n : {"Connect", "Disconnect", "AddConnection", "ModifyConnection", "RenameConnection",
                          "DeleteConnection"})
        BarDatabase->addAction(Action(n));
    BarDatabase->addSeparator();
    // Parsed by MaxRecordsOf only when a query runs, so a change takes effect at the next
    // execution.
    uiBarEditMaxRecords = new QLineEdit(QStringLiteral("100"));
    uiBarEditMaxRecords->setObjectName(QStringLiteral("uiBarEditMaxRecords"));
    uiBarEditMaxRecords->setToolTip(QStringLiteral("Maximum returned records"));
    uiBarEditMaxRecords->setMaximumWidth(70);
    BarDatabase->addWidget(new QLabel(QStringLiteral("Max records : ")));
    BarDatabase->addWidget(uiBarEditMaxRecords);
    BarDatabase->addSeparator();
    for (const char* n : {"First", "Prior", "Next", "Last", "Insert", "Delete", "Edit", "Post", "Cancel", "Refresh"})
        BarDatabase->addAction(Action(n));
    BarDatabase->addSeparator();
    BarDatabase->addAction(Action("ExportData"));
    addToolBar(Qt::TopToolBarArea, BarDatabase);
    BarSQLExecute = new QToolBar(QStringLiteral("SQL Execute"), this);
    BarSQLExecute->setObjectName(QStringLiteral("SQL Execute"));
    BarSQLExecute->setIconSize(QSize(16, 16));
    BarSQLExecute->addAction(Action("ExecuteSQL"));
    BarSQLExecute->addAction(Action("ExecuteAsSQL"));
    addToolBar(Qt::RightToolBarArea, BarSQLExecute);
    // The navigator and edit buttons follow the current cell and any change to the rows.
    GuardedConnect(sxGridDBTableView->selectionModel(), &QItemSelectionModel::currentChanged, this,
                   [this] { UpdateActions(); });
    GuardedConnect(FModel, &QAbstractItemModel::dataChanged, this, [this] { UpdateActions(); });
}

// A linear search by name. An unknown name gives nullptr and callers use the result directly, so
// names must come from the table in CreateActions.
QAction* TFormDB::Action(const std::string& Name) const
{
    for (const auto& [n, a] : FActions)
        if (n == Name)
            return a;
    return nullptr;
}

// EnsureDefault runs before LoadConnections, so the combo reads the list after any default has
// been written.
void TFormDB::FormCreate()
{
    TDBConnectionList list(DatabaseIniName);
    list.EnsureDefault(UserFolder(TUserFolder::ufData));
    LoadConnections("");
    const std::string rules = ResourceFile("Syntax Schemes/SQL.xs");
    if (IsRegularFile(rules)) {
        try {
            EasyEditorParser->SetRulesText(LoadFileBytes(rules));
        } catch (const std::exception&) {
            // Rules that do not compile leave the editor plain.
        }
    }
    const std::string quick = ResourceFile("Quick Type/SQL.qt");
    if (IsRegularFile(quick))
        if (TStrings* list2 = FMain.PDStringHolder->StringsByName("SQLQuickType"))
            list2->LoadFromFile(quick);
    // The last SQL text run from the panel, kept in the user's folder.
    const std::string saved = UserConfigFile("DefaultSave.sql");
    if (IsRegularFile(saved))
        EasyEdit->Lines().LoadFromFile(saved);
    TRegistryStore& store = CurrentUserStore();
    if (const auto layout = store.ReadBinary(RegistryKey + "\\FormDB\\ToolBars", "Layout"))
        restoreState(QByteArray(layout->data(), static_cast<qsizetype>(layout->size())));
    // A stored editor height is used only between 11 and 1999. The grid gets the rest, but never
    // less than 50: a 400-pixel splitter with a stored 120 gives {120, 280}.
    if (const auto height = store.ReadInteger(RegistryKey + "\\Stored Properties\\FormDB", "EasyEdit.Height"))
        if (*height > 10 && *height < 2000)
            sxSplitter->setSizes({*height, std::max(50, sxSplitter->height() - *height)});
}

// Names are read afresh from the ini file on every call, and the combo's signals are blocked while
// it is refilled. Select picks its entry, taking the last match if a name appears twice. An empty
// or unknown Select picks the first entry, and an empty list leaves nothing selected.
void TFormDB::LoadConnections(const std::string& Select)
{
    const std::vector<std::string> names = TDBConnectionList(DatabaseIniName).Names();
    const QSignalBlocker block(uiBarComboDatabases);
    uiBarComboDatabases->clear();
    for (const std::string& n : names)
        uiBarComboDatabases->addItem(ToQString(n));
    int at = 0;
    for (size_t i = 0; i < names.size(); ++i)
        if (!Select.empty() && names[i] == Select)
            at = static_cast<int>(i);
    uiBarComboDatabases->setCurrentIndex(names.empty() ? -1 : at);
}

std::string TFormDB::SelectedName() const { return FromQString(uiBarComboDatabases->currentText()); }

// Only the gutter flag is taken from the main settings; the editor's other options stay as they
// are.
void TFormDB::ApplySettings()
{
    const TEasyEdit& s = *FMain.EditorSettings;
    TEasyEditorOptions o = EasyEdit->Options();
    if (s.HasOption(TEasyEditorOption::eoPaintGutter))
        o += TEasyEditorOptions{TEasyEditorOption::eoPaintGutter};
    else
        o -= TEasyEditorOptions{TEasyEditorOption::eoPaintGutter};
    EasyEdit->SetOptions(o);
    EasyEdit->SetLineNumbers(*s.LineNumbers());
    EasyEdit->SetLineDivider(*s.LineDivider());
    EasyEdit->SetBackground(*s.Background());
    EasyEdit->SetFlatScrollBars(s.FlatScrollBars());
    EasyEdit->SetHideScrollBars(s.HideScrollBars());
    // While this editor has focus its word wrap is kept, and the main window's WordWrap check is
    // set to show it instead.
    if (!EasyEditHost->hasFocus())
        EasyEdit->SetWordWrap(s.WordWrap());
    else
        FMain.Host().SetActionChecked("WordWrap", EasyEdit->WordWrap());
    EasyEdit->SetPopupWindow(s.PopupWindow());
}

// A saved password is looked up only for a named connection. Cancelling returns false with Result
// set to Initial. OK stores the typed password when the user asks for that and it is not empty,
// and otherwise forgets the saved one. With an empty Name no password is read or written.
bool TFormDB::EditConnection(const std::string& Name, const std::string& Initial, std::string& Result)
{
    const std::optional<std::string> saved = Name.empty() ? std::nullopt : SavedPassword(RegistryKey, Name);
    TFormConnection dialog(Initial, saved.value_or(""), saved.has_value(), this);
    if (Dialogs().ShowModal(dialog) != mrOk) {
        Result = Initial;
        return false;
    }
    Result = dialog.ConnectionString();
    if (!Name.empty()) {
        if (dialog.SavePassword() && !dialog.Password().empty())
            SavePassword(RegistryKey, Name, dialog.Password());
        else
            ForgetPassword(RegistryKey, Name);
    }
    return true;
}

void TFormDB::AddConnectionExecute()
{
    std::string name = "NewConnection";
    if (!Dialogs().InputQuery("Connection", "Enter connection name :", name))
        return;
    TDBConnectionList list(DatabaseIniName);
    // CheckConnectionName returns a message for a name it refuses and empty text otherwise; the
    // name is trimmed only after the check.
    const std::string problem = CheckConnectionName(list.Names(), name);
    if (!problem.empty()) {
        ShowMessage(problem);
        return;
    }
    name = Trim(name);
    std::string cs;
    // The dialog's answer is not checked. After a cancel, cs stays empty and the connection is
    // still written with an empty string.
    EditConnection(name, "", cs);
    list.Write(name, cs);
    LoadConnections(name);
}

void TFormDB::DeleteConnectionExecute()
{
    const std::string name = SelectedName();
    if (name.empty())
        return;
    // After the deletion the combo falls back to its first entry.
    if (MessageDlg("Delete selected connection ?", TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) !=
        mrYes)
        return;
    TDBConnectionList(DatabaseIniName).Erase(name);
    ForgetPassword(RegistryKey, name);
    LoadConnections("");
}

void TFormDB::ModifyConnectionExecute()
{
    const std::string name = SelectedName();
    if (name.empty())
        return;
    TDBConnectionList list(DatabaseIniName);
    std::string cs;
    // The list is written only when the dialog is confirmed.
    if (EditConnection(name, list.ConnectionString(name), cs))
        list.Write(name, cs);
}

void TFormDB::RenameConnectionExecute()
{
    const std::string old = SelectedName();
    if (old.empty())
        return;
    std::string name = old;
    if (!Dialogs().InputQuery("Connection", "Enter new connection name :", name))
        return;
    TDBConnectionList list(DatabaseIniName);
    // Passing old lets the check accept the connection's present name. A trimmed name equal to it
    // then changes nothing.
    const std::string problem = CheckConnectionName(list.Names(), name, old);
    if (!problem.empty()) {
        ShowMessage(problem);
        return;
    }
    name = Trim(name);
    if (name == old)
        return;
    // The connection string and any saved password move to the new name, and the old entries are
    // removed.
    const std::string cs = list.ConnectionString(old);
    const std::optional<std::string> password = SavedPassword(RegistryKey, old);
    list.Erase(old);
    list.Write(name, cs);
    ForgetPassword(RegistryKey, old);
    if (password)
        SavePassword(RegistryKey, name, *password);
    LoadConnections(name);
}

void TFormDB::ConnectExecute()
{
    const std::string name = SelectedName();
    if (name.empty())
        return;
    // Only a connection with a driver other than SQLite and with a user needs a password. "User
    // ID" wins over "User" when both are present.
    TConnectionString cs = TConnectionString::Parse(TDBConnectionList(DatabaseIniName).ConnectionString(name));
    // A server connection with a user needs its password: the saved one, or the user is asked.
    const std::string driver = UpperCase(cs.Value("Driver"));
    const std::string user = cs.Has("User ID") ? cs.Value("User ID") : cs.Value("User");
    if (!driver.empty() && driver != "QSQLITE" && !user.empty()) {
        std::optional<std::string> password = SavedPassword(RegistryKey, name);
        // A saved password, even an empty one, is used without asking. Cancelling the prompt
        // aborts the connect, and an empty password is not put into the string.
        if (!password) {
            std::string typed;
            if (!Dialogs().PasswordQuery("Connect to " + name, user, typed))
                return;
            password = typed;
        }
        if (!password->empty())
            cs.SetValue("Password", *password);
    }
    // The old dataset goes before the connection is replaced, since each dataset is built on a
    // reference to its connection.
    FModel->SetDataSet(nullptr, false);
    ADODataSet.reset();
    DBConnection = std::make_unique<TDBConnection>();
    ADODataSet = std::make_unique<TDBDataSet>(*DBConnection);
    DBConnection->SetConnectionString(cs.Format());
    {
        TBusyCursor busy;
        DBConnection->Open();
    }
    // The password is not kept in the open connection's string once it is open.
    DBConnection->SetConnectionString("");
    FConnectedName = name;
    Action("Connect")->setEnabled(false);
    for (const char* n : {"Disconnect", "ExecuteSQL", "ExecuteAsSQL"})
        Action(n)->setEnabled(true);
    // The combo is locked while connected, so the selection keeps matching FConnectedName.
    uiBarComboDatabases->setEnabled(false);
    FMain.SetStatusText(1, "Connected : " + name);
    if (QDockWidget* dock = FMain.Host().Dock("uiDockPanelDatabase")) {
        const Qt::DockWidgetArea area = FMain.dockWidgetArea(dock);
        // Only a dock placed at the top or bottom and not floating is resized. DBPartSizeOf turns
        // the stored DBPartSize and the dock's height into a height, and a result of 0 or less
        // keeps the current one.
        if (!dock->isFloating() && (area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea))
            if (const int h = DBPartSizeOf(FMain.StoredValue("DBPartSize"), dock->height()); h > 0)
                SetPanelHeight(h);
    }
    EasyEditHost->setFocus();
}

void TFormDB::DisconnectExecute()
{
    {
        // Under the busy cursor, the dataset is closed and dropped before the connection.
        // ADODataSetAfterClose then disables export and, through UpdateActions, the navigator.
        TBusyCursor busy;
        FModel->SetDataSet(nullptr, false);
        if (ADODataSet)
            ADODataSet->Close();
        ADODataSet.reset();
        DBConnection.reset();
        ADODataSetAfterClose();
    }
    FConnectedName.clear();
    Action("Connect")->setEnabled(true);
    for (const char* n : {"Disconnect", "ExecuteAsSQL", "ExecuteSQL"})
        Action(n)->setEnabled(false);
    FMain.SetStatusText(0, StatusReady);
    FMain.SetStatusText(1, "Not connected");
    if (QDockWidget* dock = FMain.Host().Dock("uiDockPanelDatabase")) {
        const Qt::DockWidgetArea area = FMain.dockWidgetArea(dock);
        // A top or bottom dock that is not floating is set to DisconnectedHeight for the current
        // bar style.
        if (!dock->isFloating() && (area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea))
            SetPanelHeight(DisconnectedHeight(BarStyle()));
    }
    uiBarComboDatabases->setEnabled(true);
}

int TFormDB::BarStyle() const { return static_cast<int>(FMain.uiBarManager->Style); }

// bmsStandard gives 30, bmsXP 55 and any other style 50.
int TFormDB::DisconnectedHeight(int Style)
{
    const auto s = static_cast<TuiBarManagerStyle>(Style);
    return s == TuiBarManagerStyle::bmsStandard ? 30 : s == TuiBarManagerStyle::bmsXP ? 55 : 50;
}

// Added to the panel height when FormResize stores DBPartSize: bmsStandard 4, bmsXP 28, any other
// style 24. An XP panel 300 high is therefore stored as "328".
int TFormDB::StoredHeightExtra(int Style)
{
    const auto s = static_cast<TuiBarManagerStyle>(Style);
    return s == TuiBarManagerStyle::bmsStandard ? 4 : s == TuiBarManagerStyle::bmsXP ? 28 : 24;
}

void TFormDB::SetPanelHeight(int Height)
{
    if (QDockWidget* dock = FMain.Host().Dock("uiDockPanelDatabase"))
        FMain.resizeDocks({dock}, {Height}, Qt::Vertical);
}

// SenderText comes from ExecuteAsSQL and leaves the editor's file alone. Without it, the editor's
// whole text is first saved to DefaultSave.sql, even when it is empty or only whitespace.
void TFormDB::ExecuteSQLExecute(const std::string* SenderText)
{
    if (!Connected())
        return;
    std::string text;
    if (SenderText) {
        text = Trim(*SenderText);
    } else {
        const std::string lines = EasyEdit->Lines().GetText();
        SafeSaveFile(UserConfigFile("DefaultSave.sql"), lines);
        text = Trim(lines);
    }
    if (text.empty())
        return;
    // Statements that IsCommandText accepts run directly and only report the affected row count;
    // the grid and any open result stay as they were. An error here propagates with status panel 0
    // left empty.
    if (IsCommandText(text)) {
        FMain.SetStatusText(0, "");
        const int rows = DBConnection->Execute(text);
        FMain.SetStatusText(0, "Executed, Rows affected : " + std::to_string(rows));
        return;
    }
    try {
        TBusyCursor busy;
        // An open result is detached from the model and closed first, so the grid never reads a
        // dataset that is being replaced.
        if (ADODataSet->Active()) {
            FModel->SetDataSet(nullptr, false);
            ADODataSet->Close();
            ADODataSetAfterClose();
        }
        ADODataSet->SetMaxRecords(MaxRecordsOf(FromQString(uiBarEditMaxRecords->text())));
        ADODataSet->SetCommandText(text);
        // When Open returns false nothing is shown, and the status still reads "Command executed".
        // Only an exception sets the error text, and it is then rethrown.
        if (ADODataSet->Open()) {
            ADODataSetAfterOpen();
            sxGridDB->setCurrentWidget(sxGridDBTableView);
        }
        FMain.SetStatusText(0, "Command executed");
    } catch (...) {
        FMain.SetStatusText(0, "Error occured");
        throw;
    }
}

void TFormDB::ExecuteAsSQLExecute()
{
    // A workbook gives the display text of its active cell (the selection's top-left).
    if (auto* form = dynamic_cast<TXLSEditorForm*>(FMain.ActiveDocumentForm(true))) {
        std::string text;
        // Without an active sheet the text stays empty, and ExecuteSQLExecute ignores empty text.
        if (TsxSSBookSheet* sheet = form->Book().ActiveSheet()) {
            const TRect sel = sheet->SelectionRect();
            text = sheet->GetCellObject(sel.Left, sel.Top)->GetFormattedText();
        }
        ExecuteSQLExecute(&text);
        return;
    }
    // The active document's text; without a text or rich document nothing happens.
    TCustomEasyEdit& editor = FMain.ActiveEditor(true);
    const std::string text = editor.Lines().GetText();
    ExecuteSQLExecute(&text);
}

void TFormDB::ADODataSetAfterOpen()
{
    // A one-table SELECT whose fields are the table's columns, with a key, can be edited.
    bool editable = false;
    // SingleTableOf gives the table of a one-table SELECT, or empty text. Every field must then be
    // a column of that table, compared case-insensitively, so a computed field such as a count
    // makes the result read-only.
    FEditTable = SingleTableOf(ADODataSet->CommandText());
    FKeyFields.clear();
    FMatchAll = false;
    if (!FEditTable.empty()) {
        const std::vector<std::string> columns = DBConnection->Columns(FEditTable);
        const std::vector<std::string>& fields = ADODataSet->Fields();
        // all starts false when there are no columns or no fields, so an unknown table stays
        // read-only.
        bool all = !columns.empty() && !fields.empty();
        for (const std::string& f : fields)
            if (std::none_of(columns.begin(), columns.end(), [&](const std::string& c) { return SameText(c, f); }))
                all = false;
        if (all) {
            // Each key column must be among the fields, and FKeyFields keeps their field
            // positions. Key id as the first field of "SELECT id, name FROM t" gives {0}.
            const std::vector<std::string> key = DBConnection->PrimaryKey(FEditTable);
            bool keyShown = !key.empty();
            for (const std::string& k : key) {
                const auto it = std::find_if(fields.begin(), fields.end(), [&](const std::string& f) { return SameText(f, k); });
                if (it == fields.end())
                    keyShown = false;
                else
                    FKeyFields.push_back(static_cast<int>(it - fields.begin()));
            }
            // When a key column is not shown, or the table has no key, only SQLite stays editable,
            // by matching whole rows through their rowid in KeyCondition.
            if (keyShown)
                editable = true;
            else if (DBConnection->DriverName() == "QSQLITE") {
                // Without a key SQLite still names each row by its rowid.
                FKeyFields.clear();
                FMatchAll = true;
                editable = true;
            }
        }
    }
    FModel->SetDataSet(ADODataSet.get(), editable);
    // Columns are sized to their content, capped at 400 pixels, and all shown again, which undoes
    // any hiding done on the previous result.
    sxGridDBTableView->resizeColumnsToContents();
    for (int c = 0; c < FModel->columnCount(); ++c) {
        sxGridDBTableView->setColumnHidden(c, false);
        if (sxGridDBTableView->columnWidth(c) > 400)
            sxGridDBTableView->setColumnWidth(c, 400);
    }
    int longest = 1;
    for (int f = 0; f < FModel->FieldCount(); ++f)
        longest = std::max(longest, static_cast<int>(ADODataSet->Fields()[static_cast<size_t>(f)].size()));
    const QFontMetrics fm(sxGridDBCardView->font());
    // Card width is averageCharWidth × (longest field name + 66) / 2 + 16, at most 420, and height
    // is one line per field plus 14. With 7-pixel characters, a 10-letter longest name and 5
    // fields on 16-pixel lines, that gives 7×76/2+16 = 282 by 16×5+14 = 94.
    sxGridDBCardView->setGridSize(QSize(std::min(420, fm.averageCharWidth() * (longest + 66) / 2 + 16),
                                        fm.lineSpacing() * std::max(1, FModel->FieldCount()) + 14));
    // The first record gets focus, so the navigator starts from a defined row.
    if (FModel->rowCount() > 0)
        sxGridDBTableView->setCurrentIndex(FModel->index(0, 0));
    Action("ExportData")->setEnabled(true);
    UpdateActions();
}

void TFormDB::ADODataSetAfterClose()
{
    FModel->SetDataSet(nullptr, false);
    Action("ExportData")->setEnabled(false);
    UpdateActions();
}

bool TFormDB::Editable() const { return FModel->Editable(); }

// Navigation needs an open result in browse state that has records. Insert, Edit and Delete also
// need an editable result, and Post and Cancel are enabled only while inserting or editing.
void TFormDB::UpdateActions()
{
    const bool open = ADODataSet && ADODataSet->Active();
    const bool browse = FModel->State() == TDBResultModel::TState::dsBrowse;
    const bool any = FModel->RecordCount() > 0;
    for (const char* n : {"First", "Prior", "Next", "Last"})
        Action(n)->setEnabled(open && browse && any);
    Action("Refresh")->setEnabled(open && browse);
    Action("Insert")->setEnabled(open && browse && Editable());
    Action("Delete")->setEnabled(open && browse && any && Editable());
    Action("Edit")->setEnabled(open && browse && any && Editable());
    Action("Post")->setEnabled(open && !browse);
    Action("Cancel")->setEnabled(open && !browse);
}

int TFormDB::FocusedRecord() const
{
    // Both views list records in the same row order, so the row of whichever tab is showing is the
    // record.
    const QModelIndex i = sxGridDB->currentWidget() == sxGridDBCardView ? sxGridDBCardView->currentIndex()
                                                                         : sxGridDBTableView->currentIndex();
    return i.isValid() ? i.row() : NoRecord;
}

void TFormDB::SetFocusedRecord(int Row)
{
    // Out-of-range rows are ignored, including -1 from an empty result; in the table view the
    // current column is kept.
    if (Row < 0 || Row >= FModel->rowCount())
        return;
    if (sxGridDB->currentWidget() == sxGridDBCardView) {
        sxGridDBCardView->setCurrentIndex(sxGridDBCardView->model()->index(Row, 0));
    } else {
        const QModelIndex current = sxGridDBTableView->currentIndex();
        sxGridDBTableView->setCurrentIndex(FModel->index(Row, current.isValid() ? current.column() : 0));
    }
}

// Values are appended after whatever the caller already put there, matching the placeholder order:
// Post adds the SET values first, then these. They come from the dataset, not the edit buffer, so
// the row is found by the values it had before the edit.
std::string TFormDB::KeyCondition(int Row, std::vector<std::optional<std::string>>& Values) const
{
    const std::vector<std::string>& fields = ADODataSet->Fields();
    std::string where;
    // Every field is matched with IS, so NULL matches NULL, and LIMIT 1 picks one row when several
    // are identical; the outer rowid comparison then touches just that row.
    if (FMatchAll) {
        where = "rowid = (SELECT rowid FROM " + DBConnection->QuoteName(FEditTable) + " WHERE ";
        for (size_t f = 0; f < fields.size(); ++f) {
            where += (f ? " AND " : "") + DBConnection->QuoteName(fields[f]) + " IS ?";
            Values.push_back(ADODataSet->Value(Row, static_cast<int>(f)));
        }
        return where + " LIMIT 1)";
    }
    // Otherwise there is one "= ?" term per key field, joined by AND.
    for (size_t k = 0; k < FKeyFields.size(); ++k) {
        where += (k ? " AND " : "") + DBConnection->QuoteName(fields[static_cast<size_t>(FKeyFields[k])]) + " = ?";
        Values.push_back(ADODataSet->Value(Row, FKeyFields[k]));
    }
    return where;
}

// Rebuilding through ADODataSetAfterOpen rechecks editability. Focus goes back to Row, clamped to
// the last record, so Row 9 with 5 rows lands on 4.
void TFormDB::Requery(int Row)
{
    FModel->SetDataSet(nullptr, false);
    ADODataSet->Requery();
    ADODataSetAfterOpen();
    SetFocusedRecord(std::min(Row, FModel->rowCount() - 1));
}

void TFormDB::Post()
{
    const std::vector<std::string>& fields = ADODataSet->Fields();
    const std::vector<std::optional<std::string>> buffer = FModel->Buffer();
    const int row = FModel->EditRow();
    const std::string table = DBConnection->QuoteName(FEditTable);
    std::vector<std::optional<std::string>> values;
    // An insert names only the fields that have a value in the buffer; with none, it becomes
    // INSERT ... DEFAULT VALUES.
    if (FModel->State() == TDBResultModel::TState::dsInsert) {
        std::string names, marks;
        for (size_t f = 0; f < fields.size(); ++f) {
            if (!buffer[f])
                continue;
            names += (names.empty() ? "" : ", ") + DBConnection->QuoteName(fields[f]);
            marks += marks.empty() ? "?" : ", ?";
            values.push_back(buffer[f]);
        }
        DBConnection->ExecuteBound(names.empty() ? "INSERT INTO " + table + " DEFAULT VALUES"
                                                 : "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")",
                                   values);
    } else {
        // An update sets every field from the buffer, each through its own placeholder.
        std::string sets;
        for (size_t f = 0; f < fields.size(); ++f) {
            sets += (f ? ", " : "") + DBConnection->QuoteName(fields[f]) + " = ?";
            values.push_back(buffer[f]);
        }
        const std::string where = KeyCondition(row, values);
        // Zero affected rows means the WHERE found nothing, and that raises EDatabaseError.
        if (DBConnection->ExecuteBound("UPDATE " + table + " SET " + sets + " WHERE " + where, values) == 0)
            throw EDatabaseError("The record was not found: it was changed or deleted meanwhile");
    }
    // A requery follows either statement, so the grid shows what the database now holds.
    Requery(row);
}

void TFormDB::NavigatorClick(const std::string& Button)
{
    // Without an open result no button acts and UpdateActions is not called.
    if (!ADODataSet || !ADODataSet->Active())
        return;
    const int count = FModel->rowCount();
    const int at = FocusedRecord();
    // With no focused record, Prior and Next both go to row 0. On an empty result First gives 0
    // and Last gives -1, and SetFocusedRecord ignores both.
    if (Button == "First")
        SetFocusedRecord(0);
    else if (Button == "Prior")
        SetFocusedRecord(std::max(0, at - 1));
    else if (Button == "Next")
        SetFocusedRecord(at < 0 ? 0 : std::min(count - 1, at + 1));
    else if (Button == "Last")
        SetFocusedRecord(count - 1);
    else if (Button == "Refresh") {
        // A pending insert or edit is dropped before requerying.
        FModel->CancelEdit();
        Requery(std::max(0, at));
    } else if (Button == "Insert") {
        FModel->BeginInsert();
        sxGridDB->setCurrentWidget(sxGridDBTableView);
        // EditRow is the new row's index, so the table view focuses it.
        sxGridDBTableView->setCurrentIndex(FModel->index(FModel->EditRow(), 0));
    } else if (Button == "Edit") {
        if (at < 0)
            return;
        FModel->BeginEdit(at);
        if (sxGridDB->currentWidget() == sxGridDBTableView)
            sxGridDBTableView->edit(sxGridDBTableView->currentIndex());
    } else if (Button == "Cancel") {
        FModel->CancelEdit();
    } else if (Button == "Post") {
        if (FModel->State() != TDBResultModel::TState::dsBrowse)
            Post();
    } else if (Button == "Delete") {
        // Delete checks RecordCount rather than rowCount and needs an editable result; the row is
        // found by KeyCondition, as for an update.
        if (at < 0 || at >= FModel->RecordCount() || !Editable())
            return;
        if (MessageDlg("Delete record ?", TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) != mrYes)
            return;
        std::vector<std::optional<std::string>> values;
        const std::string where = KeyCondition(at, values);
        DBConnection->ExecuteBound("DELETE FROM " + DBConnection->QuoteName(FEditTable) + " WHERE " + where, values);
        Requery(at);
    }
    UpdateActions();
}

bool TFormDB::GridFocused() const { return sxGridDBTableView->hasFocus() || sxGridDBCardView->hasFocus(); }

// Only the table view is printed, even from the card view. The view that had focus gets it back
// after printing or the preview.
void TFormDB::PrintGrid(bool Preview)
{
    QWidget* focused = sxGridDBCardView->hasFocus() ? static_cast<QWidget*>(sxGridDBCardView) : sxGridDBTableView;
    uiComponentPrinterDB->CurrentLink = uiComponentPrinterDBLink;
    uiComponentPrinterDBLink->Component = sxGridDBTableView;
    uiComponentPrinterDBLink->Caption = FConnectedName.empty() ? std::string("Database") : FConnectedName;
    if (Preview)
        uiComponentPrinterDB->Preview();
    else
        uiComponentPrinterDB->Print();
    focused->setFocus();
}

void TFormDB::ExportDataExecute()
{
    if (!ADODataSet || !ADODataSet->Active())
        return;
    TFileDialogParams p;
    p.DefaultExt = "html";
    p.Filter = "HTML format (*.html, *.htm)|*.html;*.htm|XML format (*.xml)|*.xml|XLS format (*.xls)|*.xls|"
               "Text format (*.txt)|*.txt";
    // FilterIndex counts from 1: 1 is HTML, 2 XML, 3 XLS and 4 text. ExportTo treats any other
    // value as HTML.
    p.FilterIndex = 1;
    p.PathMustExist = true;
    p.FileMustExist = false;
    if (!Dialogs().SaveDialog(p))
        return;
    ExportTo(p.FileName, p.FilterIndex);
}

// The whole file is built in memory and written once through SafeSaveFile. NULL values export as
// empty text, except in XLS, where their cells are left out.
void TFormDB::ExportTo(const std::string& FileName, int FilterIndex)
{
    const TDBDataSet& set = *ADODataSet;
    const std::vector<std::string>& fields = set.Fields();
    const int rows = set.RecordCount();
    auto value = [&](int R, int F) { return set.Value(R, F).value_or(""); };
    std::string out;
    switch (FilterIndex) {
    case 2: {
        // The header names windows-1252, and value bytes are written as they come.
        out = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<records>\n";
        for (int r = 0; r < rows; ++r) {
            out += "  <record>\n";
            for (size_t f = 0; f < fields.size(); ++f) {
                const std::string name = XmlName(fields[f]);
                out += "    <" + name + ">" + XmlEscape(value(r, static_cast<int>(f))) + "</" + name + ">\n";
            }
            out += "  </record>\n";
        }
        out += "</records>\n";
        break;
    }
    case 3: {
        // The limits are 65536 rows counting the header and 256 columns. Headers go in row 0 and
        // record r in row r + 1.
        if (rows + 1 > 65536 || fields.size() > 256)
            throw EDatabaseError("The result set is too large for the XLS format");
        TsxExcelFileWriter w;
        w.SheetCount = 1;
        w.Protect(-1, false);
        w.AddSheet("Sheet1", true);
        w.Protect(0, false);
        for (size_t f = 0; f < fields.size(); ++f)
            w.AddCell(0, static_cast<int>(f), 0, TsxCellValue::MakeText(fields[f]));
        for (int r = 0; r < rows; ++r)
            for (size_t f = 0; f < fields.size(); ++f) {
                const std::optional<std::string>& v = set.Value(r, static_cast<int>(f));
                if (!v)
                    continue;
                // A value that IsNumberText accepts becomes a number cell; anything else becomes a
                // text cell.
                double number = 0;
                // Cells hold at most 32767 characters.
                w.AddCell(0, static_cast<int>(f), r + 1,
                          IsNumberText(*v, number) ? TsxCellValue::MakeNumber(number)
                                                   : TsxCellValue::MakeText(v->substr(0, 32767)));
            }
        TMemoryStream stream;
        w.WriteWorkbook(stream);
        out = stream.DataString();
        break;
    }
    case 4: {
        // Each column is as wide as its longest header or value. Every column but the last is
        // padded to that width plus one space, line breaks and tabs become spaces, and trailing
        // spaces are cut. Fields id and name with one row 7, Ann give "id name" and "7  Ann".
        std::vector<size_t> width(fields.size());
        for (size_t f = 0; f < fields.size(); ++f) {
            width[f] = fields[f].size();
            for (int r = 0; r < rows; ++r)
                width[f] = std::max(width[f], value(r, static_cast<int>(f)).size());
        }
        auto line = [&](const std::function<std::string(size_t)>& Cell) {
            std::string l;
            for (size_t f = 0; f < fields.size(); ++f) {
                std::string c = Cell(f);
                for (char& ch : c)
                    if (ch == '\r' || ch == '\n' || ch == '\t')
                        ch = ' ';
                if (f + 1 < fields.size())
                    c.resize(width[f] + 1, ' ');
                l += c;
            }
            while (!l.empty() && l.back() == ' ')
                l.pop_back();
            return l + "\n";
        };
        out = line([&](size_t f) { return fields[f]; });
        for (int r = 0; r < rows; ++r)
            out += line([&](size_t f) { return value(r, static_cast<int>(f)); });
        break;
    }
    default: {
        // HTML is used for index 1 and for any value not handled above.
        out = "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\n"
              "<title>Export data</title>\n</head>\n<body>\n<table border=\"1\">\n<tr>";
        for (const std::string& f : fields)
            out += "<th>" + EscapeMarkup(f, false) + "</th>";
        out += "</tr>\n";
        for (int r = 0; r < rows; ++r) {
            out += "<tr>";
            for (size_t f = 0; f < fields.size(); ++f)
                out += "<td>" + EscapeMarkup(value(r, static_cast<int>(f)), false) + "</td>";
            out += "</tr>\n";
        }
        out += "</table>\n</body>\n</html>\n";
    }
    }
    SafeSaveFile(FileName, out);
}

void TFormDB::FormActivate()
{
    // Run when the editor gets focus: the main window's WordWrap and FormattingMarks checks and
    // its toolbar switch to this editor as a text document.
    FMain.Host().SetActionChecked("WordWrap", EasyEdit->WordWrap());
    FMain.Host().SetActionChecked("FormattingMarks", EasyEdit->HasOption(TEasyEditorOption::eoPaintFormattingMarks));
    FMain.ApplyToolbarState(TDocumentKind::dkText);
}

// Only a connected panel taller than 150 is stored, with StoredHeightExtra added for the bar
// style.
void TFormDB::FormResize()
{
    // The size worth keeping is the one the user gives the connected panel; the start-up layout
    // of a disconnected one is not.
    if (Connected() && height() > 150)
        if (TStrings* values = FMain.PDStringHolder->StringsByName("StoredValues"))
            values->SetValue("DBPartSize", std::to_string(height() + StoredHeightExtra(BarStyle())));
}

void TFormDB::resizeEvent(QResizeEvent* Event)
{
    QMainWindow::resizeEvent(Event);
    // The base class handles the resize before the height is stored.
    Guard([this] { FormResize(); });
}

// Writes the toolbar layout, the editor height and a fixed style entry, then flushes, so
// FormCreate can read them on a later start.
void TFormDB::SaveState()
{
    TRegistryStore& store = CurrentUserStore();
    const QByteArray layout = saveState();
    store.WriteBinary(RegistryKey + "\\FormDB\\ToolBars", "Layout", std::string_view(layout.constData(), static_cast<size_t>(layout.size())));
    store.WriteInteger(RegistryKey + "\\Stored Properties\\FormDB", "EasyEdit.Height", EasyEditHost->height());
    store.WriteInteger(RegistryKey + "\\Stored Properties\\FormDB", "uiBarManager.Style", 4);
    store.Flush();
}

// Ctrl+E alone triggers ExecuteSQL and F9 with no modifier triggers ExecuteAsSQL. A disabled
// action, as before connecting, returns false so the key is not taken.
bool TFormDB::TakeShortCut(uint16_t Key, TShiftState Shift)
{
    QAction* action = nullptr;
    if (Key == 'E' && Shift == TShiftState{ssCtrl})
        action = Action("ExecuteSQL");
    else if (Key == vk::VK_F9 && Shift == TShiftState{})
        action = Action("ExecuteAsSQL");
    if (!action || !action->isEnabled())
        return false;
    action->trigger();
    return true;
}

bool TFormDB::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == EasyEditHost) {
        if (Event->type() == QEvent::FocusIn)
            Guard([this] { FormActivate(); });
        if (Event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(Event)->button() == Qt::RightButton) {
            // The popup is queued so it opens after this press is handled; the press is not
            // consumed and still reaches the editor.
            const QPoint at = static_cast<QMouseEvent*>(Event)->globalPosition().toPoint();
            if (QMenu* popup = FMain.Host().Menu("uiBarPopupMenu"))
                QMetaObject::invokeMethod(popup, [popup, at] { popup->popup(at); }, Qt::QueuedConnection);
        }
    } else if (Watched == sxGridDBTableView && Event->type() == QEvent::KeyPress) {
        // Enter goes to the next cell, then to the next row's first.
        auto* key = static_cast<QKeyEvent*>(Event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            const QModelIndex i = sxGridDBTableView->currentIndex();
            if (i.isValid()) {
                // Hidden columns are skipped. Past the last column, the row advances and column 0
                // is used whether hidden or not, and on the last row the row stays. With three
                // columns and column 1 hidden, Enter in column 0 goes to 2, and from 2 to the next
                // row's column 0.
                int row = i.row(), col = i.column() + 1;
                while (col < FModel->columnCount() && sxGridDBTableView->isColumnHidden(col))
                    ++col;
                if (col >= FModel->columnCount()) {
                    col = 0;
                    row = std::min(row + 1, FModel->rowCount() - 1);
                }
                sxGridDBTableView->setCurrentIndex(FModel->index(row, col));
            }
            // Plain Enter is consumed even without a current cell; Enter with modifiers goes on to
            // the table.
            return true;
        }
    }
    return QMainWindow::eventFilter(Watched, Event);
}

} // namespace pendrel

// The database panel: named connections, the SQL editor, the result grid with its navigator, and exports.
#pragma once

#include <QAbstractTableModel>
#include <QMainWindow>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/DataAccess.h"
#include "platform/Types.h"
#include "platform/qt/QtText.h"

class QAction;
class QComboBox;
class QLineEdit;
class QListView;
class QSplitter;
class QTabWidget;
class QTableView;
class QToolBar;

namespace pendrel {

class TMain;
class TEasyEdit;
class TEasyEditorParser;
class TQtEditorHost;
class TFormRoot;
class TComponentPrinter;
class TGridPrinterLink;

// ---- the grid's rows ------------------------------------------------------------------

// The result set as the table view shows it, with the one record being edited or inserted.
class TDBResultModel : public QAbstractTableModel {
public:
    enum class TState { dsBrowse, dsEdit, dsInsert };

    explicit TDBResultModel(QObject* Parent) : QAbstractTableModel(Parent) {}

    void SetDataSet(TDBDataSet* Set, bool Editable)
    {
        beginResetModel();
        FSet = Set;
        FEditable = Editable;
        FState = TState::dsBrowse;
        FBuffer.clear();
        endResetModel();
    }
    TDBDataSet* DataSet() const { return FSet; }
    bool Editable() const { return FEditable; }
    TState State() const { return FState; }
    int EditRow() const { return FEditRow; }
    const std::vector<std::optional<std::string>>& Buffer() const { return FBuffer; }
    int FieldCount() const { return FSet && FSet->Active() ? static_cast<int>(FSet->Fields().size()) : 0; }
    int RecordCount() const { return FSet && FSet->Active() ? FSet->RecordCount() : 0; }

    void BeginEdit(int Row)
    {
        if (!FEditable || FState != TState::dsBrowse || Row < 0 || Row >= RecordCount())
            return;
        FState = TState::dsEdit;
        FEditRow = Row;
        FBuffer.clear();
        for (int f = 0; f < FieldCount(); ++f)
            FBuffer.push_back(FSet->Value(Row, f));
        emit headerDataChanged(Qt::Vertical, Row, Row);
    }
    void BeginInsert()
    {
        if (!FEditable || FState != TState::dsBrowse)
            return;
        const int row = RecordCount();
        beginInsertRows({}, row, row);
        FState = TState::dsInsert;
        FEditRow = row;
        FBuffer.assign(static_cast<size_t>(FieldCount()), std::nullopt);
        endInsertRows();
    }
    void CancelEdit()
    {
        if (FState == TState::dsInsert) {
            beginRemoveRows({}, FEditRow, FEditRow);
            FState = TState::dsBrowse;
            FBuffer.clear();
            endRemoveRows();
        } else if (FState == TState::dsEdit) {
            const int row = FEditRow;
            FState = TState::dsBrowse;
            FBuffer.clear();
            emit dataChanged(index(row, 0), index(row, std::max(0, FieldCount() - 1)));
            emit headerDataChanged(Qt::Vertical, row, row);
        }
    }

    int rowCount(const QModelIndex& Parent = {}) const override
    {
        return Parent.isValid() ? 0 : RecordCount() + (FState == TState::dsInsert ? 1 : 0);
    }
    int columnCount(const QModelIndex& Parent = {}) const override { return Parent.isValid() ? 0 : FieldCount(); }

    QVariant data(const QModelIndex& Index, int Role) const override
    {
        if (!Index.isValid() || (Role != Qt::DisplayRole && Role != Qt::EditRole))
            return {};
        const int row = Index.row(), col = Index.column();
        if (FState != TState::dsBrowse && row == FEditRow) {
            const auto& v = FBuffer[static_cast<size_t>(col)];
            return v ? ToQString(*v) : QString();
        }
        const std::optional<std::string>& v = FSet->Value(row, col);
        return v ? ToQString(*v) : QString();
    }

    bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override
    {
        if (!Index.isValid() || Role != Qt::EditRole || !FEditable)
            return false;
        if (FState == TState::dsBrowse)
            BeginEdit(Index.row());
        if (FState == TState::dsBrowse || Index.row() != FEditRow)
            return false;
        // An emptied cell holds no value.
        const QString text = Value.toString();
        FBuffer[static_cast<size_t>(Index.column())] =
            text.isEmpty() ? std::nullopt : std::optional<std::string>(FromQString(text));
        emit dataChanged(Index, Index);
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& Index) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(Index);
        if (FEditable && (FState == TState::dsBrowse || Index.row() == FEditRow))
            f |= Qt::ItemIsEditable;
        return f;
    }

    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override
    {
        if (Role != Qt::DisplayRole)
            return {};
        if (Orientation == Qt::Horizontal)
            return Section < FieldCount() ? ToQString(FSet->Fields()[static_cast<size_t>(Section)]) : QVariant();
        // The row indicator: "*" for a new record, "I" for the one being edited.
        if (FState == TState::dsInsert && Section == FEditRow)
            return QStringLiteral("*");
        if (FState == TState::dsEdit && Section == FEditRow)
            return QStringLiteral("I");
        return QString::number(Section + 1);
    }

    void Reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    TDBDataSet* FSet = nullptr;
    bool FEditable = false;
    TState FState = TState::dsBrowse;
    int FEditRow = -1;
    std::vector<std::optional<std::string>> FBuffer;
};

class TFormDB : public QMainWindow {
public:
    explicit TFormDB(TMain& Main, QWidget* Parent = nullptr);
    ~TFormDB() override;

    // ---- components ----------------------------------------------------------------
    TEasyEdit* EasyEdit = nullptr;
    TEasyEditorParser* EasyEditorParser = nullptr;
    TQtEditorHost* EasyEditHost = nullptr;
    QSplitter* sxSplitter = nullptr;
    QTabWidget* sxGridDB = nullptr;
    QTableView* sxGridDBTableView = nullptr;
    QListView* sxGridDBCardView = nullptr;
    QToolBar* BarDatabase = nullptr;
    QToolBar* BarSQLExecute = nullptr;
    QComboBox* uiBarComboDatabases = nullptr;
    QLineEdit* uiBarEditMaxRecords = nullptr;
    // The grid's printer and its report link (Letter paper).
    TComponentPrinter* uiComponentPrinterDB = nullptr;
    TGridPrinterLink* uiComponentPrinterDBLink = nullptr;
    // The open connection (nullptr before the first connect and after a disconnect).
    std::unique_ptr<TDBConnection> DBConnection;
    std::unique_ptr<TDBDataSet> ADODataSet;
    // The action of a name: AddConnection … ExportData, and the navigator's "First" … "Refresh".
    QAction* Action(const std::string& Name) const;

    // ---- start ----------------------------------------------------------------------
    // Fills the connections from the file, and the SQL editor's rules, quick-type list and last text.
    void FormCreate();
    // The SQL editor as the settings and the editor's display settings say.
    void ApplySettings();

    // ---- commands -------------------------------------------------------------------
    void AddConnectionExecute();
    void DeleteConnectionExecute();
    void ModifyConnectionExecute();
    void RenameConnectionExecute();
    void ConnectExecute();
    void DisconnectExecute();
    // The SQL text of Sender: an editor's whole text, a workbook's cell text (Text given), or
    // (Sender null) the SQL editor's, saved to "DefaultSave.sql" first.
    void ExecuteSQLExecute(const std::string* SenderText = nullptr);
    void ExecuteAsSQLExecute();
    void ExportDataExecute();
    // True when the result grid (either view) has the focus.
    bool GridFocused() const;
    // Prints (the print dialog first) or previews the result grid; the grid gets the focus back.
    void PrintGrid(bool Preview);
    // Writes the result set in the format of FilterIndex (1 HTML, 2 XML, 3 XLS, 4 text).
    void ExportTo(const std::string& FileName, int FilterIndex);
    bool Connected() const { return DBConnection && DBConnection->Connected(); }
    // The navigator's buttons.
    void NavigatorClick(const std::string& Button);
    // The record the shown view points at (-1 for none).
    int FocusedRecord() const;
    void SetFocusedRecord(int Row);
    // True when the result set's rows can be changed (a one-table SELECT with a key).
    bool Editable() const;
    TDBResultModel& Model() const { return *FModel; }

    // ---- events ---------------------------------------------------------------------
    void FormActivate();
    void FormResize();
    // Keeps the bars' layout and the SQL editor's height in the store.
    void SaveState();
    void ADODataSetAfterOpen();
    void ADODataSetAfterClose();
    // Short cuts of the form's actions (Ctrl+E, F9) offered before any other; True when taken.
    bool TakeShortCut(uint16_t Key, TShiftState Shift);
    // The panel's heights for a bar style: after a disconnect, and the stored one's extra.
    static int DisconnectedHeight(int BarStyle);
    static int StoredHeightExtra(int BarStyle);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void CreateActions();
    void UpdateActions();
    std::string SelectedName() const;
    void LoadConnections(const std::string& Select);
    // The connection dialog for Name's string; false when cancelled.
    bool EditConnection(const std::string& Name, const std::string& Initial, std::string& Result);
    void ShowResult();
    int BarStyle() const;
    void SetPanelHeight(int Height);
    // The WHERE text naming record Row, its values appended to Values.
    std::string KeyCondition(int Row, std::vector<std::optional<std::string>>& Values) const;
    void Requery(int Row);
    void Post();

    TMain& FMain;
    std::unique_ptr<TFormRoot> FRoot;
    TDBResultModel* FModel = nullptr;
    std::vector<std::pair<std::string, QAction*>> FActions;
    std::string FConnectedName;
    // What the navigator edits: the table, its key among the fields, or every field (SQLite rowid).
    std::string FEditTable;
    std::vector<int> FKeyFields;
    bool FMatchAll = false;
};

} // namespace pendrel

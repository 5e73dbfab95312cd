// The file explorer panel: a folder tree beside a file list in four view styles; files open as documents.
#include "application/panels/UFileExplorer.h"

#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <filesystem>

#include "platform/Guard.h"
#include "platform/qt/QtGuard.h"
#include "platform/qt/QtText.h"
#include "platform/TypInfo.h"

namespace pendrel {

// The table is built on the first call and shared by every panel. The Align names follow TAlign's
// order, so the nth name stands for the nth value, and Height and Width go through their
// accessors.
const TPropertyTable* TRzSizePanel::PropertyTable() const
{
    static const TPropertyTable Table =
        TPropertyTable::Of<TRzSizePanel>("TRzSizePanel")
            .Enum("Align", &TRzSizePanel::Align, &TRzSizePanel::Align,
                  {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"})
            .Integer("Height", &TRzSizePanel::Height, &TRzSizePanel::SetHeight)
            .Integer("Width", &TRzSizePanel::Width, &TRzSizePanel::SetWidth)
            .Build();
    return &Table;
}

// Two separate file system models are used. FFolders feeds the tree with folders only, and FFiles
// feeds both list views with every entry. The two load and filter on their own and are kept in
// step by SetFolder and ShowTreeFolder.
TFileExplorer::TFileExplorer(QWidget* Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("PanelFileExplorer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FSplitter = new QSplitter(Qt::Vertical, this);
    layout->addWidget(FSplitter);

    // The tree holds folders from the root, hidden entries hidden.
    FFolders = new QFileSystemModel(this);
    // QDir::Hidden is not in the filter, which is what keeps hidden folders out of the tree.
    FFolders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    FFolders->setRootPath(QStringLiteral("/"));
    RzShellTree = new QTreeView(FSplitter);
    RzShellTree->setObjectName(QStringLiteral("RzShellTree"));
    RzShellTree->setModel(FFolders);
    // Only column 0, the name, stays; the model's size, type and date columns are hidden.
    for (int c = 1; c < FFolders->columnCount(); ++c)
        RzShellTree->hideColumn(c);
    RzShellTree->setHeaderHidden(true);
    RzShellTree->setEditTriggers(QAbstractItemView::NoEditTriggers);

    FFiles = new QFileSystemModel(this);
    FFiles->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot);
    // The model must not be read-only, or the edit triggers and FolderNew's name editing could not
    // rename entries on disk.
    FFiles->setReadOnly(false);
    FViews = new QStackedWidget(FSplitter);
    RzShellList = new QListView(FViews);
    RzShellList->setObjectName(QStringLiteral("RzShellList"));
    RzShellList->setModel(FFiles);
    RzShellList->setEditTriggers(QAbstractItemView::EditKeyPressed);
    RzShellList->setResizeMode(QListView::Adjust);
    RzShellDetails = new QTreeView(FViews);
    RzShellDetails->setObjectName(QStringLiteral("RzShellDetails"));
    RzShellDetails->setModel(FFiles);
    RzShellDetails->setRootIsDecorated(false);
    RzShellDetails->setItemsExpandable(false);
    RzShellDetails->setEditTriggers(QAbstractItemView::EditKeyPressed);
    // The list is page 0 and the details view page 1; SetViewStyle picks them by widget, not by
    // page number.
    FViews->addWidget(RzShellList);
    FViews->addWidget(RzShellDetails);
    // Extra space goes to the list side, so the tree keeps the size ApplyTreePanel gives it.
    FSplitter->setStretchFactor(0, 0);
    FSplitter->setStretchFactor(1, 1);
    FSplitter->setChildrenCollapsible(false);

    // Both views share this panel's event filter and the double-click handler, so Enter and double
    // click act the same in every style.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(RzShellList), static_cast<QAbstractItemView*>(RzShellDetails)}) {
        view->installEventFilter(this);
        GuardedConnect(view, &QAbstractItemView::doubleClicked, this, [this] { OpenSelected(); });
    }
    // A folder picked in the tree re-roots the list. ShowTreeFolder sets the tree's current index
    // with this selection model's signals blocked, so following the list never comes back here.
    GuardedConnect(RzShellTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
                   [this](const QModelIndex& Current) {
                       if (Current.isValid())
                           SetFolder(FileNameFromQString(FFolders->filePath(Current)));
                   });
    // The tree loads on its own time: once the list's folder is there, the tree shows it.
    GuardedConnect(FFolders, &QFileSystemModel::directoryLoaded, this, [this](const QString& Path) {
        // Path is checked as a prefix. With the list at /home/a/b, loading /home or /home/a may
        // make the deeper node available, so each such load retries ShowTreeFolder.
        if (FFiles->rootPath().startsWith(Path))
            ShowTreeFolder();
    });
    GuardedConnect(FFiles, &QFileSystemModel::directoryLoaded, this, [this](const QString& Path) {
        // Only the list's own root counts, and only once: later loads of that folder or of others
        // never call OnFirstFill again.
        if (FFilled || Path != FFiles->rootPath())
            return;
        FFilled = true;
        if (OnFirstFill)
            OnFirstFill();
    });
    SetViewStyle(TFileViewStyle::vsSmallIcon);
    SetFolder(FileNameFromQString(QDir::homePath()));
}

std::string TFileExplorer::Folder() const { return FileNameFromQString(FFiles->rootPath()); }

// Returning early when the path is unchanged leaves the views' root indexes and the tree as they
// are.
void TFileExplorer::SetFolder(const std::string& Folder)
{
    const QString path = FileNameToQString(Folder);
    if (FFiles->rootPath() == path)
        return;
    // setRootPath starts loading the folder and returns the index both views must use as their
    // root.
    const QModelIndex root = FFiles->setRootPath(path);
    RzShellList->setRootIndex(root);
    RzShellDetails->setRootIndex(root);
    // The tree follows the list.
    ShowTreeFolder();
}

void TFileExplorer::ShowTreeFolder()
{
    // The node is invalid while the tree model has not yet loaded that far down; the
    // directoryLoaded handler calls back here later.
    const QModelIndex node = FFolders->index(FFiles->rootPath());
    if (!node.isValid())
        return;
    for (QModelIndex p = node.parent(); p.isValid(); p = p.parent())
        RzShellTree->expand(p);
    if (RzShellTree->currentIndex() != node) {
        const QSignalBlocker block(RzShellTree->selectionModel());
        RzShellTree->setCurrentIndex(node);
    }
    RzShellTree->scrollTo(node);
}

void TFileExplorer::ApplyTreePanel(const TRzSizePanel& Panel)
{
    // Only alLeft puts the tree beside the list; every other Align, alRight and alNone included,
    // puts it on top. The size is at least 20, so a stored Width of 5 with alLeft gives sizes {20,
    // 100000}.
    const bool left = Panel.Align == TAlign::alLeft;
    FSplitter->setOrientation(left ? Qt::Horizontal : Qt::Vertical);
    const int size = std::max(left ? Panel.Width() : Panel.Height(), 20);
    FSplitter->setSizes({size, 100000});
}

void TFileExplorer::StoreTreePanel(TRzSizePanel& Panel) const
{
    // A size of 0 or less, as before the splitter is laid out, leaves the panel's stored values
    // untouched. The orientation decides whether Width or Height is written, mirroring
    // ApplyTreePanel; Align is never written.
    const int size = FSplitter->sizes().value(0);
    if (size <= 0)
        return;
    if (FSplitter->orientation() == Qt::Horizontal)
        Panel.SetWidth(size);
    else
        Panel.SetHeight(size);
}

void TFileExplorer::SetViewStyle(TFileViewStyle Style)
{
    // FStyle is set first so CurrentView follows the new style at once, report included.
    FStyle = Style;
    if (Style == TFileViewStyle::vsReport) {
        FViews->setCurrentWidget(RzShellDetails);
        return;
    }
    FViews->setCurrentWidget(RzShellList);
    switch (Style) {
    case TFileViewStyle::vsIcon:
        RzShellList->setViewMode(QListView::IconMode);
        RzShellList->setIconSize(QSize(32, 32));
        RzShellList->setGridSize(QSize(80, 64));
        RzShellList->setWrapping(true);
        break;
    case TFileViewStyle::vsSmallIcon:
        RzShellList->setViewMode(QListView::ListMode);
        RzShellList->setIconSize(QSize(16, 16));
        RzShellList->setGridSize(QSize(140, 20));
        RzShellList->setFlow(QListView::LeftToRight);
        RzShellList->setWrapping(true);
        break;
    // vsList lands here: a top-to-bottom flow that wraps into columns.
    default:
        RzShellList->setViewMode(QListView::ListMode);
        RzShellList->setIconSize(QSize(16, 16));
        RzShellList->setGridSize(QSize());
        RzShellList->setFlow(QListView::TopToBottom);
        RzShellList->setWrapping(true);
        break;
    }
    // IconMode switches QListView's movement to Free, so every list style sets it back to Static
    // to keep items from being dragged around.
    RzShellList->setMovement(QListView::Static);
}

QAbstractItemView* TFileExplorer::CurrentView() const
{
    return FStyle == TFileViewStyle::vsReport ? static_cast<QAbstractItemView*>(RzShellDetails) : RzShellList;
}

void TFileExplorer::FolderUp()
{
    const QString root = FFiles->rootPath();
    QDir dir(root);
    // cdUp fails at the root, which leaves the folder as it is.
    if (!dir.cdUp())
        return;
    SetFolder(FileNameFromQString(dir.absolutePath()));
}

std::string TFileExplorer::FolderNew()
{
    namespace fs = std::filesystem;
    const fs::path folder(Folder());
    fs::path made = folder / "New Folder";
    std::error_code ec;
    // exists with an error code returns false on failure, which ends the search; create_directory
    // then reports the problem.
    for (int n = 2; fs::exists(made, ec); ++n)
        made = folder / ("New Folder (" + std::to_string(n) + ")");
    // create_directory also returns false when the folder already exists, and then ec holds no
    // error text.
    if (!fs::create_directory(made, ec))
        throw EInOutError("Cannot create folder \"" + made.string() + "\". " + ec.message());
    // The model may not list the new folder yet. In that case it is not selected and no name edit
    // starts, but its path is still returned.
    const QModelIndex index = FFiles->index(FileNameToQString(made.string()));
    if (index.isValid()) {
        QAbstractItemView* view = CurrentView();
        view->setCurrentIndex(index);
        view->scrollTo(index);
        if (view->isVisible())
            view->edit(index);
    }
    return made.string();
}

std::string TFileExplorer::SelectedPath() const
{
    const QModelIndex index = CurrentView()->currentIndex();
    // The current index can outlive a cleared selection, so it only counts when it is also
    // selected.
    if (!index.isValid() || !CurrentView()->selectionModel()->isSelected(index))
        return {};
    return FileNameFromQString(FFiles->filePath(index));
}

bool TFileExplorer::SelectedIsFolder() const
{
    const QModelIndex index = CurrentView()->currentIndex();
    // Only the current index is checked, not the selection; OpenSelected asks this only after
    // SelectedPath has found a selected entry.
    return index.isValid() && FFiles->isDir(index);
}

void TFileExplorer::OpenSelected()
{
    const std::string path = SelectedPath();
    if (path.empty())
        return;
    // ec keeps is_regular_file from throwing. A path that cannot be checked, or that is neither a
    // folder nor a regular file, is ignored, and so is any file while OnOpenFile is unset.
    std::error_code ec;
    if (SelectedIsFolder()) {
        SetFolder(path);
        return;
    }
    // Files open here as documents, never in another program.
    if (std::filesystem::is_regular_file(path, ec) && OnOpenFile)
        OnOpenFile(path);
}

bool TFileExplorer::eventFilter(QObject* Watched, QEvent* Event)
{
    // Return and Enter on either view open the selection and are consumed; all other keys and
    // events go on to the base filter.
    if (Event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(Event);
        auto* view = qobject_cast<QAbstractItemView*>(Watched);
        // A name being edited has its own editor, which gets its keys itself.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && view) {
            Guard([this] { OpenSelected(); });
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

} // namespace pendrel

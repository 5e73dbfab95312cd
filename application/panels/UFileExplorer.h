// The file explorer panel: a folder tree beside a file list in four view styles; files open as documents.
#pragma once

#include <QWidget>

#include <functional>
#include <string>

#include "platform/Classes.h"

class QAbstractItemView;
class QFileSystemModel;
class QListView;
class QModelIndex;
class QSplitter;
class QStackedWidget;
class QTreeView;

namespace pendrel {

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// The stored size and place of the folder tree's panel.
class TRzSizePanel : public TComponent {
public:
    explicit TRzSizePanel(TComponent* Owner) : TComponent(Owner) {}
    std::string ClassName() const override { return "TRzSizePanel"; }
    const TPropertyTable* PropertyTable() const override;
    TAlign Align = TAlign::alTop;
    int Height() const { return FHeight; }
    void SetHeight(int Value) { FHeight = Value; }
    int Width() const { return FWidth; }
    void SetWidth(int Value) { FWidth = Value; }
    std::function<void()> OnChange;

private:
    int FHeight = 99;
    int FWidth = 160;
};

// View styles of the list.
enum class TFileViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

class TFileExplorer : public QWidget {
public:
    explicit TFileExplorer(QWidget* Parent = nullptr);

    // The folder the list shows ("/" separated, no final "/" but for the root).
    std::string Folder() const;
    void SetFolder(const std::string& Folder);
    // The tree beside (left) or above (top) the list, sized as the panel says.
    void ApplyTreePanel(const TRzSizePanel& Panel);
    // The tree's present size into the panel.
    void StoreTreePanel(TRzSizePanel& Panel) const;
    void SetViewStyle(TFileViewStyle Style);
    TFileViewStyle ViewStyle() const { return FStyle; }
    void FolderUp();
    // Makes "New Folder" (or "New Folder (2)", ...) in the list's folder and edits its name; returns its path.
    std::string FolderNew();
    // The selected entry's full path ("" for none) and whether it is a folder.
    std::string SelectedPath() const;
    bool SelectedIsFolder() const;
    // Double click or Enter: a file goes to OnOpenFile, a folder opens in the list.
    void OpenSelected();

    QTreeView* RzShellTree = nullptr;
    QListView* RzShellList = nullptr;
    QTreeView* RzShellDetails = nullptr;
    std::function<void(const std::string& FileName)> OnOpenFile;
    // The list was filled for the first time.
    std::function<void()> OnFirstFill;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QAbstractItemView* CurrentView() const;
    // The tree opened down to the list's folder, which it selects.
    void ShowTreeFolder();

    QFileSystemModel* FFolders = nullptr;
    QFileSystemModel* FFiles = nullptr;
    QSplitter* FSplitter = nullptr;
    QStackedWidget* FViews = nullptr;
    TFileViewStyle FStyle = TFileViewStyle::vsSmallIcon;
    bool FFilled = false;
};

} // namespace pendrel

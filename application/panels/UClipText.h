// The Clip Text panel: a tree of groups and RTF snippets, its commands, drags and file.
#pragma once

#include <QTreeWidget>

#include <string>
#include <vector>

#include "application/panels/ClipTextStore.h"

class QMimeData;

namespace pendrel {

class TCustomEasyEdit;
class TMain;
class TXLSEditorForm;

// The MIME type of a snippet dragged out of the tree: image index, LF, content.
inline constexpr const char* ClipTextMimeType = "application/x-pendrel-cliptext";

class TClipTextTree : public QTreeWidget {
public:
    explicit TClipTextTree(QWidget* Parent = nullptr);
    void SetMain(TMain* Main) { FMain = Main; }
    // The file the tree loads from and saves to.
    void SetFileName(const std::string& Value) { FFileName = Value; }
    const std::string& FileName() const { return FFileName; }

    // ---- file ----------------------------------------------------------------------------
    // Replaces the items by the file's; a missing file changes nothing. Unreadable lines are
    // skipped, the original is kept as ".bak" and the user is told once.
    void LoadFromFile();
    // Writes the items through the safe save; raises the save's error (the items stay).
    void SaveToFile();
    std::vector<TClipTextRecord> Records() const;
    void SetRecords(const std::vector<TClipTextRecord>& Records);

    // ---- items ---------------------------------------------------------------------------
    static int ImageIndex(const QTreeWidgetItem* Item);
    static std::string Content(const QTreeWidgetItem* Item);
    static void SetContent(QTreeWidgetItem* Item, const std::string& Content);
    static bool IsGroup(const QTreeWidgetItem* Item) { return ImageIndex(Item) == ClipTextGroupImage; }
    QTreeWidgetItem* NewItem(const std::string& Name, int Image);

    // ---- commands ------------------------------------------------------------------------
    // A snippet from Editor's stream selection; "No selected text found !" without one.
    void AddToMemory(TCustomEasyEdit& Editor);
    // A snippet from the editing text of the top-left cell of Book's selection.
    void AddToMemory(TXLSEditorForm& Book);
    void AddText();
    void InsertTextToEditor();
    // Inserts the selected snippet into Editor at its caret.
    void InsertSnippet(TCustomEasyEdit& Editor, const std::string& Content);
    // Puts the snippet's plain text, trimmed and without CR, into the top-left cell of Book's
    // selection as a cell entry.
    void InsertSnippet(TXLSEditorForm& Book, const std::string& Content);
    void EditText();
    void RenameItem();
    void DeleteItem();
    void AddGroup();
    void AddChildGroup();
    void FullExpand() { expandAll(); }
    void FullColapse() { collapseAll(); }
    // Enables the commands for the selected item.
    void UpdateActions();
    // Moves Item to where a drop on Target puts it: none, the end of the top level; a group,
    // its last child; a snippet, before it. False when Target lies inside Item.
    bool MoveItem(QTreeWidgetItem* Item, QTreeWidgetItem* Target);
    // A drop at At of a drag started by Source: an item of the tree moves, an editor's selection
    // or a workbook's top-left selected cell becomes a snippet. False for any other source.
    bool DropFrom(QObject* Source, const QPoint& At);

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& Items) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;

private:
    void Changed();
    // Places a new snippet holding Rtf as the commands do and starts editing its name.
    void AddSnippet(const std::string& Rtf);
    // The editor of a text view host that started a drag, or nullptr.
    TCustomEasyEdit* EditorOfDragSource(QObject* Source) const;
    // The workbook window whose book started a drag, or nullptr.
    TXLSEditorForm* WorkbookOfDragSource(QObject* Source) const;
    void StartEditing(QTreeWidgetItem* Item);

    TMain* FMain = nullptr;
    std::string FFileName;
    bool FLoading = false;
};

// Lets a text view take snippets dropped from the tree: the caret follows the mouse and the
// drop inserts the snippet there. Other drags go on to the view.
class TClipTextDropFilter : public QObject {
public:
    TClipTextDropFilter(TClipTextTree& Tree, TCustomEasyEdit& Editor, QObject* Parent);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TClipTextTree& FTree;
    TCustomEasyEdit& FEditor;
};

} // namespace pendrel

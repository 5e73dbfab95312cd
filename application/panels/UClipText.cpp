// The Clip Text panel: a tree of groups and RTF snippets, its commands, drags and file.
#include "application/panels/UClipText.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>
#include <filesystem>

#include "application/dialogs/UFormEditText.h"
#include "application/UEditorForm.h"
#include "application/UMain.h"
#include "application/UXLSEditorForm.h"
#include "editor/convert/EasyConverters.h"
#include "editor/convert/EasyRtfExport.h"
#include "editor/convert/EasyRtfImport.h"
#include "editor/rich/EasyRichEdit.h"
#include "editor/view/EasyEditor.h"
#include "platform/Classes.h"
#include "platform/EditorHost.h"
#include "platform/Guard.h"
#include "platform/qt/QtEditorHost.h"
#include "platform/qt/QtGuard.h"
#include "platform/qt/QtMainWindowHost.h"
#include "platform/qt/QtText.h"
#include "platform/Services.h"
#include "platform/SysUtils.h"
#include "spreadsheet/control/sxSSCellObject.h"
#include "spreadsheet/control/sxSpreadSheetBook.h"

namespace pendrel {

namespace {

// Each item keeps its image index, content and both reserved fields in these roles of column 0;
// the tree is the only copy of the file's data while the panel runs.
constexpr int RoleImage = Qt::UserRole;
constexpr int RoleContent = Qt::UserRole + 1;
constexpr int RoleReserved = Qt::UserRole + 2;
constexpr int RoleReservedText = Qt::UserRole + 3;

// Byte-for-byte copies with no text conversion, so single-byte characters in content and reserved
// text come back unchanged.
QByteArray ToBytes(const std::string& S) { return QByteArray(S.data(), static_cast<qsizetype>(S.size())); }
std::string FromBytes(const QByteArray& B) { return std::string(B.constData(), static_cast<size_t>(B.size())); }

// The absolute (depth-first) order of the items.
void Walk(QTreeWidgetItem* Item, std::vector<QTreeWidgetItem*>& Out)
{
    // Pre-order: an item is listed before its children, the order the file needs so that every
    // parent index points backwards.
    Out.push_back(Item);
    for (int i = 0; i < Item->childCount(); ++i)
        Walk(Item->child(i), Out);
}

bool IsInside(const QTreeWidgetItem* Item, const QTreeWidgetItem* Ancestor)
{
    // An item counts as inside itself, so MoveItem also refuses a drop onto the dragged item.
    for (const QTreeWidgetItem* p = Item; p; p = p->parent())
        if (p == Ancestor)
            return true;
    return false;
}

// The plain lines of an RTF snippet, read by a rich editor of its own.
std::vector<std::string> SnippetLines(const std::string& Rtf)
{
    // A headless host lets the rich editor parse RTF without a window; it is detached again before
    // both go out of scope.
    THeadlessHost host;
    TEasyRichEdit rich;
    rich.SetHost(&host);
    TMemoryStream stream;
    stream.Write(Rtf.data(), static_cast<int64_t>(Rtf.size()));
    stream.Seek(0, TSeekOrigin::soBeginning);
    rich.ImportFromStream(stream, false, TEasyImporterClass::Of<TEasyRtfImporter>("TEasyRtfImporter"));
    std::vector<std::string> lines;
    for (int i = 0; i < rich.Lines().Count(); ++i)
        lines.push_back(rich.Lines()[i]);
    rich.SetHost(nullptr);
    // The text without its final line break.
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

// Plain text as an RTF snippet, written as an editor's selection is, so that every reader of
// snippets (text and rich views, the Edit text dialog) takes it alike.
std::string PlainTextToRtf(const std::string& Text)
{
    THeadlessHost host;
    TEasyEdit edit;
    edit.SetHost(&host);
    // The whole text is selected because the export below writes only the selection.
    edit.Lines().SetText(Text);
    edit.SelectAll();
    TMemoryStream stream;
    edit.ExportToStream(stream, true, TEasyExporterClass::Of<TEasyRtfExporter>("TEasyRtfExporter"));
    edit.SetHost(nullptr);
    return stream.DataString();
}

} // namespace

TClipTextTree::TClipTextTree(QWidget* Parent) : QTreeWidget(Parent)
{
    setHeaderHidden(true);
    setIndentation(19);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // Move is the default inside the tree; drags from editors and workbooks are switched to copy
    // in dragMoveEvent.
    setDefaultDropAction(Qt::MoveAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Only the edit key starts in-place renaming; a double click goes to the insert handler
    // instead.
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    GuardedConnect(this, &QTreeWidget::currentItemChanged, this, [this] { UpdateActions(); });
    GuardedConnect(this, &QTreeWidget::itemDoubleClicked, this, [this] { InsertTextToEditor(); });
    // itemChanged also fires for data set by code, so no save happens while FLoading is set during
    // building.
    GuardedConnect(this, &QTreeWidget::itemChanged, this, [this] {
        // A name edited in place.
        if (!FLoading)
            SaveToFile();
    });
}

int TClipTextTree::ImageIndex(const QTreeWidgetItem* Item)
{
    // -1 for no item, so callers may pass currentItem() unchecked.
    return Item ? Item->data(0, RoleImage).toInt() : -1;
}

std::string TClipTextTree::Content(const QTreeWidgetItem* Item)
{
    return Item ? FromBytes(Item->data(0, RoleContent).toByteArray()) : std::string();
}

void TClipTextTree::SetContent(QTreeWidgetItem* Item, const std::string& Content)
{
    Item->setData(0, RoleContent, ToBytes(Content));
}

QTreeWidgetItem* TClipTextTree::NewItem(const std::string& Name, int Image)
{
    // FLoading is set while the item is filled and then put back to its earlier value, so a call
    // from SetRecords, which already set it, leaves it set.
    const bool loading = std::exchange(FLoading, true);
    auto* item = new QTreeWidgetItem;
    item->setText(0, ToQString(Name));
    item->setData(0, RoleImage, Image);
    item->setData(0, RoleReserved, 0);
    // Any image other than the group image gets the text icon from the desktop theme.
    item->setIcon(0, QIcon::fromTheme(Image == ClipTextGroupImage ? QStringLiteral("folder")
                                                                   : QStringLiteral("text-x-generic")));
    // Every item, group or snippet, accepts drops; MoveItem decides where a drop on a snippet
    // lands.
    item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    FLoading = loading;
    return item;
}

// ---- file -----------------------------------------------------------------------------------------

std::vector<TClipTextRecord> TClipTextTree::Records() const
{
    std::vector<QTreeWidgetItem*> items;
    for (int i = 0; i < topLevelItemCount(); ++i)
        Walk(topLevelItem(i), items);
    std::vector<TClipTextRecord> records;
    for (QTreeWidgetItem* item : items) {
        TClipTextRecord r;
        if (item->parent())
            r.Parent = static_cast<int>(std::find(items.begin(), items.end(), item->parent()) - items.begin());
        r.Name = FromQString(item->text(0));
        r.ImageIndex = ImageIndex(item);
        r.Reserved = item->data(0, RoleReserved).toInt();
        r.ReservedText = FromBytes(item->data(0, RoleReservedText).toByteArray());
        r.Content = Content(item);
        records.push_back(std::move(r));
    }
    return records;
}

void TClipTextTree::SetRecords(const std::vector<TClipTextRecord>& Records)
{
    const bool loading = std::exchange(FLoading, true);
    clear();
    std::vector<QTreeWidgetItem*> items;
    for (const TClipTextRecord& r : Records) {
        QTreeWidgetItem* item = NewItem(r.Name, r.ImageIndex);
        item->setData(0, RoleReserved, r.Reserved);
        item->setData(0, RoleReservedText, ToBytes(r.ReservedText));
        SetContent(item, r.Content);
        // A parent index that names no earlier record puts the item at the top level rather than
        // dropping it.
        if (r.Parent >= 0 && r.Parent < static_cast<int>(items.size()))
            items[static_cast<size_t>(r.Parent)]->addChild(item);
        else
            addTopLevelItem(item);
        items.push_back(item);
    }
    FLoading = loading;
    UpdateActions();
}

void TClipTextTree::LoadFromFile()
{
    std::error_code ec;
    // No file name, or no file yet, leaves the tree as it is and reports nothing.
    if (FFileName.empty() || !std::filesystem::is_regular_file(FFileName, ec))
        return;
    const std::string bytes = LoadFileBytes(FFileName);
    const TClipTextFile file = ParseClipText(bytes);
    SetRecords(file.Records);
    if (file.BadLines > 0) {
        // The next save would drop the unreadable lines: the original is kept first.
        SafeSaveFile(FFileName + ".bak", bytes);
        ShowMessage("Clip Text file has unreadable lines; a copy was kept in " + ExtractFileName(FFileName) + ".bak");
    }
}

void TClipTextTree::SaveToFile()
{
    if (FFileName.empty())
        return;
    // The whole tree is written again on every save.
    SafeSaveFile(FFileName, FormatClipText(Records()));
}

void TClipTextTree::Changed()
{
    // Commands are updated before the save, so the enabled state matches the tree even if saving
    // reports a problem.
    UpdateActions();
    SaveToFile();
}

// ---- commands ---------------------------------------------------------------------------------------

void TClipTextTree::UpdateActions()
{
    if (!FMain)
        return;
    TMainWindowHost& h = FMain->Host();
    QTreeWidgetItem* item = currentItem();
    const bool group = item && IsGroup(item);
    // A child group can be added at the top level with nothing selected, or under a group; a
    // selected snippet disables it.
    h.SetActionEnabled("ClipTextAddChildGroup", !item || group);
    h.SetActionEnabled("ClipTextEditText", item && !group);
    h.SetActionEnabled("ClipTextDeleteItem", item != nullptr);
    h.SetActionEnabled("ClipTextRenameItem", item != nullptr);
}

void TClipTextTree::StartEditing(QTreeWidgetItem* Item)
{
    scrollToItem(Item);
    setCurrentItem(Item);
    // In-place editing starts only while the tree is shown; a hidden panel still gets the new item
    // selected.
    if (isVisible())
        editItem(Item, 0);
}

void TClipTextTree::AddSnippet(const std::string& Rtf)
{
    QTreeWidgetItem* item = NewItem("NewText", ClipTextSnippetImage);
    SetContent(item, RtfToClipContent(Rtf));
    QTreeWidgetItem* selected = currentItem();
    // Placement: nothing selected appends at the top level, a group takes the snippet as its last
    // child, and a snippet gets it appended at the end of its own level.
    if (!selected)
        addTopLevelItem(item);
    else if (IsGroup(selected))
        selected->addChild(item);
    else if (selected->parent())
        selected->parent()->addChild(item);
    else
        addTopLevelItem(item);
    StartEditing(item);
    Changed();
}

void TClipTextTree::AddToMemory(TCustomEasyEdit& Editor)
{
    // Only a stream selection is exported.
    if (Editor.BlockMode() != TEasyBlockMode::bmStream || Editor.IsBlockEmpty()) {
        ShowMessage("No selected text found !");
        return;
    }
    TMemoryStream stream;
    Editor.ExportToStream(stream, true, TEasyExporterClass::Of<TEasyRtfExporter>("TEasyRtfExporter"));
    // An export that yields no bytes is reported like an empty selection.
    if (stream.DataString().empty()) {
        ShowMessage("No selected text found !");
        return;
    }
    AddSnippet(stream.DataString());
}

void TClipTextTree::AddToMemory(TXLSEditorForm& Book)
{
    TsxSSBookSheet* sheet = Book.Book().ActiveSheet();
    std::string text;
    if (sheet) {
        const TRect sel = sheet->SelectionRect();
        // Only the top-left cell of the selection is taken, however many cells are selected.
        text = sheet->GetCellObject(sel.Left, sel.Top)->GetText();
    }
    if (text.empty()) {
        ShowMessage("No selected text found !");
        return;
    }
    // The cell's plain text is turned into RTF so it is stored like a snippet taken from an
    // editor.
    AddSnippet(PlainTextToRtf(text));
}

void TClipTextTree::AddText()
{
    if (!FMain)
        return;
    // An active workbook form takes precedence over the text editor.
    if (TXLSEditorForm* book = FMain->ActiveWorkbookForm())
        AddToMemory(*book);
    else
        AddToMemory(FMain->ActiveEditor(false));
}

void TClipTextTree::InsertSnippet(TCustomEasyEdit& Editor, const std::string& Content)
{
    // The stored comma text becomes RTF lines again before either kind of editor reads it.
    const std::string rtf = ClipContentToRtf(Content);
    if (auto* rich = dynamic_cast<TCustomEasyRichEdit*>(&Editor)) {
        // Rich text keeps the snippet's formatting.
        TMemoryStream stream;
        stream.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
        stream.Seek(0, TSeekOrigin::soBeginning);
        rich->ImportFromStream(stream, true, TEasyImporterClass::Of<TEasyRtfImporter>("TEasyRtfImporter"));
        return;
    }
    // Plain text arrives as a rectangular block at the caret.
    TStringList lines;
    for (const std::string& line : SnippetLines(rtf))
        lines.Add(line);
    // A snippet with no text lines inserts nothing.
    if (lines.Count() == 0)
        return;
    Editor.InsertBlock(lines, 2);
}

void TClipTextTree::InsertSnippet(TXLSEditorForm& Book, const std::string& Content)
{
    TsxSSBookSheet* sheet = Book.Book().ActiveSheet();
    if (!sheet)
        return;
    std::string text;
    // Each snippet line is followed by a LF before the text goes to the top-left cell of the
    // selection.
    for (const std::string& line : SnippetLines(ClipContentToRtf(Content)))
        text += line + "\n";
    // Every CR goes and blanks are trimmed at both ends; line feeds inside stay.
    std::erase(text, '\r');
    text = Trim(text);
    const TRect sel = sheet->SelectionRect();
    sheet->GetCellObject(sel.Left, sel.Top)->SetCellText(text);
    // The book is redrawn before its selection is set again.
    Book.Book().UpdateControl();
    // The cell bar shows the new text.
    Book.sxSpreadSheetBookSetSelection(*sheet);
}

void TClipTextTree::InsertTextToEditor()
{
    QTreeWidgetItem* item = currentItem();
    // Groups carry no text, so nothing is inserted for them.
    if (!FMain || !item || IsGroup(item))
        return;
    if (TXLSEditorForm* book = FMain->ActiveWorkbookForm())
        InsertSnippet(*book, Content(item));
    else
        InsertSnippet(FMain->ActiveEditor(false), Content(item));
}

void TClipTextTree::EditText()
{
    QTreeWidgetItem* item = currentItem();
    if (!item || IsGroup(item))
        return;
    TFormEditText form(window());
    form.SetRtf(ClipContentToRtf(Content(item)));
    // The content is replaced and saved only when the dialog closes with OK; focus returns to the
    // tree either way.
    const int result = Dialogs().ShowModal(form);
    if (result == mrOk) {
        SetContent(item, RtfToClipContent(form.Rtf()));
        Changed();
    }
    setFocus();
}

void TClipTextTree::RenameItem()
{
    if (QTreeWidgetItem* item = currentItem())
        StartEditing(item);
}

void TClipTextTree::DeleteItem()
{
    QTreeWidgetItem* item = currentItem();
    if (!item)
        return;
    if (MessageDlg("Delete selected item ?", TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) == mrYes) {
        // Deleting a tree item also deletes its children, so a group goes with its whole subtree.
        delete item;
        Changed();
    }
    setFocus();
}

void TClipTextTree::AddGroup()
{
    QTreeWidgetItem* item = NewItem("New group", ClipTextGroupImage);
    QTreeWidgetItem* selected = currentItem();
    // A new group goes before the selected item at that item's level, not inside it; with nothing
    // selected it is appended at the top level.
    if (!selected)
        addTopLevelItem(item);
    else if (QTreeWidgetItem* parent = selected->parent())
        parent->insertChild(parent->indexOfChild(selected), item);
    else
        insertTopLevelItem(indexOfTopLevelItem(selected), item);
    StartEditing(item);
    Changed();
}

void TClipTextTree::AddChildGroup()
{
    QTreeWidgetItem* item = NewItem("New group", ClipTextGroupImage);
    // The new group becomes the last child of whatever is current; the command is enabled only for
    // a group or no selection.
    if (QTreeWidgetItem* selected = currentItem())
        selected->addChild(item);
    else
        addTopLevelItem(item);
    StartEditing(item);
    Changed();
}

bool TClipTextTree::MoveItem(QTreeWidgetItem* Item, QTreeWidgetItem* Target)
{
    // Refused: no item, a drop on the item itself, or a drop inside its own subtree, which would
    // make the item its own ancestor; a refusal changes and saves nothing.
    if (!Item || Item == Target || (Target && IsInside(Target, Item)))
        return false;
    // The expansion state is read before the item is taken out and set again once it is placed.
    const bool expanded = Item->isExpanded();
    if (QTreeWidgetItem* parent = Item->parent())
        parent->takeChild(parent->indexOfChild(Item));
    else
        takeTopLevelItem(indexOfTopLevelItem(Item));
    // Placement: no target appends at the top level, a group takes the item as last child, and a
    // snippet gets it inserted just before itself at its level.
    if (!Target)
        addTopLevelItem(Item);
    else if (IsGroup(Target))
        Target->addChild(Item);
    else if (QTreeWidgetItem* parent = Target->parent())
        parent->insertChild(parent->indexOfChild(Target), Item);
    else
        insertTopLevelItem(indexOfTopLevelItem(Target), Item);
    Item->setExpanded(expanded);
    setCurrentItem(Item);
    Changed();
    return true;
}

// ---- drags --------------------------------------------------------------------------------------------

QStringList TClipTextTree::mimeTypes() const { return {QString::fromLatin1(ClipTextMimeType)}; }

// Move within the tree, copy for text arriving from editors and workbooks.
Qt::DropActions TClipTextTree::supportedDropActions() const { return Qt::MoveAction | Qt::CopyAction; }

QMimeData* TClipTextTree::mimeData(const QList<QTreeWidgetItem*>& Items) const
{
    if (Items.isEmpty())
        return nullptr;
    // Only the first item is packed; the tree allows one selected item at a time.
    auto* data = new QMimeData;
    const QTreeWidgetItem* item = Items.first();
    // The payload is the image index, a LF, then the content: a snippet gives "62\n" followed by
    // its comma text.
    data->setData(QString::fromLatin1(ClipTextMimeType),
                  ToBytes(std::to_string(ImageIndex(item)) + "\n" + Content(item)));
    return data;
}

TCustomEasyEdit* TClipTextTree::EditorOfDragSource(QObject* Source) const
{
    auto* host = dynamic_cast<TQtEditorHost*>(Source);
    if (!host)
        return nullptr;
    // The walk up the parents stops at the first editor form, which yields an editor only when the
    // host is one of its three editor hosts.
    for (QObject* p = host->parent(); p; p = p->parent())
        if (auto* form = dynamic_cast<TEditorForm*>(p)) {
            if (host == form->EasyEditHost)
                return form->EasyEdit;
            if (host == form->EasyEditLeftHost)
                return form->EasyEditLeft;
            if (host == form->EasyEditTopHost)
                return form->EasyEditTop;
            return nullptr;
        }
    return nullptr;
}

TXLSEditorForm* TClipTextTree::WorkbookOfDragSource(QObject* Source) const
{
    auto* host = dynamic_cast<TQtEditorHost*>(Source);
    if (!host)
        return nullptr;
    // Only the spreadsheet host of the nearest workbook form counts; any other host under that
    // form gives null.
    for (QObject* p = host->parent(); p; p = p->parent())
        if (auto* form = dynamic_cast<TXLSEditorForm*>(p))
            return host == form->sxSpreadSheetBookHost ? form : nullptr;
    return nullptr;
}

void TClipTextTree::dragEnterEvent(QDragEnterEvent* Event)
{
    // Entering uses the same acceptance test as moving.
    dragMoveEvent(Event);
}

void TClipTextTree::dragMoveEvent(QDragMoveEvent* Event)
{
    QObject* source = Event->source();
    if (source == this || EditorOfDragSource(source) || WorkbookOfDragSource(source)) {
        // A text leaves its editor or workbook as a copy.
        Event->setDropAction(source == this ? Qt::MoveAction : Qt::CopyAction);
        Event->accept();
        return;
    }
    // Drags from anywhere else are ignored, even when they carry text.
    Event->ignore();
}

bool TClipTextTree::DropFrom(QObject* Source, const QPoint& At)
{
    if (Source == this) {
        // The dragged item is taken as the current item; the target is the item under the drop
        // point, or none over empty space. True is returned whether or not the move was allowed.
        MoveItem(currentItem(), itemAt(At));
        return true;
    }
    if (TCustomEasyEdit* editor = EditorOfDragSource(Source)) {
        // The text is read again from the editor's selection rather than from the drag data.
        AddToMemory(*editor);
        return true;
    }
    if (TXLSEditorForm* book = WorkbookOfDragSource(Source)) {
        AddToMemory(*book);
        return true;
    }
    return false;
}

void TClipTextTree::dropEvent(QDropEvent* Event)
{
    Guard([&] {
        if (!DropFrom(Event->source(), Event->position().toPoint())) {
            Event->ignore();
            return;
        }
        // A move is done here, so the view must not remove the item again: every drop is a copy to Qt.
        Event->setDropAction(Qt::CopyAction);
        Event->accept();
    });
}

void TClipTextTree::mousePressEvent(QMouseEvent* Event)
{
    // The base handler is skipped for the right button, so it neither starts a drag nor changes
    // the selection itself.
    if (Event->button() == Qt::RightButton) {
        // The right button selects the item under the mouse and opens the panel's popup.
        if (QTreeWidgetItem* item = itemAt(Event->position().toPoint()))
            setCurrentItem(item);
        if (FMain)
            if (QMenu* popup = FMain->Host().Menu("uiBarPopupMenuClipText"))
                popup->popup(Event->globalPosition().toPoint());
        return;
    }
    QTreeWidget::mousePressEvent(Event);
}

// ---- drops onto text views ----------------------------------------------------------------------------

TClipTextDropFilter::TClipTextDropFilter(TClipTextTree& Tree, TCustomEasyEdit& Editor, QObject* Parent)
    : QObject(Parent), FTree(Tree), FEditor(Editor)
{
}

bool TClipTextDropFilter::eventFilter(QObject* Watched, QEvent* Event)
{
    const QEvent::Type type = Event->type();
    // Every other event goes to the default filter untouched.
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(Watched, Event);
    // The cast holds for all three types, as Qt's drag enter and drag move events derive from
    // QDropEvent.
    auto* drop = static_cast<QDropEvent*>(Event);
    // Only snippets of our own tree.
    if (drop->source() != &FTree || !drop->mimeData() || !drop->mimeData()->hasFormat(QString::fromLatin1(ClipTextMimeType)))
        return QObject::eventFilter(Watched, Event);
    bool handled = true;
    Guard([&] {
        const QPoint p = drop->position().toPoint();
        TPoint pos;
        // The caret follows the mouse throughout the drag, so the snippet lands where the caret
        // was last shown.
        FEditor.ClientToTextPos(TPoint{p.x(), p.y()}, 0, pos);
        FEditor.SetCaretPos(pos);
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        if (type != QEvent::Drop)
            return;
        const std::string bytes = FromBytes(drop->mimeData()->data(QString::fromLatin1(ClipTextMimeType)));
        const size_t lf = bytes.find('\n');
        // The payload's first line must equal the snippet image number.
        if (lf == std::string::npos || bytes.substr(0, lf) != std::to_string(ClipTextSnippetImage))
            return;  // a group carries no text
        FTree.InsertSnippet(FEditor, bytes.substr(lf + 1));
    });
    // Every tree snippet drag that reaches here is consumed, so the editor's own drag handling
    // never sees it.
    return handled;
}

} // namespace pendrel

// The Qt list host (an owner-drawn list view) and the frameless stay-on-top popup window.
#include "platform/qt/QtPopupWindow.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/Graphics.h"
#include "platform/Guard.h"
#include "platform/qt/QtEditorHost.h"
#include "platform/qt/QtGraphics.h"
#include "platform/qt/QtKeys.h"

namespace pendrel {

namespace {

// A list model that carries nothing but a row count. data returns an empty value for every role,
// so everything a row shows is drawn by TRowDelegate through the host's OnDrawItem.
class TRowModel : public QAbstractListModel {
public:
    int Rows = 0;
    // Only the invisible root has rows; a valid parent index gets 0, which keeps the model a flat
    // list.
    int rowCount(const QModelIndex& Parent) const override { return Parent.isValid() ? 0 : Rows; }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    // Wraps the change in begin/endResetModel so that attached views drop their current index and
    // lay out again; the view's signals fire inside this call.
    void Reset(int Count)
    {
        beginResetModel();
        Rows = Count;
        endResetModel();
    }
};

class TQtListHost;

// Paints each row through the host's OnDrawItem and takes each row's height from the host's item
// height.
class TRowDelegate : public QStyledItemDelegate {
public:
    explicit TRowDelegate(TQtListHost& Host) : FHost(Host) {}
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex&) const override;

private:
    TQtListHost& FHost;
};

// IListHost over a QListView, which may start with a null parent and then stay top-level until
// SetParent.
class TQtListHost : public IListHost {
public:
    explicit TQtListHost(QWidget* Parent) : FView(new QListView(Parent))
    {
        FView->setModel(&FModel);
        FView->setItemDelegate(new TRowDelegate(*this));
        // All rows share one size, so the view can take one row's sizeHint for all of them.
        FView->setUniformItemSizes(true);
        FView->setSelectionMode(QAbstractItemView::SingleSelection);
        FView->setEditTriggers(QAbstractItemView::NoEditTriggers);
        FView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        FView->setFrameShape(QFrame::NoFrame);
        // The handler is copied before the call so that it stays valid even if the call replaces
        // or clears OnDblClick.
        QObject::connect(FView, &QListView::doubleClicked, FView, [this](const QModelIndex&) {
            auto handler = OnDblClick;
            if (handler)
                Guard([&] { handler(); });
        });
        // currentChanged also fires for changes the host makes itself; FSetting keeps those from
        // reaching OnClick, so OnClick reports only user moves.
        QObject::connect(FView->selectionModel(), &QItemSelectionModel::currentChanged, FView,
                         [this](const QModelIndex&, const QModelIndex&) {
                             auto handler = OnClick;
                             if (handler && !FSetting)
                                 Guard([&] { handler(); });
                         });
    }
    // A view with a parent is deleted by that parent. The QPointer reads null once the view is
    // gone, so the view is deleted here only when it is still alive and has no parent.
    ~TQtListHost() override
    {
        if (FView && !FView->parent())
            delete FView.data();
    }
    void SetCount(int Value) override
    {
        // Resetting the model can clear the current index and emit currentChanged, which must not
        // reach OnClick. Negative counts become 0.
        FSetting = true;
        FModel.Reset(std::max(0, Value));
        FSetting = false;
    }
    bool Focused() const override { return FView->hasFocus(); }
    int Count() const override { return FModel.Rows; }
    // Returns -1 when no row is current.
    int ItemIndex() const override { return FView->currentIndex().isValid() ? FView->currentIndex().row() : -1; }
    void SetItemIndex(int Value) override
    {
        FSetting = true;
        // An out-of-range value, such as -1 or Count, clears the current row. Otherwise the row is
        // made current and scrolled into view, and neither case raises OnClick.
        if (Value < 0 || Value >= FModel.Rows) {
            FView->setCurrentIndex({});
        } else {
            const QModelIndex i = FModel.index(Value);
            FView->setCurrentIndex(i);
            FView->scrollTo(i);
        }
        FSetting = false;
    }
    void SetItemHeight(int Value) override
    {
        // The height is at least 1 pixel. doItemsLayout makes the view ask sizeHint again, and
        // sizeHint reads FItemHeight.
        FItemHeight = std::max(1, Value);
        FView->doItemsLayout();
    }
    int ItemHeight() const { return FItemHeight; }
    void* Parent() const override { return FView->parentWidget(); }
    void SetParent(void* Value) override
    {
        // setParent hides a widget, so the earlier visibility is read first and restored. A null
        // new parent always leaves the view hidden.
        const bool shown = FView->isVisibleTo(FView->parentWidget());
        FView->setParent(static_cast<QWidget*>(Value));
        FView->setVisible(shown && Value);
    }
    bool Visible() const override { return !FView->isHidden(); }
    void SetVisible(bool Value) override { FView->setVisible(Value); }
    TRect Bounds() const override
    {
        const QRect r = FView->geometry();
        // TRect takes an exclusive right and bottom. A view at x 10 with width 100 gives Right
        // 110, where QRect::right() would give 109.
        return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    void SetBounds(const TRect& R) override { FView->setGeometry(R.Left, R.Top, R.Width(), R.Height()); }
    QListView* View() { return FView; }

private:
    // The destructor deletes a parentless view in its body, while this model still exists.
    TRowModel FModel;
    QPointer<QListView> FView;
    // The row height in pixels, read by TRowDelegate::sizeHint.
    int FItemHeight = 16;
    // Set only while SetCount or SetItemIndex change the model or the current row.
    bool FSetting = false;
};

void TRowDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const
{
    const bool selected = Option.state & QStyle::State_Selected;
    const QPalette& pal = Option.palette;
    // Save and restore keep painter changes made by OnDrawItem from leaking into the next row.
    Painter->save();
    Painter->fillRect(Option.rect, selected ? pal.highlight() : pal.base());
    const QRect r = Option.rect;
    Guard([&] {
        auto canvas = CreateCanvas(*Painter);
        // Packs red into the low byte, then green, then blue. The colour (0x12, 0x34, 0x56)
        // becomes 0x563412.
        auto colour = [](const QColor& C) { return static_cast<TColor>(C.red() | (C.green() << 8) | (C.blue() << 16)); };
        // The row's background and text in the palette's list colours.
        const TColor back = colour((selected ? pal.highlight() : pal.base()).color());
        canvas->Brush().SetColor(back);
        canvas->SetBkColor(back);
        const TColor text = colour((selected ? pal.highlightedText() : pal.text()).color());
        canvas->Font().SetColor(text);
        canvas->SetTextColor(text);
        // The rectangle starts 2 pixels in from the left, and its right and bottom are exclusive.
        // A row at x 0 with width 100 gives Left 2 and Right 100.
        if (FHost.OnDrawItem)
            FHost.OnDrawItem(*canvas, Index.row(), {r.left() + 2, r.top(), r.right() + 1, r.bottom() + 1}, selected);
    });
    Painter->restore();
}

QSize TRowDelegate::sizeHint(const QStyleOptionViewItem& Option, const QModelIndex&) const
{
    return {Option.rect.width(), FHost.ItemHeight()};
}

class TQtPopupWindow;

// The top-level frameless window that stays on top and holds the adopted list view in a vertical
// layout with no margins.
class TPopupFrame : public QFrame {
public:
    TPopupFrame(TQtPopupWindow& Owner, QWidget* OwnerWindow)
        : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FOwner(Owner),
          FOwnerWindow(OwnerWindow)
    {
        // Showing the frame is allowed to activate it, so that the list inside can take keyboard
        // focus.
        setAttribute(Qt::WA_ShowWithoutActivating, false);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    // True while the owning TQtPopupWindow shows or hides the frame itself, so that hideEvent
    // raises OnHidden only for hides it did not make.
    bool Programmatic = false;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    TQtPopupWindow& FOwner;
    QPointer<QWidget> FOwnerWindow;
};

class TQtPopupWindow : public IPopupWindow {
public:
    // The owner's top-level window, not the widget itself, is kept, because changeEvent compares
    // it with the application's active window.
    explicit TQtPopupWindow(QWidget* Owner) : FFrame(new TPopupFrame(*this, Owner ? Owner->window() : nullptr)) {}
    ~TQtPopupWindow() override
    {
        if (FFrame) {
            // Programmatic stays set, so this hide raises no OnHidden. deleteLater defers the
            // deletion until control returns to the event loop.
            FFrame->Programmatic = true;
            FFrame->hide();
            FFrame->deleteLater();
        }
    }
    void SetSizeable(bool Value) override
    {
        // A sizeable popup gets a raised 3-pixel panel; otherwise it gets a plain 1-pixel box.
        FFrame->setFrameStyle(Value ? (QFrame::Panel | QFrame::Raised) : (QFrame::Box | QFrame::Plain));
        FFrame->setLineWidth(Value ? 3 : 1);
    }
    void Adopt(IListHost& List) override
    {
        // Only a TQtListHost can be adopted, and anything else is ignored. The frame is installed
        // as the view's event filter so that key presses on the list reach
        // TPopupFrame::eventFilter. FList is only a reference and is not owned.
        auto* host = dynamic_cast<TQtListHost*>(&List);
        if (!host)
            return;
        List.SetParent(FFrame.data());
        FFrame->layout()->addWidget(host->View());
        host->View()->installEventFilter(FFrame);
        FList = host;
    }
    void SetClientSize(int Width, int Height) override
    {
        // The frame's own lines lie inside the window: the list gets the whole size asked.
        const int f = FFrame->frameWidth();
        // With a frame width of 3, asking for 200 by 100 resizes the window to 206 by 106.
        FFrame->resize(Width + 2 * f, Height + 2 * f);
    }
    void ShowAt(TPoint P) override
    {
        FFrame->move(P.X, P.Y);
        SetWindowShown(true);
        FFrame->raise();
        // The frame is activated and the list focused so that keys go to the list and through the
        // frame's filter.
        FFrame->activateWindow();
        if (FList)
            FList->View()->setFocus();
    }
    void SetWindowShown(bool Value) override
    {
        // Programmatic is set only around setVisible, whose hideEvent runs inside that call.
        FFrame->Programmatic = true;
        FFrame->setVisible(Value);
        FFrame->Programmatic = false;
    }
    bool WindowShown() const override { return FFrame && FFrame->isVisible(); }
    void CancelMode() override
    {
        // Releases whatever widget holds the mouse grab, whether or not it belongs to this popup.
        if (QWidget* g = QWidget::mouseGrabber())
            g->releaseMouse();
    }
    void* Handle() const override { return static_cast<QWidget*>(FFrame.data()); }
    TQtListHost* List() { return FList; }

private:
    QPointer<TPopupFrame> FFrame;
    TQtListHost* FList = nullptr;
};

// Only key presses are handled here. OnKeyDown decides whether a key press is consumed, and typed
// text is then handed to the list's OnKeyPress.
bool TPopupFrame::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() != QEvent::KeyPress)
        return QFrame::eventFilter(Watched, Event);
    auto* key = static_cast<QKeyEvent*>(Event);
    const TVirtualKey vk = KeyEventToVirtualKey(*key);
    bool consumed = false;
    QPointer<TPopupFrame> alive(this);
    // The list is read before the callback, which may run arbitrary code.
    TQtListHost* list = FOwner.List();
    Guard([&] {
        if (vk.Key && FOwner.OnKeyDown)
            consumed = FOwner.OnKeyDown(vk.Key, vk.Shift);
    });
    // If OnKeyDown destroyed the frame, nothing of it is touched again, and the key is reported as
    // handled.
    if (!alive)
        return true;
    // Typed text goes to the list's owner whether or not the key was taken.
    if (const auto c = TypedChar(*key); c && *c >= 32 && list && list->OnKeyPress) {
        auto handler = list->OnKeyPress;
        Guard([&] { handler(static_cast<char>(*c)); });
        return true;
    }
    return consumed;
}

void TPopupFrame::changeEvent(QEvent* Event)
{
    QFrame::changeEvent(Event);
    // Acts only when the visible frame loses activation, and passes whether the window now active
    // is the owner's top-level window.
    if (Event->type() != QEvent::ActivationChange || isActiveWindow() || !isVisible())
        return;
    QWidget* active = QApplication::activeWindow();
    const bool ownerActivated = active && active == FOwnerWindow;
    Guard([&] {
        if (FOwner.OnDeactivate)
            FOwner.OnDeactivate(ownerActivated);
    });
}

void TPopupFrame::hideEvent(QHideEvent* Event)
{
    QFrame::hideEvent(Event);
    // Hides made by the window system or the user raise OnHidden; hides made by this code do not.
    if (Programmatic)
        return;
    Guard([&] {
        if (FOwner.OnHidden)
            FOwner.OnHidden();
    });
}

// Watches an owner's top-level window: activation, showing, hiding and minimising.
class TOwnerWatcher : public QObject {
public:
    // Installs itself as an event filter on the window. The QPointer lets the destructor skip the
    // removal when the window is already gone.
    TOwnerWatcher(IOwnerWatch& Watch, QWidget* Window) : FWatch(Watch), FWindow(Window)
    {
        if (Window)
            Window->installEventFilter(this);
    }
    ~TOwnerWatcher() override
    {
        if (FWindow)
            FWindow->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        // Only events of the watched window itself are looked at.
        if (Watched != FWindow)
            return false;
        switch (Event->type()) {
        case QEvent::ActivationChange:
            if (FWindow->isActiveWindow())
                Report([this] {
                    // Gaining activation is reported at once, with no other window.
                    if (FWatch.OnActivate)
                        FWatch.OnActivate(true, nullptr);
                });
            else {
                // The window taking over is known once the switch is done.
                QPointer<TOwnerWatcher> self(this);
                // At ActivationChange time the new active window may not be known yet, so the
                // report waits one event loop turn. It is dropped if the watcher or window is gone
                // or the window became active again; the window passed on may be null.
                QTimer::singleShot(0, this, [this, self] {
                    if (!self || !FWindow || FWindow->isActiveWindow())
                        return;
                    QWidget* other = QApplication::activeWindow();
                    Report([&] {
                        if (FWatch.OnActivate)
                            FWatch.OnActivate(false, other);
                    });
                });
            }
            break;
        case QEvent::WindowStateChange:
        case QEvent::Show:
        case QEvent::Hide:
            Report([this] {
                if (FWatch.OnShownChanged)
                    FWatch.OnShownChanged(FWindow->isVisible() && !FWindow->isMinimized());
            });
            break;
        default:
            break;
        }
        // The filter never consumes the window's events.
        return false;
    }

private:
    template <class F>
    void Report(F&& Call)
    {
        // Every callback into IOwnerWatch is run through Guard.
        Guard(std::forward<F>(Call));
    }
    IOwnerWatch& FWatch;
    QPointer<QWidget> FWindow;
};

class TQtOwnerWatch : public IOwnerWatch {
public:
    // The watcher only stores the reference to *this, so passing it during construction is sound.
    explicit TQtOwnerWatch(QWidget* Window) : FWatcher(*this, Window) {}

private:
    TOwnerWatcher FWatcher;
};

// A popup window holding one of our controls' windows; Qt closes it on an outside click or Escape.
class TQtHostPopupWidget : public QFrame {
public:
    std::function<void()> OnHide;
    // Qt::Popup makes this a popup window of the owner that Qt hides on an outside click or
    // Escape, which in turn raises OnHide.
    explicit TQtHostPopupWidget(QWidget* Owner) : QFrame(Owner, Qt::Popup)
    {
        setFrameShape(QFrame::Panel);
        setFrameShadow(QFrame::Raised);
        setLineWidth(1);
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Button);
    }

protected:
    void hideEvent(QHideEvent* Event) override
    {
        QFrame::hideEvent(Event);
        if (OnHide)
            OnHide();
    }
};

class TQtHostPopup : public IHostPopup {
public:
    explicit TQtHostPopup(QWidget* Owner) : FWidget(new TQtHostPopupWidget(Owner))
    {
        FHost = new TQtEditorHost(FWidget);
        // The handler is copied before the call so that it stays valid even if the call replaces
        // OnClosed.
        FWidget->OnHide = [this] {
            auto handler = OnClosed;
            if (handler)
                Guard([&] { handler(); });
        };
    }
    ~TQtHostPopup() override
    {
        if (FWidget) {
            // OnHide is cleared first, so the hide that happens during deletion does not call back
            // into this object while it is being destroyed.
            FWidget->OnHide = nullptr;
            delete FWidget.data();
        }
    }
    IEditorHost& Host() override { return *FHost; }
    void SetHostBounds(const TRect& R) override { FHost->setGeometry(R.Left, R.Top, R.Width(), R.Height()); }
    void SetClientSize(int Width, int Height) override { FWidget->resize(Width, Height); }
    TSize ClientSize() const override { return {FWidget->width(), FWidget->height()}; }
    void SetAnchor(const TRect& ScreenRect) override { FAnchor = ScreenRect; }
    void Show() override
    {
        // Opens below the anchor. If it would pass the bottom of the screen's available area, it
        // opens above the anchor instead, and x is clamped so the right edge stays on screen; the
        // left edge wins when the popup is wider than the area. With an area 0..1919, a width of
        // 300 and an anchor at 1800, x becomes 1620. With no screen at the point, the popup is
        // placed unchanged.
        QPoint at(FAnchor.Left, FAnchor.Bottom);
        if (QScreen* screen = QGuiApplication::screenAt(at)) {
            const QRect area = screen->availableGeometry();
            if (at.y() + FWidget->height() > area.bottom() + 1)
                at.setY(FAnchor.Top - FWidget->height());
            at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - FWidget->width())));
        }
        FWidget->move(at);
        FWidget->show();
        FHost->setFocus(Qt::PopupFocusReason);
    }
    // Hiding raises OnHide and from it OnClosed, whether closed here or by Qt.
    void Close() override { FWidget->hide(); }
    bool Shown() const override { return FWidget && FWidget->isVisible(); }

private:
    QPointer<TQtHostPopupWidget> FWidget;
    TQtEditorHost* FHost = nullptr;
    TRect FAnchor;
};

} // namespace

// Every creator casts the platform's void* to QWidget*, and OwnerWindow maps a null owner to null.
void InstallQtPopupWindows()
{
    TPopupWindowFactory f;
    f.CreateListHost = [](void* Parent) -> std::unique_ptr<IListHost> {
        return std::make_unique<TQtListHost>(static_cast<QWidget*>(Parent));
    };
    f.CreatePopupWindow = [](void* Owner) -> std::unique_ptr<IPopupWindow> {
        return std::make_unique<TQtPopupWindow>(static_cast<QWidget*>(Owner));
    };
    f.OwnerWindow = [](void* Owner) -> void* { return Owner ? static_cast<QWidget*>(Owner)->window() : nullptr; };
    f.CreateOwnerWatch = [](void* Window) -> std::unique_ptr<IOwnerWatch> {
        return std::make_unique<TQtOwnerWatch>(static_cast<QWidget*>(Window));
    };
    f.CreateHostPopup = [](void* Owner) -> std::unique_ptr<IHostPopup> {
        return std::make_unique<TQtHostPopup>(static_cast<QWidget*>(Owner));
    };
    SetPopupWindowFactory(std::move(f));
}

} // namespace pendrel

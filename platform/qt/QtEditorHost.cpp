// The Qt window of our controls: a widget with two scroll bars, a caret, timers by id and keyboard routing.
#include "platform/qt/QtEditorHost.h"
#include "platform/qt/QtMemoEdit.h"

#include <QStyle>

#include <QApplication>
#include <QBackingStore>
#include <QPaintEngine>
#include <QBitmap>
#include <QContextMenuEvent>
#include <QCursor>
#include <QImage>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QStyleHints>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include <algorithm>

#include "platform/Cp1252.h"
#include "platform/Graphics.h"
#include "platform/Guard.h"
#include "platform/qt/QtGraphics.h"
#include "platform/qt/QtGuard.h"
#include "platform/qt/QtKeys.h"
#include "platform/qt/QtText.h"
#include "platform/Cursors.h"

namespace pendrel {

namespace {

// TRect keeps edges with Right and Bottom exclusive, while QRect takes an origin and a size. For
// example {10, 20, 30, 50} becomes QRect(10, 20, 20, 30). The reverse conversions in this file use
// left() + width() rather than QRect::right(), because right() is one pixel short of the exclusive
// edge.
QRect ToQRect(const TRect& R) { return QRect(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top); }

// Several cursor numbers share one Qt shape, for example the hourglass and the SQL wait cursor.
// Any number not listed, crDefault included, falls back to the arrow.
Qt::CursorShape ShapeOf(TCursor C)
{
    switch (C) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass:
    case crSQLWait: return Qt::WaitCursor;
    case crDrag:
    case crMultiDrag: return Qt::DragCopyCursor;
    case crNoDrop:
    case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint:
    case crUrlHand: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

// Each row is one 32-bit word with the leftmost pixel in its most significant bit: x = 0 reads bit
// 31 and x = 31 reads bit 0, so a row of 0x80000001 sets only the two edge pixels. A set bit
// becomes colour index 1 (black), which is a set pixel of the bitmap.
QBitmap BitsToBitmap(const std::array<uint32_t, 32>& Rows)
{
    QImage Image(32, 32, QImage::Format_Mono);
    Image.setColorCount(2);
    Image.setColor(0, qRgb(255, 255, 255));
    Image.setColor(1, qRgb(0, 0, 0));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            Image.setPixel(x, y, (Rows[y] >> (31 - x)) & 1u);
    return QBitmap::fromImage(Image);
}

// A registered numbered cursor as its image, else the system shape of the number.
QCursor CursorOf(TCursor C)
{
    // FindCursor answers null for numbers nobody registered; those get the system shape.
    if (const TCursorImage* Own = FindCursor(C))
        return QCursor(BitsToBitmap(Own->Image), BitsToBitmap(Own->Mask), Own->HotX, Own->HotY);
    return QCursor(ShapeOf(C));
}

// Any button other than right or middle, including extra buttons and none at all, is reported as
// the left button.
TMouseButton ButtonOf(Qt::MouseButton B)
{
    if (B == Qt::RightButton)
        return TMouseButton::mbRight;
    if (B == Qt::MiddleButton)
        return TMouseButton::mbMiddle;
    return TMouseButton::mbLeft;
}

// The keyboard modifiers are combined with the buttons held at the time of the event. For a press
// this set already includes the new button; for a release it no longer holds the released one.
TShiftState MouseShift(const QMouseEvent& E)
{
    TShiftState s = ShiftStateOf(E.modifiers());
    if (E.buttons() & Qt::LeftButton)
        s.Include(ssLeft);
    if (E.buttons() & Qt::RightButton)
        s.Include(ssRight);
    if (E.buttons() & Qt::MiddleButton)
        s.Include(ssMiddle);
    return s;
}

// A scroll bar that keeps its last picture while the mouse is away from it: a window painted again
// whole (an exposure, a full repaint) then copies the bar instead of having the style draw it anew.
class TKeptScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;
    // Only the bars of a window that keeps its picture keep theirs.
    void SetKept(bool On)
    {
        // Switching either way drops the picture, so the next paint is drawn by the style and not
        // taken from an image made under the other mode.
        FKept = On;
        FPicture = QImage();
    }

protected:
    void paintEvent(QPaintEvent* Event) override
    {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        // All parts are drawn and none is marked active, so the kept picture shows a resting bar
        // whichever part was last clicked.
        opt.subControls = QStyle::SC_All;
        opt.activeSubControls = QStyle::SC_None;
        // Hovered or pressed parts are the style's to track: those paints are never kept.
        if (!FKept || underMouse() || isSliderDown() || (opt.state & QStyle::State_MouseOver)) {
            // Dropping the picture here makes the first paint after the hover ends draw afresh,
            // rather than reuse an image made before it.
            FPicture = QImage();
            QScrollBar::paintEvent(Event);
            return;
        }
        const qreal dpr = devicePixelRatioF();
        // The key gathers every input of the style's drawing. Any change, such as a scroll moving
        // the slider from 10 to 11 or a new palette, fails the comparison and forces a redraw.
        const TKey key{opt.rect,          opt.minimum,   opt.maximum,
                       opt.sliderPosition, opt.pageStep, opt.singleStep,
                       static_cast<int>(opt.state), opt.upsideDown, opt.palette.cacheKey(),
                       style(),           dpr,           opt.direction};
        if (FPicture.isNull() || !(key == FKey)) {
            // The image is sized in device pixels, so a 16x200 bar at ratio 1.5 gets 24x300.
            // Setting the ratio lets the painter keep using logical coordinates.
            FPicture = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
            FPicture.setDevicePixelRatio(dpr);
            // The style may leave pixels untouched, so the image starts transparent instead of
            // holding whatever memory it got.
            FPicture.fill(Qt::transparent);
            QPainter pp(&FPicture);
            style()->drawComplexControl(QStyle::CC_ScrollBar, &opt, &pp, this);
            FKey = key;
        }
        QPainter p(this);
        // Only the requested region is copied, even though the picture covers the whole bar.
        p.setClipRegion(Event->region());
        p.drawImage(QPoint(0, 0), FPicture);
    }
    void changeEvent(QEvent* Event) override
    {
        // Any change event (palette, style, enabled state and so on) drops the picture before the
        // base class handles it.
        FPicture = QImage();
        QScrollBar::changeEvent(Event);
    }

private:
    // The defaulted equality compares member by member; the style is compared by its address.
    struct TKey {
        QRect Rect;
        int Min = 0, Max = 0, Pos = 0, Page = 0, Step = 0, State = 0;
        bool UpsideDown = false;
        qint64 Palette = 0;
        const QStyle* Style = nullptr;
        qreal Dpr = 1;
        Qt::LayoutDirection Direction = Qt::LeftToRight;
        bool operator==(const TKey&) const = default;
    };
    bool FKept = false;
    TKey FKey;
    QImage FPicture;
};

} // namespace

// Watches the paints, moves and resizes of every widget while windows keep their picture: what
// another widget draws over one of them in the same backing store is no longer its picture there.
class TScreenWatch : public QObject {
public:
    // One watcher serves every host that keeps its picture.
    static TScreenWatch& Instance()
    {
        static TScreenWatch* watch = new TScreenWatch;  // lives as long as the process
        return *watch;
    }
    // A host already in the list is not added twice. The application-wide filter is installed as
    // the list goes from empty to one host, so events of every object pass through eventFilter
    // while any host is watched.
    void Add(TQtEditorHost* Host)
    {
        if (std::find(FHosts.begin(), FHosts.end(), Host) != FHosts.end())
            return;
        if (FHosts.empty() && QCoreApplication::instance())
            QCoreApplication::instance()->installEventFilter(this);
        FHosts.push_back(Host);
    }
    // The filter is removed once the last host leaves, so the application stops routing every
    // event through it.
    void Remove(TQtEditorHost* Host)
    {
        std::erase(FHosts, Host);
        if (FHosts.empty() && QCoreApplication::instance())
            QCoreApplication::instance()->removeEventFilter(this);
    }

protected:
    // Only paints, moves, resizes, shows, hides and stacking changes of widgets matter. The filter
    // always answers false, so every event still reaches its target unchanged.
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        const QEvent::Type t = Event->type();
        if (t != QEvent::Paint && t != QEvent::Move && t != QEvent::Resize && t != QEvent::Show &&
            t != QEvent::Hide && t != QEvent::ZOrderChange)
            return false;
        if (!Watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(Watched);
        for (TQtEditorHost* h : FHosts) {
            // A host with nothing recorded on screen has nothing to lose. A host's own paint is
            // skipped because its paintEvent keeps FOnScreen itself.
            if (h->FOnScreen.isEmpty() || (h == w && t == QEvent::Paint))
                continue;
            QWidget* top = h->window();
            // Only widgets of the same top-level window share its backing store.
            if (w->window() != top)
                continue;
            if (t != QEvent::Paint) {
                // A change of geometry or stacking anywhere in the window may cover any part of
                // the host, so the whole record is dropped and the next paint copies everything.
                h->FOnScreen = QRegion();
                continue;
            }
            // This maps the painting widget's coordinates into the host's. With w at (100,40) and
            // the host at (0,30) in the window, the offset is (100,10), so w's rectangle (0,0,5,5)
            // becomes (100,10,5,5) in the host.
            const QPoint offset = w->mapTo(top, QPoint(0, 0)) - h->mapTo(top, QPoint(0, 0));
            // The host's pixels there may now be overwritten, so they are no longer counted as on
            // screen.
            h->FOnScreen -= static_cast<QPaintEvent*>(Event)->region().translated(offset);
        }
        return false;
    }

private:
    std::vector<TQtEditorHost*> FHosts;
};

TQtEditorHost::TQtEditorHost(QWidget* Parent) : QWidget(Parent)
{
    EnsureGuiApplication();
    // Qt does not clear the background before a paint; each paint fills its region itself, either
    // through the client or by copying the kept picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    // Moves without a button pressed also arrive, so MouseMove and the cursor query run while
    // hovering.
    setMouseTracking(true);
    setAcceptDrops(true);
    // Index 0 is always the horizontal bar and index 1 the vertical one, matching FStates and
    // FPlaced.
    FBars[0] = new TKeptScrollBar(Qt::Horizontal, this);
    FBars[1] = new TKeptScrollBar(Qt::Vertical, this);
    for (int i = 0; i < 2; ++i) {
        const TScrollBarKind kind = i == 0 ? TScrollBarKind::sbHorizontal : TScrollBarKind::sbVertical;
        QScrollBar* bar = FBars[i];
        // Bars start hidden with an empty range until SetScrollRange, and they never take the
        // keyboard focus from the host.
        bar->hide();
        bar->setFocusPolicy(Qt::NoFocus);
        bar->setRange(0, 0);
        // The wheel over a bar scrolls the control as over its text.
        bar->installEventFilter(this);
        // Clicks on the arrows and page areas arrive as actions, which BarAction turns into scroll
        // codes.
        GuardedConnect(bar, &QAbstractSlider::actionTriggered, this, [this, kind](int Action) { BarAction(kind, Action); });
        GuardedConnect(bar, &QAbstractSlider::sliderMoved, this, [this, kind](int Pos) {
            // While the thumb is dragged, the position is recorded as the track position and
            // reported with scTrack.
            FStates[kind == TScrollBarKind::sbHorizontal ? 0 : 1].TrackPos = Pos;
            if (FClient)
                FClient->Scroll(kind, TScrollCode::scTrack, Pos);
        });
        GuardedConnect(bar, &QAbstractSlider::sliderReleased, this, [this, kind, bar] {
            if (FClient) {
                // On release the final position goes out first, then the end of the scroll.
                FClient->Scroll(kind, TScrollCode::scPosition, bar->sliderPosition());
                FClient->Scroll(kind, TScrollCode::scEndScroll, 0);
            }
        });
    }
    // The flash time is a whole on-off cycle, so each toggle takes half: 1000 ms gives a 500 ms
    // timer. When the flash time is not positive the interval stays 0, and ShowCaret then never
    // starts blinking.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (flash > 0) {
        FBlink.setInterval(flash / 2);
        GuardedTimeout(&FBlink, this, [this] {
            FCaretOn = !FCaretOn;
            InvalidateCaret();
        });
    }
}

TQtEditorHost::~TQtEditorHost()
{
    // Leaving the watcher keeps its filter from touching a destroyed host.
    if (FKeepPicture)
        TScreenWatch::Instance().Remove(this);
    // The override cursor this host pushed is popped from the application's stack.
    if (FScreenCursor)
        QGuiApplication::restoreOverrideCursor();
    // Docked children belong to whoever created them: they leave with this window, not die with it.
    for (TQtEditorHost* c : FDocked) {
        // Clearing the link keeps the child's own destructor from erasing itself from this host's
        // list.
        c->FDockParent = nullptr;
        c->hide();
        c->setParent(nullptr);
    }
    // A docked child takes itself out of its parent's list, so LayoutDocked never reaches a
    // destroyed window.
    if (FDockParent)
        std::erase(FDockParent->FDocked, this);
}

// The child is a widget of this host, but the caller owns it. It takes no focus, drops or
// input-method text, so the keyboard stays with the parent. A negative thickness counts as 0.
std::unique_ptr<IEditorHost> TQtEditorHost::CreateChildHost(TDockSide Side, int Thickness)
{
    auto child = std::make_unique<TQtEditorHost>(this);
    child->FDockParent = this;
    child->FDockSide = Side;
    child->FDockThickness = std::max(Thickness, 0);
    child->setFocusPolicy(Qt::NoFocus);
    child->setAcceptDrops(false);
    child->setAttribute(Qt::WA_InputMethodEnabled, false);
    FDocked.push_back(child.get());
    LayoutDocked();
    child->show();
    return child;
}

// Both values are clamped at 0, and nothing happens when neither changes. A host that is not
// docked only stores them.
void TQtEditorHost::SetDock(int Thickness, int Offset)
{
    Thickness = std::max(Thickness, 0);
    Offset = std::max(Offset, 0);
    if (Thickness == FDockThickness && Offset == FDockOffset)
        return;
    FDockThickness = Thickness;
    FDockOffset = Offset;
    if (FDockParent)
        FDockParent->LayoutDocked();
}

// Top-docked children stack downward in list order across the client width. Left-docked children
// follow below all of them for the rest of the height. With a 400x300 client and top docks of 20
// and 30, the tops cover y 0 to 50 and a left dock gets 250 rows from y 50. Other sides are not
// placed here.
void TQtEditorHost::LayoutDocked()
{
    const TRect c = ClientRect();
    int top = 0;
    for (TQtEditorHost* d : FDocked)
        if (d->FDockSide == TDockSide::dsTop) {
            const int h = std::min(d->FDockThickness, c.Bottom);
            d->setGeometry(0, top, c.Right, h);
            top += h;
        }
    for (TQtEditorHost* d : FDocked)
        if (d->FDockSide == TDockSide::dsLeft)
            d->setGeometry(d->FDockOffset, top, d->FDockThickness, std::max(c.Bottom - top, 0));
    // Bars the control placed inside the client area stay above the docked windows.
    if (!FDocked.empty())
        for (QScrollBar* b : FBars)
            b->raise();
}

// A negative position means no line and yields an empty rectangle. Otherwise the line is one pixel
// thick across the whole widget.
QRect TQtEditorHost::GuideRect() const
{
    if (FGuidePos < 0)
        return {};
    return FGuideVertical ? QRect(FGuidePos, 0, 1, height()) : QRect(0, FGuidePos, width(), 1);
}

void TQtEditorHost::SetGuideLine(bool Vertical, int Position)
{
    // The old place is taken before the fields change, so the old line is erased by a repaint
    // there.
    const QRect old = GuideRect();
    FGuideVertical = Vertical;
    FGuidePos = Position < 0 ? -1 : Position;
    // Both places are painted again: the client first, the line over it.
    if (!old.isEmpty())
        Invalidate({old.left(), old.top(), old.left() + old.width(), old.top() + old.height()}, false);
    if (const QRect now = GuideRect(); !now.isEmpty())
        Invalidate({now.left(), now.top(), now.left() + now.width(), now.top() + now.height()}, false);
}

std::unique_ptr<IMemoEdit> TQtEditorHost::CreateMemoEdit() { return std::make_unique<TQtMemoEdit>(*this); }

// The call is skipped when no client is attached; otherwise it runs through Guard.
template <class Fn>
void TQtEditorHost::Deliver(Fn&& Call)
{
    if (FClient)
        Guard([&] { Call(*FClient); });
}

// Bars the host lays out itself are taken off the right and bottom edges. For example, 500x300
// with a 16-pixel vertical bar shown gives {0,0,484,300}. isVisibleTo keeps this right while the
// host itself is hidden.
TRect TQtEditorHost::ClientRect() const
{
    int w = width(), h = height();
    // A bar the control placed lies inside its client area.
    if (!FPlaced[1] && FBars[1]->isVisibleTo(this))
        w -= FBars[1]->sizeHint().width();
    if (!FPlaced[0] && FBars[0]->isVisibleTo(this))
        h -= FBars[0]->sizeHint().height();
    return {0, 0, std::max(w, 0), std::max(h, 0)};
}

// FPending lets Update repaint at once what is still waiting. FDirty marks the kept picture out of
// date there.
void TQtEditorHost::Invalidate(const TRect& R, bool)
{
    if (R.IsEmpty())
        return;
    FPending += ToQRect(R);
    FDirty += ToQRect(R);
    update(ToQRect(R));
}

void TQtEditorHost::InvalidateAll()
{
    FPending += rect();
    FDirty = rect();
    update();
}

// Only what was invalidated and not yet painted is repainted, synchronously; paintEvent removes
// what it paints from FPending.
void TQtEditorHost::Update()
{
    if (!FPending.isEmpty() && isVisible())
        repaint(FPending);
}

void TQtEditorHost::ScrollRect(int DX, int DY, const TRect& R)
{
    // Moves the pixels; Qt invalidates the uncovered strip.
    const bool caret = CaretVisible() && FCaretOn;
    // The caret's place is scheduled for a repaint, so the caret is drawn afresh rather than left
    // wherever the moved pixels carry it.
    if (caret)
        InvalidateCaret();
    // The kept picture moves the same way; what was out of date moves with it.
    const QRect r = ToQRect(R) & rect();
    // The screen's pixels move too, but whether Qt blits or repaints them is its choice.
    FOnScreen -= r;
    if (FKeepPicture && !FCache.isNull() && !r.isEmpty()) {
        // The region is in logical pixels, so the picture is shifted only at ratio 1. At other
        // ratios the whole rectangle is just marked out of date.
        if (FCache.devicePixelRatio() == 1.0) {
            const QImage part = FCache.copy(r);
            QPainter cp(&FCache);
            cp.setCompositionMode(QPainter::CompositionMode_Source);
            cp.setClipRect(r);
            // Pixels moved outside r are clipped away. With r = (0,0,100,100) and DY = -10, rows
            // 10 to 99 land on rows 0 to 89.
            cp.drawImage(r.topLeft() + QPoint(DX, DY), part);
            const QRegion inside = FDirty & r;
            FDirty -= r;
            // Out-of-date parts inside r move with their pixels.
            FDirty += inside.translated(DX, DY) & r;
            // The strip the move uncovers becomes out of date; in the example above that is rows
            // 90 to 99.
            FDirty += QRegion(r) - QRegion(r.translated(DX, DY));
        } else {
            FDirty += r;
        }
    }
    scroll(DX, DY, ToQRect(R));
}

void TQtEditorHost::InvalidateCaret()
{
    if (FCaretCreated)
        update(FCaret);
}

// A new caret starts hidden with one hide pending, so one ShowCaret is needed to show it. It keeps
// its old position.
void TQtEditorHost::CreateCaret(int Width, int Height)
{
    InvalidateCaret();
    FCaretCreated = true;
    FCaretHides = 1;
    // A zero-size caret (HideCaret) exists but draws nothing.
    FCaret.setSize(QSize(std::max(Width, 0), std::max(Height, 0)));
}

void TQtEditorHost::DestroyCaret()
{
    InvalidateCaret();
    FCaretCreated = false;
    // The count goes back to one hide, so a caret created later again starts hidden.
    FCaretHides = 1;
    FBlink.stop();
}

// Hides are counted: the caret shows only when the count reaches zero, and shows beyond zero are
// ignored. Two HideCaret calls after a show need two ShowCaret calls.
void TQtEditorHost::ShowCaret()
{
    if (!FCaretCreated || FCaretHides <= 0)
        return;
    if (--FCaretHides == 0) {
        FCaretOn = true;
        if (FBlink.interval() > 0)
            FBlink.start();
        InvalidateCaret();
    }
}

void TQtEditorHost::HideCaret()
{
    if (!FCaretCreated)
        return;
    // Only the first hide of a visible caret stops the blinking and erases it; further hides only
    // count.
    if (FCaretHides++ == 0) {
        FBlink.stop();
        InvalidateCaret();
    }
}

void TQtEditorHost::SetCaretPos(int X, int Y)
{
    InvalidateCaret();
    FCaret.moveTo(X, Y);
    // After a move the caret starts in its on phase, so it is seen at the new place at once.
    FCaretOn = true;
    InvalidateCaret();
}

void TQtEditorHost::SetScrollRange(TScrollBarKind Kind, int Min, int Max, int Page)
{
    const int i = Kind == TScrollBarKind::sbHorizontal ? 0 : 1;
    TScrollBarState& s = FStates[i];
    s.Min = Min;
    // Max is kept at least Min.
    s.Max = std::max(Min, Max);
    s.Page = Page;
    QScrollBar* bar = FBars[i];
    // The bar's signals are blocked while its range changes, so the change does not come back to
    // the client as a scroll.
    const QSignalBlocker block(bar);
    // A negative page hides a bar the host lays out; a bar the control placed keeps its own
    // visibility.
    if (Page < 0) {
        if (!FPlaced[i])
            bar->hide();
    } else {
        bar->setMinimum(Min);
        // Range Min..Max with page Page: the thumb's last position is Max - Page + 1.
        bar->setMaximum(std::max(Min, s.Max - Page + 1));
        bar->setPageStep(std::max(Page, 1));
        if (!FPlaced[i])
            bar->setVisible(s.Visible());
    }
    // The bar may have clamped its value into the new range; the state records that value.
    s.Pos = bar->value();
    // Bar visibility may have changed the client area, so the bars and docked windows are laid out
    // again.
    LayoutBars();
    LayoutDocked();
}

void TQtEditorHost::SetScrollPos(TScrollBarKind Kind, int Pos)
{
    const int i = Kind == TScrollBarKind::sbHorizontal ? 0 : 1;
    // With signals blocked, the position the control sets is not echoed back as a scroll. The
    // stored position is whatever value the bar clamped to.
    const QSignalBlocker block(FBars[i]);
    FBars[i]->setValue(Pos);
    FStates[i].Pos = FBars[i]->value();
    FStates[i].TrackPos = FStates[i].Pos;
}

int TQtEditorHost::GetScrollTrackPos(TScrollBarKind Kind) const { return Bar(Kind)->sliderPosition(); }

// Min, Max and Page come from the stored state; the positions are read live from the bar.
TScrollBarState TQtEditorHost::ScrollBar(TScrollBarKind Kind) const
{
    TScrollBarState s = FStates[Kind == TScrollBarKind::sbHorizontal ? 0 : 1];
    s.Pos = Bar(Kind)->value();
    s.TrackPos = Bar(Kind)->sliderPosition();
    return s;
}

void TQtEditorHost::BarAction(TScrollBarKind Kind, int Action)
{
    TScrollCode code;
    switch (Action) {
    case QAbstractSlider::SliderSingleStepAdd: code = TScrollCode::scLineDown; break;
    case QAbstractSlider::SliderSingleStepSub: code = TScrollCode::scLineUp; break;
    case QAbstractSlider::SliderPageStepAdd: code = TScrollCode::scPageDown; break;
    case QAbstractSlider::SliderPageStepSub: code = TScrollCode::scPageUp; break;
    case QAbstractSlider::SliderToMinimum: code = TScrollCode::scTop; break;
    case QAbstractSlider::SliderToMaximum: code = TScrollCode::scBottom; break;
    default: return;  // moves arrive through sliderMoved
    }
    // Even when no client is attached, the action above has already been filtered out and the bar
    // is left as it is.
    if (!FClient)
        return;
    // The control sets the position itself: undo the bar's own step.
    QScrollBar* bar = Bar(Kind);
    // When actionTriggered fires, the slider position has already been moved by the action but the
    // value has not. Resetting it cancels the step, and the client is told the unchanged value.
    bar->setSliderPosition(bar->value());
    FClient->Scroll(Kind, code, bar->value());
    FClient->Scroll(Kind, TScrollCode::scEndScroll, 0);
}

void TQtEditorHost::LayoutBars()
{
    // Bars the host lays out sit on the right and bottom edges, each stopping short of the corner
    // when both show. At 500x300 with 16-pixel bars the vertical bar is (484,0,16,284) and the
    // horizontal bar is (0,284,484,16).
    const int vw = FBars[1]->sizeHint().width();
    const int hh = FBars[0]->sizeHint().height();
    const bool v = FBars[1]->isVisibleTo(this), h = FBars[0]->isVisibleTo(this);
    if (!FPlaced[1])
        FBars[1]->setGeometry(width() - vw, 0, vw, height() - (h ? hh : 0));
    if (!FPlaced[0])
        FBars[0]->setGeometry(0, height() - hh, width() - (v ? vw : 0), hh);
}

void TQtEditorHost::PlaceScrollBar(TScrollBarKind Kind, const TRect& R, bool Visible)
{
    const int i = Kind == TScrollBarKind::sbHorizontal ? 0 : 1;
    // From now on LayoutBars, SetScrollRange and ClientRect leave this bar to the control.
    FPlaced[i] = true;
    FBars[i]->setGeometry(R.Left, R.Top, std::max(R.Width(), 0), std::max(R.Height(), 0));
    FBars[i]->setVisible(Visible);
}

int TQtEditorHost::ScrollBarExtent() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this); }

bool TQtEditorHost::SetTimer(int Id, uint32_t Ms)
{
    // Each id gets its own QTimer, created on first use and reused afterwards. Restarting an
    // active timer begins its interval anew.
    auto& t = FTimers[Id];
    if (!t) {
        t = std::make_unique<QTimer>();
        GuardedTimeout(t.get(), this, [this, Id] {
            if (FClient)
                FClient->Timer(Id);
        });
    }
    // QTimer takes an int, so the interval is clamped to 1 through 0x7FFFFFFF: 0 becomes 1 ms and
    // 0xFFFFFFFF becomes the largest int. The timer repeats until KillTimer.
    t->start(static_cast<int>(std::min<uint32_t>(std::max<uint32_t>(Ms, 1), 0x7FFFFFFF)));
    return t->isActive();
}

void TQtEditorHost::KillTimer(int Id)
{
    // An unknown id is ignored. A known timer is stopped but kept for reuse.
    auto it = FTimers.find(Id);
    if (it != FTimers.end())
        it->second->stop();
}

void TQtEditorHost::SetCursor(TCursor Value)
{
    // The cursor is remembered because QueryCursor applies it again after each mouse move.
    FCursor = Value;
    setCursor(CursorOf(Value));
}

void TQtEditorHost::SetScreenCursor(TCursor Value)
{
    // At most one override from this host is on the stack: the previous one is popped before a new
    // one is pushed, and crDefault only pops.
    if (FScreenCursor) {
        QGuiApplication::restoreOverrideCursor();
        FScreenCursor = false;
    }
    if (Value != crDefault) {
        QGuiApplication::setOverrideCursor(CursorOf(Value));
        FScreenCursor = true;
    }
}

TPoint TQtEditorHost::ScreenToClient(TPoint P) const
{
    const QPoint q = mapFromGlobal(QPoint(P.X, P.Y));
    return {q.x(), q.y()};
}

TPoint TQtEditorHost::ClientToScreen(TPoint P) const
{
    const QPoint q = mapToGlobal(QPoint(P.X, P.Y));
    return {q.x(), q.y()};
}

TPoint TQtEditorHost::CursorPos() const
{
    const QPoint q = QCursor::pos();
    return {q.x(), q.y()};
}

TShiftState TQtEditorHost::KeyShiftState() const { return ShiftStateOf(QGuiApplication::queryKeyboardModifiers()); }

void TQtEditorHost::SetFocus() { QWidget::setFocus(Qt::OtherFocusReason); }

int TQtEditorHost::WheelScrollLines() const { return QApplication::wheelScrollLines(); }

bool TQtEditorHost::event(QEvent* Event)
{
    // The locale change is forwarded to the client and still passed on to QWidget.
    if (Event->type() == QEvent::LocaleChange)
        Deliver([](IEditorHostClient& C) { C.LocaleChanged(); });
    // A shortcut override comes before shortcuts fire. Accepting it makes Qt send the key to this
    // widget as a KeyPress instead, and FSwallowKey drops that press so the key is not handled
    // twice.
    if (Event->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(Event);
        const TVirtualKey v = KeyEventToVirtualKey(*k);
        bool consumed = false;
        if (v.Key != 0)
            Deliver([&](IEditorHostClient& C) { consumed = C.EarlyKey(v.Key, v.Shift); });
        if (consumed) {
            FSwallowKey = true;
            Event->accept();
            return true;
        }
    }
    if (Event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(Event);
        // Tab reaches the control when it wants tabs instead of moving the focus.
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            bool wants = false;
            Deliver([&](IEditorHostClient& C) { wants = C.WantTabs(); });
            if (wants) {
                keyPressEvent(k);
                return true;
            }
        }
    }
    return QWidget::event(Event);
}

bool TQtEditorHost::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::Wheel && (Watched == FBars[0] || Watched == FBars[1])) {
        auto* w = static_cast<QWheelEvent*>(Event);
        // The position is taken in the host's coordinates, so it can lie outside the client area.
        // The event is consumed, so the bar never scrolls itself, whatever the client answers.
        const QPoint p = mapFromGlobal(w->globalPosition().toPoint());
        Deliver([&](IEditorHostClient& C) {
            C.MouseWheel(ShiftStateOf(w->modifiers()), w->angleDelta().y(), p.x(), p.y());
        });
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

void TQtEditorHost::paintEvent(QPaintEvent* Event)
{
    // Whatever this paint covers no longer waits for Update.
    FPending -= Event->region();
    if (!FKeepPicture) {
        PaintDirect(Event);
        return;
    }
    const qreal dpr = devicePixelRatioF();
    const QSize want = size() * dpr;
    QPainter p(this);
    // Painting into the window's own backing store (not a grab into a pixmap): only the parts it
    // does not already hold need copying.
    QBackingStore* store = backingStore();
    // This is false when the widget is rendered somewhere else, such as a grab. The destination
    // then holds nothing, so the whole region is copied.
    const bool toStore = store && p.paintEngine() && p.paintEngine()->paintDevice() == store->paintDevice();
    // The picture is made again on a resize or a change of ratio. Everything in it is then out of
    // date, and nothing of it is on screen.
    if (FCache.size() != want) {
        // The backing store's own format makes the copy a plain blit.
        QImage::Format format = QImage::Format_ARGB32_Premultiplied;
        if (store && store->paintDevice() && store->paintDevice()->devType() == QInternal::Image) {
            const QImage::Format f = static_cast<const QImage*>(store->paintDevice())->format();
            if (f == QImage::Format_RGB32)
                format = f;
        }
        FCache = QImage(want, format);
        // A fresh image holds whatever memory it got; parts the client leaves unpainted show the
        // widget's background, as they do when painting straight to the screen.
        FCache.fill(palette().color(backgroundRole()));
        FCache.setDevicePixelRatio(dpr);
        FDirty = rect();
        FOnScreen = QRegion();
    }
    // Only what is out of date is painted by the client, into the kept picture.
    const QRegion todo = Event->region() & FDirty;
    if (!todo.isEmpty() && !FCache.isNull()) {
        FDirty -= todo;
        QPainter cp(&FCache);
        const QRect clip = todo.boundingRect();
        auto canvas = CreateCanvas(cp);
        canvas->SetClipRegion([&] {
            std::vector<TRect> rects;
            for (const QRect& r : todo)
                rects.push_back({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
            return rects;
        }());
        // The client gets the bounding box of the clipped parts. Rectangles (0,0,10,10) and
        // (50,0,10,10) give {0,0,60,10}.
        const TRect c{clip.left(), clip.top(), clip.left() + clip.width(), clip.top() + clip.height()};
        Deliver([&](IEditorHostClient& C) { C.Paint(*canvas, c); });
    }
    // The overlays were drawn over the picture on the screen: their places are always copied again.
    FOnScreen -= FCaret;
    FOnScreen -= GuideRect();
    // In the store, parts already showing the picture are skipped, but freshly painted parts are
    // always copied. For example, with a requested region A plus B where B is clean and on screen,
    // only A is copied.
    const QRegion copy = toStore ? (Event->region() - FOnScreen) + todo : Event->region();
    // Source mode copies the picture's pixels exactly, alpha included.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : copy)
        p.drawImage(r, FCache, QRectF(r.topLeft() * dpr, r.size() * dpr));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    PaintOverlays(p, Event->region());
    if (toStore) {
        // The whole painted region now matches the picture, except where the caret and the guide
        // drew over it.
        FOnScreen += Event->region();
        FOnScreen -= FCaret;
        FOnScreen -= GuideRect();
    }
}

void TQtEditorHost::PaintDirect(QPaintEvent* Event)
{
    QPainter p(this);
    const QRect clip = Event->region().boundingRect();
    {
        auto canvas = CreateCanvas(p);
        canvas->SetClipRegion([&] {
            std::vector<TRect> rects;
            for (const QRect& r : Event->region())
                rects.push_back({r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
            return rects;
        }());
        const TRect c{clip.left(), clip.top(), clip.left() + clip.width(), clip.top() + clip.height()};
        Deliver([&](IEditorHostClient& C) { C.Paint(*canvas, c); });
    }
    PaintOverlays(p, Event->region());
}

void TQtEditorHost::KeepPicture(bool On)
{
    // The watcher is joined or left only when the mode actually changes, so Add and Remove stay
    // paired. The picture is dropped on every call.
    if (On != FKeepPicture) {
        if (On)
            TScreenWatch::Instance().Add(this);
        else
            TScreenWatch::Instance().Remove(this);
    }
    FKeepPicture = On;
    for (QScrollBar* b : FBars)
        static_cast<TKeptScrollBar*>(b)->SetKept(On);
    FCache = QImage();
    FDirty = rect();
    FOnScreen = QRegion();
}

void TQtEditorHost::PaintOverlays(QPainter& p, const QRegion& Region)
{
    // The caret: an inverted rectangle over what the client painted.
    if (CaretVisible() && FCaretOn && Region.intersects(FCaret)) {
        p.setClipRegion(Region);
        // XOR with white inverts whatever lies beneath the caret. The guide sets its own mode, so
        // the XOR mode does not carry over.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(FCaret, Qt::white);
    }
    // The guide line: dotted, over everything the client painted.
    if (const QRect g = GuideRect(); !g.isEmpty() && Region.intersects(g)) {
        p.setClipRegion(Region);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // Every second pixel is black, starting at 0, so a 7-pixel line gets pixels 0, 2, 4 and 6.
        for (int i = 0, n = FGuideVertical ? g.height() : g.width(); i < n; i += 2)
            p.fillRect(FGuideVertical ? QRect(g.left(), i, 1, 1) : QRect(i, g.top(), 1, 1), Qt::black);
    }
}

void TQtEditorHost::resizeEvent(QResizeEvent*)
{
    // The bars and docked windows are placed before the client hears of the resize, so its
    // ClientRect is already current.
    LayoutBars();
    LayoutDocked();
    Deliver([](IEditorHostClient& C) { C.Resize(); });
}

void TQtEditorHost::showEvent(QShowEvent* Event)
{
    // Minimising and restoring are the window system's, not the program's.
    if (!Event->spontaneous())
        Deliver([](IEditorHostClient& C) { C.ShowingChanged(true); });
}

void TQtEditorHost::hideEvent(QHideEvent* Event)
{
    // A hidden window keeps no picture.
    FCache = QImage();
    // The whole area is marked out of date, so the next show has the client paint everything.
    FDirty = rect();
    FOnScreen = QRegion();
    if (!Event->spontaneous())
        Deliver([](IEditorHostClient& C) { C.ShowingChanged(false); });
}

void TQtEditorHost::contextMenuEvent(QContextMenuEvent* Event)
{
    bool taken = false;
    const QPoint p = Event->pos();
    // The position is in widget coordinates.
    Deliver([&](IEditorHostClient& C) { taken = C.ContextPopup(p.x(), p.y()); });
    // What the control leaves goes on to the parent, as without a handler.
    Event->setAccepted(taken);
}

void TQtEditorHost::focusInEvent(QFocusEvent*)
{
    Deliver([](IEditorHostClient& C) { C.FocusChanged(true); });
}

void TQtEditorHost::focusOutEvent(QFocusEvent*)
{
    Deliver([](IEditorHostClient& C) { C.FocusChanged(false); });
}

void TQtEditorHost::keyPressEvent(QKeyEvent* Event)
{
    // This drops the one press that follows a shortcut override EarlyKey consumed.
    if (FSwallowKey) {
        FSwallowKey = false;
        return;
    }
    TVirtualKey v = KeyEventToVirtualKey(*Event);
    uint16_t key = v.Key;
    // A key with no virtual-key mapping gets no KeyDown, but its character may still arrive.
    if (key != 0)
        Deliver([&](IEditorHostClient& C) { C.KeyDown(key, v.Shift); });
    // As with the system's keyboard messages, the character follows even when KeyDown cleared the key.
    if (const auto ch = TypedChar(*Event)) {
        // 13 is the carriage return that Enter types.
        if (*ch == 13) {
            bool wants = true;
            Deliver([&](IEditorHostClient& C) { wants = C.WantReturns(); });
            if (!wants) {
                // Enter the control does not want goes on to the parent (a dialog's default button).
                if (key != 0)
                    Event->ignore();
                return;
            }
        }
        char c = static_cast<char>(*ch);
        Deliver([&](IEditorHostClient& C) { C.KeyPress(c); });
    }
}

void TQtEditorHost::keyReleaseEvent(QKeyEvent* Event)
{
    // Only mapped keys produce KeyUp.
    TVirtualKey v = KeyEventToVirtualKey(*Event);
    uint16_t key = v.Key;
    if (key != 0)
        Deliver([&](IEditorHostClient& C) { C.KeyUp(key, v.Shift); });
}

void TQtEditorHost::inputMethodEvent(QInputMethodEvent* Event)
{
    // Committed text arrives as characters; those outside the code page become "?".
    for (char32_t cp : Event->commitString().toUcs4()) {
        // Code points that give no character are skipped. Only committed text is used; preedit
        // text is not shown.
        const auto b = CommittedChar(cp);
        if (!b)
            continue;
        char c = static_cast<char>(*b);
        Deliver([&](IEditorHostClient& C) { C.KeyPress(c); });
    }
    // The event is accepted even when every character was dropped.
    Event->accept();
}

void TQtEditorHost::mousePressEvent(QMouseEvent* Event)
{
    const QPoint p = Event->position().toPoint();
    Deliver([&](IEditorHostClient& C) { C.MouseDown(ButtonOf(Event->button()), MouseShift(*Event), p.x(), p.y()); });
}

void TQtEditorHost::mouseMoveEvent(QMouseEvent* Event)
{
    const QPoint p = Event->position().toPoint();
    // A drag waiting from BeginDrag is cancelled once the left button is up. It starts when the
    // cursor has moved at least the drag distance, measured as dx + dy: with a distance of 10,
    // (10,10) to (14,13) is 7 and not enough, while (16,14) is 10 and starts it.
    if (FDragPending) {
        if (!(Event->buttons() & Qt::LeftButton)) {
            FDragPending = false;
        } else if ((p - FDragFrom).manhattanLength() >= QApplication::startDragDistance()) {
            FDragPending = false;
            StartDrag();
            // The move that starts a drag is not passed to the client.
            return;
        }
    }
    Deliver([&](IEditorHostClient& C) { C.MouseMove(MouseShift(*Event), p.x(), p.y()); });
    QueryCursor(p);
}

void TQtEditorHost::mouseReleaseEvent(QMouseEvent* Event)
{
    // A release always cancels a drag that has not started.
    FDragPending = false;
    const QPoint p = Event->position().toPoint();
    Deliver([&](IEditorHostClient& C) { C.MouseUp(ButtonOf(Event->button()), MouseShift(*Event), p.x(), p.y()); });
    QueryCursor(p);
}

void TQtEditorHost::mouseDoubleClickEvent(QMouseEvent* Event)
{
    // The press with the double-click flag first, then the double-click notification.
    const QPoint p = Event->position().toPoint();
    TShiftState s = MouseShift(*Event);
    s.Include(ssDouble);
    // Qt turns the second press into this event, so the client gets a MouseDown with ssDouble
    // followed by DblClick.
    Deliver([&](IEditorHostClient& C) {
        C.MouseDown(ButtonOf(Event->button()), s, p.x(), p.y());
        C.DblClick();
    });
}

void TQtEditorHost::QueryCursor(const QPoint& P)
{
    bool arrow = false;
    Deliver([&](IEditorHostClient& C) { arrow = C.CursorQuery(P.x(), P.y()); });
    // When the client answers true the arrow is forced; otherwise the cursor from SetCursor is
    // shown.
    setCursor(arrow ? QCursor(Qt::ArrowCursor) : CursorOf(FCursor));
}

void TQtEditorHost::leaveEvent(QEvent*)
{
    Deliver([](IEditorHostClient& C) { C.MouseLeave(); });
}

void TQtEditorHost::BeginDrag(bool Immediate)
{
    // An immediate drag starts at once. Otherwise the start point is taken from the current cursor
    // position, and mouseMoveEvent starts the drag after enough movement.
    if (Immediate) {
        FDragPending = false;
        StartDrag();
        return;
    }
    FDragPending = true;
    FDragFrom = mapFromGlobal(QCursor::pos());
}

void TQtEditorHost::StartDrag()
{
    std::string text;
    // The dragged text comes from the client at the moment the drag starts.
    Deliver([&](IEditorHostClient& C) { text = C.DragText(); });
    auto* data = new QMimeData;  // owned by the drag
    data->setText(ToQString(text));
    // The toolkit may delete the drag when it ends; otherwise the window does.
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // exec runs until the drop or cancel; copy and move are offered with copy as the default, and
    // the outcome is not used.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

void TQtEditorHost::dragEnterEvent(QDragEnterEvent* Event)
{
    // Entering is judged the same way as moving, so the client decides acceptance on each move.
    dragMoveEvent(Event);
}

void TQtEditorHost::dragMoveEvent(QDragMoveEvent* Event)
{
    const QPoint p = Event->position().toPoint();
    // The control that started the drag, when it is one of our windows in this process.
    auto* host = dynamic_cast<TQtEditorHost*>(Event->source());
    // Drags from other programs, or from widgets that are not hosts, give a null source.
    IEditorHostClient* source = host ? host->FClient : nullptr;
    bool accept = false;
    Deliver([&](IEditorHostClient& C) { accept = C.DragOver(source, p.x(), p.y()); });
    Event->setAccepted(accept);
}

void TQtEditorHost::dropEvent(QDropEvent* Event)
{
    const QPoint p = Event->position().toPoint();
    // The control that started the drag, when it is one of our windows in this process.
    auto* host = dynamic_cast<TQtEditorHost*>(Event->source());
    IEditorHostClient* source = host ? host->FClient : nullptr;
    // A drop with no MIME data passes an empty string.
    const std::string text = Event->mimeData() ? FromQString(Event->mimeData()->text()) : std::string();
    Deliver([&](IEditorHostClient& C) { C.DragDrop(source, p.x(), p.y(), text); });
    // The proposed action is accepted whatever the client did with the drop.
    Event->acceptProposedAction();
}

void TQtEditorHost::wheelEvent(QWheelEvent* Event)
{
    const QPoint p = Event->position().toPoint();
    bool handled = false;
    Deliver([&](IEditorHostClient& C) {
        // Only the vertical angle delta is passed, in eighths of a degree (120 for a standard
        // notch). An unhandled wheel goes on to the parent.
        handled = C.MouseWheel(ShiftStateOf(Event->modifiers()), Event->angleDelta().y(), p.x(), p.y());
    });
    Event->setAccepted(handled);
}

} // namespace pendrel

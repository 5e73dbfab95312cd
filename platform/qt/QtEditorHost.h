// The Qt window of our controls: a widget with two scroll bars, a caret, timers by id and keyboard routing.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

#include <map>
#include <memory>
#include <vector>

#include "platform/EditorHost.h"

namespace pendrel {

class TQtEditorHost : public QWidget, public IEditorHost {
public:
    explicit TQtEditorHost(QWidget* Parent = nullptr);
    ~TQtEditorHost() override;

    void SetClient(IEditorHostClient* Client) override
    {
        FClient = Client;
        FDirty = rect();
    }

    bool HandleAllocated() const override { return true; }
    TRect ClientRect() const override;
    void Invalidate(const TRect& R, bool Erase) override;
    void InvalidateAll() override;
    void Update() override;
    void ScrollRect(int DX, int DY, const TRect& R) override;

    void CreateCaret(int Width, int Height) override;
    void DestroyCaret() override;
    void ShowCaret() override;
    void HideCaret() override;
    void SetCaretPos(int X, int Y) override;
    bool CaretVisible() const { return FCaretCreated && FCaretHides <= 0; }

    void SetScrollRange(TScrollBarKind Bar, int Min, int Max, int Page) override;
    void SetScrollPos(TScrollBarKind Bar, int Pos) override;
    int GetScrollTrackPos(TScrollBarKind Bar) const override;
    TScrollBarState ScrollBar(TScrollBarKind Bar) const override;
    QScrollBar* Bar(TScrollBarKind Bar) const { return FBars[Bar == TScrollBarKind::sbHorizontal ? 0 : 1]; }

    bool SetTimer(int Id, uint32_t Ms) override;
    void KillTimer(int Id) override;

    void SetCursor(TCursor Cursor) override;
    TCursor Cursor() const override { return FCursor; }
    void SetScreenCursor(TCursor Cursor) override;

    TPoint ScreenToClient(TPoint P) const override;
    TPoint ClientToScreen(TPoint P) const override;
    void* NativeWindow() const override { return const_cast<QWidget*>(static_cast<const QWidget*>(this)); }
    TPoint CursorPos() const override;
    TShiftState KeyShiftState() const override;

    void SetFocus() override;
    bool Focused() const override { return hasFocus(); }
    bool CanFocus() const override { return isEnabled() && focusPolicy() != Qt::NoFocus; }
    int WheelScrollLines() const override;
    void BeginDrag(bool Immediate) override;
    std::unique_ptr<IMemoEdit> CreateMemoEdit() override;
    void PlaceScrollBar(TScrollBarKind Bar, const TRect& R, bool Visible) override;
    int ScrollBarExtent() const override;
    std::unique_ptr<IEditorHost> CreateChildHost(TDockSide Side, int Thickness) override;
    void SetDock(int Thickness, int Offset) override;
    void SetGuideLine(bool Vertical, int Position) override;
    void KeepPicture(bool On) override;

protected:
    bool event(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;
    void inputMethodEvent(QInputMethodEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    void LayoutBars();
    // Places the docked children over the client area.
    void LayoutDocked();
    QRect GuideRect() const;
    // Painting straight into the window, and the caret and guide line drawn over the client's picture.
    void PaintDirect(QPaintEvent* Event);
    void PaintOverlays(QPainter& P, const QRegion& Region);
    void InvalidateCaret();
    void BarAction(TScrollBarKind Kind, int Action);
    template <class Fn>
    void Deliver(Fn&& Call);

    IEditorHostClient* FClient = nullptr;
    QScrollBar* FBars[2];
    TScrollBarState FStates[2];
    // Bars the control places itself: LayoutBars leaves them alone.
    bool FPlaced[2] = {false, false};
    QRegion FPending;
    // What the client painted last, and the parts of it that are out of date: a paint asks
    // the client only for invalidated parts and copies the rest.
    bool FKeepPicture = false;
    QImage FCache;
    QRegion FDirty;
    // The parts of the window whose pixels in the window's backing store are the kept picture as it
    // is: a paint copies only the rest. Anything else drawing there, a move or a resize forgets them.
    QRegion FOnScreen;
    friend class TScreenWatch;
    bool FCaretCreated = false;
    int FCaretHides = 1;
    QRect FCaret;
    bool FCaretOn = true;
    QTimer FBlink;
    std::map<int, std::unique_ptr<QTimer>> FTimers;
    TCursor FCursor = crDefault;
    bool FScreenCursor = false;
    bool FSwallowKey = false;
    // A drag waits for the mouse to move past the drag distance from FDragFrom.
    bool FDragPending = false;
    QPoint FDragFrom;
    void StartDrag();
    // The cursor the client answers for a point (the arrow or the control cursor).
    void QueryCursor(const QPoint& P);
    // Docking: the parent of a docked child and the children docked on this window.
    TQtEditorHost* FDockParent = nullptr;
    TDockSide FDockSide = TDockSide::dsTop;
    int FDockThickness = 0;
    int FDockOffset = 0;
    std::vector<TQtEditorHost*> FDocked;
    bool FGuideVertical = false;
    int FGuidePos = -1;
};

} // namespace pendrel

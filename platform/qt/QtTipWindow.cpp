// The Qt tip window: a frameless topmost window shown without activation, painted through our canvas with a raised edge.
#include "platform/qt/QtTipWindow.h"

#include <algorithm>

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QToolTip>
#include <QWidget>

#include "platform/Guard.h"
#include "platform/qt/QtGraphics.h"
#include "platform/qt/QtText.h"

namespace pendrel {

namespace {

// Packs red into the low byte, then green, then blue, and drops alpha. For example, (255,128,0)
// becomes 0x0080FF.
TColor FromQColor(const QColor& C)
{
    return static_cast<TColor>(C.red() | (C.green() << 8) | (C.blue() << 16));
}

class TTipWidget : public QWidget {
public:
    // A top-level window with no parent. Its lifetime is run by TQtTipWindow.
    explicit TTipWidget(ITipWindow& Owner)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus),
          FOwner(Owner)
    {
        // Showing it takes no focus, and mouse events pass through it. The opaque flag is kept
        // true because paintEvent fills the whole rect before anything else.
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFont(QToolTip::font());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QPalette pal = QToolTip::palette();
        painter.fillRect(rect(), pal.color(QPalette::ToolTipBase));
        // Save and restore keep canvas changes made by OnPaint from reaching the edge drawing
        // below.
        painter.save();
        Guard([&] {
            auto canvas = CreateCanvas(painter);
            const TColor back = FromQColor(pal.color(QPalette::ToolTipBase));
            canvas->Brush().SetColor(back);
            canvas->SetBkColor(back);
            if (FOwner.OnPaint)
                FOwner.OnPaint(*canvas);
        });
        painter.restore();
        // The raised outer edge: light on the top and left, dark on the bottom and right.
        const int w = width() - 1, h = height() - 1;
        painter.setPen(pal.color(QPalette::Light));
        painter.drawLine(0, 0, w, 0);
        painter.drawLine(0, 0, 0, h);
        painter.setPen(pal.color(QPalette::Dark));
        painter.drawLine(0, h, w, h);
        painter.drawLine(w, 0, w, h);
    }

private:
    ITipWindow& FOwner;
};

class TQtTipWindow : public ITipWindow {
public:
    // The widget has no parent. The destructor hands it to deleteLater, and QPointer turns null if
    // Qt deletes it first.
    TQtTipWindow() : FWidget(new TTipWidget(*this)) {}
    ~TQtTipWindow() override
    {
        if (FWidget) {
            FWidget->hide();
            FWidget->deleteLater();
        }
    }
    void SetBounds(const TRect& R) override
    {
        // Width and height are kept at least 1, so the empty rect {10,10,10,10} gives a 1×1 window
        // at 10,10.
        FWidget->setGeometry(R.Left, R.Top, std::max(1, R.Width()), std::max(1, R.Height()));
    }
    TRect Bounds() const override
    {
        const QRect r = FWidget->geometry();
        // Right and bottom are exclusive, the same form SetBounds takes.
        return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    void ShowNoActivate() override
    {
        FWidget->show();
        // Raising it puts it on top of windows that were shown earlier.
        FWidget->raise();
    }
    void Hide() override { FWidget->hide(); }
    bool Visible() const override { return FWidget && FWidget->isVisible(); }
    void Invalidate() override { FWidget->update(); }
    // Invalidate schedules a paint, while Update paints at once.
    void Update() override { FWidget->repaint(); }

private:
    QPointer<TTipWidget> FWidget;
};

THintSettings QtHintSettings()
{
    THintSettings s;
    const QFont f = QToolTip::font();
    s.FontName = FromQString(f.family());
    // Points, rounded; pixel-sized fonts are converted at the screen's 96 dots per inch.
    s.FontSize = f.pointSize() > 0 ? f.pointSize() : std::max(1, f.pixelSize() * 72 / 96);
    const QPalette pal = QToolTip::palette();
    s.Color = FromQColor(pal.color(QPalette::ToolTipBase));
    s.TextColor = FromQColor(pal.color(QPalette::ToolTipText));
    if (QStyle* style = QApplication::style()) {
        const int wake = style->styleHint(QStyle::SH_ToolTip_WakeUpDelay);
        // A style that answers no positive delay leaves THintSettings' own HintPause.
        if (wake > 0)
            s.HintPause = wake;
    }
    return s;
}

} // namespace

void InstallQtTipWindows()
{
    TTipWindowFactory f;
    // Each call to the factory makes a new, separate tip window.
    f.CreateTipWindow = []() -> std::unique_ptr<ITipWindow> { return std::make_unique<TQtTipWindow>(); };
    f.HintSettings = QtHintSettings;
    SetTipWindowFactory(std::move(f));
}

} // namespace pendrel

// The splash window shown while the program starts: a picture and a progress bar stepped by a timer.
#include "application/UAppLoading.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/qt/QtGuard.h"

namespace pendrel {

namespace {

// The splash picture: the program's name on a blue gradient.
QPixmap SplashPicture()
{
    // 350×200 matches the fixed size of the label that shows it.
    QPixmap pixmap(350, 200);
    QPainter p(&pixmap);
    QLinearGradient g(0, 0, 0, 200);
    g.setColorAt(0, QColor(0x20, 0x40, 0x90));
    g.setColorAt(1, QColor(0x08, 0x10, 0x40));
    p.fillRect(pixmap.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(22);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pixmap.rect(), Qt::AlignCenter, "Pendrel Editor");
    return pixmap;
}

} // namespace

TFormAppLoading::TFormAppLoading(QWidget* Parent)
    : QWidget(Parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("FormAppLoading");
    setWindowTitle("Pendrel Editor loading ...");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* picture = new QLabel(this);
    picture->setPixmap(SplashPicture());
    picture->setFixedSize(350, 200);
    layout->addWidget(picture);
    FProgress = new QProgressBar(this);
    FProgress->setRange(0, 100);
    FProgress->setValue(0);
    FProgress->setTextVisible(false);
    FProgress->setFixedHeight(12);
    layout->addWidget(FProgress);
    adjustSize();
    // Centred on the primary screen; with no screen the window keeps its default position.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    // The timer ticks every 10 ms through GuardedTimeout, which is meant to keep an error in a
    // tick from escaping the event loop.
    FTimer.setInterval(10);
    GuardedTimeout(&FTimer, this, [this] { TimerTimer(); });
    FTimer.start();
}

TFormAppLoading::~TFormAppLoading() = default;

// Steps of 10 from 10 up to 100; the tick after 100 resets to 0 and then shows 10. One cycle is
// ten ticks, about 100 ms.
void TFormAppLoading::TimerTimer()
{
    if (FProgress->value() >= 100)
        FProgress->setValue(0);
    FProgress->setValue(FProgress->value() + 10);
}

} // namespace pendrel

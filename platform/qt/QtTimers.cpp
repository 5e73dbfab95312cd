// Timers on the GUI thread's event loop.
#include "platform/qt/QtTimers.h"

#include <QCoreApplication>
#include <QThread>

#include <limits>

#include "platform/qt/QtGuard.h"

namespace pendrel {

TQtTimerService::TQtTimerService() = default;
TQtTimerService::~TQtTimerService() = default;

int TQtTimerService::Arm(uint32_t Interval, TTimerCallback Callback)
{
    auto* app = QCoreApplication::instance();
    if (Interval == 0 || !Callback || !app)
        return 0;
    auto timer = std::make_unique<QTimer>();
    // Timers live on the GUI thread: the callbacks touch windows.
    if (timer->thread() != app->thread())
        return 0;
    timer->setInterval(static_cast<int>(std::min<uint32_t>(Interval, std::numeric_limits<int>::max())));
    GuardedTimeout(timer.get(), &FContext, std::move(Callback));
    timer->start();
    if (!timer->isActive())
        return 0;
    const int id = FNextId++;
    FTimers[id] = std::move(timer);
    return id;
}

void TQtTimerService::Disarm(int Id)
{
    auto it = FTimers.find(Id);
    if (it == FTimers.end())
        return;
    it->second->stop();
    // The timer may be the one firing now: it is freed once control is back in the loop.
    FGraveyard.push_back(std::move(it->second));
    FTimers.erase(it);
    if (FGraveyard.size() == 1)
        QTimer::singleShot(0, &FContext, [this] { FGraveyard.clear(); });
}

ITimerService& TimerService()
{
    if (ITimerService* s = InstalledTimerService())
        return *s;
    static TQtTimerService service;
    return service;
}

} // namespace pendrel

// Timers on the GUI thread's event loop.
#pragma once

#include <QObject>
#include <QTimer>

#include <map>
#include <memory>
#include <vector>

#include "platform/Timers.h"

namespace pendrel {

// Arm answers ids counting up from 1; an id of 0 means the timer was not armed.
class TQtTimerService : public ITimerService {
public:
    TQtTimerService();
    ~TQtTimerService() override;
    int Arm(uint32_t Interval, TTimerCallback Callback) override;
    void Disarm(int Id) override;

private:
    QObject FContext;
    std::map<int, std::unique_ptr<QTimer>> FTimers;
    // Disarmed timers wait here until the event loop clears them through FContext.
    std::vector<std::unique_ptr<QTimer>> FGraveyard;
    int FNextId = 1;
};

} // namespace pendrel

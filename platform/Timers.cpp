// The timer service: the installed service and the manual service used by tests.
#include "platform/Timers.h"

#include <algorithm>

#include "platform/Guard.h"

namespace pendrel {

namespace {
ITimerService* GInstalled = nullptr;
}

ITimerService* InstalledTimerService() { return GInstalled; }
void SetTimerService(ITimerService* Service) { GInstalled = Service; }

TTimerServiceScope::TTimerServiceScope(ITimerService& Service) : FPrevious(GInstalled) { GInstalled = &Service; }
TTimerServiceScope::~TTimerServiceScope() { GInstalled = FPrevious; }

int TManualTimerService::Arm(uint32_t Interval, TTimerCallback Callback)
{
    if (FRefuse || Interval == 0 || !Callback)
        return 0;
    const int id = FNextId++;
    FTimers[id] = {Interval, FNow + Interval, std::move(Callback)};
    return id;
}

void TManualTimerService::Disarm(int Id) { FTimers.erase(Id); }

void TManualTimerService::Advance(uint32_t Ms)
{
    const uint64_t end = FNow + Ms;
    for (;;) {
        // The earliest due timer within the step.
        int next = 0;
        uint64_t due = end + 1;
        for (const auto& [id, t] : FTimers)
            if (t.Due < due) {
                due = t.Due;
                next = id;
            }
        if (next == 0 || due > end)
            break;
        FNow = due;
        TTimer& t = FTimers.at(next);
        t.Due += t.Interval;
        TTimerCallback cb = t.Callback;  // the callback may disarm its own timer
        Guard(cb);
    }
    FNow = end;
}

} // namespace pendrel

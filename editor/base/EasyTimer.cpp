// A timer component on the platform's timer service: calls OnTimer every Interval milliseconds while enabled.
#include "editor/base/EasyTimer.h"

#include <algorithm>

#include "platform/Timers.h"
#include "platform/TypInfo.h"

namespace pendrel {

TEasyTimer::TEasyTimer(TComponent* Owner) : TComponent(Owner) {}

// Disarming here stops the timer service from calling the lambda after the object is gone, since
// the lambda captures this.
TEasyTimer::~TEasyTimer() { Disarm(); }

const TPropertyTable* TEasyTimer::PropertyTable() const
{
    // The table is a function-local static, so it is built once on the first call and every
    // instance shares it.
    static const TPropertyTable Table = TPropertyTable::Of<TEasyTimer>("TEasyTimer", nullptr)
                                            .Boolean("Enabled", &TEasyTimer::Enabled, &TEasyTimer::SetEnabled)
                                            .Default(true)
                                            .Int64("Interval", [](TEasyTimer& t) { return int64_t{t.Interval()}; },
                                                   [](TEasyTimer& t, int64_t v) {
                                                       // Property values arrive as int64 and are clamped to
                                                       // the uint32 range. For example, -5 becomes 0, which
                                                       // leaves the timer unarmed, and 5000000000 becomes
                                                       // UINT32_MAX.
                                                       t.SetInterval(static_cast<uint32_t>(std::clamp<int64_t>(v, 0, UINT32_MAX)));
                                                   })
                                            .Default(int64_t{1000})
                                            .Build();
    return &Table;
}

void TEasyTimer::Disarm()
{
    if (FTimerId != 0) {
        TimerService().Disarm(FTimerId);
        FTimerId = 0;
    }
}

void TEasyTimer::UpdateTimer()
{
    // Every change first drops the old timer, so a component holds at most one timer id.
    Disarm();
    // If the interval is zero, the timer is disabled or there is no handler, FTimerId stays 0 and
    // Armed() reports false.
    if (FInterval != 0 && FEnabled && FOnTimer) {
        FTimerId = TimerService().Arm(FInterval, [this] { Timer(); });
        if (FTimerId == 0)
            throw EOutOfResources("Not enough timers available");
    }
}

void TEasyTimer::Timer()
{
    if (FOnTimer)
        FOnTimer(this);
}

void TEasyTimer::SetEnabled(bool Value)
{
    FEnabled = Value;
    UpdateTimer();
}

void TEasyTimer::SetInterval(uint32_t Value)
{
    FInterval = Value;
    UpdateTimer();
}

void TEasyTimer::SetOnTimer(TNotifyEvent Value)
{
    FOnTimer = std::move(Value);
    UpdateTimer();
}

} // namespace pendrel

// A timer component on the platform's timer service: calls OnTimer every Interval milliseconds while enabled.
#pragma once

#include <cstdint>

#include "platform/Classes.h"

namespace pendrel {

class TEasyTimer : public TComponent {
public:
    explicit TEasyTimer(TComponent* Owner = nullptr);
    ~TEasyTimer() override;
    std::string ClassName() const override { return "TEasyTimer"; }
    const TPropertyTable* PropertyTable() const override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    uint32_t Interval() const { return FInterval; }
    void SetInterval(uint32_t Value);
    const TNotifyEvent& OnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent Value);
    bool Armed() const { return FTimerId != 0; }

protected:
    // Re-arms the timer; raises EOutOfResources "Not enough timers available" when refused.
    void UpdateTimer();
    virtual void Timer();

private:
    void Disarm();
    uint32_t FInterval = 1000;
    bool FEnabled = true;
    TNotifyEvent FOnTimer;
    int FTimerId = 0;
};

} // namespace pendrel

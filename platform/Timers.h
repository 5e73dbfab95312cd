// The timer service: repeating timers that call back on the thread that owns them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

namespace pendrel {

using TTimerCallback = std::function<void()>;

class ITimerService {
public:
    virtual ~ITimerService() = default;
    // Arms a repeating timer of Interval milliseconds; returns its id, 0 when refused.
    // The callback runs through the error guard.
    virtual int Arm(uint32_t Interval, TTimerCallback Callback) = 0;
    // Stops a timer; unknown ids are ignored.
    virtual void Disarm(int Id) = 0;
};

// The service in use: the installed one, else the GUI event loop's.
ITimerService& TimerService();
// Installs a service (not owned); nullptr restores the default.
void SetTimerService(ITimerService* Service);

// A timer service for tests: time moves only through Advance, and arming can be refused.
class TManualTimerService : public ITimerService {
public:
    int Arm(uint32_t Interval, TTimerCallback Callback) override;
    void Disarm(int Id) override;
    // Moves time on by Ms, firing each due timer in due order (a timer stopped meanwhile is skipped).
    void Advance(uint32_t Ms);
    void SetRefuse(bool Value) { FRefuse = Value; }
    int ArmedCount() const { return static_cast<int>(FTimers.size()); }
    bool Armed(int Id) const { return FTimers.count(Id) != 0; }
    uint64_t Now() const { return FNow; }

private:
    struct TTimer {
        uint32_t Interval;
        uint64_t Due;
        TTimerCallback Callback;
    };
    std::map<int, TTimer> FTimers;
    int FNextId = 1;
    uint64_t FNow = 0;
    bool FRefuse = false;
};

// Installs a service for the life of a scope and restores the previous one.
class TTimerServiceScope {
public:
    explicit TTimerServiceScope(ITimerService& Service);
    ~TTimerServiceScope();
    TTimerServiceScope(const TTimerServiceScope&) = delete;
    TTimerServiceScope& operator=(const TTimerServiceScope&) = delete;

private:
    ITimerService* FPrevious;
};

ITimerService* InstalledTimerService();

} // namespace pendrel

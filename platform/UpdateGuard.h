// Update brackets: one scope guard that closes a BeginUpdate with its EndUpdate on every path.
#pragma once

namespace pendrel {

// Calls BeginUpdate on construction and EndUpdate on destruction. The pointer form accepts
// nullptr and then does nothing, for brackets that are opened only under a condition.
template <class T>
class TUpdateGuard {
public:
    explicit TUpdateGuard(T& Target) : FTarget(&Target) { FTarget->BeginUpdate(); }
    explicit TUpdateGuard(T* Target) : FTarget(Target)
    {
        if (FTarget)
            FTarget->BeginUpdate();
    }
    ~TUpdateGuard()
    {
        if (FTarget)
            FTarget->EndUpdate();
    }
    TUpdateGuard(const TUpdateGuard&) = delete;
    TUpdateGuard& operator=(const TUpdateGuard&) = delete;

private:
    T* FTarget;
};

} // namespace pendrel

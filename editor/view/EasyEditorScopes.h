// Scope guards the editor control's implementation files share: counters and the source's change brackets.
#pragma once

#include <cstdint>
#include <exception>

#include "editor/buffer/EasyEditSource.h"

namespace pendrel {

// Raises a counter (a re-entrancy guard) for a scope.
template <class T>
class TCountScope {
public:
    explicit TCountScope(T& Counter) : FCounter(Counter) { ++FCounter; }
    ~TCountScope() { --FCounter; }
    TCountScope(const TCountScope&) = delete;
    TCountScope& operator=(const TCountScope&) = delete;

private:
    T& FCounter;
};

// A change bracket of the edit source for a scope, optionally with one undo group; while an
// exception unwinds, a failure closing the bracket is dropped so the first one is reported.
class TSourceUpdateScope {
public:
    TSourceUpdateScope(TCustomEasyEditSource& Source, uint8_t Operation, bool UndoGroup = false)
        : FSource(Source), FUndoGroup(UndoGroup)
    {
        FSource.BeginUpdate(Operation);
        if (FUndoGroup)
            FSource.BeginUndoGroup();
    }
    ~TSourceUpdateScope() noexcept(false)
    {
        if (std::uncaught_exceptions() == FExceptions) {
            Close();
            return;
        }
        try {
            Close();
        } catch (...) {
            // Already unwinding: the first failure is the one reported.
        }
    }
    TSourceUpdateScope(const TSourceUpdateScope&) = delete;
    TSourceUpdateScope& operator=(const TSourceUpdateScope&) = delete;

private:
    void Close()
    {
        if (FUndoGroup) {
            FUndoGroup = false;
            FSource.EndUndoGroup();
        }
        FSource.EndUpdate();
    }
    TCustomEasyEditSource& FSource;
    bool FUndoGroup;
    int FExceptions = std::uncaught_exceptions();
};

// One edit as one change bracket and one undo group.
class TSourceEditScope : public TSourceUpdateScope {
public:
    TSourceEditScope(TCustomEasyEditSource& Source, uint8_t Operation) : TSourceUpdateScope(Source, Operation, true) {}
};

} // namespace pendrel

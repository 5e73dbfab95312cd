// The short-cut hook: every key press offered to the program as a virtual key before menus and shortcuts see it.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

#include "platform/Types.h"

namespace pendrel {

using TShortCutHandler = std::function<void(uint16_t Key, TShiftState Shift, bool& Handled)>;

// An application event filter. Installed after the menu-key filter, it runs before it; it
// sees the shortcut check of a key before the actions' shortcuts do. A key the handler
// takes is swallowed with its text.
class TShortCutHook : public QObject {
public:
    // Installs itself on the application object; uninstalls when destroyed.
    explicit TShortCutHook(TShortCutHandler Handler, QObject* Parent = nullptr);
    ~TShortCutHook() override;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TShortCutHandler FHandler;
    // The key press that follows a shortcut check the handler took.
    int FPendingKey = 0;
    quint32 FPendingScanCode = 0;
    bool FPending = false;
};

} // namespace pendrel

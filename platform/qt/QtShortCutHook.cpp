// The short-cut hook: every key press offered to the program as a virtual key before menus and shortcuts see it.
#include "platform/qt/QtShortCutHook.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include "platform/Guard.h"
#include "platform/qt/QtKeys.h"

namespace pendrel {

TShortCutHook::TShortCutHook(TShortCutHandler Handler, QObject* Parent) : QObject(Parent), FHandler(std::move(Handler))
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

TShortCutHook::~TShortCutHook()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool TShortCutHook::eventFilter(QObject* Watched, QEvent* Event)
{
    const QEvent::Type type = Event->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !Watched->isWidgetType() || !FHandler)
        return false;
    auto* key = static_cast<QKeyEvent*>(Event);
    if (type == QEvent::KeyPress && FPending) {
        // The press whose shortcut check was taken: swallowed without asking again.
        FPending = false;
        if (key->key() == FPendingKey && key->nativeScanCode() == FPendingScanCode)
            return true;
    }
    const TVirtualKey vk = KeyEventToVirtualKey(*key);
    if (vk.Key == 0)
        return false;
    bool handled = false;
    Guard([&] { FHandler(vk.Key, vk.Shift, handled); });
    if (!handled)
        return false;
    if (type == QEvent::ShortcutOverride) {
        key->accept();
        FPending = true;
        FPendingKey = key->key();
        FPendingScanCode = key->nativeScanCode();
    }
    return true;
}

} // namespace pendrel

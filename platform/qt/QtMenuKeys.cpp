// Menu accelerators: which shift state opens the menu bar's menus by their underlined letters.
#include "platform/qt/QtMenuKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace pendrel {

namespace {

// The letter after a single "&" of a menu text, upper case; 0 when there is none.
QChar Mnemonic(const QString& Text)
{
    for (qsizetype i = 0; i + 1 < Text.size(); ++i) {
        if (Text[i] != QLatin1Char('&'))
            continue;
        if (Text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return Text[i + 1].toUpper();
    }
    return QChar();
}

} // namespace

TMenuKeyFilter::TMenuKeyFilter(QMenuBar& MenuBar, QObject* Parent) : QObject(Parent), FMenuBar(&MenuBar)
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

TMenuKeyFilter::~TMenuKeyFilter()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

QAction* TMenuKeyFilter::MenuOfKey(int Key) const
{
    if (!FMenuBar || !((Key >= Qt::Key_A && Key <= Qt::Key_Z) || (Key >= Qt::Key_0 && Key <= Qt::Key_9)))
        return nullptr;
    const QChar wanted(static_cast<char16_t>(Key));
    for (QAction* action : FMenuBar->actions())
        if (action->isVisible() && action->isEnabled() && action->menu() && Mnemonic(action->text()) == wanted)
            return action;
    return nullptr;
}

bool TMenuKeyFilter::eventFilter(QObject* Watched, QEvent* Event)
{
    if (FMode != TMenuKeyMode::mkShiftAlt || !FMenuBar)
        return false;
    const QEvent::Type type = Event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    // Only keys meant for the menu bar's own window.
    auto* widget = qobject_cast<QWidget*>(Watched);
    if (!widget || widget->window() != FMenuBar->window())
        return false;
    auto* key = static_cast<QKeyEvent*>(Event);
    const Qt::KeyboardModifiers mods =
        key->modifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier);
    const bool altOnly = mods == Qt::AltModifier;
    const bool shiftAlt = mods == (Qt::ShiftModifier | Qt::AltModifier);
    if (!altOnly && !shiftAlt)
        return false;
    QAction* menu = MenuOfKey(key->key());
    if (!menu)
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Claimed by the focused control: the toolkit's Alt+letter shortcut does not fire, and
        // the key press comes through as an ordinary key.
        key->accept();
        return true;
    }
    if (altOnly)
        return false;
    FMenuBar->setActiveAction(menu);
    return true;
}

} // namespace pendrel

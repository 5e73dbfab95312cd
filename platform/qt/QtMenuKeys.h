// Menu accelerators: which shift state opens the menu bar's menus by their underlined letters.
#pragma once

#include <QMenuBar>
#include <QObject>
#include <QPointer>

namespace pendrel {

enum class TMenuKeyMode { mkAlt, mkShiftAlt };

// An application event filter for one menu bar. With mkAlt the toolkit's own Alt+letter
// handling stays. With mkShiftAlt, Shift+Alt+letter opens the menu of that letter and plain
// Alt+letter no longer does (the key goes to the focused control instead).
class TMenuKeyFilter : public QObject {
public:
    // Installs itself on the application object; uninstalls when destroyed.
    explicit TMenuKeyFilter(QMenuBar& MenuBar, QObject* Parent = nullptr);
    ~TMenuKeyFilter() override;

    void SetMode(TMenuKeyMode Mode) { FMode = Mode; }
    TMenuKeyMode Mode() const { return FMode; }
    // The top-level menu action whose mnemonic is Key (Qt::Key_A ..), or nullptr.
    QAction* MenuOfKey(int Key) const;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QPointer<QMenuBar> FMenuBar;
    TMenuKeyMode FMode = TMenuKeyMode::mkAlt;
};

} // namespace pendrel

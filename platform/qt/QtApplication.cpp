// The Qt application object: every event handler runs through the guard, and the Qt services are installed.
#include "platform/qt/QtApplication.h"

#include <QDir>
#include <QIcon>

#include <cstdlib>

#include "platform/AppShell.h"
#include "platform/Guard.h"

namespace pendrel {

TQtApplication::TQtApplication(int& argc, char** argv) : QApplication(argc, argv) {}

TQtApplication::TQtApplication(TCommandLine& CommandLine)
    : QApplication(CommandLine.ToolkitArgc(), CommandLine.ToolkitArgv())
{
}

TQtApplication::~TQtApplication() = default;

void UseIconTheme(const char* Fallback)
{
    QStringList paths = QIcon::themeSearchPaths();
    QStringList data;
    // An XDG_DATA_HOME value counts only when it is an absolute path; otherwise the per-user
    // folder is ~/.local/share.
    if (const char* home = std::getenv("XDG_DATA_HOME"); home && home[0] == '/')
        data << QString::fromLocal8Bit(home);
    else
        data << QDir::homePath() + QStringLiteral("/.local/share");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    const QString system = dirs && *dirs ? QString::fromLocal8Bit(dirs) : QStringLiteral("/usr/local/share:/usr/share");
    // Empty and relative entries of XDG_DATA_DIRS are dropped. The user folder is added before the
    // system ones, and Qt's own search paths stay ahead of both.
    for (const QString& dir : system.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (dir.startsWith(QLatin1Char('/')))
            data << dir;
    for (const QString& dir : data) {
        const QString icons = dir + QStringLiteral("/icons");
        if (!paths.contains(icons))
            paths << icons;
    }
    QIcon::setThemeSearchPaths(paths);
    // A theme named hicolor is treated as if no theme were named, so Fallback replaces it as well.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QStringLiteral("hicolor"))
        QIcon::setThemeName(QString::fromLatin1(Fallback));
}

bool TQtApplication::notify(QObject* Receiver, QEvent* Event)
{
    bool result = false;
    // If Guard takes an exception out of the dispatch, result is never assigned and stays false,
    // so the event counts as unhandled.
    Guard([&] { result = QApplication::notify(Receiver, Event); });
    return result;
}

} // namespace pendrel

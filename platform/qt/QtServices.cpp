// The Qt side of the platform services: dialogs, the desktop shell, the screen and the keyboard state.
#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

#include "platform/Services.h"
#include "platform/qt/QtApplication.h"
#include "platform/qt/QtDialogs.h"
#include "platform/qt/QtText.h"

namespace pendrel {

namespace {

// Answers screen questions about the primary screen. When there is none, each method falls back to
// a fixed value or to the IShellService default.
class TQtShell : public IShellService {
public:
    bool OpenUrl(const std::string& Url) override
    {
        // The URL is document text (Windows-1252); a URL that is not well formed is not opened.
        QUrl url(ToQString(Url), QUrl::StrictMode);
        if (!url.isValid())
            return false;
        // The answer is whether the desktop accepted the URL.
        return QDesktopServices::openUrl(url);
    }
    int ScreenPixelsPerInchX() override
    {
        QScreen* s = QGuiApplication::primaryScreen();
        // The logical DPI is rounded to whole pixels per inch, for example 143.9 to 144.
        return s ? qRound(s->logicalDotsPerInchX()) : 96;
    }
    int ScreenPixelsPerInchY() override
    {
        QScreen* s = QGuiApplication::primaryScreen();
        return s ? qRound(s->logicalDotsPerInchY()) : 96;
    }
    int ScreenBitsPerPixel() override
    {
        QScreen* s = QGuiApplication::primaryScreen();
        return s ? s->depth() : 32;
    }
    TSize ScreenSize() override
    {
        QScreen* s = QGuiApplication::primaryScreen();
        return s ? TSize{s->size().width(), s->size().height()} : IShellService::ScreenSize();
    }
    TRect WorkArea() override
    {
        QScreen* s = QGuiApplication::primaryScreen();
        if (!s)
            return IShellService::WorkArea();
        // The available geometry leaves out the desktop's panels. Right and bottom are exclusive:
        // QRect(0,0,1920,1040) becomes {0,0,1920,1040}, where QRect::right() would say 1919.
        const QRect r = s->availableGeometry();
        return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    TRect WorkAreaAt(TPoint P) override
    {
        // A point on no screen falls back to the primary screen's work area.
        QScreen* s = QGuiApplication::screenAt(QPoint(P.X, P.Y));
        if (!s)
            return WorkArea();
        const QRect r = s->availableGeometry();
        return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    TPoint CursorPos() override
    {
        const QPoint p = QCursor::pos();
        return {p.x(), p.y()};
    }
    TShiftState KeyboardModifiers() override
    {
        // Queries the modifier keys as they are now, not as the last event saw them. Other
        // modifiers such as Meta are not mapped.
        Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
        TShiftState state;
        if (m & Qt::ShiftModifier)
            state.Include(ssShift);
        if (m & Qt::AltModifier)
            state.Include(ssAlt);
        if (m & Qt::ControlModifier)
            state.Include(ssCtrl);
        return state;
    }
};

} // namespace

void InstallQtServices()
{
    // Replaces whatever dialog and shell services were installed before.
    SetDialogService(CreateQtDialogService());
    SetShellService(std::make_unique<TQtShell>());
}

} // namespace pendrel

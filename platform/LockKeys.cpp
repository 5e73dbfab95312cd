// The lock keys: Caps, Num and Scroll Lock as the display's keyboard indicators report them.
#include "platform/LockKeys.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <dlfcn.h>

namespace pendrel {

namespace {

// The few X library entry points needed, loaded at run time so that the program does not
// depend on the X library where it runs without X.
struct TXLib {
    using TInternAtom = unsigned long (*)(void* Display, const char* Name, int OnlyIfExists);
    using TGetNamedIndicator = int (*)(void* Display, unsigned long Name, int* Index, int* State, void* Map,
                                       int* Real);
    void* Handle = nullptr;
    TInternAtom InternAtom = nullptr;
    TGetNamedIndicator GetNamedIndicator = nullptr;

    TXLib()
    {
        Handle = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (!Handle)
            return;
        InternAtom = reinterpret_cast<TInternAtom>(dlsym(Handle, "XInternAtom"));
        GetNamedIndicator = reinterpret_cast<TGetNamedIndicator>(dlsym(Handle, "XkbGetNamedIndicator"));
    }
    bool Usable() const { return InternAtom && GetNamedIndicator; }
};

const TXLib& XLib()
{
    static const TXLib lib;
    return lib;
}

void* X11Display()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? static_cast<void*>(x11->display()) : nullptr;
}

// The indicator names as atoms of one display, looked up once (each lookup is a round trip).
struct TIndicatorAtoms {
    void* Display = nullptr;
    unsigned long Caps = 0, Num = 0, Scroll = 0;
};

const TIndicatorAtoms& AtomsOf(void* Display)
{
    static TIndicatorAtoms atoms;
    if (atoms.Display != Display) {
        const TXLib& lib = XLib();
        atoms.Display = Display;
        atoms.Caps = lib.InternAtom(Display, "Caps Lock", 1);
        atoms.Num = lib.InternAtom(Display, "Num Lock", 1);
        atoms.Scroll = lib.InternAtom(Display, "Scroll Lock", 1);
    }
    return atoms;
}

TLockState Indicator(void* Display, unsigned long Atom)
{
    if (Atom == 0)
        return TLockState::lsUnknown;
    int index = 0;
    int state = 0;
    int real = 0;
    if (!XLib().GetNamedIndicator(Display, Atom, &index, &state, nullptr, &real))
        return TLockState::lsUnknown;
    return state ? TLockState::lsOn : TLockState::lsOff;
}

} // namespace

TLockKeys QueryLockKeys()
{
    TLockKeys keys;
    void* display = X11Display();
    if (!display || !XLib().Usable())
        return keys;
    const TIndicatorAtoms& atoms = AtomsOf(display);
    keys.Caps = Indicator(display, atoms.Caps);
    keys.Num = Indicator(display, atoms.Num);
    keys.Scroll = Indicator(display, atoms.Scroll);
    return keys;
}

} // namespace pendrel

/*
 * Reads the Caps, Num and Scroll Lock indicators through the X keyboard extension on the display
 * Qt already opened. ForPlatform builds a reader only for an X11 application whose server has the
 * extension, and Read queries each named indicator on every call. Without xcb support neither
 * gives anything.
 */
#include "app/frame/CXkbLockKeyState.h"

#include <QGuiApplication>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>

// After Qt: Xlib's macros (None, Bool, KeyPress...) would clash with its names.
#include <X11/XKBlib.h>
#endif

std::unique_ptr<ILockKeyState> CXkbLockKeyState::ForPlatform()
{
#if QT_CONFIG(xcb)
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display())
        return nullptr;
    int opcode = 0;
    int event = 0;
    int error = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    // Major and minor go in as the library's version; false means the server has no compatible
    // extension, so no reader is made.
    if (!XkbQueryExtension(x11->display(), &opcode, &event, &error, &major, &minor))
        return nullptr;
    return std::unique_ptr<ILockKeyState>(new CXkbLockKeyState(x11->display()));
#else
    return nullptr;
#endif
}

std::optional<LockKeys> CXkbLockKeyState::Read()
{
#if QT_CONFIG(xcb)
    auto* display = static_cast<Display*>(m_display);
    // By name: which indicator bit is which lock depends on the keyboard's map.
    const auto lit = [display](const char* name) -> std::optional<bool> {
        const Atom atom = XInternAtom(display, name, True);
        Bool on = False;
        if (atom == None || !XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr))
            return std::nullopt;
        return on == True;
    };
    const std::optional<bool> caps = lit("Caps Lock");
    const std::optional<bool> num = lit("Num Lock");
    const std::optional<bool> scroll = lit("Scroll Lock");
    // The state is unknown only when none of the three names resolves; a single missing indicator
    // reads as off.
    if (!caps && !num && !scroll)
        return std::nullopt;
    return LockKeys{caps.value_or(false), num.value_or(false), scroll.value_or(false)};
#else
    return std::nullopt;
#endif
}

/*
 * Reads the _NET_ACTIVE_WINDOW property of the root window and compares it with the given handle,
 * over one connection opened at the first call and kept; if that opening fails, each later call
 * returns false too.
 */
#include "support/WindowManagerFocus.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
// A connection of its own, so the framework's event queue is left alone.
Display* ownConnection()
{
    static Display* const display = XOpenDisplay (nullptr);
    return display;
}
} // namespace

bool windowManagerHasActivated (void* nativeWindowHandle)
{
    auto* display = ownConnection();
    if (display == nullptr || nativeWindowHandle == nullptr)
        return false;
    static const Atom activeWindow = XInternAtom (display, "_NET_ACTIVE_WINDOW", False);

    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    const auto status = XGetWindowProperty (display, DefaultRootWindow (display), activeWindow, 0, 1, False, XA_WINDOW,
                                            &type, &format, &items, &remaining, &data);
    // The type, format and count tests come first, so data is read only when it holds one window
    // id. Xlib hands over format 32 items as longs, which is the size of Window.
    const bool active = status == Success && type == XA_WINDOW && format == 32 && items == 1
                        && *reinterpret_cast<Window*> (data) == (Window) reinterpret_cast<unsigned long> (nativeWindowHandle);
    if (data != nullptr)
        XFree (data);
    return active;
}

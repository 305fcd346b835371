#include "support/XProtocolErrors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <cstdio>

namespace
{
// The framework queries, restacks and focuses windows by what it last read of the window tree,
// while the window manager reparents, unmaps and destroys its frames around them.
bool comesFromTheWindowManagersChanges (const XErrorEvent& error)
{
    switch (error.request_code)
    {
        case X_ConfigureWindow: // restacked against a window reparented into its frame meanwhile
        case X_SetInputFocus:   // focused while unmapped for the reparenting, or its frame gone
            return error.error_code == BadMatch || error.error_code == BadWindow;
        case X_GetWindowAttributes:
        case X_GetGeometry:
        case X_QueryTree:
        case X_GetProperty:
        case X_TranslateCoords: // a query of a frame the window manager has just destroyed
            return error.error_code == BadWindow;
        default:
            return false;
    }
}

int report (Display*, XErrorEvent* error)
{
    std::fprintf (stderr, "%s: error code %d, request %d.%d, resource 0x%lx, serial %lu\n",
                  comesFromTheWindowManagersChanges (*error) ? "X protocol error from the window manager's changes, ignored"
                                                             : XProtocolErrors::unexplainedMarker,
                  (int) error->error_code, (int) error->request_code, (int) error->minor_code, error->resourceid,
                  error->serial);
    return 0;
}
} // namespace

void XProtocolErrors::install()
{
    XSetErrorHandler (report);
}

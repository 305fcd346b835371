#pragma once

// Whether the window manager has made this X window (a peer's native handle) its active window.
// By then it has handled the window's mapping and its own focus decision for it, so it moves the
// focus nowhere else unasked; before, a decision it takes late can take the focus away again.
// Needs DISPLAY (see WINDOW_TEST).
bool windowManagerHasActivated (void* nativeWindowHandle);

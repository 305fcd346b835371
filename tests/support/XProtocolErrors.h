#pragma once

// The X protocol error handler of a window test's child (see WINDOW_TEST). The framework sets no
// handler inside a program not its own, and Xlib's default one ends the whole process on any error.
// This one prints each error; an error that the window manager's own changes to the window tree
// cannot explain is printed with the marker below, which fails the test that ran the child.
namespace XProtocolErrors
{
void install();

inline constexpr const char* unexplainedMarker = "X protocol error the window manager does not explain";
} // namespace XProtocolErrors

#pragma once
// Whether a window can be shown: a display server is named by DISPLAY or WAYLAND_DISPLAY. Programs that
// cannot run without one say so in a line of their own before the GUI toolkit aborts with its own text.

namespace platform {

bool DisplayAvailable();
// A display, or a window system chosen by QT_QPA_PLATFORM (offscreen, vnc): where a window program may start.
bool WindowSystemAvailable();

}  // namespace platform

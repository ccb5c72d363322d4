#pragma once
// Whether a window can be shown: a display server is named by DISPLAY or WAYLAND_DISPLAY. Programs that
// cannot run without one say so in a line of their own before the GUI toolkit aborts with its own text.

namespace platform {

bool DisplayAvailable();

}  // namespace platform

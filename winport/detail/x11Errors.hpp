#pragma once
// What becomes of the X server's error reports on the display SDL opened. Internal.

namespace winport::detail {

// Replaces Xlib's default error handler, which ends the process, with one that writes the error
// to standard error and goes on. Called once SDL's X11 video has started (SDL installs a handler
// of its own there that ends up in the default one).
void keepRunningOnXErrors();

}  // namespace winport::detail

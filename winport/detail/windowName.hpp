#pragma once
// The name an X window manager and X's own tools read of a window. Internal.
#include <string>

struct SDL_Window;

namespace winport::detail {

// Sets the window's ICCCM name (WM_NAME) to the UTF-8 text, after SDL set its title: SDL writes
// it in the locale's own encoding, which in a UTF-8 locale is a property type ("UTF-8") that
// ICCCM's readers (XFetchName, xdotool, window managers of before _NET_WM_NAME) cannot read. Here
// it is STRING where Latin-1 holds the text, else COMPOUND_TEXT. Nothing on another video driver.
void nameWindow(SDL_Window* window, const std::string& utf8);

}  // namespace winport::detail

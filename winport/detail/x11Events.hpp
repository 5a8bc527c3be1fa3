#pragma once
// What X's own events say that SDL's do not: where on the screen the pointer was, and where a
// drag from another program hovers. Read from SDL's window-system events. Beside them, what the
// stand-in tells X of its windows that SDL does not: their owners, and a raise without
// activation. Internal.
#include <cstdint>

#include "winport/messages.hpp"

union SDL_Event;
struct SDL_Window;
struct _XDisplay;

namespace winport::detail {

// The X connection and window behind an SDL window; false where it is not an X window.
bool x11WindowOf(SDL_Window* window, _XDisplay** display, unsigned long* xWindow);

// Turns on SDL's window-system events, which carry X's events as they come; once.
void receiveWindowSystemEvents();
// For X's pointer events (motion, buttons, crossings): the pointer's screen position.
bool pointerScreenPosition(const SDL_Event& event, POINT* screen);
// For a drag from another program hovering over one of our windows (XdndPosition): the X
// window it hovers over and the pointer's screen position.
bool foreignDragPosition(const SDL_Event& event, unsigned long* xWindow, POINT* screen);

// Tells the window manager that the window belongs to its owner, which keeps it above the owner and
// lets it take the keyboard from it, as an owned window on Windows; a null owner ends that. Nothing
// where either is not an X window.
void keepAboveOwner(SDL_Window* window, SDL_Window* owner);

// Puts the window above the others without asking a window manager to activate it (SDL's raise
// does ask); where the window is not an X window, SDL's raise.
void raiseWithoutActivating(SDL_Window* window);

}  // namespace winport::detail

#pragma once
// Files and text dropped onto a window from the desktop. Internal.
#include "winport/messages.hpp"

union SDL_Event;

namespace winport::detail {

// Takes SDL's drop events; false for events it leaves alone.
bool translateDropEvent(const SDL_Event& event);
// Runs a drop that translateDropEvent queued for the message's window; false for other messages.
bool dispatchExternalDrop(const MSG& msg);

}  // namespace winport::detail

#pragma once
// The SDL video layer under the stand-in's windows. Internal.
#include <cstdint>

union SDL_Event;

namespace winport::detail {

// Starts SDL video on the calling thread (once per process). Without a display SDL's offscreen
// driver is used, so windows exist headless. Returns false when no driver can start.
bool ensureVideo();
// Turns one SDL event into the Win32 messages the window procedures expect.
void translateSdlEvent(const SDL_Event& event);

}  // namespace winport::detail

#pragma once
// What the stand-in's input method needs of the process, set while it has one thread.

namespace winport {

// Sets the character type category of the locale to the environment's, for good, and where the
// user keeps no Compose cache of their own offers libX11 one (XCOMPOSECACHE; programs started
// from here are not given it). The C library changes neither safely beside other threads, so a
// program calls this from main before it starts any; the video start does it otherwise. Once.
void prepareInputMethod();

}  // namespace winport

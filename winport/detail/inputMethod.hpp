#pragma once
// The X input method of the stand-in's windows: it composes dead keys and Compose sequences and
// gives every key press its text. Opening it makes libX11 parse the locale's whole Compose table,
// so the video start leaves that to each window's first frame: SDL's own method is held back and
// the windows' key presses reach the stand-in as X events. Internal.
#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_SysWMmsg;

namespace winport::detail {

// Around SDL's video start, where no input method framework is configured: SDL opens no input
// method of its own. Destruction gives the environment back as it was.
class InputMethodHold {
public:
    InputMethodHold();
    ~InputMethodHold();
    InputMethodHold(const InputMethodHold&) = delete;
    InputMethodHold& operator=(const InputMethodHold&) = delete;

private:
    bool held_ = false;
};

// For a window whose first frame is up: opens the input method on the first call and gives the
// window an input context of it, once. Does nothing when SDL kept its own method.
void startInputMethod(SDL_Window* window);
// For a window just made: where SDL has no input context (its method held back, or not there),
// it reads the text of its key presses as Latin-1 (XLookupString's text in the C locale), and in
// a UTF-8 locale would encode that text again and overrun its buffer. The lookups on SDL's
// connection are kept Latin-1; the input methods' own lookups give UTF-8 as before.
void keepSdlLookupsLatin1(SDL_Window* window);
// Whether the window's key presses get their text from the input method here.
bool inputMethodServes(std::uint32_t sdlWindowId);
// The environment of a program started from here: this process's, without the Compose cache
// folder offered to libX11 here; null-terminated, its entries this process's own.
std::vector<char*> childEnvironment();
// A key press the input method has passed (a key of its own, or the one it puts back with a
// composed character): true with its text, possibly empty. False for every other event.
bool inputMethodKeyPress(const SDL_SysWMmsg& message, std::string* text, bool* composed);

}  // namespace winport::detail

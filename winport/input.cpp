#include "winport/input.hpp"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "winport/geometry.hpp"
#include "winport/paint.hpp"
#include "winport/text.hpp"

#include "winport/detail/inputMethod.hpp"
#include "winport/detail/messageQueue.hpp"
#include "winport/detail/windowRegistry.hpp"
#include "winport/detail/windowState.hpp"
#include "winport/detail/x11Events.hpp"

namespace winport::detail {

namespace {

// One key message waiting for dispatch: the keyboard state after it and the text typed with it.
struct KeyRecord {
    UINT message = 0;
    int virtualKey = 0;
    SDL_Keycode keycode = 0;
    std::array<BYTE, 256> state{};
    std::string text;
    bool typesNothing = false;  // a dead key: no character of its own either
};

struct InputState {
    std::array<BYTE, 256> keys{};          // as the window system reports it
    std::array<BYTE, 256> dispatched{};    // as of the key message being handled
    std::deque<KeyRecord> pendingKeys;     // key messages posted, not yet dispatched
    KeyRecord current;                     // the key message being handled
    std::optional<std::string> methodText;  // the input method's text for the key press next in line
    HWND capture = nullptr;
    HWND hover = nullptr;                  // our window under the pointer
    Uint32 buttons = 0;                    // SDL's button mask as of the newest button event
    POINT cursor{0, 0};                    // last known pointer position, screen coordinates
    // Where X's newest pointer event put the pointer, until SDL's event for it is translated.
    std::optional<POINT> windowSystemPosition;
    unsigned cursorId = 0;
};

InputState& input() {
    static InputState state;
    return state;
}

// Keys that are named, not typed: the same wherever the layout puts them.
int namedVirtualKey(SDL_Keycode key) {
    if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return VK_NUMPAD0 + 1 + (key - SDLK_KP_1);
    switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_MODE: return VK_MENU;
    case SDLK_LGUI: return VK_LWIN;
    case SDLK_RGUI: return VK_RWIN;
    case SDLK_APPLICATION: return VK_APPS;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_SCROLLLOCK: return VK_SCROLL;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    default: return 0;
    }
}

// The punctuation keys by the character they type.
int punctuationVirtualKey(SDL_Keycode key) {
    switch (key) {
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    default: return 0;
    }
}

// The typing keys by where they sit, for the characters a US keyboard has no key for.
int positionalVirtualKey(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'A' + (scancode - SDL_SCANCODE_A);
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
    switch (scancode) {
    case SDL_SCANCODE_0: return '0';
    case SDL_SCANCODE_SEMICOLON: return VK_OEM_1;
    case SDL_SCANCODE_EQUALS: return VK_OEM_PLUS;
    case SDL_SCANCODE_COMMA: return VK_OEM_COMMA;
    case SDL_SCANCODE_MINUS: return VK_OEM_MINUS;
    case SDL_SCANCODE_PERIOD: return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH: return VK_OEM_2;
    case SDL_SCANCODE_GRAVE: return VK_OEM_3;
    case SDL_SCANCODE_LEFTBRACKET: return VK_OEM_4;
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSHASH: return VK_OEM_5;
    case SDL_SCANCODE_RIGHTBRACKET: return VK_OEM_6;
    case SDL_SCANCODE_APOSTROPHE: return VK_OEM_7;
    case SDL_SCANCODE_NONUSBACKSLASH: return VK_OEM_102;
    default: return 0;
    }
}

// Letter keys go by their letter, so a layout that moves Y and Z moves their keys too; the digit row
// by its place, as on layouts whose unshifted row types marks; punctuation by its character where
// it has a US key, every other typing key by its place.
int virtualKeyFor(const SDL_Keysym& key) {
    if (key.sym >= SDLK_a && key.sym <= SDLK_z) return 'A' + (key.sym - SDLK_a);
    if (const int named = namedVirtualKey(key.sym)) return named;
    if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_0) return positionalVirtualKey(key.scancode);
    if (const int punctuation = punctuationVirtualKey(key.sym)) return punctuation;
    return positionalVirtualKey(key.scancode);
}

// The character a key gives on a US layout, without and with Shift.
std::pair<char32_t, char32_t> keyCharacters(int virtualKey) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') return {static_cast<char32_t>('a' + (virtualKey - 'A')), static_cast<char32_t>('A' + (virtualKey - 'A'))};
    static constexpr char shiftedDigits[] = ")!@#$%^&*(";
    if (virtualKey >= '0' && virtualKey <= '9')
        return {static_cast<char32_t>(virtualKey), static_cast<char32_t>(shiftedDigits[virtualKey - '0'])};
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD0 + 9) {
        const auto digit = static_cast<char32_t>('0' + (virtualKey - VK_NUMPAD0));
        return {digit, digit};
    }
    switch (virtualKey) {
    case VK_SPACE: return {U' ', U' '};
    case VK_OEM_1: return {U';', U':'};
    case VK_OEM_PLUS: return {U'=', U'+'};
    case VK_OEM_COMMA: return {U',', U'<'};
    case VK_OEM_MINUS: return {U'-', U'_'};
    case VK_OEM_PERIOD: return {U'.', U'>'};
    case VK_OEM_2: return {U'/', U'?'};
    case VK_OEM_3: return {U'`', U'~'};
    case VK_OEM_4: return {U'[', U'{'};
    case VK_OEM_5: return {U'\\', U'|'};
    case VK_OEM_6: return {U']', U'}'};
    case VK_OEM_7: return {U'\'', U'"'};
    case VK_MULTIPLY: return {U'*', U'*'};
    case VK_ADD: return {U'+', U'+'};
    case VK_SUBTRACT: return {U'-', U'-'};
    case VK_DECIMAL: return {U'.', U'.'};
    case VK_DIVIDE: return {U'/', U'/'};
    default: return {0, 0};
    }
}

void setDown(std::array<BYTE, 256>& keys, int vk, bool down) {
    if (down)
        keys[static_cast<std::size_t>(vk)] |= 0x80;
    else
        keys[static_cast<std::size_t>(vk)] &= 0x7f;
}

// Brings the modifier entries in line with what the window system says is held.
void applyModifiers(std::array<BYTE, 256>& keys, Uint16 mod) {
    setDown(keys, VK_LSHIFT, mod & KMOD_LSHIFT);
    setDown(keys, VK_RSHIFT, mod & KMOD_RSHIFT);
    setDown(keys, VK_SHIFT, mod & KMOD_SHIFT);
    setDown(keys, VK_LCONTROL, mod & KMOD_LCTRL);
    setDown(keys, VK_RCONTROL, mod & KMOD_RCTRL);
    setDown(keys, VK_CONTROL, mod & KMOD_CTRL);
    setDown(keys, VK_LMENU, mod & KMOD_LALT);
    setDown(keys, VK_RMENU, mod & KMOD_RALT);
    setDown(keys, VK_MENU, mod & KMOD_ALT);
    setDown(keys, VK_LWIN, mod & KMOD_LGUI);
    setDown(keys, VK_RWIN, mod & KMOD_RGUI);
    keys[VK_CAPITAL] = static_cast<BYTE>((keys[VK_CAPITAL] & 0x80) | ((mod & KMOD_CAPS) ? 1 : 0));
    keys[VK_NUMLOCK] = static_cast<BYTE>((keys[VK_NUMLOCK] & 0x80) | ((mod & KMOD_NUM) ? 1 : 0));
}

void post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) { PostMessageW(window, message, wParam, lParam); }

bool inputAllowed(HWND window) {
    auto state = windowState(window);
    return state && state->enabled;
}

WPARAM mouseKeyFlags(Uint32 buttons) {
    WPARAM flags = 0;
    if (buttons & SDL_BUTTON_LMASK) flags |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) flags |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK) flags |= MK_MBUTTON;
    if (buttons & SDL_BUTTON_X1MASK) flags |= MK_XBUTTON1;
    if (buttons & SDL_BUTTON_X2MASK) flags |= MK_XBUTTON2;
    const auto& keys = input().keys;
    if (keys[VK_SHIFT] & 0x80) flags |= MK_SHIFT;
    if (keys[VK_CONTROL] & 0x80) flags |= MK_CONTROL;
    return flags;
}

// The visible window of ours at a point of the screen: one that stays on top first, then the newest,
// which is above the ones before it (an owned window above its owner). Windows that let input
// through (WS_EX_TRANSPARENT) are not hit.
HWND windowAtScreenPoint(POINT screen) {
    HWND best = nullptr;
    bool bestOnTop = false;
    for (HWND candidate : windowsWithState()) {
        auto data = findWindow(candidate);
        auto state = windowState(candidate);
        if (!data || !state || data->sdlWindow == nullptr || data->destroying || !state->visible ||
            state->minimized || (data->exStyle & WS_EX_TRANSPARENT))
            continue;
        if (screen.x < data->x || screen.y < data->y || screen.x >= data->x + data->width ||
            screen.y >= data->y + data->height)
            continue;
        const bool onTop = (data->exStyle & WS_EX_TOPMOST) != 0;
        if (best == nullptr || onTop || !bestOnTop) {
            best = candidate;
            bestOnTop = onTop;
        }
    }
    return best;
}

// The pointer is over another window of ours, or over none: the one it left hears of it when it
// asked to.
void pointerOver(HWND window) {
    auto& in = input();
    if (window == in.hover) return;
    if (auto left = windowState(in.hover)) {
        left->pointerInside = false;
        if (left->trackingLeave) {
            left->trackingLeave = false;
            post(in.hover, WM_MOUSELEAVE, 0, 0);
        }
    }
    in.hover = window;
    if (auto entered = windowState(window)) entered->pointerInside = true;
}

// The window that gets the pointer's messages (the capture, else the one under it) and the point
// in that window's client coordinates. While SDL holds a grab (a button is down, or the pointer is
// captured) it may name one window and give a point relative to another, so the screen position
// comes from X's own event where there is one; only it says where the pointer is.
HWND mouseTarget(Uint32 windowId, int x, int y, POINT* client) {
    POINT screen{x, y};
    if (input().windowSystemPosition) {
        // SDL's first event for an X event of the pointer follows it; later ones (and those of
        // X events SDL does not pass on) are read from SDL's point and window.
        screen = *std::exchange(input().windowSystemPosition, std::nullopt);
    } else if (HWND reported = windowForSdlId(windowId)) {
        ClientToScreen(reported, &screen);
    } else {
        SDL_GetGlobalMouseState(&screen.x, &screen.y);
    }
    input().cursor = screen;
    HWND under = windowAtScreenPoint(screen);
    pointerOver(under);
    HWND target = input().capture && findWindow(input().capture) ? input().capture : under;
    if (!target) return nullptr;
    *client = screen;
    ScreenToClient(target, client);
    return target;
}

// The window that takes keyboard input reported for that window id.
HWND keyboardWindow(Uint32 windowId) {
    if (HWND window = windowForSdlId(windowId)) return window;
    // Keyboard focus without a window id goes to the first window of ours that exists.
    for (HWND candidate : windowsWithState())
        if (findWindow(candidate)) return candidate;
    return nullptr;
}

// The text the window system typed with the key press just taken: its text events follow it at
// once. They are taken now, before the key's message can be handled, which may come before the
// rest of the queue is read.
// SDL puts the window system's own event before each event it makes of one, so those are passed
// over; anything else ends the key press's text.
int followingTextEvents() {
    SDL_Event ahead[16];
    const int count = SDL_PeepEvents(ahead, 16, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
    int texts = 0;
    for (int i = 0; i < count; ++i) {
        if (ahead[i].type == SDL_TEXTINPUT) {
            ++texts;
        } else if (ahead[i].type != SDL_SYSWMEVENT) {
            break;
        }
    }
    return texts;
}

std::string takeTypedText() {
    std::string text;
    SDL_Event next;
    for (int texts = followingTextEvents(); texts > 0; --texts) {
        if (SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) != 1) break;
        text += next.text.text;
    }
    return text;
}

// SDL's own text for a key press whose text the input method here gives.
void dropSdlText() {
    SDL_Event next;
    for (int texts = followingTextEvents(); texts > 0; --texts)
        SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
}

// The character that the key press just taken ended a dead key's or Compose sequence with: the
// input method puts it back as a key press of its own right after.
std::string takeComposedText() {
    std::string text;
    SDL_Event next;
    while (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
           next.type == SDL_SYSWMEVENT && next.syswm.msg != nullptr) {
        std::string part;
        bool composed = false;
        if (!inputMethodKeyPress(*next.syswm.msg, &part, &composed) || !composed ||
            SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_SYSWMEVENT, SDL_SYSWMEVENT) != 1)
            break;
        text += part;
    }
    return text;
}

std::string utf8Of(char32_t c) {
    // A single wide unit above the Basic Multilingual Plane is taken as that character.
    const auto unit = static_cast<WCHAR>(c);
    char out[8];
    const int n = WideCharToMultiByte(CP_UTF8, 0, &unit, 1, out, sizeof out, nullptr, nullptr);
    return std::string(out, static_cast<std::size_t>(n > 0 ? n : 0));
}

// The character the layout puts on the key itself; 0 for keys that type none of their own (dead
// keys, the keypad, named keys).
char32_t layoutCharacter(SDL_Keycode key) {
    if ((key & SDLK_SCANCODE_MASK) || key < 0x20 || key == 0x7f) return 0;
    return static_cast<char32_t>(key);
}

// Right Alt typed a character the key does not give by itself: the layout's AltGr, which a Windows
// program sees as Ctrl+Alt.
bool typedWithAltGr(const SDL_Keysym& key, const std::string& text) {
    if (text.empty() || !(key.mod & (KMOD_RALT | KMOD_MODE)) || (key.mod & KMOD_CTRL)) return false;
    const char32_t own = layoutCharacter(key.sym);
    if (own == 0) return true;
    const char32_t shifted = own >= U'a' && own <= U'z' ? own - U'a' + U'A' : own;
    return text != utf8Of(own) && text != utf8Of(shifted);
}

void postKey(HWND window, KeyRecord record, LPARAM lParam) {
    const UINT message = record.message;
    const auto virtualKey = static_cast<WPARAM>(record.virtualKey);
    input().pendingKeys.push_back(std::move(record));
    post(window, message, virtualKey, lParam);
}

void translateKey(const SDL_KeyboardEvent& key) {
    auto& in = input();
    const bool down = key.type == SDL_KEYDOWN;
    const int vk = virtualKeyFor(key.keysym);
    applyModifiers(in.keys, key.keysym.mod);
    if (vk != 0) setDown(in.keys, vk, down);
    if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) {
        // The side-specific entry follows the key itself.
        const bool right = key.keysym.sym == SDLK_RSHIFT || key.keysym.sym == SDLK_RCTRL ||
                           key.keysym.sym == SDLK_RALT || key.keysym.sym == SDLK_MODE;
        const int sided = vk == VK_SHIFT ? (right ? VK_RSHIFT : VK_LSHIFT)
                          : vk == VK_CONTROL ? (right ? VK_RCONTROL : VK_LCONTROL)
                                             : (right ? VK_RMENU : VK_LMENU);
        setDown(in.keys, sided, down);
        setDown(in.keys, vk, down || (in.keys[vk == VK_SHIFT ? VK_LSHIFT : vk == VK_CONTROL ? VK_LCONTROL : VK_LMENU] |
                                      in.keys[vk == VK_SHIFT ? VK_RSHIFT : vk == VK_CONTROL ? VK_RCONTROL : VK_RMENU]) & 0x80);
    }
    KeyRecord record;
    record.virtualKey = vk;
    record.keycode = key.keysym.sym;
    record.state = in.keys;
    if (down && in.methodText) {
        // The input method's text for this press, which came just before it.
        record.text = *std::exchange(in.methodText, std::nullopt);
        dropSdlText();
        record.text += takeComposedText();
    } else if (down && inputMethodServes(key.windowID)) {
        // A press the input method kept: a dead key, or the end of a sequence with its character.
        record.text = takeComposedText();
        record.typesNothing = record.text.empty();
    } else if (down) {
        record.text = takeTypedText();
    }
    if (typedWithAltGr(key.keysym, record.text)) {
        setDown(record.state, VK_CONTROL, true);
        setDown(record.state, VK_LCONTROL, true);
    } else if (down && record.text.empty() && (key.keysym.mod & (KMOD_RALT | KMOD_MODE)) && !(key.keysym.mod & KMOD_CTRL)) {
        // Right Alt on a typing key that typed nothing: a dead key on the layout's AltGr level
        // (a plain Alt still types the key's character).
        record.typesNothing = true;
    }
    HWND window = keyboardWindow(key.windowID);
    if (!window || !inputAllowed(window)) return;
    const bool alt = (record.state[VK_MENU] & 0x80) != 0;
    const bool control = (record.state[VK_CONTROL] & 0x80) != 0;
    const bool system = (alt && !control) || vk == VK_F10 || (vk == VK_MENU && !control);
    record.message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    LPARAM lParam = 1 | (static_cast<LPARAM>(key.keysym.scancode & 0xff) << 16);
    if (alt) lParam |= static_cast<LPARAM>(1) << 29;
    if (down && key.repeat) lParam |= static_cast<LPARAM>(1) << 30;
    if (!down) lParam |= (static_cast<LPARAM>(1) << 30) | (static_cast<LPARAM>(1) << 31);
    postKey(window, std::move(record), lParam);
}

// Text that came without a key press of its own (an input method's, or a character the layout has
// no key for) is a press and release of VK_PACKET carrying it, as injected text is on Windows.
void translateText(Uint32 windowId, const std::string& text) {
    HWND window = keyboardWindow(windowId);
    if (!window || !inputAllowed(window) || text.empty()) return;
    auto& in = input();
    KeyRecord press;
    press.message = WM_KEYDOWN;
    press.virtualKey = VK_PACKET;
    press.state = in.keys;
    press.text = text;
    KeyRecord release = press;
    release.message = WM_KEYUP;
    release.text.clear();
    postKey(window, std::move(press), 1);
    postKey(window, std::move(release), 1 | (static_cast<LPARAM>(1) << 30) | (static_cast<LPARAM>(1) << 31));
}

// A key press as the input method here passed it, just before SDL's own event for it: its text
// waits for that event; without one (a key SDL does not know, a composed character no press
// took) it is text of its own.
bool translateMethodKey(const SDL_SysWMmsg& message) {
    std::string text;
    bool composed = false;
    if (!inputMethodKeyPress(message, &text, &composed)) return false;
    SDL_Event next;
    if (!composed && SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
        next.type == SDL_KEYDOWN) {
        input().methodText = std::move(text);
        return true;
    }
    dropSdlText();
    SDL_Window* focus = SDL_GetKeyboardFocus();
    translateText(focus != nullptr ? SDL_GetWindowID(focus) : 0, text);
    return true;
}

void translateMouseMotion(const SDL_MouseMotionEvent& motion) {
    POINT client{};
    HWND target = mouseTarget(motion.windowID, motion.x, motion.y, &client);
    if (!target || !inputAllowed(target)) return;
    // As on Windows, the window under an uncaptured pointer chooses the cursor before each move.
    if (input().capture == nullptr)
        SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    post(target, WM_MOUSEMOVE, mouseKeyFlags(motion.state), MAKELPARAM(client.x, client.y));
}

void translateMouseButton(const SDL_MouseButtonEvent& button) {
    const bool down = button.type == SDL_MOUSEBUTTONDOWN;
    // The buttons held as of this event, not as of the newest event SDL has read.
    const auto mask = static_cast<Uint32>(SDL_BUTTON(button.button));
    if (down)
        input().buttons |= mask;
    else
        input().buttons &= ~mask;
    POINT client{};
    HWND target = mouseTarget(button.windowID, button.x, button.y, &client);
    if (!target || !inputAllowed(target)) return;
    UINT message = 0;
    WORD xButton = 0;
    switch (button.button) {
    case SDL_BUTTON_LEFT: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case SDL_BUTTON_RIGHT: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    case SDL_BUTTON_MIDDLE: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    case SDL_BUTTON_X1: message = down ? WM_XBUTTONDOWN : WM_XBUTTONUP; xButton = XBUTTON1; break;
    case SDL_BUTTON_X2: message = down ? WM_XBUTTONDOWN : WM_XBUTTONUP; xButton = XBUTTON2; break;
    default: return;
    }
    const WPARAM wParam = mouseKeyFlags(input().buttons) | (static_cast<WPARAM>(xButton) << 16);
    post(target, message, wParam, MAKELPARAM(client.x, client.y));
}

void translateMouseWheel(const SDL_MouseWheelEvent& wheel) {
    POINT client{};
    HWND target = mouseTarget(wheel.windowID, wheel.mouseX, wheel.mouseY, &client);
    if (!target || !inputAllowed(target)) return;
    const int flip = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
    const POINT screen = input().cursor;
    const WPARAM flags = mouseKeyFlags(input().buttons);
    if (wheel.y != 0) {
        const auto delta = static_cast<WORD>(static_cast<short>(wheel.y * flip * WHEEL_DELTA));
        post(target, WM_MOUSEWHEEL, flags | (static_cast<WPARAM>(delta) << 16), MAKELPARAM(screen.x, screen.y));
    }
    if (wheel.x != 0) {
        const auto delta = static_cast<WORD>(static_cast<short>(wheel.x * flip * WHEEL_DELTA));
        post(target, WM_MOUSEHWHEEL, flags | (static_cast<WPARAM>(delta) << 16), MAKELPARAM(screen.x, screen.y));
    }
}

// The user resized the window to the reported size: the window may keep its rectangle or limit the size.
void resizeByUser(HWND window, WindowData& data, int reportedWidth, int reportedHeight) {
    RECT proposed{data.x, data.y, data.x + reportedWidth, data.y + reportedHeight};
    SendMessageW(window, WM_SIZING, 8 /* WMSZ_BOTTOMRIGHT */, reinterpret_cast<LPARAM>(&proposed));
    int w = proposed.right - proposed.left;
    int h = proposed.bottom - proposed.top;
    MINMAXINFO limits{};
    limits.ptMaxSize = POINT{1 << 15, 1 << 15};
    limits.ptMinTrackSize = POINT{1, 1};
    limits.ptMaxTrackSize = POINT{1 << 15, 1 << 15};
    SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    w = std::clamp<int>(w, limits.ptMinTrackSize.x, std::max(limits.ptMinTrackSize.x, limits.ptMaxTrackSize.x));
    h = std::clamp<int>(h, limits.ptMinTrackSize.y, std::max(limits.ptMinTrackSize.y, limits.ptMaxTrackSize.y));
    if (auto state = windowState(window)) settleScreenSurface(*state);
    if (w != reportedWidth || h != reportedHeight) SDL_SetWindowSize(data.sdlWindow, w, h);
    applyClientSize(window, w, h, SWP_NOMOVE | SWP_NOZORDER);
}

// False for a window that is not ours and for the events a window does not take.
bool translateWindowEvent(const SDL_WindowEvent& event) {
    HWND window = windowForSdlId(event.windowID);
    auto data = findWindow(window);
    auto state = windowState(window);
    if (!data || !state) return false;
    switch (event.event) {
    case SDL_WINDOWEVENT_MOVED:
        if (event.data1 != data->x || event.data2 != data->y) {
            data->x = event.data1;
            data->y = event.data2;
            SendMessageW(window, WM_MOVE, 0, MAKELPARAM(data->x, data->y));
        }
        return true;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (!state->minimized && (event.data1 != data->width || event.data2 != data->height))
            resizeByUser(window, *data, event.data1, event.data2);
        return true;
    case SDL_WINDOWEVENT_MINIMIZED:
        if (!state->minimized) {
            state->minimized = true;
            SendMessageW(window, WM_SIZE, SIZE_MINIMIZED, 0);
        }
        return true;
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
        if (state->minimized || state->maximized != (event.event == SDL_WINDOWEVENT_MAXIMIZED)) {
            state->minimized = false;
            state->maximized = event.event == SDL_WINDOWEVENT_MAXIMIZED;
            SendMessageW(window, WM_SIZE, state->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                         MAKELPARAM(data->width, data->height));
        }
        return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        startInputMethod(data->sdlWindow);
        post(window, WM_SETFOCUS, 0, 0);
        return true;
    case SDL_WINDOWEVENT_ENTER:
        return true;
    case SDL_WINDOWEVENT_LEAVE:
        // SDL names the window it last reported, which is not always the one under the pointer:
        // the screen position settles which of ours, if any, the pointer is over now.
        if (window == input().hover) {
            POINT screen{};
            SDL_GetGlobalMouseState(&screen.x, &screen.y);
            pointerOver(windowAtScreenPoint(screen));
        }
        return true;
    case SDL_WINDOWEVENT_EXPOSED:
        presentShown(window);
        // The window's first frame is up: from now on its keys may need composing.
        startInputMethod(data->sdlWindow);
        return true;
    default:
        return false;
    }
}

}  // namespace

void noteDispatch(const MSG& msg) {
    auto& in = input();
    if (msg.message < WM_KEYDOWN || msg.message > WM_SYSKEYUP) return;
    // Records of key messages that never reached a window (it was destroyed) are skipped; a key
    // message posted by the program itself has no record and changes nothing.
    auto match = std::find_if(in.pendingKeys.begin(), in.pendingKeys.end(), [&](const KeyRecord& record) {
        return record.message == msg.message && static_cast<WPARAM>(record.virtualKey) == msg.wParam;
    });
    if (match == in.pendingKeys.end()) return;
    in.current = std::move(*match);
    in.pendingKeys.erase(in.pendingKeys.begin(), match + 1);
    in.dispatched = in.current.state;
}

bool translateWindowInput(const SDL_Event& event) {
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: translateKey(event.key); return true;
    case SDL_TEXTINPUT:
        // Where the input method here serves the window, SDL's text repeats its.
        if (!inputMethodServes(event.text.windowID)) translateText(event.text.windowID, event.text.text);
        return true;
    case SDL_MOUSEMOTION: translateMouseMotion(event.motion); return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: translateMouseButton(event.button); return true;
    case SDL_MOUSEWHEEL: translateMouseWheel(event.wheel); return true;
    case SDL_WINDOWEVENT: return translateWindowEvent(event.window);
    case SDL_SYSWMEVENT: {
        if (event.syswm.msg != nullptr && translateMethodKey(*event.syswm.msg)) return true;
        POINT screen{};
        if (!pointerScreenPosition(event, &screen)) return false;
        input().windowSystemPosition = screen;
        return true;
    }
    default: return false;
    }
}

LRESULT defaultWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SYSKEYDOWN:
        // Alt+F4 asks the window to close.
        if (wParam == static_cast<WPARAM>(VK_F4) && (lParam & (static_cast<LPARAM>(1) << 29))) {
            SendMessageW(window, WM_CLOSE, 0, 0);
        }
        return 0;
    case WM_PAINT:
        ValidateRect(window, nullptr);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETCURSOR:
        if (LOWORD(static_cast<DWORD_PTR>(lParam)) != HTCLIENT) {
            SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        } else if (auto data = findWindow(window); data && data->classCursor) {
            SetCursor(data->classCursor);
        }
        return 0;
    default:
        return 0;
    }
}

}  // namespace winport::detail

using winport::detail::findWindow;
using winport::detail::input;

SHORT GetKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return 0;
    const BYTE entry = input().dispatched[static_cast<std::size_t>(virtualKey)];
    return static_cast<SHORT>(((entry & 0x80) ? 0x8000 : 0) | (entry & 1));
}

BOOL GetKeyboardState(BYTE* keyState) {
    if (keyState == nullptr) return FALSE;
    std::memcpy(keyState, input().dispatched.data(), 256);
    return TRUE;
}

int ToUnicode(UINT virtualKey, UINT, const BYTE* keyState, LPWSTR buffer, int bufferSize, UINT) {
    if (buffer == nullptr || bufferSize <= 0 || keyState == nullptr) return 0;
    const auto& current = input().current;
    const bool thisKey = static_cast<UINT>(current.virtualKey) == virtualKey;
    if (thisKey && !current.text.empty()) {
        // What the window system typed for this key, as it came: AltGr's characters included,
        // whatever state the caller passes.
        const auto& utf8 = current.text;
        const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
        if (units <= 0 || units > bufferSize) return 0;
        return MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), buffer, bufferSize);
    }
    if ((keyState[VK_CONTROL] | keyState[VK_MENU]) & 0x80) return 0;  // control characters are never wanted here
    bool shift = (keyState[VK_SHIFT] & 0x80) != 0;
    if (virtualKey >= 'A' && virtualKey <= 'Z' && (keyState[VK_CAPITAL] & 1)) shift = !shift;
    const auto [plain, shifted] = winport::detail::keyCharacters(static_cast<int>(virtualKey));
    char32_t c = shift ? shifted : plain;
    if (thisKey) {
        // Ctrl+Alt on a key without an AltGr character types nothing.
        if (current.typesNothing || ((current.state[VK_CONTROL] & current.state[VK_MENU]) & 0x80)) return 0;
        // The layout's own character for the key; the US one only where the layout agrees or, on
        // the keypad, has none. Dead keys give none.
        const char32_t own = winport::detail::layoutCharacter(current.keycode);
        const bool keypad = virtualKey >= static_cast<UINT>(VK_NUMPAD0) && virtualKey <= static_cast<UINT>(VK_DIVIDE);
        if (own == 0 && !keypad) return 0;
        if (own != 0 && own != plain) c = shift && own >= U'a' && own <= U'z' ? own - U'a' + U'A' : own;
    }
    if (c == 0) return 0;
    if (c > 0xFFFF) {
        if (bufferSize < 2) return 0;
        buffer[0] = static_cast<WCHAR>(0xD800 + ((c - 0x10000) >> 10));
        buffer[1] = static_cast<WCHAR>(0xDC00 + ((c - 0x10000) & 0x3FF));
        return 2;
    }
    buffer[0] = static_cast<WCHAR>(c);
    return 1;
}

HWND SetCapture(HWND window) {
    HWND previous = input().capture;
    if (!findWindow(window)) return previous;
    input().capture = window;
    SDL_CaptureMouse(SDL_TRUE);
    return previous;
}

BOOL ReleaseCapture() {
    if (input().capture != nullptr) SDL_CaptureMouse(SDL_FALSE);
    input().capture = nullptr;
    return TRUE;
}

HWND WindowFromPoint(POINT point) { return winport::detail::windowAtScreenPoint(point); }

HWND GetCapture() {
    HWND capture = input().capture;
    return capture && findWindow(capture) ? capture : nullptr;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) {
    if (track == nullptr || track->cbSize != sizeof(TRACKMOUSEEVENT)) return FALSE;
    auto state = winport::detail::windowState(track->hwndTrack);
    if (!state) return FALSE;
    if (!(track->dwFlags & TME_LEAVE)) return TRUE;
    if (track->dwFlags & TME_CANCEL) {
        state->trackingLeave = false;
    } else if (!state->pointerInside) {
        // The pointer has already left: the notice is due at once.
        state->trackingLeave = false;
        PostMessageW(track->hwndTrack, WM_MOUSELEAVE, 0, 0);
    } else {
        state->trackingLeave = true;
    }
    return TRUE;
}

BOOL GetCursorPos(POINT* point) {
    if (point == nullptr) return FALSE;
    *point = input().cursor;
    return TRUE;
}

HCURSOR LoadCursorW(HINSTANCE, LPCWSTR name) {
    const auto id = static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name));
    if (id < 32512 || id > 32650) return nullptr;
    return reinterpret_cast<HCURSOR>(static_cast<ULONG_PTR>(id));
}

HCURSOR SetCursor(HCURSOR cursor) {
    static std::map<unsigned, SDL_Cursor*> loaded;
    const HCURSOR previous = reinterpret_cast<HCURSOR>(static_cast<ULONG_PTR>(input().cursorId));
    const auto id = static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(cursor));
    input().cursorId = id;
    if (id == 0) return previous;
    SDL_SystemCursor shape = SDL_SYSTEM_CURSOR_ARROW;
    switch (id) {
    case 32513: shape = SDL_SYSTEM_CURSOR_IBEAM; break;
    case 32514: shape = SDL_SYSTEM_CURSOR_WAIT; break;
    case 32515: shape = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
    case 32642: shape = SDL_SYSTEM_CURSOR_SIZENWSE; break;
    case 32643: shape = SDL_SYSTEM_CURSOR_SIZENESW; break;
    case 32644: shape = SDL_SYSTEM_CURSOR_SIZEWE; break;
    case 32645: shape = SDL_SYSTEM_CURSOR_SIZENS; break;
    case 32646: shape = SDL_SYSTEM_CURSOR_SIZEALL; break;
    case 32648: shape = SDL_SYSTEM_CURSOR_NO; break;
    case 32649: shape = SDL_SYSTEM_CURSOR_HAND; break;
    default: break;
    }
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        auto& sdlCursor = loaded[id];
        if (sdlCursor == nullptr) sdlCursor = SDL_CreateSystemCursor(shape);
        if (sdlCursor != nullptr) SDL_SetCursor(sdlCursor);
    }
    return previous;
}

namespace winport {
unsigned currentCursorId() { return detail::input().cursorId; }
}  // namespace winport

#pragma once

#include <cstdint>

namespace vistral::ui {

// Keys without a value of their own arrive as Character, their text in the key event.
enum class Key : std::int32_t {
    None = 0,
    Backspace = 1,
    Tab = 2,
    Enter = 3,
    Escape = 4,
    Delete = 5,
    Left = 6,
    Right = 7,
    Up = 8,
    Down = 9,
    Home = 10,
    End = 11,
    PageUp = 12,
    PageDown = 13,
    F1 = 14,
    F2 = 15,
    F3 = 16,
    F4 = 17,
    F5 = 18,
    F6 = 19,
    F7 = 20,
    F8 = 21,
    F9 = 22,
    F10 = 23,
    F11 = 24,
    F12 = 25,
    Shift = 26,
    Control = 27,
    Alt = 28,
    Meta = 29,
    CapsLock = 30,
    NumLock = 31,
    Character = 32,
};

}  // namespace vistral::ui

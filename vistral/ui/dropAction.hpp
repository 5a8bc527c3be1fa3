#pragma once

#include <cstdint>

namespace vistral::ui {

// The same bits as the platform's drop effects.
enum class DropAction : std::uint32_t { None = 0, Copy = 1, Move = 2, Link = 4 };

constexpr DropAction operator|(DropAction a, DropAction b) {
    return static_cast<DropAction>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr std::uint32_t operator&(DropAction a, DropAction b) {
    return static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b);
}

}  // namespace vistral::ui

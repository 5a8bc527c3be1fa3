#pragma once

#include <cstddef>

namespace vistral::ui {

// Mixes one more hash into a running one, so that keys of several parts spread well.
constexpr std::size_t hashCombine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

}  // namespace vistral::ui

#pragma once

#include <cstdint>

namespace vistral::ui {

// As a limit, (0, 0) means no limit.
struct Size {
    std::int32_t width = 0;
    std::int32_t height = 0;

    friend constexpr bool operator==(const Size&, const Size&) = default;
};

}  // namespace vistral::ui

#pragma once

#include <cstdint>
#include <optional>

namespace vistral::ui {

// Per-child parameters of a flex layout.
struct FlexItem {
    enum class AlignSelf : std::int32_t { Auto = 0, Stretch = 1, Start = 2, End = 3, Center = 4 };

    float grow = 0;
    float shrink = 1;
    std::optional<std::int32_t> basis;
    AlignSelf alignSelf = AlignSelf::Auto;
};

}  // namespace vistral::ui

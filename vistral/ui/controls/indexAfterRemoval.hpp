#pragma once

#include <cstddef>
#include <optional>

namespace vistral::ui {

// Keeps an index into a list naming the same entry after the entry at `removed` was erased: empty
// when it named that entry, one lower when it lay behind it.
inline void keepIndexAfterRemoval(std::optional<std::size_t>& index, std::size_t removed) {
    if (index == removed)
        index.reset();
    else if (index && *index > removed)
        --*index;
}

}  // namespace vistral::ui

#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace pelmor::casabel::detail {

// Moves the item at `from` so that it lands at `to`; the items between close up behind it.
// Returns false and changes nothing when either index is out of range or both are equal.
template <class T>
bool moveItem(std::vector<T>& items, std::size_t from, std::size_t to) {
    if (from >= items.size() || to >= items.size() || from == to) {
        return false;
    }
    const auto base = items.begin();
    if (from < to) {
        std::rotate(base + static_cast<std::ptrdiff_t>(from), base + static_cast<std::ptrdiff_t>(from) + 1,
                    base + static_cast<std::ptrdiff_t>(to) + 1);
    } else {
        std::rotate(base + static_cast<std::ptrdiff_t>(to), base + static_cast<std::ptrdiff_t>(from),
                    base + static_cast<std::ptrdiff_t>(from) + 1);
    }
    return true;
}

}  // namespace pelmor::casabel::detail

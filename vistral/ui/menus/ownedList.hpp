#pragma once

#include <algorithm>
#include <memory>
#include <vector>

namespace vistral::ui {

// Lists of owned menu objects unlink an entry before destroying it, so that code run while it is
// destroyed never meets a half-removed entry.

// Destroys the first entry that owns `target`; false when none does.
template <class T>
bool destroyFirstOwned(std::vector<std::unique_ptr<T>>& list, const T* target) {
    const auto it = std::find_if(list.begin(), list.end(), [target](const auto& p) { return p.get() == target; });
    if (it == list.end()) return false;
    std::unique_ptr<T> doomed = std::move(*it);
    list.erase(it);
    return true;
}

// Destroys every entry; false when the list was already empty.
template <class T>
bool destroyAllOwned(std::vector<std::unique_ptr<T>>& list) {
    if (list.empty()) return false;
    std::vector<std::unique_ptr<T>> doomed = std::move(list);
    list.clear();
    return true;
}

}  // namespace vistral::ui

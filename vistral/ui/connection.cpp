/*
 * Removes a slot if its signal still exists, then empties the handle.
 */
#include "vistral/ui/connection.hpp"

namespace vistral::ui {

void Connection::disconnect() {
    if (auto strong = state_.lock()) {
        if (routine_) routine_(strong.get(), id_);
    }
    state_.reset();
}

}  // namespace vistral::ui

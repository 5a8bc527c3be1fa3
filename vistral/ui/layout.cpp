/*
 * Defines the virtual destructor through which derived layouts are destroyed.
 */
#include "vistral/ui/layout.hpp"

namespace vistral::ui {

Layout::~Layout() = default;

}  // namespace vistral::ui

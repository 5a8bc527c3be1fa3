/*
 * Keeps the process-wide instance pointer: construction registers the object, and destruction
 * clears it only if still registered.
 */
#include "vistral/ui/applicationServices.hpp"

namespace vistral::ui {

namespace {
ApplicationServices* current = nullptr;
}

ApplicationServices* ApplicationServices::instance() { return current; }

ApplicationServices::ApplicationServices() { current = this; }

ApplicationServices::~ApplicationServices() {
    if (current == this) current = nullptr;
}

}  // namespace vistral::ui

#include "vistral/ui/toaster.hpp"

namespace vistral::ui {

// No toast is ever shown yet, so the toaster takes no input and draws nothing.
bool Toaster::handleMousePress(const Point&) { return false; }
bool Toaster::handleMouseRelease(const Point&) { return false; }
bool Toaster::handleMouseMove(const Point&) { return false; }
void Toaster::paint(gfx::Canvas&, const Rect&) {}
void Toaster::layout() {}

}  // namespace vistral::ui

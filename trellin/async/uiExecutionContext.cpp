#include "trellin/async/uiExecutionContext.hpp"

namespace trellin {

UiExecutionContext::UiExecutionContext(PostFunction post) : post_(std::move(post)) {}

// Member first, then the base: the callback is gone before the services shut down.
UiExecutionContext::~UiExecutionContext() = default;

}  // namespace trellin

#pragma once

#include <system_error>

namespace vistral::ui {

// The toolkit's own failures, category "vistral::ui".
enum class Error : int {
    InitializationFailed = 1,
    RendererFailed = 2,
};

const std::error_category& errorCategory();
std::error_code make_error_code(Error error);

}  // namespace vistral::ui

template <>
struct std::is_error_code_enum<vistral::ui::Error> : std::true_type {};

/*
 * Declares the platform's error codes and ties them to the standard error machinery.
 */
#pragma once

#include <system_error>

namespace vistral::ui::win32 {

// Starts at 1, since 0 means success in a std::error_code.
enum class Error : int {
    InitializationFailed = 1,
    EventLoopFailed = 2,
};

const std::error_category& errorCategory();
std::error_code make_error_code(Error error);

}  // namespace vistral::ui::win32

// Lets an Error convert to std::error_code implicitly, through make_error_code.
template <>
struct std::is_error_code_enum<vistral::ui::win32::Error> : std::true_type {};

#pragma once

#include <system_error>

namespace trellin {

// Codes of the error category "trellin".
enum class Error {
    ConfigLoadFailed = 1,
    CommandLineParseFailed = 2,
    UnsupportedPlatform = 3,
};

const std::error_category& errorCategory();
std::error_code make_error_code(Error error);

}  // namespace trellin

template <>
struct std::is_error_code_enum<trellin::Error> : std::true_type {};

#pragma once

#include <system_error>

namespace pelmor::casabel {

enum class FrontEndError : int {
    // Saving would replace a stored presets document that cannot be read.
    StoredPresetsUnreadable = 1,
};

// The category "pelmor::casabel".
const std::error_category& frontEndCategory();
std::error_code make_error_code(FrontEndError error);

}  // namespace pelmor::casabel

template <>
struct std::is_error_code_enum<pelmor::casabel::FrontEndError> : std::true_type {};

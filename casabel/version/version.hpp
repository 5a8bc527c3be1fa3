#pragma once

#include <string_view>

// The program's build information. It lives below the crash reporter, the lowest layer that names
// it, so that the shell and the front end can include it too.
namespace pelmor::casabel {

inline constexpr std::string_view kVersion = "0.2";
// The abbreviated source revision, fixed when the build is configured; defined in one source
// file so that a new revision recompiles only that file.
extern const std::string_view kGitHash;

}  // namespace pelmor::casabel

/*
 * Holds the source revision compiled in, or "unknown" without one.
 */
#include "casabel/version/version.hpp"

#ifndef PELMOR_GIT_HASH
#define PELMOR_GIT_HASH "unknown"
#endif

namespace pelmor::casabel {

const std::string_view kGitHash = PELMOR_GIT_HASH;

}  // namespace pelmor::casabel

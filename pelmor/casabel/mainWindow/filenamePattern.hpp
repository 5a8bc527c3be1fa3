#pragma once

#include <string>

namespace pelmor::casabel {

// The output file-name pattern check: not empty, no character that a file name cannot hold
// (path separators, the reserved punctuation, control characters, broken UTF-8), balanced and
// unnested braces, and no fixed text that no file system could store (a reserved device name with
// any extension or token after it, a trailing dot or space, a name longer than a file name may be
// even with its tokens at their shortest).
bool isValidFilenamePattern(const std::string& pattern);

}  // namespace pelmor::casabel

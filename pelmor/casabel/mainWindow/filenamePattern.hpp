#pragma once

#include <string>

namespace pelmor::casabel {

// The output file-name pattern check: not empty, no character that a file name cannot hold
// (path separators, the reserved punctuation, control characters, broken UTF-8), balanced and
// unnested braces, and no fixed text that no file system could store (a reserved device name, a
// trailing dot or space, a name alone longer than a file name may be).
bool isValidFilenamePattern(const std::string& pattern);

}  // namespace pelmor::casabel

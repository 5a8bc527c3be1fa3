#pragma once

// A line from a demo to the script that drives it, on standard output.
#include <cstdio>
#include <string>

namespace testsupport {

// The line and its newline go out in one call on stdout's stream. The logger's thread writes whole
// lines to the same stream; one landing between a word and its newline would hide the word from
// the script, which then waits for it for ever.
inline void tellScript(const std::string& line) {
    const std::string whole = line + "\n";
    std::fwrite(whole.data(), 1, whole.size(), stdout);
    std::fflush(stdout);
}

}  // namespace testsupport

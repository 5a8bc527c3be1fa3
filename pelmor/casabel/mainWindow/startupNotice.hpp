#pragma once

#include <string>

namespace pelmor::casabel {

// A warning found while the program starts, before its log exists: written to standard error at
// once and to the log as soon as the message loop runs.
void startupWarning(const std::string& text);

}  // namespace pelmor::casabel

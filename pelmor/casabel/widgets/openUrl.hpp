#pragma once

#include <string>

namespace pelmor::casabel {

// Hands a web address (http or https) or an existing local file to the desktop's opener, detached;
// anything else is refused. Failures and refusals go to the log only.
void openURL(const std::string& url);

}  // namespace pelmor::casabel

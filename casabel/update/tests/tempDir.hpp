#pragma once

#include "testing/tempDir.hpp"

namespace casabel::update::testing {
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;
}  // namespace casabel::update::testing

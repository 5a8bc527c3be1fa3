#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "testing/childProcess.hpp"

namespace pelmor::image::test {

// Runs a writer of the system's packages (ImageMagick, tiffcp, …) in `folder`; fails the test
// where it wrote nothing, with what it said.
inline void runPackagedWriter(const std::vector<std::string>& argv, const std::filesystem::path& folder,
                              const std::filesystem::path& written) {
    static int count = 0;
    const testsupport::ChildOutcome outcome =
        testsupport::runToEnd({.argv = argv}, folder, fmt::format("writer-{}", count++));
    ASSERT_TRUE(std::filesystem::exists(written) && std::filesystem::file_size(written) > 0)
        << argv.front() << ": " << outcome.err;
}

}  // namespace pelmor::image::test

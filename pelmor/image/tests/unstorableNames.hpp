#pragma once

// Files named so that a USB stick's file systems cannot store their names, and what a run that
// saved them onto such a disk must report: each such file fails saying so, the others are saved.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "pelmor/image/imageError.hpp"
#include "pelmor/image/tests/jobRun.hpp"

namespace pelmor::image::test {

// Each name, with the characters of it that the reason names, as the reason lists them.
using UnstorableNames = std::vector<std::pair<std::string, std::string>>;

inline void expectUnstorableNamesRefused(const JobRun& run, const UnstorableNames& names) {
    EXPECT_EQ(run.summary.failed, names.size());
    for (const JobFileResult& result : run.results) {
        const std::string file = result.input.filename().string();
        SCOPED_TRACE(file + ": " + result.reason);
        const auto said =
            std::find_if(names.begin(), names.end(), [&](const auto& entry) { return entry.first == file; });
        if (said == names.end()) {
            EXPECT_FALSE(result.error);
            continue;
        }
        EXPECT_EQ(result.error, make_error_code(ErrorCode::SaveFailed));
        EXPECT_EQ(result.reason,
                  fmt::format("This disk cannot store the name \"{}\": its file system allows no {} in a name", file,
                              said->second));
    }
}

}  // namespace pelmor::image::test

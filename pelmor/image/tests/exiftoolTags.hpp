#pragma once

// A file's tags as exiftool, a reader independent of libvips and libexif, gives them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testing/childProcess.hpp"

namespace pelmor::image::test {

using Tags = std::map<std::string, std::string>;

namespace detail {

// exiftool's -args lines, "-Name=value", of the files; each file's tags start at its FileName.
inline std::map<std::string, Tags> exiftoolRun(const std::string& file, const std::filesystem::path& scratch,
                                               const std::vector<std::string>& asked) {
    std::vector<std::string> argv{"exiftool", "-q", "-charset", "exif=utf8", "-n", "-args", "-FileName"};
    argv.insert(argv.end(), asked.begin(), asked.end());
    argv.push_back(file);
    const testsupport::ChildOutcome outcome = testsupport::runToEnd({.argv = argv}, scratch, "exiftool");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    std::map<std::string, Tags> files;
    Tags* tags = nullptr;
    for (std::size_t start = 0; start < outcome.out.size();) {
        const std::size_t end = std::min(outcome.out.find('\n', start), outcome.out.size());
        const std::string line = outcome.out.substr(start, end - start);
        const std::size_t equals = line.find('=');
        if (line.starts_with('-') && equals != std::string::npos) {
            const std::string name = line.substr(1, equals - 1);
            const std::string value = line.substr(equals + 1);
            if (name == "FileName" || name.ends_with(":FileName")) {
                tags = &files[value];
            } else if (tags != nullptr) {
                tags->emplace(name, value);
            }
        }
        start = end + 1;
    }
    return files;
}

}  // namespace detail

// The tags asked for ("-Orientation", or "-a" "-G1" first to have each group's own, named
// "IFD0:XResolution"), with EXIF texts as UTF-8 and numbers unconverted; a missing tag is absent.
inline Tags exiftoolTags(const std::filesystem::path& file, const std::filesystem::path& scratch,
                         const std::vector<std::string>& asked) {
    auto files = detail::exiftoolRun(file.string(), scratch, asked);
    return files[file.filename().string()];
}

// The same of every file in the folder, by file name, in one run of exiftool.
inline std::map<std::string, Tags> exiftoolTagsIn(const std::filesystem::path& folder,
                                                  const std::filesystem::path& scratch,
                                                  const std::vector<std::string>& asked) {
    return detail::exiftoolRun(folder.string(), scratch, asked);
}

inline std::optional<std::string> tagOf(const Tags& tags, const std::string& name) {
    const auto found = tags.find(name);
    return found == tags.end() ? std::nullopt : std::optional(found->second);
}

}  // namespace pelmor::image::test

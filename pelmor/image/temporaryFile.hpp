#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

namespace pelmor::image {

// The names of the engine's temporaries, as a regular expression that both std::regex and RE2
// read alike: a hidden ".pelmor-" name with ".part" before the saver's suffix.
std::string_view temporaryNamePattern();
bool isTemporaryName(std::string_view name);

// A file of our own beside an output, that a save writes and that then moves into place. It is
// created exclusively under an unpredictable name, never through a link, readable by its owner
// only, and locked while it exists so that another run can tell it from a leftover.
class TemporaryFile {
public:
    using RandomSource = std::function<std::uint64_t()>;

    // The suffix is the saver's (".png"); random names the file, a fresh name per attempt.
    static std::expected<TemporaryFile, std::error_code> create(const std::filesystem::path& folder,
                                                               std::string_view suffix,
                                                               const RandomSource& random = {});

    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    TemporaryFile(const TemporaryFile&) = delete;
    ~TemporaryFile();

    const std::filesystem::path& path() const { return path_; }

    // Moves the file to target. With replace an existing file there is replaced in one step;
    // without it the move happens only where the name is still free, else file_exists.
    std::error_code moveTo(const std::filesystem::path& target, bool replace);

private:
    TemporaryFile(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}

    std::filesystem::path path_;
    int fd_ = -1;
    bool moved_ = false;
};

// Removes the temporaries in the folder that no running save holds: those a killed run left.
void removeLeftoverTemporaries(const std::filesystem::path& folder);

}  // namespace pelmor::image

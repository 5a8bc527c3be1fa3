#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace pelmor::image {

// The suffixes the engine saves under (".png", ".JPG", ".tif", …), its letter case aside.
bool isSaverSuffix(std::string_view suffix);

// The names of the engine's temporaries, whole names only, as a regular expression that both
// std::regex and RE2 read alike: a hidden ".pelmor-" name, its random part, ".part" and a saver's
// suffix at the end.
std::string_view temporaryNamePattern();
bool isTemporaryName(std::string_view name);

// Whether the open folder was removed (its name gone, nothing can be made in it any more).
bool isRemovedFolder(int folder);

// A file of our own in a folder, that a save writes through its descriptor and that then moves
// into place. It is created exclusively under an unpredictable name, never through a link,
// readable by its owner only (in a folder with a default ACL, as that ACL gives a new file), and
// locked while it exists so that another run can tell it from a leftover (where the file system
// has locks). Every name is looked up in the folder as it was open when the file was created.
class TemporaryFile {
public:
    using RandomSource = std::function<std::uint64_t()>;

    // The suffix is the saver's (".png"); random names the file, a fresh name per attempt. After
    // as many attempts as it takes to be sure, file_exists when the names were taken, and
    // no_such_file_or_directory when each new file was removed or replaced under its name at once.
    static std::expected<TemporaryFile, std::error_code> create(int folder, std::string_view suffix,
                                                               const RandomSource& random = {});
    // A file without a name while it is written. A move that must not replace a file gives it its
    // name straight from its descriptor, so that nobody else can put anything in its stead; one
    // that replaces gives it a temporary's name first, for the moment of the move. Where the
    // folder's file system cannot make such a file, or the descriptor cannot be linked, it is made
    // as create makes it.
    static std::expected<TemporaryFile, std::error_code> createUnnamed(int folder, std::string_view suffix,
                                                                      const RandomSource& random = {});

    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    TemporaryFile(const TemporaryFile&) = delete;
    ~TemporaryFile();

    // The file's name in its folder (the one it would take were it named, for a file still
    // without one), and the open file to write.
    const std::string& name() const { return name_; }
    bool named() const { return named_; }
    int descriptor() const { return fd_; }
    // The folder it was made in, which its names are looked up and moved in wherever it is now.
    int folder() const { return folder_; }

    // Moves the file to the name in its folder. With replace an existing file there is replaced in
    // one step; without it the move happens only where the name is still free, else file_exists
    // (on a file system without hard links or moves that must not replace, through a claim of the
    // name made exclusively, which the file then replaces; the claim is recorded beside it first,
    // so that the claim of a run killed in between is taken back by the next run's sweep). It
    // takes the mode a file created the ordinary way gets, unless its creation under a default ACL
    // gave it that already.
    // The file is flushed to the disk first, and a flush that fails (an I/O error, a quota) leaves
    // it unmoved with the system's error. A file whose own name no longer leads to it once it is
    // flushed is not moved, and one whose target turns out not to lead to it after the move
    // (something else was moved in its stead) fails too, that other thing taken off the target:
    // no_such_file_or_directory both. The folder is flushed after the move, whose error is
    // returned with the file moved.
    std::error_code moveTo(const std::filesystem::path& target, bool replace);
    // Whether the folder moved a file without replacing through a claim of the name, in steps
    // that others may see one by one; nothing until a move without replacing succeeded or found
    // the name taken.
    std::optional<bool> movesInSteps() const { return movesInSteps_; }

    // Whether its folder was removed since it was made: a move then fails with
    // no_such_file_or_directory as if the file had been taken.
    bool folderRemoved() const { return isRemovedFolder(folder_); }

private:
    TemporaryFile(int folder, std::string name, int fd, bool named, bool modeFromAcl, RandomSource random)
        : folder_(folder),
          name_(std::move(name)),
          fd_(fd),
          named_(named),
          modeFromAcl_(modeFromAcl),
          random_(std::move(random)) {}

    // As create, in the folder's own descriptor, which it keeps or closes.
    static std::expected<TemporaryFile, std::error_code> createNamed(int ownFolder, std::string_view suffix,
                                                                    const RandomSource& random);
    std::error_code giveName();
    std::error_code linkInto(const char* target);

    int folder_ = -1;
    std::string name_;
    int fd_ = -1;
    bool named_ = true;
    // Made under the folder's default ACL, with the mode it gives: the move sets none.
    bool modeFromAcl_ = false;
    RandomSource random_;
    bool moved_ = false;
    bool flushed_ = false;
    std::optional<bool> movesInSteps_;
};

// Removes the temporaries in the open folder that no running save holds: those a killed run left,
// with the claims of names they recorded that no move went over (the claim of a name holds its
// record's words; a file of that name that anyone else made stays).
void removeLeftoverTemporaries(int folder);

}  // namespace pelmor::image

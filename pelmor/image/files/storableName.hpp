#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace pelmor::image {

// The file systems of USB sticks and Windows disks (FAT, exFAT, NTFS) store no name with a
// control character or any of " * / : < > ? \ |, and refuse one each in its own way: exFAT
// through FUSE as if the folder were gone (ENOENT), FAT as a thing not permitted (EPERM), NTFS
// mounted with windows_names as an invalid argument (EINVAL). The words for a name that a move
// or creation refused so: "This disk cannot store the name "col:on.jpg" …"; nothing for a name
// such a disk stores, or an error no such disk gives for a name.
std::optional<std::string> unstorableNameWords(std::string_view name, std::error_code error);

}  // namespace pelmor::image

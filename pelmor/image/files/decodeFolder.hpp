#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <system_error>

namespace pelmor::image {

// Where pictures decoded whole that the memory does not hold are written: a folder of this
// process's own in the folder for temporary files ($TMPDIR, else /tmp), that only its user may
// enter, made on first use and locked while the process lives, so that another process can tell
// it from what a killed run left. Its raw pixels are nobody else's to read, and a run that was
// killed leaves them only until the next start.

// A new file name in the process's own folder, with the suffix (".v"); the system's error when
// the folder could not be made.
std::expected<std::string, std::error_code> newDecodeFile(std::string_view suffix);

// Removes the folders of processes that are gone, with what they held; a folder of a process
// still running, of this program's or another's, is locked and stays. Run once, as libvips starts.
void removeLeftoverDecodeFolders();

}  // namespace pelmor::image

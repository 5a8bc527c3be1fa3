#pragma once

#include <filesystem>
#include <string>

#include "pelmor/casabel/mainWindow/runRecord.hpp"

namespace vistral::ui {
class Window;
}

namespace pelmor::casabel {

// What a run that the program's end cut short did and did not do, in one paragraph: the output
// folder, how many of its files were done, the first few names of those that were not and the
// count of the rest.
std::string lostRunText(const LostRun& lost);

// Logs what the record taken from the file says and tells it in a box over the owner, returning
// once the box is answered. A record that could not be read gets a warning in the log, no box.
void tellLostRun(vistral::ui::Window* owner, const std::filesystem::path& recordFile,
                 const std::expected<std::optional<LostRun>, std::error_code>& lost);

}  // namespace pelmor::casabel

/*
 * Puts the record of a run that was cut short into words and tells the user. The record arrives as
 * one of three outcomes: an error, which is only logged; no lost run, which passes silently; or a
 * lost run, whose text goes unchanged to both the log and the box.
 */
#include "pelmor/casabel/mainWindow/lostRunNotice.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "trellin/common/logging.hpp"
#include "trellin/common/pathText.hpp"
#include "vistral/ui/controls/messageBox.hpp"

namespace pelmor::casabel {

namespace {

// Enough names to recognise the run by; the log and the folder tell the rest.
constexpr std::size_t kNamesShown = 5;

}  // namespace

std::string lostRunText(const LostRun& lost) {
    std::string text = fmt::format("Pelmor ended unexpectedly during a run into {}. ", trellin::pathToUtf8(lost.outputFolder));
    if (lost.notDone.empty()) {
        text += fmt::format("All of its {} file{} were done. ", lost.total, lost.total == 1 ? "" : "s");
    } else {
        // The noun follows the total and the verb the number done: 1 of 3 gives "1 of its 3 files
        // was done".
        text += fmt::format("{} of its {} file{} {} done; not done: ", lost.done, lost.total, lost.total == 1 ? "" : "s",
                            lost.done == 1 ? "was" : "were");
        const std::size_t shown = std::min(lost.notDone.size(), kNamesShown);
        for (std::size_t i = 0; i < shown; ++i) {
            if (i != 0) text += ", ";
            text += "\u2018" + trellin::pathToUtf8(lost.notDone[i].filename()) + "\u2019";
        }
        // With 7 files not done, 5 are named and " and 2 more" follows.
        if (shown < lost.notDone.size()) text += fmt::format(" and {} more", lost.notDone.size() - shown);
        text += ". ";
    }
    text += "No picture in the output folder was left half-written: each gets its name only once it is whole.";
    return text;
}

void tellLostRun(vistral::ui::Window* owner, const std::filesystem::path& recordFile,
                 const std::expected<std::optional<LostRun>, std::error_code>& lost) {
    if (!lost) {
        TRELLIN_LOG_WARNING << "run: the record of the last run, " << trellin::pathToUtf8(recordFile)
                            << ", cannot be read (" << lost.error().message() << "); it is removed";
        return;
    }
    // The outer test only says that reading worked; this one tells whether there was a lost run at
    // all.
    if (!*lost) return;
    const std::string text = lostRunText(**lost);
    TRELLIN_LOG_WARNING << "run: " << text;
    vistral::ui::MessageBox::warning(owner, "Run cut short", text, vistral::ui::MessageBox::Buttons::Ok);
}

}  // namespace pelmor::casabel

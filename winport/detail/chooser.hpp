#pragma once
// The desktop's file chooser program, run for the common item dialogs. Internal to the stand-in.
#include <string>
#include <vector>

namespace winport::detail {

struct ChooserRun {
    enum class Outcome { Answered, Cancelled, Failed, NotStarted };
    Outcome outcome = Outcome::NotStarted;
    // What the program printed; only kept for an answer.
    std::string output;
};

// "zenity", unless the environment variable WINPORT_FILE_CHOOSER names another program.
std::string chooserProgram();

// Starts the chooser with these arguments, each handed over as one argument (no shell), and pumps
// the calling thread's messages until it ends: exit code 0 is an answer, 1 a cancel, anything else a
// failure. A quit request that arrives meanwhile ends the chooser, counts as a cancel and is posted
// again for the caller's loop.
ChooserRun runChooser(const std::vector<std::string>& arguments);

}  // namespace winport::detail

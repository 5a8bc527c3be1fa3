#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include <boost/asio/any_io_executor.hpp>

#include "trellin/async/lifetime.hpp"

namespace pelmor::casabel {

// The run time of the summary: "9.9s" below ten seconds, then "59s", "1m 00s", "62m 05s".
std::string formatElapsed(std::chrono::nanoseconds elapsed);

// Whether the report of file `done` of `total` shows on screen: the last file and every file that
// moves the whole percentage, so a run of any size repaints about a hundred times at most.
bool isProgressStep(std::size_t done, std::size_t total);

class MainWindow;

// The progress report of a run's file callback: when the file is a progress step, posts to the UI
// executor a task that shows it on the window unless the run's lifetime has ended by then.
void postRunProgress(MainWindow* window, trellin::Lifetime::Observer alive, boost::asio::any_io_executor executor,
                     std::size_t done, std::size_t total);

}  // namespace pelmor::casabel

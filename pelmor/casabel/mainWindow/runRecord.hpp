#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

namespace pelmor::casabel {

// The record of the run in progress, in the application folder: its output folder and inputs,
// written as it starts, and each input appended as its result arrives. It outlives the process only
// when the process dies during the run, so that the next start can say what the run did not do.
// Each entry is one write, which the kernel keeps when the process is killed right after it.
class RunRecord {
public:
    // The record's file in the application folder.
    static std::filesystem::path fileIn(const std::filesystem::path& applicationFolder);

    // Writes the record over any that is there; an error when it cannot be written.
    static std::expected<std::shared_ptr<RunRecord>, std::error_code> begin(
        const std::filesystem::path& file, const std::filesystem::path& outputFolder,
        const std::vector<std::filesystem::path>& inputs);

    // Ends the record as end does.
    ~RunRecord();
    RunRecord(const RunRecord&) = delete;
    RunRecord& operator=(const RunRecord&) = delete;

    // Appends the input whose result arrived; from any thread. A failed write is logged once and the
    // run goes on.
    void finished(const std::filesystem::path& input);
    // Removes the file, once: the run is over (it ended, was stopped or failed, or the program is
    // closing). From any thread; nothing is appended after it.
    void end();

private:
    RunRecord(std::filesystem::path file, int descriptor);

    std::filesystem::path file_;
    std::mutex mutex_;
    int descriptor_;
    bool failed_ = false;
    bool ended_ = false;
};

// What a record left by a run that never ended says.
struct LostRun {
    std::filesystem::path outputFolder;
    std::size_t total = 0;
    std::size_t done = 0;
    // The inputs without a result, in the run's order.
    std::vector<std::filesystem::path> notDone;
};

// Reads the record at the file and removes it; nullopt when there is none, and an error when it
// cannot be read or is no record (it is removed all the same).
std::expected<std::optional<LostRun>, std::error_code> takeLostRun(const std::filesystem::path& file);

}  // namespace pelmor::casabel

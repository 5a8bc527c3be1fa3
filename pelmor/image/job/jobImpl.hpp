#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "pelmor/image/action.hpp"
#include "pelmor/image/conflictPolicy.hpp"
#include "pelmor/image/files/folderDescriptor.hpp"
#include "pelmor/image/files/outputFormat.hpp"
#include "pelmor/image/job.hpp"
#include "pelmor/image/job/coreShare.hpp"

namespace pelmor::image {

// What the files of a run share: the pipeline, the output folder and the names claimed in it,
// pause and cancel, the counts and the cores. Each file's own way is a JobFile's.
class Job::Impl : public std::enable_shared_from_this<Job::Impl> {
public:
    struct ParkedFile {
        std::filesystem::path path;
        std::uint64_t index = 0;
    };

    Impl(std::vector<std::filesystem::path> inputsIn, std::vector<std::unique_ptr<Action>> actionsIn,
         std::filesystem::path outputDirIn, std::string patternIn, ConflictPolicy policy,
         boost::asio::any_io_executor executorIn);

    void start(FileCallback fileCallback, SummaryCallback summaryCallback);
    void pause();
    void resume();
    void cancel();

    void runFile(const std::filesystem::path& path, std::uint64_t index, std::stop_token token);
    JobFileResult processFile(const std::filesystem::path& input, std::uint64_t index);
    void sweepOnce();
    void deliverResult(JobFileResult result);
    void finish();
    void postFile(std::filesystem::path path, std::uint64_t index);
    std::vector<ParkedFile> takePausedFiles();

    std::string buildOutputName(const std::filesystem::path& input, std::uint64_t index, std::int32_t width) const;
    // The name (relative to the output folder) claimed under the conflict policy, as a path in
    // the output folder; nothing when the policy skips the file.
    std::optional<std::filesystem::path> claimOutput(const std::string& name);
    // The next free numbered form of the pattern's name, claimed, as a path in the output folder.
    std::filesystem::path claimNumbered(const std::filesystem::path& patternName);
    std::filesystem::path uniqueOutputPath(const std::filesystem::path& name);

    std::vector<std::filesystem::path> inputs;
    std::vector<std::unique_ptr<Action>> actions;
    std::filesystem::path outputDir;
    std::string namingPattern;
    ConflictPolicy conflictPolicy;
    boost::asio::any_io_executor executor;
    std::optional<OutputFormat> outputFormat;
    std::string date;
    std::error_code outputDirError;
    // The output folder as it resolved at the start: every name of the run is looked up, created
    // and moved in it, wherever a link to it leads meanwhile.
    std::optional<FolderDescriptor> outputFolder;
    std::atomic<bool> swept{false};
    std::mutex claimMutex;
    // The outputs this run has claimed, as paths in the output folder.
    std::set<std::filesystem::path> claimed;
    std::atomic<JobState> state{JobState::Idle};
    std::mutex pauseMutex;
    std::vector<ParkedFile> pausedFiles;
    std::stop_source stopSource;
    FileCallback onFile;
    SummaryCallback onSummary;
    std::atomic<std::uint64_t> remaining{0};
    std::atomic<std::uint64_t> succeeded{0};
    std::atomic<std::uint64_t> failed{0};
    std::atomic<std::uint64_t> skipped{0};
    CoreShare cores{static_cast<int>(std::thread::hardware_concurrency()), inputs.size()};
    // "{width}" is the processed image's: such names are built and claimed after the actions.
    bool nameAfterActions = false;
};

}  // namespace pelmor::image

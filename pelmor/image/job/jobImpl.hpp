#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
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
#include "pelmor/image/job/heldFiles.hpp"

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
    // The leftovers of the folder below the output folder that a name of the run lies in, cleared
    // once, before the first claim of a name there.
    void sweepBelow(const std::filesystem::path& relative);
    void deliverResult(JobFileResult result);
    void finish();
    void postFile(std::filesystem::path path, std::uint64_t index);
    std::vector<ParkedFile> takePausedFiles();

    // A name's claim by the file of that index; settled once the file is done with the name
    // left holding its output.
    struct Claim {
        std::uint64_t index = 0;
        bool settled = false;
    };
    // Who holds a name in the output folder as the folder compares names: nobody; a file on the
    // disk that is not the run's (or is the claiming file's own input); or the run, by another
    // file's claim, output or input, textually or under a name the folder takes for the same.
    enum class Holder { None, Disk, Run, RunPending };
    struct Holding {
        Holder holder = Holder::None;
        std::optional<FileIdentity> identity;
    };
    // What the place of an output finds under its name, when a move that does not replace found
    // something there: a file that Overwrite may replace, another output of the run, or nothing
    // any more.
    enum class Found { Replaceable, Run, Gone };

    std::string buildOutputName(const std::filesystem::path& input, std::uint64_t index, std::int32_t width) const;
    // The name (relative to the output folder) claimed by the file of the index under the
    // conflict policy, as a path in the output folder; nothing when the policy skips the file.
    // With waitForPending, a name that another file still on its way claimed is waited for under
    // Skip (nothing too when the run stops meanwhile).
    std::optional<std::filesystem::path> claimOutput(const std::string& name, std::uint64_t index, bool waitForPending);
    // The next free numbered form of the pattern's name, claimed, as a path in the output folder;
    // the disk is asked in the open folder that the name's file will move into.
    std::filesystem::path claimNumbered(const std::filesystem::path& patternName, std::uint64_t index, int folder);
    std::filesystem::path uniqueOutputPath(const std::filesystem::path& name, std::uint64_t index, bool replaceOnDisk,
                                           int folder = -1);
    // Who holds the name (relative to the output folder); with an open folder (not -1) the disk is
    // asked there, by the name's last part, wherever that folder was moved since the claim.
    Holding holderOf(const std::filesystem::path& relative, std::uint64_t index, int folder = -1);
    // The file's output, open before it takes its name: known to the run as the file's before any
    // other name can find it.
    void holdOutput(int fd, const std::filesystem::path& output, std::uint64_t index, bool locked);
    Found foundAtPlace(const std::filesystem::path& relative, std::uint64_t index, int folder, bool locked);
    // The claims' lock, held by a file's move (its looks at the name, and the move) where the
    // folder moves in steps, or may: there another file's look at a name that the folder takes
    // for this one would find the name empty, or holding a claim, in the midst of the move.
    // Not held where the folder moves in one step.
    std::unique_lock<std::mutex> lockWhereMovesInSteps();
    // What a move, made with the lock held, told of the folder.
    void learnMoves(std::optional<bool> inSteps);
    // Where the folder moves only by replacing (no move without replacing, no links): the move
    // that replaces, made only when the name holds nothing of another file of the run, and in
    // one step with that look; otherwise `run` is set and nothing moves.
    std::error_code replaceUnlessRun(const std::filesystem::path& relative, std::uint64_t index, int folder,
                                     const std::function<std::error_code()>& move, bool& run, bool locked);
    // The file is done with its claim: kept, the name holds its output; otherwise the claim is
    // given back, for the next file that asks for the name.
    void settleClaim(const std::filesystem::path& candidate, std::uint64_t index, bool kept);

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
    std::once_flag swept;
    std::mutex sweptBelowMutex;
    std::set<std::filesystem::path> sweptBelow;
    std::mutex claimMutex;
    // The outputs this run has claimed, as paths in the output folder.
    std::map<std::filesystem::path, Claim> claimed;
    std::condition_variable_any claimSettled;
    // What the run holds in the folders as the file system tells files apart: its inputs (known
    // from the first name found on the disk on), the files its claims found and its outputs.
    HeldFiles held;
    bool inputsKnown = false;
    // Whether the output folder's inodes tell its files apart, asked of it on the first need.
    std::optional<bool> inodesTell;
    // How the output folder moves without replacing, as the first move that told found; the
    // moves of a folder that moves in one step take no lock.
    enum class Moves { Unknown, InOneStep, InSteps };
    std::atomic<Moves> moves{Moves::Unknown};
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

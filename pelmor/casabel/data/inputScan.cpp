#include "pelmor/casabel/data/inputScan.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

#include <boost/asio/post.hpp>
#include <re2/re2.h>

#include "pelmor/casabel/data/directoryScanner.hpp"
#include "pelmor/casabel/data/fileSize.hpp"
#include "pelmor/image/temporaryFile.hpp"
#include "trellin/common/logging.hpp"

namespace fs = std::filesystem;

namespace pelmor::casabel {

// The finish task runs on the UI thread after the liveness check and is the only code outside
// the class that touches a scan's state.
struct InputScanAccess {
    static void finish(InputScan& scan, std::shared_ptr<const PathList> found, bool someFoldersUnread) {
        scan.running_ = false;
        scan.paths_ = std::move(found);
        scan.someFoldersUnread_ = someFoldersUnread;
    }
};

namespace {

std::shared_ptr<re2::RE2> imageFilePattern() {
    static std::once_flag once;
    static std::shared_ptr<re2::RE2> pattern;
    std::call_once(once, [] { pattern = std::make_shared<re2::RE2>(R"(\.(?i:jpe?g|png|gif|tiff?|webp)$)"); });
    return pattern;
}

// The engine's half-written files, and those a killed run left, are no pictures.
std::shared_ptr<re2::RE2> temporaryFilePattern() {
    static std::once_flag once;
    static std::shared_ptr<re2::RE2> pattern;
    std::call_once(once, [] {
        const std::string_view text = pelmor::image::temporaryNamePattern();
        pattern = std::make_shared<re2::RE2>(re2::StringPiece(text.data(), text.size()));
    });
    return pattern;
}

// A name that is only a suffix (".png") has no stem to name an output by; it is no picture of a run.
std::shared_ptr<re2::RE2> suffixOnlyPattern() {
    static std::once_flag once;
    static std::shared_ptr<re2::RE2> pattern;
    std::call_once(once, [] { pattern = std::make_shared<re2::RE2>(R"(^\.(?i:jpe?g|png|gif|tiff?|webp)$)"); });
    return pattern;
}

// Files per task of a size count.
constexpr std::size_t kSizePart = 1024;

// The sizes of the found files, summed in parts on the work executor while the walk goes on: a
// status query per file costs more than the walk that found it. The walk holds one share of the
// count and every part one; whoever lets go of the last share posts the total, which thus
// arrives after everything the walk posted before letting go of its own.
class SizeCount {
public:
    SizeCount(boost::asio::any_io_executor workExecutor, boost::asio::any_io_executor uiExecutor,
              trellin::Lifetime::Observer alive, InputScan::SizeCallback onSized)
        : workExecutor_(std::move(workExecutor)),
          shared_(std::make_shared<Shared>(std::move(uiExecutor), std::move(alive), std::move(onSized))) {}

    void add(const PathList& batch) {
        pending_.append(batch);
        if (pending_.size() >= kSizePart) {
            postPart();
        }
    }
    // Once the walk has posted all else.
    void finish() {
        if (!pending_.empty()) {
            postPart();
        }
        release(shared_);
    }

private:
    struct Shared {
        Shared(boost::asio::any_io_executor ui, trellin::Lifetime::Observer observer, InputScan::SizeCallback callback)
            : uiExecutor(std::move(ui)), alive(std::move(observer)), onSized(std::move(callback)) {}
        boost::asio::any_io_executor uiExecutor;
        trellin::Lifetime::Observer alive;
        InputScan::SizeCallback onSized;
        std::atomic<std::uint64_t> total{0};
        std::atomic<std::size_t> shares{1};
    };

    static void release(const std::shared_ptr<Shared>& shared) {
        // The last share sees every part's sum: each part added before it let go.
        if (shared->shares.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            boost::asio::post(shared->uiExecutor,
                              shared->alive.guard([total = shared->total.load(std::memory_order_relaxed),
                                                   onSized = shared->onSized] { onSized(total); }));
        }
    }

    void postPart() {
        auto part = std::make_shared<const PathList>(std::exchange(pending_, PathList{}));
        shared_->shares.fetch_add(1, std::memory_order_relaxed);
        boost::asio::post(workExecutor_, [shared = shared_, part = std::move(part)] {
            // A scan that was dropped is not summed on: its total would be dropped too.
            if (!shared->alive.expired()) {
                std::uint64_t sum = 0;
                for (std::size_t i = 0; i < part->size(); ++i) {
                    sum += regularFileSize(part->c_str(i)).value_or(0);
                }
                shared->total.fetch_add(sum, std::memory_order_relaxed);
            }
            release(shared);
        });
    }

    boost::asio::any_io_executor workExecutor_;
    std::shared_ptr<Shared> shared_;
    PathList pending_;
};

void scan(fs::path root, InputScanOptions options, trellin::Lifetime::Observer alive,
          boost::asio::any_io_executor workExecutor, boost::asio::any_io_executor uiExecutor, InputScan* owner,
          std::stop_token stop, InputScan::FirstBatchCallback onFirstBatch, InputScan::CountCallback onDone,
          InputScan::CountCallback onProgress, InputScan::SizeCallback onSized) {
    const std::uint64_t walkBatchSize = options.batchSize == 0 ? 1 : options.batchSize;
    DirectoryScanner::Options scannerOptions;
    scannerOptions.recursive = options.recursive;
    scannerOptions.batchSize = walkBatchSize;
    const DirectoryScanner scanner(scannerOptions, {imageFilePattern()}, {temporaryFilePattern(), suffixOnlyPattern()});

    // Filled here and handed over whole: the UI thread receives the list, not a copy of it.
    auto found = std::make_shared<PathList>();
    bool firstBatchSent = false;
    std::size_t reported = 0;
    std::optional<std::chrono::steady_clock::time_point> lastReport;
    std::optional<SizeCount> sizes;
    if (onSized) {
        sizes.emplace(std::move(workExecutor), uiExecutor, alive, std::move(onSized));
    }

    const auto postProgress = [&] {
        reported = found->size();
        boost::asio::post(uiExecutor, alive.guard([count = reported, onProgress] { onProgress(count); }));
    };
    // Every batch without an interval; with one, a batch only once the interval has passed
    // since the last report.
    const auto progressDue = [&] {
        if (options.progressInterval <= std::chrono::nanoseconds::zero()) {
            return true;
        }
        const auto now = options.clock ? options.clock() : std::chrono::steady_clock::now();
        if (lastReport && now - *lastReport < options.progressInterval) {
            return false;
        }
        lastReport = now;
        return true;
    };

    const auto sink = [&](const PathList& batch) {
        found->append(batch);
        if (sizes) {
            sizes->add(batch);
        }
        if (!firstBatchSent && found->size() >= options.batchSize) {
            firstBatchSent = true;
            std::vector<fs::path> first;
            first.reserve(options.batchSize);
            for (std::size_t i = 0; i < options.batchSize; ++i) {
                first.push_back(found->path(i));
            }
            boost::asio::post(uiExecutor, alive.guard([first = std::move(first), onFirstBatch]() mutable {
                if (onFirstBatch) {
                    onFirstBatch(std::move(first));
                }
            }));
        }
        if (onProgress && progressDue()) {
            postProgress();
        }
    };

    bool someFoldersUnread = false;
    try {
        someFoldersUnread = scanner.walk(root, sink, stop).unreadFolders > 0;
    } catch (const std::exception& e) {
        TRELLIN_LOG_ERROR << "InputScan::scan: " << root << ": " << e.what();
    }
    // The count held back by the interval: the last report is the total.
    if (onProgress && found->size() > reported) {
        postProgress();
    }

    boost::asio::post(uiExecutor, alive.guard([owner, found = std::shared_ptr<const PathList>(std::move(found)),
                                               firstBatchSent, someFoldersUnread,
                                               onFirstBatch = std::move(onFirstBatch),
                                               onDone = std::move(onDone)]() mutable {
        InputScanAccess::finish(*owner, std::move(found), someFoldersUnread);
        if (!firstBatchSent && onFirstBatch) {
            onFirstBatch(owner->paths().paths());
        }
        if (onDone) {
            onDone(owner->paths().size());
        }
    }));
    if (sizes) {
        sizes->finish();
    }
}

}  // namespace

InputScan::InputScan(InputScanOptions options, boost::asio::any_io_executor workExecutor,
                     boost::asio::any_io_executor uiExecutor)
    : options_(options),
      workExecutor_(std::move(workExecutor)),
      uiExecutor_(std::move(uiExecutor)),
      paths_(std::make_shared<const PathList>()) {}

InputScan::~InputScan() { cancel(); }

void InputScan::launch(fs::path root, FirstBatchCallback onFirstBatch, CountCallback onDone,
                       CountCallback onProgress, SizeCallback onSized) {
    cancel();
    stopSource_ = std::stop_source();
    running_ = true;
    someFoldersUnread_ = false;
    alive_.renew();

    boost::asio::post(workExecutor_,
                      [alive = trellin::Lifetime::Observer(alive_), work = workExecutor_, ui = uiExecutor_,
                       owner = this, stop = stopSource_.get_token(), root = std::move(root), options = options_,
                       onFirstBatch = std::move(onFirstBatch), onDone = std::move(onDone),
                       onProgress = std::move(onProgress), onSized = std::move(onSized)]() mutable {
                          scan(std::move(root), options, std::move(alive), std::move(work), std::move(ui), owner,
                               std::move(stop), std::move(onFirstBatch), std::move(onDone), std::move(onProgress),
                               std::move(onSized));
                      });
}

void InputScan::cancel() {
    stopSource_.request_stop();
    alive_.end();
    running_ = false;
}

}  // namespace pelmor::casabel

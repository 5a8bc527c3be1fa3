/*
 * Keeps typed settings as text rows and funnels every access to the table through one worker
 * thread. A public method wraps its work in a lambda, Impl::call posts it to the worker's
 * io_context, and the caller blocks on a future that brings back the result or the exception. The
 * typed getters and setters are built on getString and setString; updatePresets goes to the table
 * directly because its read and its two writes must share a transaction. Work running on the
 * worker must not call back into the store, since it would wait for itself.
 */
#include "pelmor/casabel/data/settingsStore.hpp"

#include <exception>
#include <future>
#include <thread>
#include <type_traits>
#include <utility>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "pelmor/casabel/data/settingsTable.hpp"
#include "pelmor/casabel/data/uuidText.hpp"
#include "trellin/common/logging.hpp"

namespace pelmor::casabel {

namespace {

// These keys name rows in the user's existing file: a value stored under a renamed key would no
// longer be found.
constexpr const char* kColorMode = "colorMode";
constexpr const char* kConflictPolicy = "conflictPolicy";
constexpr const char* kFilenamePattern = "filenamePattern";
constexpr const char* kPresets = "presets";
constexpr const char* kActivePresetId = "activePresetId";

constexpr auto kLight = vistral::ui::ColorMode::Light;
constexpr auto kDark = vistral::ui::ColorMode::Dark;
constexpr auto kSkip = pelmor::image::ConflictPolicy::Skip;
constexpr auto kOverwrite = pelmor::image::ConflictPolicy::Overwrite;
constexpr auto kRename = pelmor::image::ConflictPolicy::Rename;

// No identifier becomes empty text because the value column refuses null; activePresetId reads
// empty text back as none.
std::string activeIdText(const std::optional<boost::uuids::uuid>& id) { return id ? uuidText(*id) : std::string(); }

}  // namespace

// Owns the worker, its queue and the table. The table is created, used and normally destroyed on
// the worker, so it needs no lock.
class SettingsStore::Impl {
public:
    // The guard keeps run() from returning while the queue is empty. The thread starts before
    // table_ is constructed, which works because the first task touching table_ is posted from the
    // constructor body, after the members are initialised.
    explicit Impl(const std::filesystem::path& path)
        : guard_(boost::asio::make_work_guard(io_)), worker_([this] { io_.run(); }) {
        try {
            call([this, &path] {
                table_.emplace(path);
                table_->syncSchema();
            });
        } catch (...) {
            // The destructor does not run when a constructor throws, and destroying a joinable
            // std::thread would terminate the program.
            shutDown();
            throw;
        }
    }

    ~Impl() { shutDown(); }

    // Runs f on the worker and waits; an exception of f is rethrown here.
    template <class F>
    auto call(F&& f) -> std::invoke_result_t<F&> {
        using Result = std::invoke_result_t<F&>;
        std::promise<Result> promise;
        std::future<Result> future = promise.get_future();
        // f and promise stay on the caller's stack and are captured by reference, so the caller
        // has to wait for this task before it returns.
        boost::asio::post(io_, [&f, &promise] {
            try {
                // A promise of void takes no argument in set_value, so the two cases need separate
                // branches.
                if constexpr (std::is_void_v<Result>) {
                    f();
                    promise.set_value();
                } else {
                    promise.set_value(f());
                }
            } catch (...) {
                promise.set_exception(std::current_exception());
            }
        });
        return future.get();
    }

    // Call this only from work passed to call(), after the constructor's first task has filled
    // table_.
    SettingsTable& table() { return *table_; }

private:
    void shutDown() {
        if (!worker_.joinable()) {
            return;
        }
        if (std::this_thread::get_id() == worker_.get_id()) {
            table_.reset();
            guard_.reset();
            worker_.detach();
            return;
        }
        // The reset is queued behind earlier work and before the guard is released; in the other
        // order run() could return with the reset still waiting.
        boost::asio::post(io_, [this] { table_.reset(); });
        guard_.reset();
        worker_.join();
    }

    boost::asio::io_context io_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard_;
    std::thread worker_;
    std::optional<SettingsTable> table_;
};

SettingsStore::SettingsStore(const std::filesystem::path& path) {
    // A bare file name has no parent path, so there is no folder to create.
    if (const std::filesystem::path folder = path.parent_path(); !folder.empty()) {
        std::filesystem::create_directories(folder);
    }
    TRELLIN_LOG_INFO << "SettingsStore: opening " << path;
    impl_ = std::make_unique<Impl>(path);
}

SettingsStore::~SettingsStore() = default;

std::optional<std::string> SettingsStore::getString(const std::string& key) {
    return impl_->call([&] { return impl_->table().get(key); });
}

// A missing key gives nullopt, while text other than "1" or "true" gives false, "TRUE" included.
std::optional<bool> SettingsStore::getBool(const std::string& key) {
    const auto text = getString(key);
    if (!text) {
        return std::nullopt;
    }
    return *text == "1" || *text == "true";
}

std::optional<int> SettingsStore::getInt(const std::string& key) {
    const auto text = getString(key);
    if (!text) {
        return std::nullopt;
    }
    // std::stoi throws on text without a leading number or beyond the range of int, and ignores
    // what follows the digits: "12px" gives 12.
    return std::stoi(*text);
}

void SettingsStore::setString(const std::string& key, const std::string& value) {
    impl_->call([&] { impl_->table().replace(key, value); });
}

void SettingsStore::setBool(const std::string& key, bool flag) { setString(key, flag ? "1" : "0"); }

void SettingsStore::setInt(const std::string& key, int number) { setString(key, std::to_string(number)); }

// An empty optional never equals a literal, so a missing key falls through to nullopt just as
// unknown text does.
std::optional<vistral::ui::ColorMode> SettingsStore::colorMode() {
    const auto text = getString(kColorMode);
    if (text == "Light") {
        return kLight;
    }
    if (text == "Dark") {
        return kDark;
    }
    return std::nullopt;
}

void SettingsStore::setColorMode(vistral::ui::ColorMode mode) {
    switch (mode) {
        case kLight:
            return setString(kColorMode, "Light");
        case kDark:
            return setString(kColorMode, "Dark");
    }
    // Reached only for a value outside the named modes; colorMode reads the empty text as no
    // choice.
    setString(kColorMode, "");
}

pelmor::image::ConflictPolicy SettingsStore::conflictPolicy() {
    const auto text = getString(kConflictPolicy);
    if (text == "Skip") {
        return kSkip;
    }
    if (text == "Overwrite") {
        return kOverwrite;
    }
    // Missing, empty or unknown text falls back to renaming, which is also how the empty text from
    // setConflictPolicy is read.
    return kRename;
}

void SettingsStore::setConflictPolicy(pelmor::image::ConflictPolicy policy) {
    switch (policy) {
        case kSkip:
            return setString(kConflictPolicy, "Skip");
        case kOverwrite:
            return setString(kConflictPolicy, "Overwrite");
        case kRename:
            return setString(kConflictPolicy, "Rename");
    }
    setString(kConflictPolicy, "");
}

// The default stands in for a missing row only; a stored empty pattern is returned empty.
std::string SettingsStore::filenamePattern() { return getString(kFilenamePattern).value_or("{name}"); }

void SettingsStore::setFilenamePattern(const std::string& pattern) { setString(kFilenamePattern, pattern); }

std::string SettingsStore::presetsJson() { return getString(kPresets).value_or("[]"); }

void SettingsStore::setPresetsJson(const std::string& json) { setString(kPresets, json); }

std::optional<boost::uuids::uuid> SettingsStore::activePresetId() {
    const auto text = getString(kActivePresetId);
    if (!text || text->empty()) {
        return std::nullopt;
    }
    return parseUuidOrThrow(*text);
}

void SettingsStore::setActivePresetId(std::optional<boost::uuids::uuid> id) {
    setString(kActivePresetId, activeIdText(id));
}

void SettingsStore::updatePresets(const std::function<std::optional<std::string>(const std::string&)>& merge,
                                  std::optional<boost::uuids::uuid> activeId) {
    // Waiting in call() keeps merge and activeId alive while the worker uses them.
    impl_->call([&] {
        impl_->table().update(kPresets, [&](const std::optional<std::string>& stored) -> SettingsTable::Rows {
            std::optional<std::string> document = merge(stored.value_or("[]"));
            if (!document) {
                // No rows means the transaction commits without a write, so the active preset
                // stays unchanged too.
                return {};
            }
            return {{kPresets, std::move(*document)}, {kActivePresetId, activeIdText(activeId)}};
        });
    });
}

}  // namespace pelmor::casabel

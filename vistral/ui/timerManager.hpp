/*
 * Keeps two indexes in step: callbacks filed under their interval, and for each owner the interval
 * and id of what it subscribed. start fills both, dispatch runs the callbacks of one interval, and
 * stop uses the owner index to find what to switch off. Derived classes supply the native timer
 * through two hooks, called for the first subscription of an interval and after the last one is
 * swept. Removal is deferred while callbacks run, so that stopping a timer from inside a callback
 * does not disturb the loop.
 */
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "trellin/common/logging.hpp"

namespace vistral::ui {

// Repeating timers grouped by interval: every subscriber of one interval shares one native timer
// and is called in subscription order at each expiry. UI thread only.
template <class NativeId>
class TimerManager {
public:
    TimerManager() = default;
    TimerManager(const TimerManager&) = delete;
    TimerManager& operator=(const TimerManager&) = delete;
    virtual ~TimerManager() = default;

    std::optional<std::uint64_t> start(const void* owner, std::chrono::milliseconds interval,
                                       std::function<void()> callback) {
        Group& group = groups_[interval];
        // Empty means a new group or one whose earlier creation failed; the failed group stays in
        // the map, so the next start simply tries again. A group whose subscriptions are all
        // inactive but not yet swept is not empty and keeps its native timer.
        if (group.subscriptions.empty()) {
            auto native = createNativeTimer(interval);
            if (!native) {
                TRELLIN_LOG_ERROR << "TimerManager: failed to create timer for expiration " << interval.count()
                                  << "ms: " << native.error().message();
                return std::nullopt;
            }
            group.nativeId = *native;
        }
        // Incremented before use, so the first id is 1 and ids are not reused when subscriptions
        // go.
        const std::uint64_t id = ++lastId_;
        group.subscriptions.push_back(Subscription{std::move(callback), id, true});
        owners_[owner].emplace_back(interval, id);
        return id;
    }

    // Ends every subscription of the owner, over all its intervals; an unknown owner is ignored,
    // so stopping twice does no harm.
    void stop(const void* owner) {
        auto found = owners_.find(owner);
        if (found == owners_.end()) return;
        for (const auto& [interval, id] : found->second) {
            auto group = groups_.find(interval);
            if (group == groups_.end()) continue;
            for (auto& subscription : group->second.subscriptions) {
                if (subscription.id == id) {
                    // Marked first, not erased, because this may be running inside a callback of
                    // the same group: erasing would destroy the function being executed and shift
                    // the indexes dispatch walks.
                    subscription.active = false;
                    break;
                }
            }
            if (group->second.dispatchDepth != 0) continue;  // cleaned when that dispatch ends
            sweep(group);
        }
        owners_.erase(owner);
    }

    // Returns how many callbacks were called, including those that threw. An exception is logged
    // and the remaining subscribers still get their turn.
    std::size_t dispatch(std::chrono::milliseconds interval) {
        auto group = groups_.find(interval);
        if (group == groups_.end()) return 0;
        Group& g = group->second;
        ++g.dispatchDepth;
        std::size_t count = 0;
        // The count is taken before the loop, so a callback subscribed during this dispatch waits
        // for the next expiry. With 3 subscriptions at the start, a fourth appended by the first
        // one is not called this time.
        const std::size_t n = g.subscriptions.size();
        for (std::size_t i = 0; i < n; ++i) {
            // Read afresh each step: a callback may stop owners. The deque keeps the running
            // callback in place when another one is appended meanwhile.
            Subscription& subscription = g.subscriptions[i];
            if (!subscription.active) continue;
            ++count;
            try {
                subscription.callback();
            } catch (const std::exception& e) {
                TRELLIN_LOG_ERROR << "TimerManager: timer callback for expiration " << interval.count()
                                  << "ms failed: " << e.what();
            } catch (...) {
                TRELLIN_LOG_ERROR << "TimerManager: timer callback for expiration " << interval.count()
                                  << "ms failed";
            }
        }
        // Callbacks can lead to a nested dispatch of the same interval, hence a depth and not a
        // flag: just the outermost one sweeps. Until then the group stays in the map and g remains
        // valid.
        if (--g.dispatchDepth == 0) sweep(group);
        return count;
    }

protected:
    virtual std::expected<NativeId, std::error_code> createNativeTimer(std::chrono::milliseconds interval) = 0;
    virtual std::error_code destroyNativeTimer(NativeId id) = 0;

private:
    struct Subscription {
        std::function<void()> callback;
        std::uint64_t id;
        bool active;
    };

    struct Group {
        NativeId nativeId{};
        std::deque<Subscription> subscriptions;
        std::int32_t dispatchDepth = 0;
    };

    using GroupMap = std::map<std::chrono::milliseconds, Group>;

    // Drops inactive subscriptions and, when none are left, the native timer and the group. The
    // iterator may be invalid afterwards. A failure to destroy the native timer is logged, and the
    // group goes all the same.
    void sweep(typename GroupMap::iterator group) {
        auto& subscriptions = group->second.subscriptions;
        std::erase_if(subscriptions, [](const Subscription& s) { return !s.active; });
        if (!subscriptions.empty()) return;
        // Identifier 0: the native timer was never created.
        if (group->second.nativeId == NativeId{}) {
            groups_.erase(group);
            return;
        }
        if (auto error = destroyNativeTimer(group->second.nativeId)) {
            TRELLIN_LOG_ERROR << "TimerManager: failed to delete timer for expiration " << group->first.count()
                              << "ms: " << error.message();
        }
        groups_.erase(group);
    }

    GroupMap groups_;
    std::unordered_map<const void*, std::vector<std::pair<std::chrono::milliseconds, std::uint64_t>>> owners_;
    std::uint64_t lastId_ = 0;
};

}  // namespace vistral::ui

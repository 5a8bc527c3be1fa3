#include "pelmor/image/libvips/sharedTextTurns.hpp"

namespace pelmor::image {

SharedTextTurns& SharedTextTurns::process() {
    // Never destroyed: a thread may still leave its turn while the process exits.
    static auto* turns = new SharedTextTurns;
    return *turns;
}

bool SharedTextTurns::share(std::stop_token stop) {
    std::unique_lock hold(mutex_);
    if (!changed_.wait(hold, stop, [this] { return !alone_ && waitingAlone_ == 0; })) {
        return false;
    }
    ++sharing_;
    return true;
}

void SharedTextTurns::leave() {
    const std::lock_guard hold(mutex_);
    if (--sharing_ == 0) {
        changed_.notify_all();
    }
}

bool SharedTextTurns::takeAlone(std::stop_token stop) {
    std::unique_lock hold(mutex_);
    ++waitingAlone_;
    const bool taken = changed_.wait(hold, stop, [this] { return !alone_ && sharing_ == 0; });
    --waitingAlone_;
    if (!taken) {
        // The pieces of work it kept out meanwhile may share again.
        changed_.notify_all();
        return false;
    }
    alone_ = true;
    return true;
}

void SharedTextTurns::leaveAlone() {
    const std::lock_guard hold(mutex_);
    alone_ = false;
    changed_.notify_all();
}

}  // namespace pelmor::image

#include "pelmor/image/libvips/sharedTextTurns.hpp"

namespace pelmor::image {

SharedTextTurns& SharedTextTurns::process() {
    // Never destroyed: a thread may still leave its turn while the process exits.
    static auto* turns = new SharedTextTurns;
    return *turns;
}

void SharedTextTurns::share() {
    std::unique_lock hold(mutex_);
    changed_.wait(hold, [this] { return !alone_ && waitingAlone_ == 0; });
    ++sharing_;
}

void SharedTextTurns::leave() {
    const std::lock_guard hold(mutex_);
    if (--sharing_ == 0) {
        changed_.notify_all();
    }
}

void SharedTextTurns::takeAlone() {
    std::unique_lock hold(mutex_);
    ++waitingAlone_;
    changed_.wait(hold, [this] { return !alone_ && sharing_ == 0; });
    --waitingAlone_;
    alone_ = true;
}

void SharedTextTurns::leaveAlone() {
    const std::lock_guard hold(mutex_);
    alone_ = false;
    changed_.notify_all();
}

}  // namespace pelmor::image

#include "pelmor/image/libvips/sharedTextTurns.hpp"

namespace pelmor::image {

SharedTextTurns& SharedTextTurns::process() {
    // Never destroyed: a thread may still leave its turn while the process exits.
    static auto* turns = new SharedTextTurns;
    return *turns;
}

bool SharedTextTurns::share(std::stop_token stop) {
    std::unique_lock hold(mutex_);
    if (!alone_ && waitingAlone_ == 0) {
        ++sharing_;
        return true;
    }
    // Admitted by whoever lets the waiters in, which counts this one among the sharing.
    const std::uint64_t admission = admissions_;
    ++waitingToShare_;
    if (changed_.wait(hold, stop, [&] { return admissions_ != admission; })) {
        return true;
    }
    --waitingToShare_;
    return false;
}

void SharedTextTurns::leave(void (*lastOut)()) {
    const std::lock_guard hold(mutex_);
    if (--sharing_ == 0) {
        lastOut();
        changed_.notify_all();
    }
}

bool SharedTextTurns::takeAlone(std::stop_token stop) {
    std::unique_lock hold(mutex_);
    ++waitingAlone_;
    const bool taken = changed_.wait(hold, stop, [this] { return !alone_ && sharing_ == 0; });
    --waitingAlone_;
    if (!taken) {
        // The pieces of work it kept out meanwhile may share now, unless another still waits.
        if (!alone_ && waitingAlone_ == 0) {
            admitWaiting();
        }
        changed_.notify_all();
        return false;
    }
    alone_ = true;
    return true;
}

void SharedTextTurns::leaveAlone() {
    const std::lock_guard hold(mutex_);
    alone_ = false;
    admitWaiting();
    changed_.notify_all();
}

void SharedTextTurns::admitWaiting() {
    if (waitingToShare_ == 0) {
        return;
    }
    sharing_ += waitingToShare_;
    waitingToShare_ = 0;
    ++admissions_;
}

}  // namespace pelmor::image

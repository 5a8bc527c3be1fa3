#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>

namespace pelmor::image {

// Turns at libvips' shared error text where libvips does not report through the program: any
// number of pieces of work share it while none needs it, and one that needs it as its own waits
// for the others to leave, keeping new ones out meanwhile, so that it is not kept waiting by a
// stream of others. Those kept out share as soon as that one leaves, before the next that waits
// to be alone: a stream of pieces of work that each need the text alone keeps no other out for
// longer than one of them. Every wait for a turn ends when its work is stopped: false, without
// a turn.
class SharedTextTurns {
public:
    static SharedTextTurns& process();

    bool share(std::stop_token stop);
    // The last to leave runs `lastOut` before anyone shares again.
    void leave(void (*lastOut)());
    bool takeAlone(std::stop_token stop);
    void leaveAlone();

private:
    // Lets every piece of work waiting to share in at once.
    void admitWaiting();

    std::mutex mutex_;
    std::condition_variable_any changed_;
    int sharing_ = 0;
    int waitingAlone_ = 0;
    bool alone_ = false;
    int waitingToShare_ = 0;
    // Counts the admissions of those waiting to share: a waiter whose count moved is sharing.
    std::uint64_t admissions_ = 0;
};

}  // namespace pelmor::image

#pragma once

#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace pelmor::image {

// Turns at libvips' shared error text where libvips does not report through the program: any
// number of pieces of work share it while none needs it, and one that needs it as its own waits
// for the others to leave, keeping new ones out meanwhile, so that it is not kept waiting by a
// stream of others. Every wait for a turn ends when its work is stopped: false, without a turn.
class SharedTextTurns {
public:
    static SharedTextTurns& process();

    bool share(std::stop_token stop);
    void leave();
    bool takeAlone(std::stop_token stop);
    void leaveAlone();

private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
    int sharing_ = 0;
    int waitingAlone_ = 0;
    bool alone_ = false;
};

}  // namespace pelmor::image

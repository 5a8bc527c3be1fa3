#pragma once

#include <condition_variable>
#include <mutex>

namespace pelmor::image {

// Turns at libvips' shared error text where libvips does not report through the program: any
// number of pieces of work share it while none needs it, and one that needs it as its own waits
// for the others to leave, keeping new ones out meanwhile, so that it is not kept waiting by a
// stream of others.
class SharedTextTurns {
public:
    static SharedTextTurns& process();

    void share();
    void leave();
    void takeAlone();
    void leaveAlone();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int sharing_ = 0;
    int waitingAlone_ = 0;
    bool alone_ = false;
};

}  // namespace pelmor::image

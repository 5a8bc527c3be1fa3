#pragma once

#include <cstdint>
#include <mutex>

namespace pelmor::image {

// How many libvips threads each file of a batch computes its pixels with. Each file gets the
// share of the cores that is free when it starts, split with the files that may start beside
// it: JPEG decoding is serial, so many images with one thread each beat one image at a time with
// many, while a lone file, or the last ones of a batch, take what the others left.
class CoreShare {
public:
    CoreShare(int cores, std::uint64_t files);

    // The threads for the next file to start; give them back when it is done.
    int take();
    void giveBack(int threads);

private:
    const int cores_;
    const std::uint64_t files_;
    std::mutex mutex_;
    int inUse_ = 0;
    std::uint64_t started_ = 0;
};

}  // namespace pelmor::image

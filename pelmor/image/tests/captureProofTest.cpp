#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include <vips/vips.h>

#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/libvips/vipsErrorLines.hpp"
#include "pelmor/image/libvips/vipsErrorText.hpp"

namespace pelmor::image {
namespace {

// Another thread at libvips' shared text all through the proofs: emptying it over and over, as
// the toolkit's decoder does on a failed decode, or holding it silenced, as a format probe does.
class SharedTextTouched {
public:
    explicit SharedTextTouched(bool freezing)
        : thread_([this, freezing] {
              if (freezing) {
                  vips_error_freeze();
                  started_.count_down();
                  while (!done_.load()) std::this_thread::yield();
                  vips_error_thaw();
                  return;
              }
              started_.count_down();
              while (!done_.load()) vips_error_clear();
          }) {
        started_.wait();
    }
    ~SharedTextTouched() {
        done_ = true;
        thread_.join();
    }
    SharedTextTouched(const SharedTextTouched&) = delete;
    SharedTextTouched& operator=(const SharedTextTouched&) = delete;

private:
    std::atomic<bool> done_{false};
    std::latch started_{1};
    std::thread thread_;
};

// Whether libvips reports through the program is answered alike whatever another thread does to
// libvips' shared text meanwhile: as the process found it (no capture on a libvips that calls
// itself).
TEST(CaptureProof, AnswersTheSameBesideAThreadThatClearsOrFreezesLibvipsText) {
    ensureVipsStarted();
    const bool found = VipsErrorText::capturing();
    EXPECT_EQ(captureWorks(), found);
    for (const bool freezing : {false, true}) {
        SCOPED_TRACE(freezing ? "beside a freezing thread" : "beside a clearing thread");
        const SharedTextTouched other(freezing);
        int same = 0;
        for (int proof = 0; proof < 20; ++proof) same += captureWorks() == found ? 1 : 0;
        EXPECT_EQ(same, 20);
    }
}

}  // namespace
}  // namespace pelmor::image

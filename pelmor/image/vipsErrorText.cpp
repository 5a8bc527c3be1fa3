#include "pelmor/image/vipsErrorText.hpp"

#include <vips/vips.h>

#include "pelmor/image/imageIo.hpp"

namespace pelmor::image {

VipsErrorText& VipsErrorText::process() {
    // libvips' error text and its lock exist only once libvips has started.
    ensureVipsStarted();
    static VipsErrorText text;
    return text;
}

VipsErrorText::Share::Share(VipsErrorText& text) : text_(text) {
    std::unique_lock lock(text_.mutex_);
    // A file waiting to run alone goes first, or a busy batch would never let it in.
    text_.changed_.wait(lock, [&] { return !text_.aloneInside_ && text_.waitingAlone_ == 0; });
    aloneAtEntry_ = text_.sharing_ == 0;
    if (aloneAtEntry_) {
        vips_error_clear();
    }
    ++text_.sharing_;
    entry_ = ++text_.entries_;
}

VipsErrorText::Share::~Share() {
    std::lock_guard lock(text_.mutex_);
    --text_.sharing_;
    text_.changed_.notify_all();
}

bool VipsErrorText::Share::alone() const {
    std::lock_guard lock(text_.mutex_);
    return aloneAtEntry_ && text_.entries_ == entry_;
}

bool VipsErrorText::Share::restart() {
    std::lock_guard lock(text_.mutex_);
    if (!aloneAtEntry_ || text_.entries_ != entry_) {
        return false;
    }
    vips_error_clear();
    return true;
}

VipsErrorText::Alone::Alone(VipsErrorText& text) : text_(text) {
    std::unique_lock lock(text_.mutex_);
    ++text_.waitingAlone_;
    text_.changed_.wait(lock, [&] { return text_.sharing_ == 0 && !text_.aloneInside_; });
    --text_.waitingAlone_;
    text_.aloneInside_ = true;
    vips_error_clear();
}

VipsErrorText::Alone::~Alone() {
    std::lock_guard lock(text_.mutex_);
    text_.aloneInside_ = false;
    text_.changed_.notify_all();
}

bool VipsErrorText::Alone::restart() {
    vips_error_clear();
    return true;
}

}  // namespace pelmor::image

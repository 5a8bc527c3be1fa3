/*
 * Drains libvips' error text into a numbered deque, so that several readers can each pick out the
 * lines after their own mark. Both end and linesSince drain it first, under the mutex. A line's
 * number is first_ plus its place in the deque, so dropping old lines must move first_ on by as
 * many.
 */
#include "pelmor/image/libvips/sharedTextCopy.hpp"

#include <string_view>

#include <vips/vips.h>

#include "pelmor/image/libvips/vipsErrorLines.hpp"

namespace pelmor::image {

SharedTextCopy& SharedTextCopy::process() {
    // Never destroyed: a thread may still leave its turn while the process exits.
    static auto* copy = new SharedTextCopy;
    return *copy;
}

void SharedTextCopy::take() {
    char* taken = vips_error_buffer_copy();
    const std::string_view text = taken != nullptr ? taken : "";
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t stop = std::min(text.find('\n', start), text.size());
        if (stop > start) {
            lines_.emplace_back(text.substr(start, stop - start));
        }
        start = stop + 1;
    }
    // libvips ends a full text with an ellipsis and takes no more.
    if (text.ends_with("...")) {
        // With first_ at 10 and 5 lines kept this becomes 15: linesSince(12) then gives nothing,
        // while linesSince(15) still answers.
        lostBefore_ = first_ + lines_.size();
    }
    g_free(taken);
    while (lines_.size() > kKept) {
        lines_.pop_front();
        ++first_;
    }
}

std::uint64_t SharedTextCopy::end() {
    const std::lock_guard hold(mutex_);
    take();
    return first_ + lines_.size();
}

std::optional<std::vector<std::string>> SharedTextCopy::linesSince(std::uint64_t end) {
    const std::lock_guard hold(mutex_);
    take();
    if (end < first_ || end < lostBefore_) {
        return std::nullopt;
    }
    VipsErrorText::Lines since;
    for (auto line = lines_.begin() + static_cast<std::ptrdiff_t>(std::min(end - first_, std::uint64_t{lines_.size()}));
         line != lines_.end(); ++line) {
        since.add(*line);
    }
    return since.copy();
}

void SharedTextCopy::forget() {
    const std::lock_guard hold(mutex_);
    vips_error_clear();
    // The count goes on rather than restarting, so a mark from before cannot take in lines it
    // should not.
    first_ += lines_.size();
    lines_.clear();
}

}  // namespace pelmor::image

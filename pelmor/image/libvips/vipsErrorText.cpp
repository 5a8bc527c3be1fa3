#include "pelmor/image/libvips/vipsErrorText.hpp"

#include <algorithm>
#include <atomic>
#include <utility>

#include <vips/vips.h>

#include "pelmor/image/libvips/computedWithin.hpp"
#include "pelmor/image/libvips/sharedTextCopy.hpp"
#include "pelmor/image/libvips/sharedTextTurns.hpp"
#include "pelmor/image/libvips/vipsErrorLines.hpp"

namespace pelmor::image {

namespace {

void addDistinct(std::vector<std::string>& lines, std::string line) {
    if (lines.size() < VipsErrorText::Lines::kMost && std::find(lines.begin(), lines.end(), line) == lines.end()) {
        lines.push_back(std::move(line));
    }
}

}  // namespace

void VipsErrorText::Lines::add(std::string line) { addTrimmed(lines, std::move(line)); }

void VipsErrorText::Lines::warn(std::string line) { addTrimmed(warnings, std::move(line)); }

// Without the line ends libvips gives it; an empty line is none.
void VipsErrorText::Lines::addTrimmed(std::vector<std::string>& to, std::string line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\n')) {
        line.pop_back();
    }
    if (line.empty()) {
        return;
    }
    const std::lock_guard hold(mutex);
    addDistinct(to, std::move(line));
}

void VipsErrorText::Lines::takeShared() {
    // Read and emptied at once, under libvips' own lock.
    char* text = vips_error_buffer_copy();
    Lines taken;
    addMessage(taken, nullptr, text != nullptr ? text : "");
    g_free(text);
    const std::lock_guard hold(mutex);
    for (std::string& line : taken.lines) {
        addDistinct(shared, std::move(line));
    }
}

std::vector<std::string> VipsErrorText::Lines::copy() const {
    const std::lock_guard hold(mutex);
    std::vector<std::string> all = shared;
    for (const std::string& line : lines) {
        addDistinct(all, line);
    }
    return all;
}

void VipsErrorText::Lines::clear() {
    const std::lock_guard hold(mutex);
    lines.clear();
    shared.clear();
    warnings.clear();
    cutReadings.clear();
}

void VipsErrorText::Lines::markCut(std::uint64_t reading) {
    const std::lock_guard hold(mutex);
    if (std::find(cutReadings.begin(), cutReadings.end(), reading) == cutReadings.end()) {
        cutReadings.push_back(reading);
    }
}

bool VipsErrorText::Lines::cut(std::uint64_t reading) const {
    const std::lock_guard hold(mutex);
    return std::find(cutReadings.begin(), cutReadings.end(), reading) != cutReadings.end();
}

std::shared_ptr<VipsErrorText::Lines>& threadLines() {
    thread_local std::shared_ptr<VipsErrorText::Lines> lines;
    return lines;
}

int& threadFrozen() {
    thread_local int frozen = 0;
    return frozen;
}

void addMessage(VipsErrorText::Lines& lines, const char* domain, const std::string& message) {
    std::string prefix = domain != nullptr ? std::string(domain) + ": " : std::string();
    // One call is one line of libvips' text, though a message may span several.
    for (std::size_t start = 0; start <= message.size();) {
        const std::size_t end = std::min(message.find('\n', start), message.size());
        if (end > start) {
            lines.add(std::exchange(prefix, {}) + message.substr(start, end - start));
        }
        start = end + 1;
    }
}

namespace {

enum class Capture { Unproven, Works, Off };

std::atomic<Capture>& captureProven() {
    static std::atomic<Capture> proven = Capture::Unproven;
    return proven;
}

// The last to leave libvips' shared text lets its lines go.
void forgetShared() { SharedTextCopy::process().forget(); }

// How many texts the calling thread holds without capture; the first shares libvips' text.
int& threadSharingTexts() {
    thread_local int texts = 0;
    return texts;
}

// The work's messages: while it is Alone libvips' shared text first, which holds them in the
// order reported, then those that reached the text through libjpeg.
std::vector<std::string> linesOf(VipsErrorText::Lines& lines) {
    if (lines.alone) {
        lines.takeShared();
    }
    return lines.copy();
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty()) {
            text += "; ";
        }
        text += line;
    }
    return text;
}

}  // namespace

VipsErrorText::VipsErrorText(std::stop_token stop) : lines_(std::make_shared<Lines>()), stop_(std::move(stop)) {
    // Proven before this text takes any message.
    const bool capture = capturing();
    previous_ = std::exchange(threadLines(), lines_);
    if (!capture) {
        shares_ = threadSharingTexts()++ == 0;
        if (shares_) {
            take(Turn::Sharing);
        }
    }
}

VipsErrorText::~VipsErrorText() {
    threadLines() = std::move(previous_);
    if (capturing()) {
        // libvips' shared text, which every message still reaches, would otherwise only grow (up
        // to its fixed size), and every exception copies it whole.
        vips_error_clear();
        return;
    }
    --threadSharingTexts();
    // Without capture each failure that reads the shared text reads it Alone, from empty; while
    // others share it, their lines in it are theirs to read (see sharedLinesSince), so only the
    // last to leave empties it.
    giveBack();
}

// The turn, unless the work's stop ends the wait for it first.
bool VipsErrorText::take(Turn turn) {
    SharedTextTurns& turns = SharedTextTurns::process();
    if (!(turn == Turn::Alone ? turns.takeAlone(stop_) : turns.share(stop_))) {
        stopped_ = true;
        return false;
    }
    turn_ = turn;
    if (turn == Turn::Alone) {
        // What others reported before is not this work's.
        lines_->alone = true;
        vips_error_clear();
    }
    return true;
}

void VipsErrorText::giveBack() {
    SharedTextTurns& turns = SharedTextTurns::process();
    switch (std::exchange(turn_, Turn::None)) {
    case Turn::Sharing: turns.leave(forgetShared); break;
    case Turn::Alone:
        // This work's messages so far are kept; others report into the shared text meanwhile.
        lines_->takeShared();
        lines_->alone = false;
        turns.leaveAlone();
        break;
    case Turn::None: break;
    }
}

bool VipsErrorText::aside(const std::function<bool()>& wait) {
    const Turn held = turn_;
    giveBack();
    if (!wait()) {
        stopped_ = true;
        return false;
    }
    return held == Turn::None || take(held);
}

std::string VipsErrorText::text() const { return joined(linesOf(*lines_)); }

std::vector<std::string> VipsErrorText::lines() const { return linesOf(*lines_); }

std::vector<std::string> VipsErrorText::warnings() const {
    const std::lock_guard hold(lines_->mutex);
    return lines_->warnings;
}

bool VipsErrorText::contains(std::string_view part) const { return text().find(part) != std::string::npos; }

bool VipsErrorText::cutInsideScan(std::uint64_t reading) const { return lines_->cut(reading); }

void VipsErrorText::clear() {
    lines_->clear();
    if (lines_->alone) {
        vips_error_clear();
    }
}

std::size_t VipsErrorText::sharedEnd() { return SharedTextCopy::process().end(); }

std::optional<std::vector<std::string>> VipsErrorText::sharedLinesSince(std::size_t end) {
    return SharedTextCopy::process().linesSince(end);
}

bool VipsErrorText::ownsReasons() const { return capturing() || lines_->alone; }

bool VipsErrorText::capturing() {
    static const bool capturing = [] {
        const bool works = captureWorks();
        captureProven() = works ? Capture::Works : Capture::Off;
        return works;
    }();
    return capturing;
}

bool freezeReachesLibvips() {
    if (captureProven() != Capture::Off) {
        return true;
    }
    const std::shared_ptr<VipsErrorText::Lines>& lines = threadLines();
    return lines != nullptr && lines->alone;
}

std::string VipsErrorText::reasonFor(const vips::VError& error) {
    if (const std::shared_ptr<Lines>& lines = threadLines(); lines != nullptr && (capturing() || lines->alone)) {
        return joined(linesOf(*lines));
    }
    std::string text = error.what();
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) {
        text.replace(at, 1, "; ");
    }
    return text;
}

std::shared_ptr<VipsErrorText::Lines> VipsErrorText::current() { return threadLines(); }

void VipsErrorText::report(Lines& lines, std::string line) {
    if (threadFrozen() == 0) {
        lines.add(std::move(line));
    }
}

void VipsErrorText::reportWarning(const char* message) {
    // libvips warns of each tile that a failed computation left, as many as the picture has: they
    // say nothing the failure does not. After a JPEG read that warned it echoes its whole shared
    // text as one warning of several lines, which holds other work's lines too.
    if (message == nullptr || std::string_view(message).starts_with("error in tile") ||
        std::string_view(message).find('\n') != std::string_view::npos) {
        return;
    }
    if (const std::shared_ptr<Lines>& lines = threadLines(); lines != nullptr && message != nullptr && threadFrozen() == 0) {
        lines->warn(message);
    }
}

vips::VImage VipsErrorText::reportingHere(const vips::VImage& image) {
    std::shared_ptr<Lines> lines = threadLines();
    if (lines == nullptr || capturing()) {
        return image;
    }
    // A loader's decoder made while the pixels are computed reports there, also from the threads
    // of a computation it starts itself.
    return computedWithin(image, [lines = std::move(lines)](const std::function<int()>& compute) {
        const ReportingInto into(lines);
        return compute();
    });
}

VipsErrorText::Alone::Alone(VipsErrorText& text) {
    if (capturing() || text.turn_ != Turn::Sharing) {
        return;
    }
    text_ = &text;
    text.giveBack();
    text.clear();
    text.take(Turn::Alone);
}

VipsErrorText::Alone::~Alone() {
    if (text_ == nullptr) {
        return;
    }
    if (text_->turn_ == Turn::Alone) {
        text_->clear();
    }
    text_->giveBack();
    text_->lines_->alone = false;
}

}  // namespace pelmor::image

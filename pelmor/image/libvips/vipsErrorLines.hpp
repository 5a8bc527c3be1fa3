#pragma once

// The inside of VipsErrorText, shared by the sources that fill it: its lines, and what each
// thread reports into.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "pelmor/image/libvips/vipsErrorText.hpp"

namespace pelmor::image {

struct VipsErrorText::Lines {
    // A damaged file can report a message per strip; a reason needs far fewer.
    static constexpr std::size_t kMost = 32;

    // Each distinct line once, without the line ends libvips gives it.
    void add(std::string line);
    // While its work is Alone: what libvips' shared text holds, which it empties.
    void takeShared();
    // A warning of libvips, which says why only beside its failure (a PNG's "IHDR: CRC error").
    void warn(std::string line);
    // Those of the shared text first, which are in the order libvips reported them.
    std::vector<std::string> copy() const;
    void clear();
    // The input (InputFile::serial) is cut inside its picture data, as a decoder of it found.
    void markCut(std::uint64_t reading);
    bool cut(std::uint64_t reading) const;

    void addTrimmed(std::vector<std::string>& to, std::string line);

    mutable std::mutex mutex;
    std::vector<std::string> lines;
    std::vector<std::string> shared;
    std::vector<std::string> warnings;
    std::vector<std::uint64_t> cutReadings;
    // While its work is Alone, libvips' shared text holds its messages too.
    std::atomic<bool> alone = false;
};

// The text the calling thread reports into: that of its own VipsErrorText, or on a libvips
// worker that of the thread whose computation it works for.
std::shared_ptr<VipsErrorText::Lines>& threadLines();
// How deep the calling thread is inside vips_error_freeze.
int& threadFrozen();

// Whether the calling thread's vips_error_freeze passes on to libvips' own, which silences every
// thread's messages in its shared text. As libvips has it until capture is proven, and while
// capturing, where libvips' own calls to it come here too and each thread's text is its own.
// Otherwise only the program's calls come here, and each piece of work that shares the text reads
// its own lines in it: only a piece of work Alone in it may silence it.
bool freezeReachesLibvips();

// The calling thread reports into the text while it lives, and into the one it had afterwards.
class ReportingInto {
public:
    explicit ReportingInto(std::shared_ptr<VipsErrorText::Lines> lines)
        : before_(std::exchange(threadLines(), std::move(lines))) {}
    ~ReportingInto() { threadLines() = std::move(before_); }
    ReportingInto(const ReportingInto&) = delete;
    ReportingInto& operator=(const ReportingInto&) = delete;

private:
    std::shared_ptr<VipsErrorText::Lines> before_;
};

// One of libvips' messages as lines of the text: a message may span several.
void addMessage(VipsErrorText::Lines& lines, const char* domain, const std::string& message);

// Whether libvips' own entries that the program's definitions pass on to were found.
bool libvipsEntriesFound();

// Whether libvips reports through the program, judged by trying it (see VipsErrorText::capturing).
bool captureWorks();

}  // namespace pelmor::image

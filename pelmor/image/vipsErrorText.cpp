#include "pelmor/image/vipsErrorText.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include <vips/vips.h>

namespace pelmor::image {

struct VipsErrorText::Lines {
    // A damaged file can report a message per strip; a reason needs far fewer.
    static constexpr std::size_t kMost = 32;

    void add(std::string line) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\n')) {
            line.pop_back();
        }
        if (line.empty()) {
            return;
        }
        std::lock_guard hold(mutex);
        if (lines.size() < kMost && std::find(lines.begin(), lines.end(), line) == lines.end()) {
            lines.push_back(std::move(line));
        }
    }

    std::string joined() const {
        std::lock_guard hold(mutex);
        std::string text;
        for (const std::string& line : lines) {
            if (!text.empty()) {
                text += "; ";
            }
            text += line;
        }
        return text;
    }

    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

namespace {

// The text that the thread reports into: its own VipsErrorText's, or, on a libvips worker, that
// of the thread whose computation it works for.
thread_local VipsErrorText::Lines* currentLines = nullptr;

using Verror = void (*)(const char*, const char*, va_list);

Verror libvipsVerror() {
    static const auto own = reinterpret_cast<Verror>(::dlsym(RTLD_NEXT, "vips_verror"));
    return own;
}

std::string formatted(const char* format, va_list arguments) {
    va_list measure;
    va_copy(measure, arguments);
    const int size = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (size <= 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.resize(static_cast<std::size_t>(size));
    return text;
}

using ThreadpoolRun = int (*)(VipsImage*, VipsThreadStartFn, VipsThreadpoolAllocateFn, VipsThreadpoolWorkFn,
                              VipsThreadpoolProgressFn, void*);

ThreadpoolRun libvipsThreadpoolRun() {
    static const auto own = reinterpret_cast<ThreadpoolRun>(::dlsym(RTLD_NEXT, "vips_threadpool_run"));
    return own;
}

// A computation started on a thread with a text, whose workers report into that text too.
struct Reporting {
    VipsThreadStartFn start;
    VipsThreadpoolAllocateFn allocate;
    VipsThreadpoolWorkFn work;
    VipsThreadpoolProgressFn progress;
    void* client;
    VipsErrorText::Lines* lines;
};

// The worker's text for one call, and the one it had before back afterwards.
class ReportingInto {
public:
    explicit ReportingInto(VipsErrorText::Lines* lines) : before_(std::exchange(currentLines, lines)) {}
    ~ReportingInto() { currentLines = before_; }
    ReportingInto(const ReportingInto&) = delete;
    ReportingInto& operator=(const ReportingInto&) = delete;

private:
    VipsErrorText::Lines* before_;
};

VipsThreadState* reportingStart(VipsImage* image, void* reporting) {
    const auto& run = *static_cast<Reporting*>(reporting);
    const ReportingInto into(run.lines);
    return run.start(image, run.client);
}

int reportingAllocate(VipsThreadState* state, void* reporting, gboolean* stop) {
    const auto& run = *static_cast<Reporting*>(reporting);
    const ReportingInto into(run.lines);
    return run.allocate(state, run.client, stop);
}

int reportingWork(VipsThreadState* state, void* reporting) {
    const auto& run = *static_cast<Reporting*>(reporting);
    const ReportingInto into(run.lines);
    return run.work(state, run.client);
}

int reportingProgress(void* reporting) {
    const auto& run = *static_cast<Reporting*>(reporting);
    return run.progress(run.client);
}

}  // namespace

VipsErrorText::VipsErrorText()
    : lines_(std::make_unique<Lines>()), previous_(std::exchange(currentLines, lines_.get())) {}

VipsErrorText::~VipsErrorText() {
    currentLines = previous_;
    // libvips' shared text, which every message still reaches, would otherwise only grow (up to
    // its fixed size), and every exception copies it whole.
    if (capturing()) {
        vips_error_clear();
    }
}

std::string VipsErrorText::text() const { return lines_->joined(); }

std::vector<std::string> VipsErrorText::lines() const {
    std::lock_guard hold(lines_->mutex);
    return lines_->lines;
}

bool VipsErrorText::contains(std::string_view part) const { return text().find(part) != std::string::npos; }

void VipsErrorText::clear() {
    std::lock_guard hold(lines_->mutex);
    lines_->lines.clear();
}

bool VipsErrorText::capturing() {
    static const bool capturing =
        ::dlsym(RTLD_DEFAULT, "vips_verror") == reinterpret_cast<void*>(&vips_verror) &&
        ::dlsym(RTLD_DEFAULT, "vips_threadpool_run") == reinterpret_cast<void*>(&vips_threadpool_run) &&
        libvipsVerror() != nullptr && libvipsThreadpoolRun() != nullptr;
    return capturing;
}

std::string VipsErrorText::reasonFor(const vips::VError& error) {
    if (currentLines != nullptr && capturing()) {
        return currentLines->joined();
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

}  // namespace pelmor::image

// libvips reports every error through vips_verror and computes every image's pixels on its
// workers through vips_threadpool_run, both reached through the dynamic linker: the definitions
// here, in the program, take the place of libvips' own. The first hands the message to the
// reporting thread's text, then to libvips' shared one as before; the second lets the workers of
// a computation report into the text of the thread that started it, so also the workers of a
// computation inside another (a loader decoding the whole file on its first pixel).
extern "C" int vips_threadpool_run(VipsImage* image, VipsThreadStartFn start, VipsThreadpoolAllocateFn allocate,
                                   VipsThreadpoolWorkFn work, VipsThreadpoolProgressFn progress, void* client) {
    const auto own = pelmor::image::libvipsThreadpoolRun();
    if (own == nullptr) {
        vips_error("VipsThreadpool", "libvips' thread pool is missing");
        return -1;
    }
    if (pelmor::image::currentLines == nullptr) {
        return own(image, start, allocate, work, progress, client);
    }
    pelmor::image::Reporting reporting{start, allocate, work, progress, client, pelmor::image::currentLines};
    return own(image, pelmor::image::reportingStart, pelmor::image::reportingAllocate, pelmor::image::reportingWork,
               progress != nullptr ? pelmor::image::reportingProgress : nullptr, &reporting);
}

extern "C" void vips_verror(const char* domain, const char* format, va_list arguments) {
    if (pelmor::image::currentLines != nullptr && format != nullptr) {
        va_list copy;
        va_copy(copy, arguments);
        std::string message = pelmor::image::formatted(format, copy);
        va_end(copy);
        std::string prefix = domain != nullptr ? std::string(domain) + ": " : std::string();
        std::size_t start = 0;
        // One call is one line of libvips' text, though a message may span several.
        for (std::size_t end = message.find('\n'); start <= message.size(); end = message.find('\n', start)) {
            const std::string piece = message.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!piece.empty()) {
                pelmor::image::currentLines->add(std::exchange(prefix, {}) + piece);
            }
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
    }
    if (const auto own = pelmor::image::libvipsVerror()) {
        own(domain, format, arguments);
    }
}

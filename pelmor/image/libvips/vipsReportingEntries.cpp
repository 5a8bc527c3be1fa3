// libvips reports every error through vips_verror, silences them while it probes formats with
// vips_error_freeze and vips_error_thaw, and computes every image's pixels on its workers through
// vips_threadpool_run, all reached through the dynamic linker: the definitions here, in the
// program, take the place of libvips' own. The first hands the message to the reporting thread's
// text, then to libvips' shared one as before; the freeze is counted per thread, so that only the
// probing thread's messages are silenced, and reaches libvips' own, which silences every thread,
// only where that hides no other work's messages (see freezeReachesLibvips); the last lets the
// workers of a computation report into the text of the thread that started it, so also the
// workers of a computation inside another (a loader decoding the whole file on its first pixel),
// and keeps their failures from the threadpool (see Reporting).

#include <dlfcn.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <vips/vips.h>

#include "pelmor/image/libvips/libraryOwn.hpp"
#include "pelmor/image/libvips/threadConcurrency.hpp"
#include "pelmor/image/libvips/vipsErrorLines.hpp"
#include "pelmor/image/libvips/formattedText.hpp"

namespace pelmor::image {
namespace {

using Verror = void (*)(const char*, const char*, va_list);
using Freeze = void (*)();
using ThreadpoolRun = int (*)(VipsImage*, VipsThreadStartFn, VipsThreadpoolAllocateFn, VipsThreadpoolWorkFn,
                              VipsThreadpoolProgressFn, void*);

Verror libvipsVerror() {
    static const auto own = libraryOwn<Verror>("vips_verror");
    return own;
}

Freeze libvipsFreeze() {
    static const auto own = libraryOwn<Freeze>("vips_error_freeze");
    return own;
}

Freeze libvipsThaw() {
    static const auto own = libraryOwn<Freeze>("vips_error_thaw");
    return own;
}

ThreadpoolRun libvipsThreadpoolRun() {
    static const auto own = libraryOwn<ThreadpoolRun>("vips_threadpool_run");
    return own;
}

// Of the freezes the calling thread is inside, the innermost first: whether each passed on to
// libvips' own (see freezeReachesLibvips), for its thaw to do the same. Beyond its width they
// all did.
std::uint64_t& threadFreezesReaching() {
    thread_local std::uint64_t reaching = ~std::uint64_t{0};
    return reaching;
}

// A computation's callbacks as libvips' workers call them. Started on a thread with a text, its
// workers report into that text too; it shares the text, which lives on for a worker that
// reports after the thread let go of it.
//
// A failure is kept here, never handed to libvips' threadpool, which mishandles one among several
// workers. Its main thread marks the pool stopped without the workers' lock, while a worker that
// has just found the pool running may be about to assert that it still is: the process aborts.
// And it reads whether a worker failed as soon as the pool stops, before a worker whose unit
// failed meanwhile has said so: the computation ends as a success. Here the pool is stopped by
// the next worker's allocation, under that lock, as at the image's end, and the computation
// fails once every worker is done, libvips' lines of the failure said.
struct Reporting {
    VipsThreadStartFn start;
    VipsThreadpoolAllocateFn allocate;
    VipsThreadpoolWorkFn work;
    VipsThreadpoolProgressFn progress;
    void* client;
    std::shared_ptr<VipsErrorText::Lines> lines;
    // The starting thread's share of the cores, which its workers build and size for too (a
    // loader that opens its file on the first pixel builds its pipeline on a worker).
    int share = 0;
    std::atomic<bool> failed = false;

    void fail() { failed.store(true, std::memory_order_release); }
    bool hasFailed() const { return failed.load(std::memory_order_acquire); }
};

VipsThreadState* reportingStart(VipsImage* image, void* reporting) {
    auto& run = *static_cast<Reporting*>(reporting);
    const ReportingInto into(run.lines);
    const ThreadConcurrency concurrency(run.share);
    if (VipsThreadState* state = run.start(image, run.client)) {
        return state;
    }
    // A state of no computation, which the failure keeps from ever working.
    run.fail();
    return vips_thread_state_new(image, run.client);
}

int reportingAllocate(VipsThreadState* state, void* reporting, gboolean* stop) {
    auto& run = *static_cast<Reporting*>(reporting);
    if (run.hasFailed()) {
        *stop = TRUE;
        return 0;
    }
    const ReportingInto into(run.lines);
    const ThreadConcurrency concurrency(run.share);
    if (run.allocate(state, run.client, stop) != 0) {
        // libvips' own allocations that fail (a write of the saved file) ask the pool to stop as
        // well, which its main thread can see before the failure.
        run.fail();
        *stop = TRUE;
    }
    return 0;
}

int reportingWork(VipsThreadState* state, void* reporting) {
    auto& run = *static_cast<Reporting*>(reporting);
    const ReportingInto into(run.lines);
    const ThreadConcurrency concurrency(run.share);
    if (run.work(state, run.client) != 0) {
        run.fail();
    }
    return 0;
}

int reportingProgress(void* reporting) {
    auto& run = *static_cast<Reporting*>(reporting);
    if (run.progress(run.client) != 0) {
        run.fail();
    }
    return 0;
}

}  // namespace

bool libvipsEntriesFound() {
    return libvipsVerror() != nullptr && libvipsFreeze() != nullptr && libvipsThaw() != nullptr &&
           libvipsThreadpoolRun() != nullptr;
}

}  // namespace pelmor::image

extern "C" int vips_threadpool_run(VipsImage* image, VipsThreadStartFn start, VipsThreadpoolAllocateFn allocate,
                                   VipsThreadpoolWorkFn work, VipsThreadpoolProgressFn progress, void* client) {
    const auto own = pelmor::image::libvipsThreadpoolRun();
    if (own == nullptr) {
        vips_error("VipsThreadpool", "libvips' thread pool is missing");
        return -1;
    }
    // A computation started while its thread has silenced libvips reports nowhere, as in libvips.
    std::shared_ptr<pelmor::image::VipsErrorText::Lines> lines =
        pelmor::image::threadFrozen() == 0 ? pelmor::image::threadLines() : nullptr;
    pelmor::image::Reporting reporting{start,  allocate,         work,
                                       progress, client, std::move(lines), pelmor::image::threadConcurrency()};
    const VipsThreadpoolProgressFn reportingProgress = progress != nullptr ? pelmor::image::reportingProgress : nullptr;
    const int result = own(image, pelmor::image::reportingStart, pelmor::image::reportingAllocate,
                           pelmor::image::reportingWork, reportingProgress, &reporting);
    return reporting.hasFailed() ? -1 : result;
}

extern "C" void vips_verror(const char* domain, const char* format, va_list arguments) {
    if (format != nullptr && pelmor::image::threadFrozen() == 0) {
        // Held for the call: the text outlives a thread that lets go of it meanwhile.
        if (const std::shared_ptr<pelmor::image::VipsErrorText::Lines> lines = pelmor::image::threadLines()) {
            va_list copy;
            va_copy(copy, arguments);
            const std::string message = pelmor::image::formattedText(format, copy);
            va_end(copy);
            pelmor::image::addMessage(*lines, domain, message);
        }
    }
    if (const auto own = pelmor::image::libvipsVerror()) {
        own(domain, format, arguments);
    }
}

extern "C" void vips_error_freeze() {
    const bool reaches = pelmor::image::freezeReachesLibvips();
    pelmor::image::threadFreezesReaching() = pelmor::image::threadFreezesReaching() << 1U | (reaches ? 1U : 0U);
    ++pelmor::image::threadFrozen();
    if (const auto own = pelmor::image::libvipsFreeze(); own != nullptr && reaches) {
        own();
    }
}

extern "C" void vips_error_thaw() {
    int& frozen = pelmor::image::threadFrozen();
    bool reaches = true;
    if (frozen > 0) {
        --frozen;
        std::uint64_t& freezes = pelmor::image::threadFreezesReaching();
        reaches = (freezes & 1U) != 0;
        freezes = freezes >> 1U | std::uint64_t{1} << 63U;
    }
    if (const auto own = pelmor::image::libvipsThaw(); own != nullptr && reaches) {
        own();
    }
}

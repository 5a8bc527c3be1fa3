#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <vips/vips8>

namespace pelmor::image {

// libvips keeps one error text for the whole process, and every thread appends to it: the text
// of one file's failure held whatever the other files reported meanwhile. A VipsErrorText
// gathers one piece of work's messages alone, as libvips reports them: those reported on the
// thread that made it while it lives, and those of the libvips threads that compute the pixels
// that the thread's computations run on, also those of a computation inside another. Several
// live side by side, one per file in progress.
class VipsErrorText {
public:
    struct Lines;

    // The calling thread's messages come here until it is destroyed; it must be destroyed on
    // that thread, in the reverse order of making, as a scope ends.
    VipsErrorText();
    ~VipsErrorText();
    VipsErrorText(const VipsErrorText&) = delete;
    VipsErrorText& operator=(const VipsErrorText&) = delete;

    // The messages so far, each distinct line once, in the order reported, joined by "; ".
    std::string text() const;
    std::vector<std::string> lines() const;
    bool contains(std::string_view part) const;
    void clear();

    // Whether libvips reports its messages here at all: the program's definitions of libvips'
    // error entry and thread pool are the ones the dynamic linker gives libvips.
    static bool capturing();

    // The calling thread's text, in place of libvips' shared one when there is one.
    static std::string reasonFor(const vips::VError& error);

private:
    std::unique_ptr<Lines> lines_;
    Lines* previous_ = nullptr;
};

}  // namespace pelmor::image

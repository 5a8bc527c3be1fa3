#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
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
// live side by side, one per file in progress. Messages that libvips silences while it probes
// formats (vips_error_freeze) stay out.
//
// That holds only where libvips reports through the program (see capturing()). Where it does not
// (a libvips linked so that it calls itself directly), a text holds the JPEG decoder's messages
// alone, which reach it through libjpeg (see jpegMessages.hpp), and a failure's other messages
// are libvips' shared text, which is the work's own only while it is Alone.
class VipsErrorText {
public:
    struct Lines;
    class Alone;

    // The calling thread's messages come here until it is destroyed; it must be destroyed on
    // that thread, in the reverse order of making, as a scope ends. Without capture the first
    // text of a thread waits for its turn at libvips' shared text, a wait that `stop` ends.
    explicit VipsErrorText(std::stop_token stop = {});
    ~VipsErrorText();
    VipsErrorText(const VipsErrorText&) = delete;
    VipsErrorText& operator=(const VipsErrorText&) = delete;

    // The messages so far, each distinct line once, in the order reported, joined by "; ".
    std::string text() const;
    std::vector<std::string> lines() const;
    // libvips' warnings meanwhile, each distinct one once: some failures say why only there.
    std::vector<std::string> warnings() const;
    bool contains(std::string_view part) const;
    void clear();
    // Whether a JPEG decoder of the opened input (InputFile::serial) that reported here met the
    // file's end inside its scan's data, with whole rows of it still to decode.
    bool cutInsideScan(std::uint64_t reading) const;

    // Whether the reasons that reasonFor gives on this thread now are this work's own: always
    // while capturing, else only while Alone.
    bool ownsReasons() const;

    // Without capture, and not Alone: where libvips' shared text ends now, and the lines reported
    // into it since, which may be this work's as well as anyone's; nothing when it cannot tell, the
    // text full meanwhile. The text is read under libvips' lock, into a copy that the pieces of
    // work sharing it read (see SharedTextCopy); the last to leave lets it go. A header read
    // beside silences nothing in it.
    static std::size_t sharedEnd();
    static std::optional<std::vector<std::string>> sharedLinesSince(std::size_t end);

    // Whether the work's stop ended a wait for its turn: it holds none, and must leave libvips be.
    bool stopped() const { return stopped_; }

    // Runs `wait`, which the work's stop ends with false, with the work's turn at libvips' shared
    // text given back meanwhile, so that nothing others may wait for is held while it waits; then
    // takes the same turn again. False, holding no turn, when the work was stopped meanwhile.
    bool aside(const std::function<bool()>& wait);

    // Whether libvips reports its messages here at all. Proven once, on first use: a message that
    // libvips raises inside itself on a worker of a threaded computation reaches the text of the
    // thread that started it, and one that libvips silences does not.
    static bool capturing();

    // The calling thread's text, in place of libvips' shared one when it owns its reasons;
    // otherwise the error's own text, which is libvips' shared one as it was thrown.
    static std::string reasonFor(const vips::VError& error);

    // The text that the calling thread reports into now, shared with whoever adds to it later (a
    // libvips thread that ends after the work); nothing on a thread without one.
    static std::shared_ptr<Lines> current();
    // One of libvips' lines into the text, unless the calling thread has silenced libvips.
    static void report(Lines& lines, std::string line);
    // One of libvips' warnings into the text the calling thread reports into, if any, unless it
    // has silenced libvips (as format detection does while it probes).
    static void reportWarning(const char* message);

    // The image as is while capturing. Otherwise an image of the same pixels whose every
    // computation, on whatever libvips thread, reports into the calling thread's text, as
    // capture would have it: the decoders that libvips makes for it report their messages there.
    static vips::VImage reportingHere(const vips::VImage& image);

private:
    enum class Turn { None, Sharing, Alone };

    bool take(Turn turn);
    void giveBack();

    std::shared_ptr<Lines> lines_;
    std::shared_ptr<Lines> previous_;
    std::stop_token stop_;
    // Without capture, the first text of its thread keeps others from going Alone meanwhile.
    bool shares_ = false;
    Turn turn_ = Turn::None;
    bool stopped_ = false;
};

// Without capture: while it lives, the text's thread is the only one holding a text in libvips,
// whose shared text then holds this work's messages alone; it starts and ends empty. The calling
// thread must hold no other text. Its wait for the turn ends when the work is stopped (see
// stopped()). Once it ends the text holds no turn: the work is done with libvips. While
// capturing it does nothing.
class VipsErrorText::Alone {
public:
    explicit Alone(VipsErrorText& text);
    ~Alone();
    Alone(const Alone&) = delete;
    Alone& operator=(const Alone&) = delete;

private:
    VipsErrorText* text_ = nullptr;
};

}  // namespace pelmor::image

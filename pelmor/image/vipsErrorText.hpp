#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace pelmor::image {

// libvips keeps one error text for the whole process, and every thread appends to it, warnings
// included. A batch file's failure text is its own only when no other file was inside libvips
// meanwhile. Each file's work runs in a Share, which tells afterwards whether another one
// overlapped it; a failure that was overlapped is done again Alone, while the other files wait.
class VipsErrorText {
public:
    class Share {
    public:
        explicit Share(VipsErrorText& text);
        ~Share();
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;

        // No other file was inside libvips at any moment since this one entered: every line of
        // the error text is this file's.
        bool alone() const;
        // Empties the error text before another attempt when it is still this file's alone, and
        // says whether it was; otherwise the text stays as it is.
        bool restart();

    private:
        VipsErrorText& text_;
        std::uint64_t entry_ = 0;
        bool aloneAtEntry_ = false;
    };

    class Alone {
    public:
        explicit Alone(VipsErrorText& text);
        ~Alone();
        Alone(const Alone&) = delete;
        Alone& operator=(const Alone&) = delete;

        // Empties the error text before another attempt; it is always this file's.
        bool restart();

    private:
        VipsErrorText& text_;
    };

    VipsErrorText() = default;
    VipsErrorText(const VipsErrorText&) = delete;
    VipsErrorText& operator=(const VipsErrorText&) = delete;

    static VipsErrorText& process();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int sharing_ = 0;
    int waitingAlone_ = 0;
    bool aloneInside_ = false;
    std::uint64_t entries_ = 0;
};

}  // namespace pelmor::image

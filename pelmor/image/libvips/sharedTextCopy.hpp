#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pelmor::image {

// libvips' shared error text where libvips does not report through the program, as the program
// keeps it for the pieces of work that share it. libvips' text is read only under libvips' own
// lock, which empties it as it copies it (vips_error_buffer_copy): another thread appends to it
// meanwhile. Its lines go on here in the order libvips took them, each counted, so that a piece
// of work can read what came after a point of its own.
class SharedTextCopy {
public:
    static SharedTextCopy& process();

    // How many lines libvips' text has taken so far.
    std::uint64_t end();
    // The lines taken since `end`, each distinct line once; nothing when it cannot tell: libvips'
    // text was full and took no more, or lines that old were let go.
    std::optional<std::vector<std::string>> linesSince(std::uint64_t end);
    // Lets every line go, libvips' text too: nobody reads them any more.
    void forget();

private:
    // Enough for the lines that every other file reports while one file is read.
    static constexpr std::size_t kKept = 1024;

    // Moves what libvips' text holds now to the end of the copy; under mutex_.
    void take();

    std::mutex mutex_;
    std::deque<std::string> lines_;
    // The count of the first line kept.
    std::uint64_t first_ = 0;
    // Lines that libvips' text turned away, being full, came before this count.
    std::uint64_t lostBefore_ = 0;
};

}  // namespace pelmor::image

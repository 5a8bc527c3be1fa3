#pragma once
// A window's screen pixels in memory shared with a local X server. Internal.
#include <cstdint>
#include <memory>

#include "winport/geometry.hpp"

struct SDL_Window;

namespace winport::detail {

// What SDL's window surface gives on X11, kept here so the program, not SDL, says when the server
// first reads the shared pages: on a fresh mapping each of them costs the server a fault, a
// window's worth about as much as drawing the frame, and the server can take them beside the
// frame being drawn instead of inside its presentation.
class X11Framebuffer {
public:
    // Null where the window is not on a local X server with shared memory, or its visual is not
    // 32-bit xRGB in this machine's byte order: the window then goes through SDL's surface.
    static std::unique_ptr<X11Framebuffer> create(SDL_Window* window);
    ~X11Framebuffer();
    X11Framebuffer(const X11Framebuffer&) = delete;
    X11Framebuffer& operator=(const X11Framebuffer&) = delete;

    // Rows of width × 4 bytes, words 0x00RRGGBB, pitch bytes apart.
    std::uint8_t* pixels() const { return pixels_; }
    int pitch() const { return pitch_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Asks the server to read a narrow band of every row into a scrap pixmap, which maps each of
    // the shared pages on its side, and returns without waiting.
    void readAhead();
    // Puts `box` of the pixels into the window and waits until the server has read them, so the
    // pixels may be written again.
    void put(const RECT& box);

private:
    struct Connection;  // Xlib's side, kept out of this header
    X11Framebuffer() = default;

    std::unique_ptr<Connection> x_;
    std::uint8_t* pixels_ = nullptr;
    int pitch_ = 0;
    int width_ = 0;
    int height_ = 0;
};

// Columns of a band whose rows, `pitch` bytes apart, leave no 4 KiB page between them unread.
int readAheadColumns(int width, int pitch);

}  // namespace winport::detail

#include "winport/detail/x11Framebuffer.hpp"
#include "winport/detail/x11Events.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace winport::detail {

struct X11Framebuffer::Connection {
    Display* display = nullptr;
    Window window = 0;
    int depth = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo segment{};
    bool attached = false;
};

namespace {

constexpr int kPageBytes = 4096;

bool attachFailed = false;

int noteAttachFailure(Display*, XErrorEvent*) {
    attachFailed = true;
    return 0;
}

// Shared memory only reaches a server on this machine; SDL draws the line at the same place.
bool localDisplay(Display* display) {
    const char* name = XDisplayString(display);
    return name != nullptr && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
}

// The class is left open: SDL gives a DirectColor visual a colormap that passes values through.
bool plainXrgb(const Visual* visual, const XImage* image) {
    return visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
           visual->blue_mask == 0xFF && image->bits_per_pixel == 32 &&
           image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
}

}  // namespace

int readAheadColumns(int width, int pitch) {
    // A band of c columns reads bytes [r·pitch, r·pitch + 4c) of each row r; a whole page fits
    // in the gap up to the next row only when pitch − 4c reaches a page.
    const int columns = pitch > kPageBytes ? (pitch - kPageBytes) / 4 + 1 : 1;
    return std::clamp(columns, 1, std::max(1, width));
}

std::unique_ptr<X11Framebuffer> X11Framebuffer::create(SDL_Window* window) {
    Display* display = nullptr;
    unsigned long xWindow = 0;
    if (!x11WindowOf(window, &display, &xWindow)) return nullptr;
    if (display == nullptr || !localDisplay(display) || XShmQueryExtension(display) != True) return nullptr;
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    if (width <= 0 || height <= 0) return nullptr;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, xWindow, &attributes) == 0 || attributes.visual == nullptr)
        return nullptr;

    std::unique_ptr<X11Framebuffer> framebuffer(new X11Framebuffer);
    auto x = std::make_unique<Connection>();
    x->display = display;
    x->window = xWindow;
    x->depth = attributes.depth;
    x->image = XShmCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, nullptr,
                               &x->segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (x->image == nullptr) return nullptr;
    // From here on the destructor gives back whatever was taken.
    framebuffer->x_ = std::move(x);
    Connection& c = *framebuffer->x_;
    if (!plainXrgb(attributes.visual, c.image)) return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(c.image->bytes_per_line) * static_cast<std::size_t>(height);
    c.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (c.segment.shmid < 0) return nullptr;
    void* memory = shmat(c.segment.shmid, nullptr, 0);
    // Marked for removal at once: the memory goes with the last detach, even after a kill.
    shmctl(c.segment.shmid, IPC_RMID, nullptr);
    if (memory == reinterpret_cast<void*>(-1)) return nullptr;
    c.segment.shmaddr = static_cast<char*>(memory);
    c.segment.readOnly = False;
    c.image->data = c.segment.shmaddr;
    // A server that may not attach the memory (another user's, a container's) says so only as
    // an error on the connection: it is caught here and the window goes through SDL instead.
    attachFailed = false;
    XErrorHandler previous = XSetErrorHandler(&noteAttachFailure);
    XShmAttach(display, &c.segment);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (attachFailed) return nullptr;
    c.attached = true;
    c.gc = XCreateGC(display, c.window, 0, nullptr);
    if (c.gc == nullptr) return nullptr;
    framebuffer->pixels_ = reinterpret_cast<std::uint8_t*>(c.segment.shmaddr);
    framebuffer->pitch_ = c.image->bytes_per_line;
    framebuffer->width_ = width;
    framebuffer->height_ = height;
    return framebuffer;
}

X11Framebuffer::~X11Framebuffer() {
    if (!x_) return;
    Connection& c = *x_;
    if (c.attached) {
        XShmDetach(c.display, &c.segment);
        XSync(c.display, False);
    }
    if (c.gc != nullptr) XFreeGC(c.display, c.gc);
    if (c.segment.shmaddr != nullptr) shmdt(c.segment.shmaddr);
    if (c.image != nullptr) {
        // The shared memory and the segment record are not Xlib's to free: only the image record is.
        c.image->data = nullptr;
        c.image->obdata = nullptr;
        XDestroyImage(c.image);
    }
}

void X11Framebuffer::readAhead() {
    Connection& c = *x_;
    const int columns = readAheadColumns(width_, pitch_);
    const Pixmap scrap = XCreatePixmap(c.display, c.window, static_cast<unsigned>(columns),
                                       static_cast<unsigned>(height_), static_cast<unsigned>(c.depth));
    XShmPutImage(c.display, scrap, c.gc, c.image, 0, 0, 0, 0, static_cast<unsigned>(columns),
                 static_cast<unsigned>(height_), False);
    XFreePixmap(c.display, scrap);
    XFlush(c.display);
}

void X11Framebuffer::put(const RECT& box) {
    Connection& c = *x_;
    const int left = std::clamp<int>(box.left, 0, width_), top = std::clamp<int>(box.top, 0, height_);
    const int right = std::clamp<int>(box.right, left, width_), bottom = std::clamp<int>(box.bottom, top, height_);
    if (right <= left || bottom <= top) return;
    XShmPutImage(c.display, c.window, c.gc, c.image, left, top, left, top, static_cast<unsigned>(right - left),
                 static_cast<unsigned>(bottom - top), False);
    XSync(c.display, False);
}

}  // namespace winport::detail

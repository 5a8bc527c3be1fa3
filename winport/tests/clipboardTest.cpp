// The clipboard against another program on the same X server: a second client of the test's own
// display that takes the CLIPBOARD selection and offers only a picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "testing/childProcess.hpp"
#include "testing/childTest.hpp"
#include "testing/tempDir.hpp"
#include "winport/windows.hpp"

// Last: Xlib's macros (None among them) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Owns CLIPBOARD from its construction to its destruction, answering every request: the list of
// targets names only image/png, and every conversion is refused, as a picture that is not text.
class PictureOwner {
public:
    explicit PictureOwner(const char* display) : display_(XOpenDisplay(display)) {
        if (display_ == nullptr) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
        targets_ = XInternAtom(display_, "TARGETS", False);
        png_ = XInternAtom(display_, "image/png", False);
        stop_ = XInternAtom(display_, "PELMOR_TEST_STOP", False);
        XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
        owning_ = XGetSelectionOwner(display_, clipboard_) == window_;
        if (owning_) server_ = std::thread([this] { serve(); });
    }
    ~PictureOwner() {
        if (server_.joinable()) {
            // A message from a connection of its own ends the serving thread's wait.
            Display* other = XOpenDisplay(DisplayString(display_));
            XEvent stop{};
            stop.xclient.type = ClientMessage;
            stop.xclient.window = window_;
            stop.xclient.message_type = stop_;
            stop.xclient.format = 32;
            XSendEvent(other, window_, False, NoEventMask, &stop);
            XCloseDisplay(other);
            server_.join();
        }
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    bool owning() const { return owning_; }

private:
    void serve() {
        for (;;) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == ClientMessage && event.xclient.message_type == stop_) return;
            if (event.type != SelectionRequest) continue;
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XSelectionEvent reply{};
            reply.type = SelectionNotify;
            reply.requestor = request.requestor;
            reply.selection = request.selection;
            reply.target = request.target;
            reply.time = request.time;
            reply.property = None;
            if (request.target == targets_ && request.property != None) {
                const Atom offered[] = {targets_, png_};
                XChangeProperty(display_, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(offered), 2);
                reply.property = request.property;
            }
            XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
            XFlush(display_);
        }
    }

    Display* display_ = nullptr;
    Window window_ = 0;
    Atom clipboard_ = 0, targets_ = 0, png_ = 0, stop_ = 0;
    bool owning_ = false;
    std::thread server_;
};

void putText(const wchar_t* text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const std::size_t bytes = (std::wcslen(text) + 1) * sizeof(WCHAR);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(block), text, bytes);
    GlobalUnlock(block);
    EXPECT_NE(SetClipboardData(CF_UNICODETEXT, block), nullptr);
    CloseClipboard();
}

std::wstring clipboardText() {
    if (!OpenClipboard(nullptr)) return L"(not opened)";
    std::wstring text = L"(none)";
    if (HANDLE block = GetClipboardData(CF_UNICODETEXT)) {
        text = static_cast<const WCHAR*>(GlobalLock(block));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return text;
}

TEST(ClipboardChild, DISABLED_APictureCopiedElsewhere) {
    const testsupport::VirtualDisplay server({"-noreset"});
    ASSERT_FALSE(server.display().empty());
    ::setenv("DISPLAY", server.display().c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    putText(L"ours");
    ASSERT_EQ(clipboardText(), L"ours");

    const PictureOwner other(server.display().c_str());
    ASSERT_TRUE(other.owning());
    EXPECT_EQ(clipboardText(), L"(none)");
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
}

// Once another program has copied something that is not text, the clipboard holds no text: our
// own last copy is gone as on Windows.
TEST(Clipboard, APictureCopiedByAnotherProgramLeavesNoText) {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs Xvfb";
    testsupport::TempDir folder;
    const auto child = testsupport::runChildTest(testsupport::currentProgram(),
                                                 "ClipboardChild.DISABLED_APictureCopiedElsewhere", folder.path(),
                                                 {"SDL_VIDEODRIVER=x11"});
    EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
}

}  // namespace

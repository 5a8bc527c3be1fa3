/*
 * Checks the native window from creation to destruction: when its surface appears, what is painted
 * and kept between frames, and how SDL events and window messages become toolkit callbacks. The
 * tests mostly act on a window from the fixture, pump the queue and compare the log with the exact
 * expected sequence, so an extra or missing callback fails as well as a wrong one. Painting is
 * also checked by reading back the pixels shown on screen. Calls such as setVisible, setGeometry
 * and minimize act at once, while update() and pushed events take effect when the queue is pumped.
 */
#include <stdexcept>
#include <system_error>

#include "vistral/ui/error.hpp"
#include "vistral/ui/window.hpp"
#include "vistral/ui/win32/compositionSurface.hpp"
#include "vistral/ui/win32/tests/nativeWindowFixture.hpp"

using namespace vistral::ui;
using namespace vistral::ui::win32;
using vistral::ui::win32::testing::NativeWindowTest;

namespace {
using Log = std::vector<std::string>;
}

// The surface is normally created by a message queued at construction. Showing the window earlier
// has to create it on the spot and paint, or the window would appear without content. The single
// paint line proves that the queued message does not create or paint a second time.
TEST_F(NativeWindowTest, CreatedHiddenThenShownPaintsTheFirstFrameBeforeItIsVisible) {
    WindowImpl& w = open();
    ASSERT_NE(w.hwnd(), nullptr);
    EXPECT_FALSE(IsWindowVisible(w.hwnd()));
    EXPECT_FALSE(w.surfaceReady());
    EXPECT_EQ(w.position(), Point{});

    w.setVisible(true);  // before the deferred surface creation ran
    EXPECT_TRUE(w.surfaceReady());
    EXPECT_TRUE(IsWindowVisible(w.hwnd()));
    EXPECT_EQ(log, (Log{"paint (0,0,120,80)"}));
    log.clear();
    pump();  // the queued creation does nothing now, and nothing is left to paint
    EXPECT_EQ(log, Log{});
    const auto shown = winport::windowPixels(w.hwnd());
    ASSERT_EQ(shown.width, 120);
    EXPECT_EQ(shown.at(60, 40), 0xff3366ffu);
}

TEST_F(NativeWindowTest, SurfaceComesWithTheQueuedMessageAndUpdatesPaintWhenIdle) {
    WindowImpl& w = open();
    w.update(Rect(0, 0, 5, 5));  // ignored until the surface exists
    pump();
    EXPECT_TRUE(w.surfaceReady());
    EXPECT_EQ(log, Log{});  // hidden windows are not painted
    // Shown through the system call and not through setVisible, so the paint comes from the queue
    // and not from the call itself.
    ShowWindow(w.hwnd(), SW_SHOW);
    pump();
    EXPECT_EQ(log, (Log{"paint (0,0,120,80)"}));

    log.clear();
    // The areas are (10,10)-(15,15) and (30,20)-(40,30), so their bounding box is (10,10)-(40,30).
    // The system collects them until the queue is idle.
    w.update(Rect(10, 10, 5, 5));
    w.update(Rect(30, 20, 10, 10));
    RECT pending{};
    EXPECT_TRUE(GetUpdateRect(w.hwnd(), &pending, FALSE));
    EXPECT_EQ(pending.left, 10);
    EXPECT_EQ(pending.bottom, 30);
    pump();
    EXPECT_EQ(log, (Log{"paint (10,10,40,30)"}));  // one paint of the bounding box
}

// The colour changes between frames, so a pixel tells which frame drew it: blue from the first,
// red from the partial one, green from the one after the resize.
TEST_F(NativeWindowTest, PartialRepaintKeepsThePreviousFrameButNotAfterAResize) {
    WindowImpl& w = open(Rect(0, 0, 40, 30));
    w.setVisible(true);
    paintColor = 0xffff0000;
    w.update(Rect(0, 0, 10, 10));
    pump();
    auto shown = winport::windowPixels(w.hwnd());
    EXPECT_EQ(shown.at(5, 5), 0xffff0000u);    // repainted
    EXPECT_EQ(shown.at(20, 20), 0xff3366ffu);  // from the first frame

    // A resize that the window does not repaint at once: the next partial frame starts empty.
    resizeAnswer = false;
    // The width grows from 40 to 50. Content of the old size must not be carried into the new
    // buffers, which is why the pixel at (20,20) ends with alpha 0 although it was blue before.
    SetWindowPos(w.hwnd(), nullptr, 0, 0, 50, 30, SWP_NOMOVE | SWP_NOZORDER);
    log.clear();
    paintColor = 0xff00ff00;
    w.update(Rect(0, 0, 10, 10));
    pump();
    EXPECT_EQ(log, (Log{"paint (0,0,10,10)"}));
    shown = winport::windowPixels(w.hwnd());
    EXPECT_EQ(shown.width, 50);
    EXPECT_EQ(shown.at(5, 5), 0xff00ff00u);
    EXPECT_EQ(shown.at(20, 20) >> 24, 0u);  // nothing drawn there since the resize
}

// Each back buffer is brought up to date with every repaint since it was last shown, so partial
// frames in turn leave each of their areas on screen.
TEST_F(NativeWindowTest, PartialFramesInTurnKeepEveryRepaintedArea) {
    WindowImpl& w = open(Rect(0, 0, 40, 30));
    w.setVisible(true);
    const struct {
        Rect area;
        vistral::gfx::Color color;
    } frames[] = {{Rect(0, 0, 10, 10), 0xffff0000}, {Rect(20, 0, 10, 10), 0xff00ff00}, {Rect(0, 20, 10, 10), 0xff0000ff},
                  {Rect(30, 20, 10, 10), 0xffffff00}};
    // Each frame is pumped on its own; queued together, the four areas would merge into one paint
    // in the last colour. A buffer that missed an earlier repaint would show a wrong colour at one
    // of the points read below.
    for (const auto& frame : frames) {
        paintColor = frame.color;
        w.update(frame.area);
        pump();
    }
    const auto shown = winport::windowPixels(w.hwnd());
    EXPECT_EQ(shown.at(5, 5), 0xffff0000u);
    EXPECT_EQ(shown.at(25, 5), 0xff00ff00u);
    EXPECT_EQ(shown.at(5, 25), 0xff0000ffu);
    EXPECT_EQ(shown.at(35, 25), 0xffffff00u);
    EXPECT_EQ(shown.at(15, 15), 0xff3366ffu);  // from the first frame
}

TEST_F(NativeWindowTest, WholeSurfaceDirtyDrawsNoPreviousFrame) {
    WindowImpl& w = open(Rect(0, 0, 20, 20));
    w.setVisible(true);
    auto* surface = dynamic_cast<CompositionSurface*>(w.surface.get());
    ASSERT_NE(surface, nullptr);
    EXPECT_TRUE(surface->composed());  // shown through a composition visual
    EXPECT_TRUE(surface->hasPreviousFrame());
    EXPECT_EQ(surface->canvas(), nullptr);  // outside a frame

    // Paint nothing: the whole-window frame starts empty, the one-pixel-smaller one from the last frame.
    w.callbacks.onPaint = [](vistral::gfx::Canvas&, const Rect&) {};
    // paint() is called directly, so the area is exactly the given one and no message is involved.
    // The painter draws nothing, so what is seen afterwards is what the surface put there before
    // the callback.
    w.paint(Rect(0, 0, 20, 20));
    EXPECT_EQ(winport::windowPixels(w.hwnd()).at(10, 10), 0u);
    w.paint(Rect(0, 0, 20, 20));
    paintColor = 0xff123456;
    w.callbacks = callbacks();
    w.paint(Rect(0, 0, 20, 20));
    w.callbacks.onPaint = [](vistral::gfx::Canvas&, const Rect&) {};
    // 19 of 20 columns is no longer the whole surface, so the last frame is drawn first and its
    // colour is still at (10,10).
    w.paint(Rect(0, 0, 19, 20));
    EXPECT_EQ(winport::windowPixels(w.hwnd()).at(10, 10), 0xff123456u);

    // Neither call may rebuild the buffers: a real resize drops the previous frame, so finding it
    // still there proves that both were ignored.
    surface->resize(20, 20);  // same size
    surface->resize(0, 30);   // not positive
    EXPECT_TRUE(surface->hasPreviousFrame());
}

// The frame is ended and presented on the way out of the exception. Without that the canvas would
// stay open and the next frame would start inside an unfinished one. Called directly, paint()
// passes the exception on to its caller; the window procedure is where it stops.
TEST_F(NativeWindowTest, PaintPresentsEvenWhenTheCallbackThrows) {
    WindowImpl& w = open(Rect(0, 0, 20, 20));
    w.setVisible(true);
    w.callbacks.onPaint = [](vistral::gfx::Canvas& canvas, const Rect&) {
        canvas.drawRect(vistral::gfx::Rect::makeXYWH(0, 0, 20, 20), vistral::gfx::Paint(0xff00ff00));
        throw std::runtime_error("paint failed");
    };
    EXPECT_THROW(w.paint(Rect(0, 0, 20, 20)), std::runtime_error);
    EXPECT_EQ(winport::windowPixels(w.hwnd()).at(5, 5), 0xff00ff00u);
    EXPECT_EQ(w.surface->canvas(), nullptr);
}

TEST_F(NativeWindowTest, ResizeReachesTheWindowOnceAndMinimisingReportsZero) {
    WindowImpl& w = open(Rect(0, 0, 100, 60));
    w.setVisible(true);
    log.clear();
    // False means that nothing changed: the size equals the current one, so neither onResize nor a
    // paint follows.
    EXPECT_FALSE(w.handleResize(100, 60));
    EXPECT_EQ(log, Log{});

    w.setGeometry(Rect(0, 0, 140, 90));  // WM_NCCALCSIZE applies it, WM_SIZE is then a no-op
    EXPECT_EQ(log, (Log{"resize 140x90", "paint (0,0,140,90)"}));
    EXPECT_EQ(w.geometry.width(), 140);

    log.clear();
    windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 160, 100);  // the user drags the frame
    pump();
    EXPECT_EQ(log, (Log{"resize 160x100", "paint (0,0,160,100)"}));

    log.clear();
    w.minimize();
    EXPECT_TRUE(w.isMinimized());
    EXPECT_EQ(log, (Log{"resize 0x0"}));
    // No area means the whole window. While minimised the request must not reach onPaint.
    w.update(std::nullopt);
    pump();
    EXPECT_EQ(log, (Log{"resize 0x0"}));  // no paint while minimised
    w.restore();
    EXPECT_FALSE(w.isMinimized());
    // The log was not cleared after minimising, so the first entry is the old one. Restoring
    // reports the size from before, 160x100, and paints it whole.
    EXPECT_EQ(log, (Log{"resize 0x0", "resize 160x100", "paint (0,0,160,100)"}));
}

// The first motion makes the window start tracking the pointer, which gives one enter before the
// first move and arms one leave.
TEST_F(NativeWindowTest, MouseMessagesMapButtonsWheelAndTracking) {
    WindowImpl& w = open(Rect(10, 20, 120, 80));
    w.setVisible(true);
    pump();
    log.clear();
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = sdlId();
    e.motion.x = 5;
    e.motion.y = 6;
    push(e);
    e.motion.x = 7;
    push(e);
    // The toolkit counts right as 2 and middle as 3, while SDL has them the other way round, so
    // the order of this list is the order of the numbers 1 to 5 in the log.
    for (const int button : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1, SDL_BUTTON_X2}) {
        SDL_Event b{};
        b.type = SDL_MOUSEBUTTONDOWN;
        b.button.windowID = sdlId();
        b.button.button = static_cast<Uint8>(button);
        b.button.x = 8;
        b.button.y = 9;
        push(b);
        b.type = SDL_MOUSEBUTTONUP;
        push(b);
    }
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = sdlId();
    // SDL counts a turn away from the user as positive and the toolkit as negative, so 1 becomes
    // -1. The horizontal direction keeps its sign.
    wheel.wheel.y = 1;  // away from the user
    wheel.wheel.mouseX = 3;
    wheel.wheel.mouseY = 4;
    push(wheel);
    wheel.wheel.y = 0;
    wheel.wheel.x = 1;  // to the right
    push(wheel);
    // The event has no position, so the leave is reported at the last known point, (3,4) from the
    // wheel.
    windowEvent(SDL_WINDOWEVENT_LEAVE);
    windowEvent(SDL_WINDOWEVENT_LEAVE);  // only one leave per arming
    pump();
    EXPECT_EQ(log, (Log{"enter (5,6)",          "move-mouse (5,6)",   "move-mouse (7,6)",   "press (8,9) 1 0",
                        "release (8,9) 1 0",    "press (8,9) 2 0",    "release (8,9) 2 0",  "press (8,9) 3 0",
                        "release (8,9) 3 0",    "press (8,9) 4 0",    "release (8,9) 4 0",  "press (8,9) 5 0",
                        "release (8,9) 5 0",    "wheel (3,4) 0 -1",   "wheel (3,4) 1 0",    "leave (3,4)"}));
    EXPECT_EQ(GetCapture(), nullptr);  // released with the last button
}

// A key and the text typed with it arrive as two events but are reported as one press. In the log
// the first number is the toolkit key, 32 for keys without an entry of their own, and the second
// adds up the modifiers: Shift 1, Ctrl 2, Alt 4, Caps Lock 16, Num Lock 32. Ctrl with Shift thus
// gives 3, and both locks give 48.
TEST_F(NativeWindowTest, KeysMapToToolkitKeysModifiersAndText) {
    WindowImpl& w = open();
    w.setVisible(true);
    pump();
    log.clear();
    key(SDLK_a, true, KMOD_NONE, "a");
    key(SDLK_a, false);
    key(SDLK_LCTRL, true, KMOD_LCTRL);
    // The press still reports 'a', taken from the key itself, so that shortcuts can be matched by
    // letter. The release under Ctrl has empty text.
    key(SDLK_a, true, KMOD_LCTRL);  // no typed text while Ctrl is held
    key(SDLK_a, false, KMOD_LCTRL);
    key(SDLK_c, true, KMOD_LCTRL | KMOD_LSHIFT);
    // The modifiers are those after the event, so releasing Ctrl already reports 0.
    key(SDLK_LCTRL, false, KMOD_NONE);
    key(SDLK_f, true, KMOD_LALT);
    key(SDLK_RETURN, true);
    key(SDLK_F5, true);
    key(SDLK_INSERT, true);
    key(SDLK_SPACE, true, KMOD_NONE, " ");
    key(SDLK_e, true, KMOD_NONE, "\xc3\xa9");  // a layout that types é on this key
    key(SDLK_LEFT, true, KMOD_CAPS | KMOD_NUM);
    pump();
    EXPECT_EQ(log, (Log{"key-press 32 0 'a'", "key-release 32 0 'a'", "key-press 27 2 ''", "key-press 32 2 'a'",
                        "key-release 32 2 ''", "key-press 32 3 'C'", "key-release 27 0 ''", "key-press 32 4 'f'",
                        "key-press 3 0 ''", "key-press 18 0 ''", "key-press 32 0 ''", "key-press 32 0 ' '",
                        "key-press 32 0 '\xc3\xa9'", "key-press 6 48 ''"}));
}

// Left and right variants share one toolkit key. The function keys run from 14 for F1 to 25 for
// F12, and the next code, F13, gives 0 like letters, Space and Insert, which have no entry in the
// table.
TEST_F(NativeWindowTest, VirtualKeyTable) {
    const std::pair<int, int> table[] = {
        {VK_BACK, 1},    {VK_TAB, 2},      {VK_RETURN, 3},   {VK_ESCAPE, 4},   {VK_DELETE, 5},  {VK_LEFT, 6},
        {VK_RIGHT, 7},   {VK_UP, 8},       {VK_DOWN, 9},     {VK_HOME, 10},    {VK_END, 11},    {VK_PRIOR, 12},
        {VK_NEXT, 13},   {VK_F1, 14},      {VK_F12, 25},     {VK_SHIFT, 26},   {VK_LSHIFT, 26}, {VK_RSHIFT, 26},
        {VK_CONTROL, 27}, {VK_RCONTROL, 27}, {VK_MENU, 28},  {VK_LMENU, 28},   {VK_LWIN, 29},   {VK_RWIN, 29},
        {VK_CAPITAL, 30}, {VK_NUMLOCK, 31}, {VK_INSERT, 0},  {'A', 0},         {VK_F1 + 12, 0}, {VK_SPACE, 0}};
    for (auto [vk, expected] : table)
        EXPECT_EQ(static_cast<int>(keyFromVirtualKey(static_cast<WPARAM>(vk))), expected) << vk;
}

TEST_F(NativeWindowTest, CloseFocusAndAltF4) {
    WindowImpl& w = open();
    w.setVisible(true);
    pump();
    log.clear();
    windowEvent(SDL_WINDOWEVENT_CLOSE);
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    key(SDLK_LALT, true, KMOD_LALT);
    // The key press is reported first and the close request follows it: 28 is Alt, and 17 is F4,
    // three after F1 at 14.
    key(SDLK_F4, true, KMOD_LALT);
    EXPECT_EQ(pump(), std::nullopt);
    EXPECT_EQ(log, (Log{"close", "focus", "key-press 28 4 ''", "key-press 17 4 ''", "close"}));
    EXPECT_TRUE(IsWindow(w.hwnd()));  // closing is the toolkit's decision
    // Releases Alt again, so that no held key is left over for the next test.
    key(SDLK_LALT, false);
    pump();
}

TEST_F(NativeWindowTest, AThrowingCallbackDoesNotLeaveTheWindowProcedure) {
    auto c = callbacks();
    c.onClose = [] { throw std::runtime_error("close failed"); };
    // Not derived from std::exception, so a handler for that type alone would let it through.
    c.onFocus = [] { throw 42; };
    impl = std::make_unique<WindowImpl>(nullptr, Rect(0, 0, 40, 30), "throwing", std::move(c));
    impl->setVisible(true);
    pump();
    log.clear();
    // On Windows the exception would unwind through the system's frames: it is logged instead.
    PostMessageW(impl->hwnd(), WM_CLOSE, 0, 0);
    PostMessageW(impl->hwnd(), WM_SETFOCUS, 0, 0);
    PostMessageW(impl->hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 6));
    EXPECT_NO_THROW(pump());
    // The throwing callbacks log nothing, so these lines come from the mouse message posted last:
    // its enter at index 0 and the move at index 1.
    ASSERT_GE(log.size(), 2u);  // the messages after them were handled
    EXPECT_EQ(log[1], "move-mouse (5,6)");
    EXPECT_TRUE(IsWindow(impl->hwnd()));
}

// Destroying a window without an owner posts a quit with code 0, which pump() returns. The owned
// one has to go first: it shows that closing a secondary window leaves the loop running.
TEST_F(NativeWindowTest, DestroyingAnUnownedWindowEndsTheLoopAnOwnedOneDoesNot) {
    WindowImpl& owner = open();
    auto owned = std::make_unique<WindowImpl>(nullptr, Rect(0, 0, 30, 30), "owned", callbacks());
    owned->setOwner(&owner);
    EXPECT_EQ(GetWindow(owned->hwnd(), GW_OWNER), owner.hwnd());
    owned->destroy();
    EXPECT_EQ(owned->hwnd(), nullptr);
    EXPECT_EQ(pump(), std::nullopt);
    owner.destroy();
    EXPECT_EQ(pump(), std::optional<int>(0));
}

// Input for a disabled window is dropped, not held back: once the window is enabled again, only
// the new key release shows up and neither the earlier press nor the click.
TEST_F(NativeWindowTest, DisabledWindowGetsNoInput) {
    WindowImpl& w = open(Rect(0, 0, 100, 60));
    w.setVisible(true);
    pump();
    log.clear();
    w.setEnabled(false);
    key(SDLK_a, true, KMOD_NONE, "a");
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = sdlId();
    e.button.button = SDL_BUTTON_LEFT;
    push(e);
    pump();
    EXPECT_EQ(log, Log{});
    w.setEnabled(true);
    key(SDLK_a, false);
    pump();
    EXPECT_EQ(log, (Log{"key-release 32 0 'a'"}));
}

TEST_F(NativeWindowTest, CursorShapesAndTitles) {
    WindowImpl& w = open();
    w.setVisible(true);
    pump();
    // Before a shape is chosen the class cursor shows.
    SendMessageW(w.hwnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(w.hwnd()), HTCLIENT);
    EXPECT_EQ(winport::currentCursorId(), 32512u);
    // Pairs of toolkit shape and system cursor id. The last two values, 11 and 255, fall back to
    // the same cursor as shape 0.
    const std::pair<int, unsigned> shapes[] = {{0, 32512}, {1, 32513}, {2, 32515}, {3, 32649}, {4, 32644},
                                               {5, 32645}, {6, 32642}, {7, 32643}, {8, 32646}, {9, 32648},
                                               {10, 32514}, {11, 32512}, {255, 32512}};
    for (auto [shape, id] : shapes) {
        w.setCursor(static_cast<CursorShape>(shape));
        EXPECT_EQ(winport::currentCursorId(), id) << shape;
    }
    w.setCursor(CursorShape::Hand);
    // Puts another cursor in place, as moving over a different window would. The next WM_SETCURSOR
    // over the client area has to bring the hand back, and its result 1 tells the system that the
    // cursor is set and needs no default handling.
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_EQ(SendMessageW(w.hwnd(), WM_SETCURSOR, reinterpret_cast<WPARAM>(w.hwnd()), HTCLIENT), 1);
    EXPECT_EQ(winport::currentCursorId(), 32649u);

    // The letters outside ASCII show that the title keeps its UTF-8 text, both in the stored copy
    // and in the SDL window.
    w.setTitle("Pelmor — résumé");
    EXPECT_EQ(w.title, "Pelmor — résumé");
    auto data = winport::detail::findWindow(w.hwnd());
    EXPECT_STREQ(SDL_GetWindowTitle(data->sdlWindow), "Pelmor — résumé");
}

// Needs no window, hence a plain TEST. For the system_error only the given text is searched,
// because the standard leaves the rest of what() open.
TEST(NativeWindowErrors, CategoryTexts) {
    const auto& category = vistral::ui::errorCategory();
    EXPECT_STREQ(category.name(), "vistral::ui");
    EXPECT_EQ(category.message(1), "Failed to initialize native widget");
    EXPECT_EQ(category.message(2), "Failed to initialize renderer");
    EXPECT_EQ(category.message(3), "Unknown error");
    const std::system_error error(make_error_code(vistral::ui::Error::InitializationFailed), "Failed to create window");
    EXPECT_NE(std::string(error.what()).find("Failed to create window"), std::string::npos);
}

// A disabled toolkit window pins its native frame: the size change is refused without a callback,
// and the limits offered to the system have minimum and maximum both at the current 100x60.
TEST_F(NativeWindowTest, DisabledToolkitWindowKeepsItsSizeWhenTheFrameIsDragged) {
    vistral::ui::Window owner(Rect(0, 0, 100, 60), "owner");  // its own native half is the tests' stand-in
    impl = std::make_unique<WindowImpl>(&owner, Rect(0, 0, 100, 60), "disabled", callbacks());
    impl->setVisible(true);
    pump();
    log.clear();
    owner.setEnabled(false);
    windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 160, 100);
    pump();
    EXPECT_EQ(log, Log{});
    RECT client{};
    GetClientRect(impl->hwnd(), &client);
    EXPECT_EQ(client.right, 100);
    MINMAXINFO limits{};
    SendMessageW(impl->hwnd(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMaxSize.x, 100);
    EXPECT_EQ(limits.ptMaxTrackSize.y, 60);
    EXPECT_EQ(limits.ptMinTrackSize.x, 100);

    owner.setEnabled(true);
    // The same event as before now goes through, so it was the disabled state that held it back.
    windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 160, 100);
    pump();
    EXPECT_EQ(log, (Log{"resize 160x100", "paint (0,0,160,100)"}));
    // The native window points to owner, a local that is destroyed before TearDown runs, so it has
    // to go first.
    impl.reset();
}

/*
 * Checks the OLE drag and drop layer at three depths. The first tests call the format mapping,
 * data object, drop source, drop target and drag picture directly, without opening a window. The
 * fixture tests then open native windows, put SDL events on the queue and compare the callback
 * log, whose entries give the client position, the offered formats and the allowed actions as a
 * number. The last tests run the same events through toolkit windows and their widgets. Where the
 * test itself starts a drag, the events must be queued before startDrag, because that call
 * consumes them and returns only once the drag is over.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "testing/toolkitApplication.hpp"
#include "vistral/ui/application.hpp"
#include "vistral/ui/dragDispatcher.hpp"
#include "vistral/ui/window.hpp"
#include "vistral/ui/win32/clipboardFormats.hpp"
#include "vistral/ui/win32/comPtr.hpp"
#include "vistral/ui/win32/dataObject.hpp"
#include "vistral/ui/win32/dragImagePixels.hpp"
#include "vistral/ui/win32/dropSource.hpp"
#include "vistral/ui/win32/dropTarget.hpp"
#include "vistral/ui/win32/tests/nativeWindowFixture.hpp"
#include "vistral/ui/win32/tests/testNativeWindow.hpp"

using namespace vistral::ui;
using namespace vistral::ui::win32;
using Log = std::vector<std::string>;
using DragDrop = vistral::ui::win32::testing::NativeWindowTest;

namespace {

// Copies the whole block that the object hands out for a format, terminators included. A refused
// format gives an empty vector, so a delivered block has to hold at least one byte to be told
// apart from a refusal.
std::vector<std::uint8_t> hglobalBytes(IDataObject* data, UINT format) {
    FORMATETC f{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (data->GetData(&f, &medium) != S_OK) return {};
    const auto* p = static_cast<const std::uint8_t*>(GlobalLock(medium.hGlobal));
    // The copy has to be complete before the unlock and the release below, since releasing the
    // medium may free the block that p points into.
    std::vector<std::uint8_t> bytes(p, p + GlobalSize(medium.hGlobal));
    GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);
    return bytes;
}

// Registering the same name again returns the same id, so the ids can be compared without being
// known. Text is the uneven case: two clipboard formats map to one MIME type, and both spellings
// of that type map back to CF_UNICODETEXT only.
TEST(ClipboardFormats, MapBothWays) {
    EXPECT_EQ(mimeTypeForClipboardFormat(CF_UNICODETEXT), "text/plain;charset=utf-8");
    EXPECT_EQ(mimeTypeForClipboardFormat(CF_TEXT), "text/plain;charset=utf-8");
    EXPECT_EQ(mimeTypeForClipboardFormat(15), "");  // CF_HDROP has no registered name
    EXPECT_EQ(mimeTypeForClipboardFormat(RegisterClipboardFormatW(L"HTML Format")), "text/html");
    EXPECT_EQ(mimeTypeForClipboardFormat(RegisterClipboardFormatW(L"PNG")), "image/png");
    EXPECT_EQ(mimeTypeForClipboardFormat(RegisterClipboardFormatW(L"application/x-pelmor-step")),
              "application/x-pelmor-step");
    EXPECT_EQ(clipboardFormatForMimeType("text/plain"), CF_UNICODETEXT);
    EXPECT_EQ(clipboardFormatForMimeType("text/plain;charset=utf-8"), CF_UNICODETEXT);
    EXPECT_EQ(clipboardFormatForMimeType("text/html"), RegisterClipboardFormatW(L"HTML Format"));
    EXPECT_EQ(clipboardFormatForMimeType("image/png"), RegisterClipboardFormatW(L"PNG"));
    // Names are exact: another case is another format.
    EXPECT_NE(clipboardFormatForMimeType("Image/PNG"), clipboardFormatForMimeType("image/png"));
}

TEST(DataObjectTest, OffersOneTextFormatAndRoundTripsEveryEntry) {
    DataTransfer data;
    data.setData("text/plain", {'a'});
    // These bytes are "zé" in UTF-8. They differ from the other text entry so that the checks
    // below can tell which of the two was offered.
    data.setData("text/plain;charset=utf-8", {'z', 0xC3, 0xA9});
    data.setData("image/png", {});
    data.setData("text/html", {'<', 'b', '>'});
    ComPtr<DataObject> object;
    *object.put() = new DataObject(data);
    // The first text type in map order wins, as UTF-16 with a NUL unit.
    EXPECT_EQ(hglobalBytes(object.get(), CF_UNICODETEXT), (std::vector<std::uint8_t>{'a', 0, 0, 0}));
    // One byte rather than none shows that the empty entry was delivered and not refused.
    EXPECT_EQ(hglobalBytes(object.get(), clipboardFormatForMimeType("image/png")).size(), 1u);  // empty entry
    // The two text entries appear as one offered format under the charset name, while the transfer
    // read back below still lists both.
    EXPECT_EQ(offeredFormats(object.get()), (Log{"image/png", "text/html", "text/plain;charset=utf-8"}));

    const DataTransfer back = transferOf(object.get());
    EXPECT_EQ(back.text(), "a");
    EXPECT_EQ(back.data("text/html"), (std::vector<std::uint8_t>{'<', 'b', '>'}));
    EXPECT_EQ(back.formats(), (Log{"image/png", "text/html", "text/plain", "text/plain;charset=utf-8"}));

    FORMATETC wrongMedium{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM};
    EXPECT_EQ(object->QueryGetData(&wrongMedium), DV_E_FORMATETC);
    IEnumFORMATETC* none = nullptr;
    EXPECT_EQ(object->EnumFormatEtc(DATADIR_SET, &none), E_NOTIMPL);
    EXPECT_EQ(none, nullptr);
    // Starts out non-null on purpose: the null check below then proves that a failed
    // QueryInterface clears the out pointer, as COM requires.
    void* other = &other;
    EXPECT_EQ(object->QueryInterface(IID_IDropTarget, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

// The block holds exactly two UTF-16 units, 'h' and 'i', with no NUL after them. The reader
// therefore has to stop at the size of the block; searching for a terminator would run past its
// end.
TEST(DataObjectTest, DroppedTextKeepsUnitsWithoutATerminator) {
    ComPtr<DataObject> object;
    *object.put() = new DataObject(DataTransfer{});
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(block), "h\0i\0", 4);
    GlobalUnlock(block);
    FORMATETC f{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{TYMED_HGLOBAL, block, nullptr};
    // TRUE hands the block over to the object on success, which is why the test does not free it.
    ASSERT_EQ(object->SetData(&f, &medium, TRUE), S_OK);
    EXPECT_EQ(transferOf(object.get()).text(), "hi");
}

TEST(DropSourceTest, EscapeOrRightButtonCancelsReleaseDrops) {
    ComPtr<DropSource> source;
    *source.put() = new DropSource;
    struct Case {
        BOOL escape;
        DWORD keys;
        HRESULT expected;
    };
    // The order of the checks shows in the cases with the right button. With the left button still
    // down it cancels, but on its own it drops, because the left button counts as released. S_OK
    // means that the drag goes on.
    for (const Case& c : {Case{TRUE, MK_LBUTTON, DRAGDROP_S_CANCEL}, Case{FALSE, 0, DRAGDROP_S_DROP},
                          Case{FALSE, MK_LBUTTON | MK_RBUTTON, DRAGDROP_S_CANCEL}, Case{FALSE, MK_LBUTTON, S_OK},
                          Case{FALSE, MK_RBUTTON, DRAGDROP_S_DROP}})
        EXPECT_EQ(source->QueryContinueDrag(c.escape, c.keys), c.expected) << c.escape << " " << c.keys;
    EXPECT_EQ(source->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
}

// An accepted drop reports the one effect performed, never the whole mask a source could read as a move.
TEST(DropTargetTest, AcceptedDropReportsOneEffect) {
    // Copy is preferred to move, and move to link. The mask 1 | 2 therefore gives 1, and 2 | 4
    // gives 2.
    EXPECT_EQ(DropTarget::performedEffect(DROPEFFECT_COPY | DROPEFFECT_MOVE), DROPEFFECT_COPY);
    EXPECT_EQ(DropTarget::performedEffect(DROPEFFECT_MOVE | DROPEFFECT_LINK), DROPEFFECT_MOVE);
    EXPECT_EQ(DropTarget::performedEffect(DROPEFFECT_LINK), DROPEFFECT_LINK);
    EXPECT_EQ(DropTarget::performedEffect(DROPEFFECT_NONE), DROPEFFECT_NONE);
}

TEST(DragImagePixelsTest, SwapsToBgraAtThreeQuarters) {
    vistral::gfx::Bitmap bitmap;
    ASSERT_TRUE(bitmap.tryAllocPixels(1, 1));
    const std::uint8_t rgba[4] = {200, 100, 40, 255};
    std::memcpy(bitmap.pixels(), rgba, 4);
    // Alpha becomes 255 * 0.75 = 191, rounded down. The colours are scaled along with it, 200 to
    // 150, 100 to 75 and 40 to 30, and are then stored as blue, green, red, alpha.
    EXPECT_EQ(dragImagePixels(bitmap), (std::vector<std::uint8_t>{30, 75, 150, 191}));
}

TEST_F(DragDrop, DropOnTheWindowGoesThroughItsTargetWithOneEffect) {
    WindowImpl& w = open(Rect(10, 20, 120, 80));
    DataTransfer data;
    data.setText("hi");
    ComPtr<DataObject> object;
    *object.put() = new DataObject(data);
    ComPtr<DropTarget> target;
    *target.put() = new DropTarget(w.hwnd(), &w.callbacks, &w);
    // Drop targets receive screen coordinates. Adding the client area's origin makes the offsets 5
    // and 6 come out as (5,6) in the log wherever the window really is.
    POINT origin{0, 0};
    ClientToScreen(w.hwnd(), &origin);
    // The effect goes in as the mask the source allows and comes out as the answer. DragEnter
    // leaves both bits set, so the same variable can carry the mask on into Drop, which narrows it
    // to copy.
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(target->DragEnter(object.get(), MK_LBUTTON, POINTL{origin.x + 5, origin.y + 6}, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_COPY | DROPEFFECT_MOVE);
    EXPECT_EQ(target->Drop(object.get(), 0, POINTL{origin.x + 5, origin.y + 6}, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    EXPECT_EQ(log, (Log{"drag-enter (5,6) [text/plain;charset=utf-8] 3", "drop (5,6) 3"}));
    EXPECT_EQ(dropped.text(), "hi");

    // Now the callback refuses the drop. The effect must come back as none, so that the source
    // does not take the data as delivered.
    dropAnswer = false;
    effect = DROPEFFECT_COPY;
    target->DragEnter(object.get(), MK_LBUTTON, POINTL{origin.x, origin.y}, &effect);
    target->Drop(object.get(), 0, POINTL{origin.x, origin.y}, &effect);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(target->DragOver(0, POINTL{0, 0}, nullptr), E_INVALIDARG);
}

// Files from the desktop arrive through SDL's drop events as a data object with a URI list.
TEST_F(DragDrop, FilesAndTextDroppedFromOutsideThroughSdl) {
    WindowImpl& w = open(Rect(10, 20, 120, 80));
    w.setVisible(true);
    pump();
    // SDL's drop events carry no position, so the pointer has to be placed by a motion event
    // first. Its (30,40) is what the log shows for the drop.
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = sdlId();
    motion.motion.x = 30;
    motion.motion.y = 40;
    push(motion);
    SDL_Event e{};
    e.drop.windowID = sdlId();
    e.type = SDL_DROPBEGIN;
    push(e);
    for (const char* file : {"/tmp/in put/a.png", "/tmp/b#1.jpg"}) {
        e.type = SDL_DROPFILE;
        // The receiver of a drop event frees this string with SDL_free, so it must come from SDL's
        // allocator and not be a literal.
        e.drop.file = SDL_strdup(file);
        push(e);
    }
    e.type = SDL_DROPCOMPLETE;
    e.drop.file = nullptr;
    push(e);
    pump();
    // Both files lie between one begin and one complete event, so they must arrive as a single
    // drag with one enter and one drop.
    EXPECT_EQ(std::count(log.begin(), log.end(), "drag-enter (30,40) [text/uri-list] 1"), 1) << ::testing::PrintToString(log);
    EXPECT_EQ(log.back(), "drop (30,40) 1");
    const auto& list = dropped.data("text/uri-list");
    // The space becomes %20 and the hash %23, while the slashes stay. Each entry ends in CR LF,
    // the last one included.
    EXPECT_EQ(std::string(list.begin(), list.end()), "file:///tmp/in%20put/a.png\r\nfile:///tmp/b%231.jpg\r\n");

    log.clear();
    e.type = SDL_DROPTEXT;  // without a begin event: a drop of its own
    e.drop.file = SDL_strdup("Grüße");
    push(e);
    pump();
    // No motion came in between, so the text lands at the earlier pointer position.
    EXPECT_EQ(log, (Log{"drag-enter (30,40) [text/plain;charset=utf-8] 1", "drop (30,40) 1"}));
    EXPECT_EQ(dropped.text(), "Grüße");
}

// A drag started in one of our windows runs the modal loop over SDL's events and drops into another.
TEST_F(DragDrop, InProcessDragBetweenTwoWindows) {
    WindowImpl& source = open(Rect(10, 20, 120, 80));
    Window::Impl::Callbacks targetCallbacks = callbacks();
    // The picture follows the cursor, its hot spot under the pointer, only over the window that owns it.
    RECT picture{};
    // Keeps the fixture's handler before it is replaced, so that the wrapper can still write the
    // log entry.
    auto logMove = targetCallbacks.onDragMove;
    targetCallbacks.onDragMove = [&](const Point& p, std::vector<std::string> f, DropAction a) {
        // The picture's window exists only during the drag, so it has to be measured from inside a
        // callback. If there is none, the rectangle stays empty and the size checks at the end
        // fail.
        if (source.dragImageWindow()) GetWindowRect(source.dragImageWindow(), &picture);
        logMove(p, std::move(f), a);
    };
    auto target = std::make_unique<WindowImpl>(nullptr, Rect(300, 20, 120, 80), "target", std::move(targetCallbacks));
    source.setVisible(true);
    target->setVisible(true);
    pump();
    // Drops whatever showing the two windows logged, so that the comparison below sees the drag
    // alone.
    log.clear();
    const Uint32 targetId = SDL_GetWindowID(winport::detail::findWindow(target->hwnd())->sdlWindow);
    // The whole gesture is queued in advance: the first motion becomes the enter at (10,11), the
    // second the move to (12,11), and the release the drop.
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.windowID = targetId;
    m.motion.state = SDL_BUTTON_LMASK;
    m.motion.x = 10;
    m.motion.y = 11;
    push(m);
    m.motion.x = 12;
    push(m);
    SDL_Event up{};
    up.type = SDL_MOUSEBUTTONUP;
    up.button.windowID = targetId;
    up.button.button = SDL_BUTTON_LEFT;
    up.button.x = 12;
    up.button.y = 11;
    push(up);

    DataTransfer data;
    data.setText("moved");
    DragImage image;
    ASSERT_TRUE(image.bitmap.tryAllocPixels(8, 8));
    image.hotSpot = {4, 4};
    source.startDrag(std::move(data), DropAction::Copy | DropAction::Move, std::move(image));
    EXPECT_EQ(log, (Log{"drag-enter (10,11) [text/plain;charset=utf-8] 3", "drag-move (12,11) [text/plain;charset=utf-8] 3", "drop (12,11) 3"}));
    EXPECT_EQ(dropped.text(), "moved");
    EXPECT_EQ(picture.right - picture.left, 8);
    EXPECT_EQ(picture.bottom - picture.top, 8);
    EXPECT_EQ(source.dragImageWindow(), nullptr);  // gone with the drag
    target.reset();
}

// Escape during the drag leaves the window under the pointer without a drop.
TEST_F(DragDrop, EscapeCancelsTheDrag) {
    WindowImpl& w = open(Rect(10, 20, 120, 80));
    w.setVisible(true);
    pump();
    log.clear();
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.windowID = sdlId();
    m.motion.state = SDL_BUTTON_LMASK;
    m.motion.x = 3;
    m.motion.y = 4;
    push(m);
    // Queued behind the motion, so the drag has already entered the window when Escape is read.
    // That is why a leave follows the enter.
    key(SDLK_ESCAPE, true);
    DataTransfer data;
    data.setData("application/x-test", {1});
    w.startDrag(std::move(data), DropAction::Copy, std::nullopt);
    EXPECT_EQ(log, (Log{"drag-enter (3,4) [application/x-test] 1", "drag-leave"}));
}

// Toolkit windows over the real platform half, with widgets as drag source and drop target.
class WidgetDragDrop : public DragDrop {
protected:
    // The switch outlives a single test, so the destructor turns it off again for the tests that
    // follow. It has to be on before a test makes its first Window, or the cast in sdlIdOf would
    // not hold.
    WidgetDragDrop() { vistral::ui::testing::realNativeWindows() = true; }
    ~WidgetDragDrop() override { vistral::ui::testing::realNativeWindows() = false; }

    std::unique_ptr<Window> window(const Rect& r) {
        auto w = std::make_unique<Window>(r, "drag");
        w->setVisible(true);
        return w;
    }
    static Uint32 sdlIdOf(Window& w) {
        auto data = winport::detail::findWindow(static_cast<WindowImpl*>(w.impl())->hwnd());
        // Zero is no valid SDL window id, so it stands for a window without an SDL half.
        return data && data->sdlWindow ? SDL_GetWindowID(data->sdlWindow) : 0;
    }
    void mouse(Uint32 type, Uint32 id, int x, int y) {
        SDL_Event e{};
        e.type = type;
        // Motion and button events are different members of SDL's event union, so only the one
        // that fits the type may be filled. Motions always report the left button as held.
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = id;
            e.motion.state = SDL_BUTTON_LMASK;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.windowID = id;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = x;
            e.button.y = y;
        }
        push(e);
    }

    // As a member it is built before the constructor's body runs and destroyed after the
    // destructor's body, so the application exists whenever the switch is changed.
    testsupport::ToolkitApplication app{"tests", std::vector<std::string>{"tests"}};
};

TEST_F(WidgetDragDrop, FileFromTheDesktopReachesTheWidgetUnderThePointer) {
    auto w = window(Rect(0, 0, 200, 100));
    Widget* zone = w->addChild(std::make_unique<Widget>(Rect(100, 0, 100, 100)));
    zone->setAcceptsDrops(true);
    std::string got;
    Point at;
    zone->dropped().connect([&](DropEvent& e) {
        const auto& list = e.data.data("text/uri-list");
        got.assign(list.begin(), list.end());
        at = e.position;
        e.dropAccepted = true;
    });
    pump();
    mouse(SDL_MOUSEMOTION, sdlIdOf(*w), 150, 30);
    SDL_Event e{};
    // A lone file event without begin or complete is a whole drop too.
    e.type = SDL_DROPFILE;
    e.drop.windowID = sdlIdOf(*w);
    e.drop.file = SDL_strdup("/home/user/photo.jpg");
    push(e);
    pump();
    EXPECT_EQ(got, "file:///home/user/photo.jpg\r\n");
    // The widget starts at x = 100, so the window's (150,30) is (50,30) in the widget's own
    // coordinates.
    EXPECT_EQ(at, (Point{50, 30}));
}

// Press, a move past the threshold, then the pointer moves into the other window and lets go.
TEST_F(WidgetDragDrop, DragFromAWidgetInOneWindowDropsIntoAWidgetInAnother) {
    auto first = window(Rect(0, 0, 100, 100));
    auto second = window(Rect(200, 0, 100, 100));
    Widget* source = first->addChild(std::make_unique<Widget>(Rect(0, 0, 100, 100)));
    source->setVisible(true);
    source->setDragEnabled(true);
    // The payload is filled in only when the drag starts, not when the button is pressed.
    source->dragStarted().connect([](DragStartEvent& e) { e.data.setText("step"); });
    Widget* target = second->addChild(std::make_unique<Widget>(Rect(0, 0, 100, 100)));
    target->setVisible(true);
    target->setAcceptsDrops(true);
    Log events;
    target->dragEntered().connect([&](DragEnterEvent& e) { events.push_back("enter " + e.formats.at(0)); });
    target->dragMoved().connect([&](DragMoveEvent&) { events.push_back("move"); });
    target->dropped().connect([&](DropEvent& e) {
        events.push_back("drop " + e.data.text() + " " + std::to_string(e.position.x) + "," + std::to_string(e.position.y));
        e.dropAccepted = true;
    });
    pump();
    mouse(SDL_MOUSEBUTTONDOWN, sdlIdOf(*first), 10, 10);
    mouse(SDL_MOUSEMOTION, sdlIdOf(*first), 20, 20);
    mouse(SDL_MOUSEMOTION, sdlIdOf(*second), 30, 40);
    mouse(SDL_MOUSEBUTTONUP, sdlIdOf(*second), 30, 40);
    pump();
    // There is no "move" entry, because the only motion over the second window is used up as the
    // enter.
    EXPECT_EQ(events, (Log{"enter text/plain;charset=utf-8", "drop step 30,40"}));
    // A dispatcher still active after the drop would mean that the window believes a drag is under
    // way.
    EXPECT_FALSE(second->dragDispatcher()->isActive());
}

}  // namespace

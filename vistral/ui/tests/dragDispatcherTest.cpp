/*
 * Calls the drag callbacks of a window as its platform side would and checks what the drag
 * dispatcher makes of them: which drop target sees enter, move, leave and drop, and at which local
 * position. A drag begins with onDragEnter, goes on with onDragMove and ends with onDrop or
 * onDragLeave, both of which reset the dispatcher. The targets write to one log held by the
 * fixture. The last two tests destroy targets from inside slots, so that the dispatcher has to
 * notice and search again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vistral/ui/dragDispatcher.hpp"
#include "vistral/ui/tests/treeFixture.hpp"

using namespace vistral::ui;

namespace {

// A drop target that logs every drag event its default handlers see, and takes text and file lists.
class DropZone : public Widget {
public:
    DropZone(const Rect& r, std::string name, std::vector<std::string>* log)
        : Widget(r), name_(std::move(name)), log_(log) {
        setAcceptsDrops(true);
    }

    void dragEnterDefault(DragEnterEvent& e) override {
        log_->push_back(name_ + " enter " + std::to_string(e.position.x) + "," + std::to_string(e.position.y));
    }
    void dragMoveDefault(DragMoveEvent& e) override {
        log_->push_back(name_ + " move " + std::to_string(e.position.x) + "," + std::to_string(e.position.y));
    }
    void dragLeaveDefault(DragLeaveEvent&) override { log_->push_back(name_ + " leave"); }
    // A file list wins over text when both are offered. Accepting is what makes onDrop return
    // true, so data of another kind leaves the flag alone and the drop is refused.
    void dropDefault(DropEvent& e) override {
        log_->push_back(name_ + " drop");
        if (e.data.hasFormat("text/uri-list")) {
            const auto& bytes = e.data.data("text/uri-list");
            std::string list(bytes.begin(), bytes.end());
            // Splits the list at CRLF. The last line may lack the line end: end then becomes the
            // size, start lands beyond it and the loop stops. Empty lines and those starting with
            // '#' are passed over.
            for (std::size_t start = 0; start < list.size();) {
                std::size_t end = list.find("\r\n", start);
                if (end == std::string::npos) end = list.size();
                if (end > start && list[start] != '#') files.push_back(list.substr(start, end - start));
                start = end + 2;
            }
            e.dropAccepted = true;
        } else if (e.data.hasFormat("text/plain;charset=utf-8")) {
            text = e.data.text();
            e.dropAccepted = true;
        }
    }

    std::string text;
    std::vector<std::string> files;

private:
    std::string name_;
    std::vector<std::string>* log_;
};

class DragDispatch : public vistral::ui::testing::WindowFixture {
protected:
    // The parent owns the zone; the returned pointer is good only until the zone or one of its
    // parents is removed.
    DropZone* zone(Widget* parent, const Rect& r, const std::string& name) {
        return parent->addChild(std::make_unique<DropZone>(r, name, &log));
    }
    DragDispatcher& dispatcher() { return *window->dragDispatcher(); }
    Window::Impl::Callbacks& platform() { return native().callbacks; }

    std::vector<std::string> log;
    const std::vector<std::string> text{"text/plain;charset=utf-8"};
};

using Log = std::vector<std::string>;

TEST_F(DragDispatch, OrderIsLeaveEnterMoveThenDropWithoutLeave) {
    zone(window.get(), Rect(0, 0, 40, 40), "a");
    zone(window.get(), Rect(50, 50, 40, 40), "b");
    // The drag is active from here on, though there is no target and nothing is logged.
    platform().onDragEnter({95, 5}, text, DropAction::Copy);  // nothing there
    // The first move onto a target gives it an enter and then a move at the same position.
    platform().onDragMove({10, 12}, text, DropAction::Copy);
    platform().onDragMove({11, 12}, text, DropAction::Copy);
    // The old target is left before the new one is entered; 60 - 50 = 10 and 70 - 50 = 20 are the
    // position within b.
    platform().onDragMove({60, 70}, text, DropAction::Copy);
    platform().onDragMove({95, 5}, text, DropAction::Copy);
    // Coming back to b from an empty place is a fresh enter, not a continuation.
    platform().onDragMove({55, 55}, text, DropAction::Copy);
    DataTransfer data;
    data.setText("hi");
    EXPECT_TRUE(platform().onDrop({55, 55}, data, DropAction::Copy));
    EXPECT_EQ(log, (Log{"a enter 10,12", "a move 10,12", "a move 11,12", "a leave", "b enter 10,20", "b move 10,20",
                        "b leave", "b enter 5,5", "b move 5,5", "b drop"}));
    EXPECT_FALSE(dispatcher().isActive());
    EXPECT_EQ(dispatcher().currentTarget(), nullptr);
}

TEST_F(DragDispatch, DropsTextAndFileListsIntoTheTarget) {
    DropZone* a = zone(window.get(), Rect(0, 0, 40, 40), "a");
    DataTransfer words;
    words.setText("Grüße");
    // Entering passes only the formats; the data itself comes with the drop.
    platform().onDragEnter({5, 5}, words.formats(), DropAction::Copy | DropAction::Move);
    EXPECT_TRUE(platform().onDrop({5, 5}, words, DropAction::Copy | DropAction::Move));
    EXPECT_EQ(a->text, "Grüße");

    DataTransfer files;
    // Traced through the loop: the first path ends at 21, so start becomes 23; the comment ends at
    // 32, giving 34; the second path ends at 51, giving 53, which is the size. That leaves two
    // entries, with the %20 kept as it is.
    const std::string list = "file:///tmp/a%20b.png\r\n# comment\r\nfile:///tmp/c.jpg\r\n";
    files.setData("text/uri-list", {list.begin(), list.end()});
    platform().onDragEnter({5, 5}, files.formats(), DropAction::Copy);
    EXPECT_TRUE(platform().onDrop({5, 5}, files, DropAction::Copy));
    EXPECT_EQ(a->files, (Log{"file:///tmp/a%20b.png", "file:///tmp/c.jpg"}));

    DataTransfer other;
    other.setData("image/png", {1, 2, 3});
    platform().onDragEnter({5, 5}, other.formats(), DropAction::Copy);
    EXPECT_FALSE(platform().onDrop({5, 5}, other, DropAction::Copy));  // not a kind it takes
}

// A drop that found no target still ends the drag: a later move is ignored until the next enter.
TEST_F(DragDispatch, EveryEndingResetsTheDrag) {
    zone(window.get(), Rect(0, 0, 40, 40), "a");
    platform().onDragEnter({95, 95}, text, DropAction::Copy);
    EXPECT_TRUE(dispatcher().isActive());
    EXPECT_FALSE(platform().onDrop({95, 95}, DataTransfer{}, DropAction::Copy));
    EXPECT_FALSE(dispatcher().isActive());
    // This point is over a, but with no drag active the move reaches nobody.
    platform().onDragMove({5, 5}, text, DropAction::Copy);
    EXPECT_TRUE(log.empty());

    // Set here to show that a leave also clears the outgoing data.
    dispatcher().setOutgoingData({{"text/plain", {'x'}}});
    platform().onDragEnter({5, 5}, text, DropAction::Copy);
    platform().onDragLeave();
    EXPECT_FALSE(dispatcher().isActive());
    EXPECT_TRUE(dispatcher().outgoingData().empty());
    platform().onDragMove({5, 5}, text, DropAction::Copy);
    EXPECT_EQ(log, (Log{"a enter 5,5", "a leave"}));
}

// A slot that destroys its own target: the default handler must not run on the dead widget, and the
// dispatcher goes on without it.
TEST_F(DragDispatch, HandlerDestroyingItsTargetDuringEachEvent) {
    enum class Kind { Enter, Move, Leave, Drop };
    for (Kind kind : {Kind::Enter, Kind::Move, Kind::Leave, Kind::Drop}) {
        SCOPED_TRACE(static_cast<int>(kind));
        log.clear();
        Widget* panel = add(window.get(), Rect(0, 0, 100, 100));
        DropZone* a = zone(panel, Rect(0, 0, 40, 40), "a");
        DropZone* b = zone(panel, Rect(50, 50, 40, 40), "b");
        // The slots hold this by reference, so the panel and its zones are removed at the end of
        // the loop body, while it still exists.
        auto kill = [panel, a] { panel->removeChild(a); };
        switch (kind) {
        case Kind::Enter: a->dragEntered().connect([&](DragEnterEvent&) { kill(); }); break;
        case Kind::Move: a->dragMoved().connect([&](DragMoveEvent&) { kill(); }); break;
        case Kind::Leave: a->dragLeft().connect([&](DragLeaveEvent&) { kill(); }); break;
        case Kind::Drop:
            a->dropped().connect([&](DropEvent& e) {
                // Set before the target goes, because the answer must outlive it: onDrop still
                // returns true.
                e.dropAccepted = true;
                kill();
            });
            break;
        }
        platform().onDragEnter({5, 5}, text, DropAction::Copy);
        if (kind == Kind::Drop) {
            EXPECT_TRUE(platform().onDrop({5, 5}, DataTransfer{}, DropAction::Copy));
            EXPECT_EQ(log, (Log{"a enter 5,5"}));
            EXPECT_FALSE(dispatcher().isActive());
        } else {
            platform().onDragMove({5, 5}, text, DropAction::Copy);
            platform().onDragMove({55, 55}, text, DropAction::Copy);
            // The event that destroyed a is absent from each log, as the default handler that
            // would write it is skipped. With Leave, for example, a logs its enter and its move
            // but no leave, and b is entered at 55 - 50 = 5.
            const Log expected = kind == Kind::Enter  ? Log{"b enter 5,5", "b move 5,5"}
                                 : kind == Kind::Move ? Log{"a enter 5,5", "b enter 5,5", "b move 5,5"}
                                                      : Log{"a enter 5,5", "a move 5,5", "b enter 5,5", "b move 5,5"};
            EXPECT_EQ(log, expected);
            EXPECT_EQ(dispatcher().currentTarget(), b);
            platform().onDragLeave();
        }
        window->removeChild(panel);
    }
}

// The leave handler of the old target destroys the widget the search had found next: the enter
// goes to what is under the pointer now, never to the destroyed widget.
TEST_F(DragDispatch, LeaveHandlerDestroyingTheNextTarget) {
    // The outer zone takes drops too, so it is what remains under the pointer once b is gone.
    DropZone* outer = zone(window.get(), Rect(0, 0, 100, 100), "outer");
    DropZone* a = zone(outer, Rect(0, 0, 40, 40), "a");
    DropZone* b = zone(outer, Rect(50, 50, 40, 40), "b");
    a->dragLeft().connect([&](DragLeaveEvent&) { outer->removeChild(b); });
    platform().onDragEnter({5, 5}, text, DropAction::Copy);
    // The search finds b, but leaving a destroys it. The second search ends at outer, whose corner
    // is the window's, so the position stays 55,55.
    platform().onDragMove({55, 55}, text, DropAction::Copy);
    EXPECT_EQ(log, (Log{"a enter 5,5", "a leave", "outer enter 55,55", "outer move 55,55"}));
    EXPECT_EQ(dispatcher().currentTarget(), outer);
}

}  // namespace

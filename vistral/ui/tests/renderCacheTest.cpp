// Render caches on a window over the recording native half: every repaint, copied or drawn, must
// leave the pixels a full paint without caches leaves.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/paint.hpp"
#include "vistral/gfx/rrect.hpp"
#include "vistral/gfx/surface.hpp"
#include "vistral/ui/renderCache.hpp"
#include "vistral/ui/tests/treeFixture.hpp"

using namespace vistral::ui;

namespace {

// Set while the reference paint draws, which the widgets' counts leave out.
bool drawingReference = false;

// Anti-aliased edges at fractional positions, so that a copy off by anything would show.
class Drawing : public Widget {
public:
    // The colour is borrowed and read at each paint, so a test can change what the widget draws
    // without the widget noticing. A cache learns of such a change only when something calls
    // update().
    Drawing(const Rect& r, std::uint32_t* color) : Widget(r), color_(color) {}
    void paint(vistral::gfx::Canvas& canvas, const Rect&) override {
        // Copying from a cache doesn't come through here, so this count is how the tests tell a
        // copy from a drawing.
        if (!drawingReference) ++paints;
        vistral::gfx::Paint fill(*color_);
        fill.setAntiAlias(true);
        canvas.drawCircle(static_cast<float>(width()) / 2 + 0.3f, static_cast<float>(height()) / 2, 6.6f, fill);
        vistral::gfx::Paint stroke(0x8040a0ff);
        stroke.setAntiAlias(true);
        stroke.setStyle(vistral::gfx::Paint::Style::Stroke);
        stroke.setStrokeWidth(1.3f);
        canvas.drawRRect(vistral::gfx::RRect::MakeRectXY(vistral::gfx::Rect::makeLTRB(1.5f, 1.25f, static_cast<float>(width()) - 1.5f,
                                                                                      static_cast<float>(height()) - 2.f),
                                                         5, 5),
                         stroke);
    }
    int paints = 0;

private:
    std::uint32_t* color_;
};

// A solid, half-transparent block: what lies beneath shows through the cached widgets over it.
class Block : public Widget {
public:
    Block(const Rect& r, std::uint32_t fill) : Widget(r), color(fill) {}
    void paint(vistral::gfx::Canvas& canvas, const Rect&) override {
        canvas.drawRect(vistral::gfx::Rect::makeXYWH(0, 0, static_cast<float>(width()), static_cast<float>(height())),
                        vistral::gfx::Paint(color));
    }
    std::uint32_t color;
};

// The surface keeps its pixels from frame to frame, as a window on screen does. Partial repaints
// add up on it, so a spot that was not erased or was copied to the wrong place stays visible when
// it is compared with a fresh full paint.
class RenderCacheTest : public vistral::ui::testing::WindowFixture {
protected:
    RenderCacheTest() {
        surface = vistral::gfx::Surface::makeRaster(100, 100);
        window->setGeometry(Rect(0, 0, 100, 100));
    }
    // The switch is shared by all caches and outlives the fixture, so it is put back on for
    // whichever test runs next.
    ~RenderCacheTest() override { RenderCache::setEnabled(true); }

    // Paints what the window asked to repaint since the last frame, as the platform would.
    void paintUpdates() {
        std::optional<Rect> dirty;
        // A request without an area means the whole window. The rest are merged into one bounding
        // rectangle, so a moved widget's old and new places are painted in a single call.
        for (const auto& area : updates()) {
            const Rect r = area ? *area : Rect(0, 0, 100, 100);
            dirty = dirty ? dirty->united(r) : r;
        }
        // Cleared before painting, so that requests made while painting are kept for the next
        // frame. With no request at all, nothing is painted.
        updates().clear();
        if (dirty) native().callbacks.onPaint(surface->canvas(), *dirty);
    }
    void paintAll() {
        // A full paint covers whatever was pending, so those requests are dropped.
        updates().clear();
        native().callbacks.onPaint(surface->canvas(), Rect(0, 0, 100, 100));
    }

    ::testing::AssertionResult showsAFullPaint() {
        // The reference goes to a surface of its own, with caches off, so it neither uses cached
        // pixels nor disturbs the frame under test. The flag keeps its paint calls out of the
        // counts, and both switches are set back before the comparison.
        auto full = vistral::gfx::Surface::makeRaster(100, 100);
        RenderCache::setEnabled(false);
        drawingReference = true;
        native().callbacks.onPaint(full->canvas(), Rect(0, 0, 100, 100));
        drawingReference = false;
        RenderCache::setEnabled(true);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                if (surface->pixel(x, y) != full->pixel(x, y))
                    return ::testing::AssertionFailure() << "(" << x << ", " << y << ") shows " << surface->pixel(x, y)
                                                         << ", a full paint " << full->pixel(x, y);
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<vistral::gfx::Surface> surface;
    // Translucent, so drawing twice over the same pixels gives a different colour and shows in the
    // comparison.
    std::uint32_t color = 0xc0d04020;
};

TEST_F(RenderCacheTest, AMovedWidgetIsCopiedToItsNewPlace) {
    Widget* column = add(window.get(), Rect(0, 0, 100, 100));
    auto* drawing = column->addChild(std::make_unique<Drawing>(Rect(10, 10, 30, 24), &color));
    drawing->setRenderCache(std::make_shared<RenderCache>());
    paintAll();
    ASSERT_EQ(drawing->paints, 1);

    drawing->setGeometry(Rect(10, 37, 30, 24));
    paintUpdates();
    // Still one paint, so the pixels at the new place came from the cache. The comparison also
    // proves that the old place was repainted.
    EXPECT_EQ(drawing->paints, 1);
    EXPECT_TRUE(showsAFullPaint());
    drawing->setGeometry(Rect(52, 20, 30, 24));
    paintUpdates();
    EXPECT_EQ(drawing->paints, 1);
    EXPECT_TRUE(showsAFullPaint());

    // Resized, it draws.
    drawing->setGeometry(Rect(52, 20, 31, 24));
    paintUpdates();
    EXPECT_EQ(drawing->paints, 2);
    EXPECT_TRUE(showsAFullPaint());
}

TEST_F(RenderCacheTest, AChangeInsideTheSubtreeDrawsAgain) {
    Widget* section = add(window.get(), Rect(5, 5, 80, 60));
    // The cache sits on the parent here, so it holds the child's drawing too, and each change to
    // the child has to reach it.
    section->setRenderCache(std::make_shared<RenderCache>());
    auto* drawing = section->addChild(std::make_unique<Drawing>(Rect(10, 10, 30, 24), &color));
    paintAll();
    ASSERT_EQ(drawing->paints, 1);

    section->setGeometry(Rect(9, 20, 80, 60));
    paintUpdates();
    // Only the section moved; the child kept its place within it, so the cached pixels of the
    // whole subtree still fit.
    EXPECT_EQ(drawing->paints, 1);
    EXPECT_TRUE(showsAFullPaint());

    color = 0xff2080c0;
    // The update is asked of the child, which has no cache itself; the cache of the section above
    // it must be dropped.
    drawing->update();
    paintUpdates();
    EXPECT_EQ(drawing->paints, 2);
    EXPECT_TRUE(showsAFullPaint());

    // A child that moves inside it changes what the section draws.
    drawing->setGeometry(Rect(20, 14, 30, 24));
    paintUpdates();
    EXPECT_EQ(drawing->paints, 3);
    EXPECT_TRUE(showsAFullPaint());

    // So do children added, hidden and removed.
    auto* other = section->addChild(std::make_unique<Drawing>(Rect(50, 30, 20, 20), &color));
    other->update();
    paintUpdates();
    EXPECT_EQ(other->paints, 1);
    EXPECT_TRUE(showsAFullPaint());
    other->setVisible(false);
    paintUpdates();
    EXPECT_TRUE(showsAFullPaint());
    section->removeChild(other);
    section->update();
    paintUpdates();
    EXPECT_TRUE(showsAFullPaint());
}

TEST_F(RenderCacheTest, NewPixelsBeneathDrawAgain) {
    auto* under = window->addChild(std::make_unique<Block>(Rect(0, 0, 50, 100), 0xff30a040));
    auto* drawing = window->addChild(std::make_unique<Drawing>(Rect(30, 30, 30, 24), &color));
    drawing->setRenderCache(std::make_shared<RenderCache>());
    paintAll();

    under->color = 0xffa03040;
    under->update();
    paintUpdates();
    // Only the block was told to update. The cached pixels hold the translucent widget already
    // blended with what lay beneath, so a new colour there makes them stale as well.
    EXPECT_EQ(drawing->paints, 2);
    EXPECT_TRUE(showsAFullPaint());

    // Moved onto the other background, it draws too; back over the same one, it copies.
    drawing->setGeometry(Rect(60, 30, 30, 24));
    paintUpdates();
    EXPECT_EQ(drawing->paints, 3);
    EXPECT_TRUE(showsAFullPaint());
    // The block ends at x = 50. At x = 60 the widget lies wholly over the window's own background,
    // at y = 30 as at y = 50, so this move can copy.
    drawing->setGeometry(Rect(60, 50, 30, 24));
    paintUpdates();
    EXPECT_EQ(drawing->paints, 3);
    EXPECT_TRUE(showsAFullPaint());
}

TEST_F(RenderCacheTest, WidgetsSharingACacheDrawOnceAndAPartialRepaintCopiesItsPart) {
    auto shared = std::make_shared<RenderCache>();
    auto* first = window->addChild(std::make_unique<Drawing>(Rect(5, 5, 30, 24), &color));
    auto* second = window->addChild(std::make_unique<Drawing>(Rect(45, 40, 30, 24), &color));
    first->setRenderCache(shared);
    second->setRenderCache(shared);
    paintAll();
    // Both widgets have the same size, colour and background, so the one painted first fills the
    // cache and the other copies from it.
    EXPECT_EQ(first->paints + second->paints, 1);
    EXPECT_TRUE(showsAFullPaint());

    // The area lies inside the second widget, which spans (45, 40) to (75, 64), so only a part of
    // the cached pixels is copied. Unlike window->update() in the next test, repaintArea leaves
    // the caches valid.
    window->repaintArea(Rect(50, 45, 10, 8));
    paintUpdates();
    EXPECT_EQ(first->paints + second->paints, 1);
    EXPECT_TRUE(showsAFullPaint());
}

TEST_F(RenderCacheTest, AWindowRepaintThatSaysNothingDrawsEverythingAgain) {
    auto* drawing = window->addChild(std::make_unique<Drawing>(Rect(30, 30, 30, 24), &color));
    drawing->setRenderCache(std::make_shared<RenderCache>());
    paintAll();
    // As a change of palette does: drawn differently, and only the window is told.
    color = 0xff102030;
    window->update();
    paintUpdates();
    EXPECT_EQ(drawing->paints, 2);
    EXPECT_TRUE(showsAFullPaint());
    color = 0xff405060;
    // Naming the whole window as the area counts the same as naming none: the cached pixels are
    // given up.
    window->update(Rect(0, 0, 100, 100));
    paintUpdates();
    EXPECT_EQ(drawing->paints, 3);
    EXPECT_TRUE(showsAFullPaint());
}

TEST_F(RenderCacheTest, AnUnevenTransformOrClipDrawsDirectly) {
    auto* drawing = window->addChild(std::make_unique<Drawing>(Rect(30, 30, 30, 24), &color));
    drawing->setRenderCache(std::make_shared<RenderCache>());
    paintAll();
    surface->canvas().save();
    // Half a pixel sideways, the cached pixels no longer fall on whole pixels, so a copy would
    // differ from a drawing. The save and restore keep the shift out of later paints.
    surface->canvas().translate(0.5f, 0);
    native().callbacks.onPaint(surface->canvas(), Rect(0, 0, 100, 100));
    surface->canvas().restore();
    EXPECT_EQ(drawing->paints, 2);
    surface->canvas().save();
    // The rounded, anti-aliased clip covers some pixels only in part, which again makes the widget
    // draw itself.
    surface->canvas().clipRRect(vistral::gfx::RRect::MakeRectXY(vistral::gfx::Rect::makeLTRB(0, 0, 100, 100), 20, 20),
                                true);
    native().callbacks.onPaint(surface->canvas(), Rect(0, 0, 100, 100));
    surface->canvas().restore();
    EXPECT_EQ(drawing->paints, 3);
    // The shifted and clipped paints left their marks on the surface, so a plain one has to
    // replace them before the comparison.
    paintAll();
    EXPECT_TRUE(showsAFullPaint());
}

}  // namespace

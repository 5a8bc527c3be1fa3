/*
 * Tests the code shared by the native window halves: painting through a Surface, and passing on
 * size changes. The surface logs its frame calls, so the tests can check that each begin is paired
 * with a present and that a resize happens just when the size differs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "vistral/gfx/surface.hpp"
#include "vistral/ui/tests/treeFixture.hpp"

using namespace vistral::ui;
using NativeHalf = vistral::ui::testing::WindowFixture;

namespace {

// A surface over a real raster canvas that logs its frame calls.
class RasterSurface : public Surface {
public:
    RasterSurface(int w, int h, std::vector<std::string>* log) : raster_(vistral::gfx::Surface::makeRaster(w, h)), log_(log) {}
    // Gives out the canvas just between beginFrame() and present(), so painting outside a frame
    // would meet a null canvas.
    vistral::gfx::Canvas* canvas() override { return inFrame_ ? &raster_->canvas() : nullptr; }
    void flush() override {}
    void beginFrame(const Rect&) override {
        inFrame_ = true;
        log_->push_back("begin");
    }
    void present() override {
        inFrame_ = false;
        log_->push_back("present");
    }
    void resize(std::int32_t w, std::int32_t h) override {
        log_->push_back("resize " + std::to_string(w) + "x" + std::to_string(h));
        // A new raster replaces the old one, so earlier pixels and references to the old raster
        // are gone.
        raster_ = vistral::gfx::Surface::makeRaster(w, h);
    }
    vistral::gfx::Surface& raster() { return *raster_; }

private:
    std::unique_ptr<vistral::gfx::Surface> raster_;
    std::vector<std::string>* log_;
    bool inFrame_ = false;
};

}  // namespace

TEST_F(NativeHalf, PaintsThroughTheSurfaceAndPresentsEvenWhenPaintingThrows) {
    std::vector<std::string> log;
    native().paint(Rect(0, 0, 10, 10));  // no surface yet: nothing happens
    auto owned = std::make_unique<RasterSurface>(100, 100, &log);
    // Kept because ownership moves to the native half on the next line; it is valid as long as
    // that surface is not replaced.
    RasterSurface* surface = owned.get();
    native().surface = std::move(owned);
    native().paint(Rect(0, 0, 100, 100));
    EXPECT_EQ(surface->raster().pixel(50, 50), 0xffffffffu);
    window->paintRequested().connect([](PaintEvent&) { throw std::runtime_error("paint failed"); });
    // The exception must reach the caller, but the frame has to be closed first; otherwise the log
    // would end with an unmatched begin.
    EXPECT_THROW(native().paint(Rect(0, 0, 10, 10)), std::runtime_error);
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "present", "begin", "present"}));
}

TEST_F(NativeHalf, ResizeOnlyOnAChangedSize) {
    std::vector<std::string> log;
    native().surface = std::make_unique<RasterSurface>(100, 100, &log);
    // The window is already 100 x 100, so the call returns false and leaves the surface alone.
    EXPECT_FALSE(native().handleResize(100, 100));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(native().handleResize(60, 40));
    EXPECT_EQ(log, (std::vector<std::string>{"resize 60x40"}));
    // A real change reaches the surface, the stored native geometry and the window's own rect.
    EXPECT_EQ(native().geometry, Rect(0, 0, 60, 40));
    EXPECT_EQ(window->rect().size(), (Size{60, 40}));
}

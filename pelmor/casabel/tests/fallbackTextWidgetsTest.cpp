#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pelmor/casabel/mainWindow/sourceCard.hpp"
#include "pelmor/casabel/mainWindow/thumbnailWidget.hpp"
#include "pelmor/casabel/tests/uiTestSupport.hpp"
#include "pelmor/casabel/widgets/label.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "pelmor/casabel/widgets/segmented.hpp"
#include "pelmor/casabel/widgets/styles.hpp"
#include "pelmor/casabel/widgets/theme.hpp"
#include "pelmor/casabel/widgets/togglePill.hpp"
#include "pelmor/casabel/widgets/tokenChip.hpp"
#include "testing/colour.hpp"
#include "vistral/gfx/surface.hpp"
#include "vistral/ui/controls/label.hpp"
#include "vistral/ui/styles/labelStyle.hpp"
#include "vistral/ui/styles/styleShapes.hpp"
#include "vistral/ui/styles/styleText.hpp"

namespace pelmor::casabel {
namespace {

namespace gfx = vistral::gfx;
namespace ui = vistral::ui;

// Names the front end's faces lack: Chinese characters, emoji.
const std::string kNames[] = {"\u7167\u7247\u6625\u5929\u7684\u82b1", "\U0001F304\U0001F305\U0001F306\U0001F307\U0001F309\U0001F30C\U0001F320\U0001F386\U0001F387 night"};

struct Placement {
    int width;  // of the widget
    float x, y;  // the name's baseline origin
};

// A widget holding a name, the same widget without it, and how wide the widget is and where the
// name's baseline origin lies in it when the name is measured as it is drawn.
struct Case {
    const char* what;
    ui::Font font;
    gfx::Color color;
    std::function<std::unique_ptr<ui::Widget>(const std::string&)> make;
    std::function<Placement(const std::string&, int height)> placement;
};

float advance(const std::string& text, const ui::Font& font) { return ui::styleTextLayout(text, font).width; }

float labelBaseline(const ui::Font& font, int height) {
    const gfx::FontMetrics m = ui::fontMetrics(font);
    return (static_cast<float>(height) - (m.descent - m.ascent + m.leading)) / 2 - m.ascent;
}

std::vector<Case> cases() {
    const Palette& p = currentPalette();
    return {
        {"label", monoFont(13), p.textPrimary,
         [](const std::string& text) {
             return makeLabel(text, std::make_shared<ui::LabelStyle>(currentPalette().textPrimary, monoFont(13)),
                              monoFont(13));
         },
         [](const std::string& text, int height) {
             return Placement{static_cast<int>(advance(text, monoFont(13)) + 1.5f), 0,
                              labelBaseline(monoFont(13), height)};
         }},
        {"token chip", monoFont(11), p.textSecondary,
         [](const std::string& text) { return makeTokenChip(text, false, {}); },
         [](const std::string& text, int height) {
             const float width = advance(text, monoFont(11));
             const int chip = static_cast<int>(width) + 18;
             return Placement{chip, (static_cast<float>(chip) - width) / 2,
                              ui::centredBaseline(monoFont(11), 0, static_cast<float>(height))};
         }},
        {"toggle pill", uiFont(400, 12), p.textSecondary,
         [](const std::string& text) { return makeTogglePill(false, text, {}); },
         [](const std::string& text, int height) {
             return Placement{static_cast<int>(advance(text, uiFont(400, 12)) + 1) + 38, 38,
                              ui::centredBaseline(uiFont(400, 12), 0, static_cast<float>(height))};
         }},
        {"segmented", uiFont(500, 12), p.textSecondary,
         [](const std::string& text) { return makeSegmented({text}, 1, {}, 28); },
         [](const std::string& text, int height) {
             const float width = advance(text, uiFont(500, 12));
             const SegmentGeometry g = segmentGeometry({width});
             return Placement{g.totalWidth, static_cast<float>(g.starts[0]) + (static_cast<float>(g.widths[0]) - width) / 2,
                              ui::centredBaseline(uiFont(500, 12), 0, static_cast<float>(height))};
         }},
    };
}

class FallbackText : public ::testing::Test {
protected:
    void SetUp() override { installTheme(ui::ColorMode::Light); }
    test::TestApplication app;
};

// The widget at its own size, drawn on a wider surface through a clip to its size.
std::unique_ptr<gfx::Surface> rendered(ui::Widget& widget, int surfaceWidth) {
    auto surface = gfx::Surface::makeRaster(surfaceWidth, widget.height());
    widget.render(surface->canvas(), ui::Rect(0, 0, widget.width(), widget.height()));
    return surface;
}

int differing(gfx::Surface& actual, gfx::Surface& expected, int from) {
    int count = 0;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = from; x < actual.width(); ++x) count += !testsupport::near(actual.pixel(x, y), expected.pixel(x, y), 8);
    return count;
}

int inked(gfx::Surface& pixels) {
    int count = 0;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) count += gfx::colorAlpha(pixels.pixel(x, y)) != 0;
    return count;
}

// Each widget is as large as its name drawn through the fallback faces, and draws it where that
// measure places it: the same pixels as the widget without its name at that size plus the name as
// the toolkit draws it, nothing cut, shifted or padded.
TEST_F(FallbackText, WidgetsMeasureNamesInOtherScriptsAsTheyDrawThem) {
    for (const Case& c : cases()) {
        for (const std::string& name : kNames) {
            SCOPED_TRACE(std::string(c.what) + ": " + name);
            auto widget = c.make(name);
            const ui::Size size = widget->sizeHint();
            widget->setGeometry(ui::Rect(ui::Point{0, 0}, size));
            const Placement at = c.placement(name, size.height);
            const int surfaceWidth = std::max(size.width, at.width) + 80;
            const auto actual = rendered(*widget, surfaceWidth);

            auto bare = c.make("");
            bare->setGeometry(ui::Rect(0, 0, at.width, size.height));
            const auto expected = rendered(*bare, surfaceWidth);
            ui::drawStyleText(&expected->canvas(), name, c.font, c.color, at.x, at.y);

            auto nameOnly = gfx::Surface::makeRaster(surfaceWidth, size.height);
            ui::drawStyleText(&nameOnly->canvas(), name, c.font, c.color, at.x, at.y);
            EXPECT_GT(inked(*nameOnly), 40);
            EXPECT_EQ(differing(*actual, *expected, 0), 0);
        }
    }
}

// The source card's count or problem text is sized to the text as drawn.
TEST_F(FallbackText, TheSourceCardsInfoTextIsSizedAsDrawn) {
    SourceCard card(SourceEntry{"/photos", true, true, ""});
    for (const std::string& name : kNames) {
        SCOPED_TRACE(name);
        card.setInfoText(name + " unreadable");
        ui::Label& label = *card.infoLabel();
        const ui::Size size = label.sizeHint();
        label.setGeometry(ui::Rect(ui::Point{0, 0}, size));
        const auto actual = rendered(label, size.width + 80);
        auto expected = gfx::Surface::makeRaster(size.width + 80, size.height);
        ui::drawStyleText(&expected->canvas(), name + " unreadable", monoFont(12), label.style()->textColor, 0,
                          labelBaseline(monoFont(12), size.height));
        EXPECT_GT(inked(*expected), 40);
        EXPECT_EQ(differing(*actual, *expected, 0), 0);
    }
}

// A tile's caption badge spans the caption as drawn through the fallback faces.
TEST_F(FallbackText, AThumbnailsCaptionBadgeHoldsItsCaptionAsDrawn) {
    const ui::Font font("JetBrainsMono", 500, 0, 5, 8);
    const gfx::FontMetrics m = ui::fontMetrics(font);
    for (const std::string& name : kNames) {
        SCOPED_TRACE(name);
        ThumbnailWidget tile(name);
        tile.setGeometry(ui::Rect(0, 0, 120, 120));
        const auto actual = rendered(tile, 120);

        // The tile without a caption, with the badge the caption needs and the caption on it.
        ThumbnailWidget bare("");
        bare.setGeometry(ui::Rect(0, 0, 120, 120));
        const auto expected = rendered(bare, 120);
        const float width = advance(name, font);
        ASSERT_LT(width + 13, 120.0f);
        const auto badge = gfx::Rect::makeLTRB(5, 5, 5 + width + 8, 5 + m.descent - m.ascent + 2);
        ui::fillStyleRRect(expected->canvas(), badge, 4, (currentPalette().windowBackground & 0x00FFFFFFu) | 0xC7000000u,
                           true);
        ui::drawStyleText(&expected->canvas(), name, font, currentPalette().textMuted, 9, 6 - m.ascent);
        // Left of x = 14 the bare tile's own empty badge lies under the one drawn here.
        EXPECT_EQ(differing(*actual, *expected, 14), 0);
    }
}

}  // namespace
}  // namespace pelmor::casabel

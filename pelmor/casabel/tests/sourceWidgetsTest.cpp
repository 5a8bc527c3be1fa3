// The sources panel's own widgets on real windows of the stand-in layer, and the pattern check.
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "pelmor/casabel/mainWindow/filenamePattern.hpp"
#include "pelmor/casabel/mainWindow/horizontalScrollPane.hpp"
#include "pelmor/casabel/mainWindow/sourceCard.hpp"
#include "pelmor/casabel/mainWindow/thumbnailMoreWidget.hpp"
#include "pelmor/casabel/mainWindow/thumbnailWidget.hpp"
#include "pelmor/casabel/tests/uiTestSupport.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "pelmor/casabel/widgets/theme.hpp"
#include "testing/windowInput.hpp"
#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/image.hpp"
#include "vistral/gfx/paint.hpp"
#include "vistral/gfx/rrect.hpp"
#include "vistral/gfx/surface.hpp"
#include "vistral/ui/controls/checkBox.hpp"
#include "vistral/ui/controls/label.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/controls/scrollView.hpp"
#include "vistral/ui/flexLayout.hpp"
#include "vistral/ui/styles/labelStyle.hpp"
#include "vistral/ui/window.hpp"

namespace pelmor::casabel {
namespace {

namespace ui = vistral::ui;
using testsupport::pump;

TEST(FilenamePattern, AcceptsWhatAFileNameCanHoldAndRefusesTheRest) {
    const std::string valid[] = {"{name}", "{name}_{counter}", "{}", "{foo}", "photo", "CON{name}", "console",
                                 "\u00DCbersicht {date}", std::string(251, 'a'), std::string(250, 'a') + "{name}",
                                 std::string(241, 'a') + "{date}", "CONSOLE.{name}", "{name}.CON", "CON{}"};
    for (const std::string& pattern : valid) EXPECT_TRUE(isValidFilenamePattern(pattern)) << pattern;

    const std::string invalid[] = {
        "", "a/b", "x:y", "{name", "name}", "{{name}}", "{a{b}}", "a\\b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b",
        // Control characters and broken UTF-8 make names no file system keeps.
        "a\tb", std::string("a\0b", 3), "line\nbreak", "\x7f", "\xff{name}", "\xc3",
        // Windows device names, names that lose their last dot or space, and fixed text too long.
        "CON", "nul", "Aux.backup", "com1", "LPT9 ", "photo.", "photo ", "..", std::string(252, 'a'),
        // With an extension or a token after the device name, in any letter case.
        "con.{}", "NUL.{counter}", "cOm3.{name}", "Prn .{date}", "lpt1.{width}.jpg",
        // Fixed text that no name can hold once its tokens are filled at their shortest.
        std::string(247, 'a') + "{date}", std::string(251, 'a') + "{name}", std::string(250, 'a') + "{counter}{width}"};
    for (const std::string& pattern : invalid) EXPECT_FALSE(isValidFilenamePattern(pattern)) << pattern;
}

// A shown window holding the widget under test in a plain container at (10, 10).
class OnWindow : public ::testing::Test {
protected:
    void SetUp() override {
        installTheme(ui::ColorMode::Light);
        holder = window.addChild(std::make_unique<ui::Widget>(ui::Rect(10, 10, 600, 300)));
        window.setVisible(true);
        pump();
    }
    void TearDown() override {
        installTheme(ui::ColorMode::Light);
        pump();
    }

    test::TestApplication app;
    ui::Window window{ui::Rect(0, 0, 640, 340), "sources widgets"};
    testsupport::WindowInput input{window};
    ui::Widget* holder = nullptr;
};

using Tiles = OnWindow;

// Three tiles in a row with a gap of 8, as the strip holds them.
TEST_F(Tiles, DraggingTheGripResizesWithinItsLimitsAndAnnouncesEachNewSide) {
    auto layout = std::make_unique<ui::FlexLayout>();
    layout->gap = 8;
    layout->align = ui::FlexLayout::Align::Start;
    std::vector<ThumbnailWidget*> tiles;
    std::vector<int> announced;
    for (int i = 0; i < 3; ++i) {
        tiles.push_back(layout->addWidget(std::make_unique<ThumbnailWidget>("jpg"), ui::FlexItem{0, 0, std::nullopt, ui::FlexItem::AlignSelf::Auto}));
    }
    holder->setLayout(std::move(layout));
    tiles[1]->tileSizeChanged.connect([&](int side) { announced.push_back(side); });
    pump();
    ASSERT_EQ(tiles[1]->rect(), ui::Rect(80, 0, 72, 72));
    EXPECT_TRUE(tiles[1]->isOnGrip({56, 56}));
    EXPECT_FALSE(tiles[1]->isOnGrip({55, 71}));

    // The grip's corner of the second tile in window coordinates.
    const int x = 10 + 80 + 66;
    const int y = 10 + 66;
    input.move(x, y);
    pump();
    EXPECT_TRUE(tiles[1]->isGripHovered());
    input.button(x, y, true);
    input.move(x + 30, y + 10);
    pump();
    EXPECT_EQ(announced, std::vector<int>{102});
    EXPECT_EQ(tiles[1]->tileSize(), 102);
    EXPECT_EQ(tiles[1]->rect(), ui::Rect(80, 0, 102, 102));
    input.move(x + 400, y);
    input.move(x - 400, y - 400);
    input.button(x - 400, y - 400, false);
    pump();
    EXPECT_EQ(announced, (std::vector<int>{102, 160, 48}));
    EXPECT_FALSE(tiles[1]->isResizing());
    // The tile alone changed; the window gives every tile the announced side.
    EXPECT_EQ(tiles[0]->tileSize(), 72);

    // A press off the grip starts nothing.
    input.button(10 + 5, 10 + 5, true);
    input.move(10 + 60, 10 + 60);
    input.button(10 + 60, 10 + 60, false);
    pump();
    EXPECT_EQ(tiles[0]->tileSize(), 72);
}

TEST_F(Tiles, SidesAreClampedForPreviewsButNotForTheMoreTile) {
    ThumbnailWidget tile("png");
    tile.setTileSize(10);
    EXPECT_EQ(tile.sizeHint(), (ui::Size{48, 48}));
    tile.setTileSize(500);
    EXPECT_EQ(tile.sizeHint(), (ui::Size{160, 160}));
    ThumbnailMoreWidget more(18, 72);
    more.setTileSize(30);
    EXPECT_EQ(more.sizeHint(), (ui::Size{30, 30}));
    more.setCount(5);
    EXPECT_EQ(more.count(), 5u);
}

TEST_F(Tiles, TheStripScrollsSidewaysOnly) {
    auto content = std::make_unique<ui::Widget>(ui::Rect());
    ui::Widget* row = content.get();
    auto* pane = holder->addChild(std::make_unique<HorizontalScrollPane>(std::move(content), 0));
    pane->setGeometry(ui::Rect(0, 0, 200, 82));
    EXPECT_EQ(row->rect(), ui::Rect(0, 0, 200, 82));
    EXPECT_FALSE(pane->scrollView()->horizontalBarShown());

    pane->setContentWidth(13 * 80 - 8);
    EXPECT_EQ(row->rect(), ui::Rect(0, 0, 1032, 82));
    EXPECT_TRUE(pane->scrollView()->horizontalBarShown());
    EXPECT_FALSE(pane->scrollView()->verticalBarShown());
    EXPECT_EQ(pane->scrollView()->maxScrollX(), 1032 - 200);
}

// The placeholder as a tile drew it in place: stripes at 45 degrees through the rounded corners.
void drawStripesInPlace(vistral::gfx::Canvas& canvas, float side) {
    const auto paint = [](vistral::gfx::Color color) {
        vistral::gfx::Paint p(color);
        p.setAntiAlias(true);
        return p;
    };
    const auto r = vistral::gfx::Rect::makeXYWH(0, 0, side, side);
    canvas.save();
    canvas.clipRRect(vistral::gfx::RRect::MakeRectXY(r, 9, 9), true);
    canvas.drawRect(r, paint(currentPalette().surfaceRaised));
    canvas.translate(side / 2, side / 2);
    canvas.rotate(45);
    canvas.translate(-side, -side);
    for (float y = 0; y < 2 * side; y += 14) canvas.drawRect(vistral::gfx::Rect::makeLTRB(0, y, 2 * side, y + 7), paint(currentPalette().control));
    canvas.restore();
}

// An opaque square of the window's background with the drawing on it.
template <class Draw>
std::unique_ptr<vistral::gfx::Surface> onBackground(int side, Draw draw) {
    auto surface = vistral::gfx::Surface::makeRaster(side, side);
    surface->canvas().clear(currentPalette().windowBackground);
    draw(surface->canvas());
    return surface;
}

// The shared placeholder raster follows each change of side and palette, in any order and back,
// and shows what drawing in place showed: the same pixels, but for at most two levels of rounding
// where the anti-aliased corners and edges cover a pixel in part.
TEST_F(Tiles, ThePlaceholderRasterIsTheStripesDrawnInPlaceForEachSideAndPalette) {
    const std::pair<ui::ColorMode, int> keys[] = {{ui::ColorMode::Light, 72}, {ui::ColorMode::Light, 101},
                                                  {ui::ColorMode::Light, 72}, {ui::ColorMode::Dark, 72},
                                                  {ui::ColorMode::Dark, 48},  {ui::ColorMode::Light, 160}};
    for (const auto& [mode, side] : keys) {
        installTheme(mode);
        const auto raster = ThumbnailWidget::placeholder(side, side);
        ASSERT_TRUE(raster);
        ASSERT_EQ(raster->width(), side);
        ASSERT_EQ(raster->height(), side);
        const auto expected = onBackground(side, [&](auto& canvas) { drawStripesInPlace(canvas, static_cast<float>(side)); });
        const auto shown = onBackground(side, [&](auto& canvas) { canvas.drawImage(*raster, 0, 0); });
        // A tile without its picture draws that raster under its badge, outline and grip.
        ThumbnailWidget tile("jpg");
        tile.setGeometry(ui::Rect(0, 0, side, side));
        const auto painted = onBackground(side, [&](auto& canvas) { tile.paint(canvas, ui::Rect(0, 0, side, side)); });
        int rounded = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const vistral::gfx::Color want = expected->pixel(x, y);
                const vistral::gfx::Color got = shown->pixel(x, y);
                const int cx = std::min(x, side - 1 - x);
                const int cy = std::min(y, side - 1 - y);
                const bool outline = cx < 1 || cy < 1 || (cx < 9 && cy < 9);
                if (!outline) {
                    ASSERT_EQ(got, want) << side << " at " << x << "," << y;
                } else if (got != want) {
                    ++rounded;
                    for (const int shift : {0, 8, 16, 24}) {
                        const int level = static_cast<int>((got >> shift) & 0xff);
                        const int wanted = static_cast<int>((want >> shift) & 0xff);
                        ASSERT_LE(std::abs(level - wanted), 2) << side << " at " << x << "," << y;
                    }
                }
                // Away from the badge, the grip and the outline the tile shows the stripes alone.
                if (cx >= 22 && cy >= 22) {
                    ASSERT_EQ(painted->pixel(x, y), want) << side << " at " << x << "," << y;
                }
            }
        }
        EXPECT_LT(rounded, 4 * side) << side;
    }
}

using Cards = OnWindow;

TEST_F(Cards, AFolderCardHasItsToggleBeforeTheCloseButtonAndAFileCardHasNone) {
    auto layout = std::make_unique<ui::FlexLayout>();
    layout->direction = ui::FlexLayout::Direction::Column;
    layout->gap = 8;
    SourceEntry folder{"/photos/" + std::string(200, 'x'), true, true, ""};
    SourceEntry file{"/photos/a.jpg", false, false, "2.0 KB"};
    auto* folderCard = layout->addWidget(std::make_unique<SourceCard>(folder), ui::FlexItem{0, 0, std::nullopt, ui::FlexItem::AlignSelf::Auto});
    auto* fileCard = layout->addWidget(std::make_unique<SourceCard>(file), ui::FlexItem{0, 0, std::nullopt, ui::FlexItem::AlignSelf::Auto});
    holder->setLayout(std::move(layout));
    pump();

    EXPECT_EQ(folderCard->rect(), ui::Rect(0, 0, 600, 50));
    EXPECT_EQ(fileCard->rect(), ui::Rect(0, 58, 600, 50));
    ASSERT_NE(folderCard->subfoldersToggle(), nullptr);
    EXPECT_TRUE(folderCard->subfoldersToggle()->isChecked());
    EXPECT_EQ(fileCard->subfoldersToggle(), nullptr);
    EXPECT_EQ(fileCard->infoLabel()->text(), "2.0 KB");
    EXPECT_EQ(fileCard->children().size(), 4u);
    EXPECT_EQ(folderCard->children().size(), 5u);

    // The long path gives way: the close button keeps its place at the right padding.
    folderCard->setInfoText("12 images");
    pump();
    EXPECT_EQ(folderCard->removeButton()->rect().right, 600 - 14);
    EXPECT_LT(folderCard->pathLabel()->rect().right, folderCard->infoLabel()->rect().left);
    EXPECT_LT(folderCard->infoLabel()->rect().right, folderCard->subfoldersToggle()->rect().left);
    EXPECT_EQ(folderCard->removeButton()->tooltip(), "Remove this source");

    std::vector<bool> toggled;
    int removed = 0;
    folderCard->subfoldersToggled.connect([&](bool on) { toggled.push_back(on); });
    folderCard->removeClicked.connect([&] { ++removed; });
    const ui::Point toggle = folderCard->subfoldersToggle()->absoluteOrigin() + ui::Point{8, 8};
    input.click(toggle.x, toggle.y);
    const ui::Point close = folderCard->removeButton()->absoluteOrigin() + ui::Point{13, 13};
    input.click(close.x, close.y);
    pump();
    EXPECT_EQ(toggled, std::vector<bool>{false});
    EXPECT_EQ(removed, 1);
}

TEST_F(Cards, RestylingFollowsTheNewPalette) {
    SourceCard* card = holder->addChild(std::make_unique<SourceCard>(SourceEntry{"/p", true, true, ""}));
    const ui::Font mono = card->infoLabel()->style()->font;
    installTheme(ui::ColorMode::Dark);
    card->restyle();
    EXPECT_EQ(card->infoLabel()->style()->textColor, darkPalette().textMuted);
    EXPECT_EQ(card->pathLabel()->style()->textColor, darkPalette().textPrimary);
    EXPECT_EQ(card->infoLabel()->style()->font, mono);
}

}  // namespace
}  // namespace pelmor::casabel

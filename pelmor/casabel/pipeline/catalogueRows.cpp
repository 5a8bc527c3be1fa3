/*
 * Paints the entries of the add-steps list by hand on the canvas, without child widgets for text
 * or icons. A row copies its title and description and loads its icons when constructed, then
 * draws from these and from its hover and in-use flags. Mouse events and setInUse() change the
 * flags and call update() to have the row drawn again. Text styles and fill colours are fetched
 * from the current palette at every paint.
 */
#include "pelmor/casabel/pipeline/catalogueRows.hpp"

#include <memory>
#include <utility>

#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/casabel/pipeline/paramText.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "pelmor/casabel/widgets/styles.hpp"
#include "pelmor/casabel/widgets/svgIcon.hpp"
#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/paint.hpp"
#include "vistral/gfx/rrect.hpp"
#include "vistral/ui/styles/labelStyle.hpp"
#include "vistral/ui/styles/styleText.hpp"

namespace pelmor::casabel::detail {

namespace {

using vistral::ui::Font;
using vistral::ui::LabelStyle;

std::shared_ptr<LabelStyle> rowTitleStyle() {
    return std::make_shared<LabelStyle>(currentPalette().textPrimary, Font("", 600, 0, 5, 13.5f));
}
std::shared_ptr<LabelStyle> rowDescriptionStyle() {
    return std::make_shared<LabelStyle>(currentPalette().textSecondary, monoFont(11.0f));
}
std::shared_ptr<LabelStyle> inUseBadgeStyle() {
    return std::make_shared<LabelStyle>(currentPalette().textMuted, Font("", 600, 0, 5, 10.5f));
}
std::shared_ptr<LabelStyle> groupHeaderStyle() {
    return std::make_shared<LabelStyle>(currentPalette().textMuted, Font("", 800, 0, 5, 11.0f));
}

void fillRound(vistral::gfx::Canvas& canvas, float l, float t, float r, float b, float radius, std::uint32_t colour) {
    vistral::gfx::Paint paint(colour);
    paint.setAntiAlias(true);
    canvas.drawRRect(vistral::gfx::RRect::MakeRectXY(vistral::gfx::Rect::makeLTRB(l, t, r, b), radius, radius), paint);
}

// The y position is the text's baseline, not its top, so callers work out baselines from the font
// size.
void drawLine(vistral::gfx::Canvas& canvas, const std::string& line, const LabelStyle& style, float x, float baseline) {
    vistral::ui::drawStyleText(&canvas, line, style.font, style.textColor, x, baseline);
}

}  // namespace

ActionRow::ActionRow(const pelmor::image::ActionMeta& action, bool inUse, std::function<void()> onClick)
    : Widget(vistral::ui::Rect()), title_(action.name), description_(action.description), inUse_(inUse),
      onClick_(std::move(onClick)) {
    const std::filesystem::path assets = MainWindow::assetsDir();
    const Palette& palette = currentPalette();
    // The icons are tinted here, once, with the palette current at construction; paint() does not
    // load them again.
    icon_ = loadSvgIcon(assets / (action.icon + ".svg"), 16, 16, palette.textPrimary);
    plusIcon_ = loadSvgIcon(assets / "plus.svg", 14, 14, palette.textMuted);
}

ActionRow::~ActionRow() = default;

void ActionRow::paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect& clip) {
    Widget::paint(canvas, clip);
    const Palette& palette = currentPalette();
    const float w = static_cast<float>(width());
    const float h = static_cast<float>(height());
    if (hovered_) {
        fillRound(canvas, 0, 0, w, h, 10, palette.hoverFill);
    }

    // In a row 52 high the 34 square badge starts at 9. The 16 icon sits 9 inside it on each side.
    const float top = (h - 34) / 2;
    fillRound(canvas, 10, top, 44, top + 34, 9, palette.surface);
    vistral::gfx::Paint ring(palette.border);
    ring.setAntiAlias(true);
    ring.setStyle(vistral::gfx::Paint::Style::Stroke);
    ring.setStrokeWidth(1);
    // The ring is inset by half a unit because a stroke is centred on its path: 1 wide, it then
    // covers the badge's outermost unit and does not spill over the edge.
    canvas.drawRRect(vistral::gfx::RRect::MakeRectXY(vistral::gfx::Rect::makeLTRB(10.5f, top + 0.5f, 43.5f, top + 33.5f),
                                                     8.5f, 8.5f),
                     ring);
    const auto t = static_cast<std::int32_t>(top);
    icon_.draw(&canvas, vistral::ui::Rect::fromEdges(19, t + 9, 35, t + 25));
    const auto px = static_cast<std::int32_t>(w - 24);
    const auto py = static_cast<std::int32_t>((h - 14) / 2);
    plusIcon_.draw(&canvas, vistral::ui::Rect::fromEdges(px, py, px + 14, py + 14));

    const auto titleStyle = rowTitleStyle();
    const float ts = titleStyle->font.size();
    if (!description_.empty()) {
        const auto descriptionStyle = rowDescriptionStyle();
        const float ds = descriptionStyle->font.size();
        // Title and description are centred as one block with 6 between them, each baseline raised
        // by 2. At height 52 with sizes 13.5 and 11 the block is 30.5 high, so the baselines fall
        // at 22.25 and 37.25.
        const float titleBaseline = (h - (ts + 6 + ds)) / 2 + ts - 2;
        drawLine(canvas, title_, *titleStyle, 57, titleBaseline);
        drawLine(canvas, description_, *descriptionStyle, 57, titleBaseline + 6 + ds - 2);
    } else {
        // Without a description the title is centred alone, with its baseline at 30.75 in a row of
        // 52.
        drawLine(canvas, title_, *titleStyle, 57, (ts + h) / 2 - 2);
    }

    if (inUse_) {
        const auto badgeStyle = inUseBadgeStyle();
        const float fs = badgeStyle->font.size();
        // The pill is as wide as its text plus 8 on each side. Its right edge lies at w - 32,
        // which leaves 8 before the plus sign at w - 24. It is drawn last and so covers any text
        // that reaches under it.
        const float pw = vistral::ui::styleTextLayout("IN USE", badgeStyle->font).width + 16;
        const float x = w - 32 - pw;
        const float y = (h - 18) / 2;
        fillRound(canvas, x, y, x + pw, y + 18, 9, palette.surface);
        drawLine(canvas, "IN USE", *badgeStyle, x + 8, (fs + 18) / 2 + y - 2);
    }
}

// Other buttons leave the event unaccepted. It is accepted before the callback runs, and nothing
// of the row or the event is touched afterwards.
void ActionRow::mouseButtonPressDefault(vistral::ui::MouseButtonPressEvent& event) {
    if (event.button != vistral::ui::MouseButton::Left) {
        return;
    }
    event.accept();
    if (onClick_) {
        onClick_();
    }
}

void ActionRow::mouseEnterDefault(vistral::ui::MouseEnterEvent&) {
    hovered_ = true;
    update();
}

void ActionRow::mouseLeaveDefault(vistral::ui::MouseLeaveEvent&) {
    hovered_ = false;
    update();
}

// Sets the flag for painting only; the list of names in use is kept by the popup.
void ActionRow::setInUse(bool inUse) {
    inUse_ = inUse;
    update();
}

// The caption is folded once here, so text() returns the upper-case form and not the category as
// it was passed in.
GroupHeaderLabel::GroupHeaderLabel(std::string caption) : Widget(vistral::ui::Rect()), text_(toUpper(caption)) {}

GroupHeaderLabel::~GroupHeaderLabel() = default;

void GroupHeaderLabel::paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect& clip) {
    Widget::paint(canvas, clip);
    const auto style = groupHeaderStyle();
    // The baseline is measured from the bottom, at 20 in a height of 28, which keeps the caption
    // close to the rows below it.
    drawLine(canvas, text_, *style, 4, static_cast<float>(height()) - 8);
}

}  // namespace pelmor::casabel::detail

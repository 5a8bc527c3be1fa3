/*
 * Builds and paints one row of a preset list: a badge, the preset's name and summary or a field to
 * edit the name, and the action buttons. The model is read only during construction, where build
 * picks the children and moves each callback into the child that fires it. There is no way to
 * update a row in place, so a changed name, state or summary needs a new row. Afterwards the row
 * itself keeps just the active flag, for its frame, and a pointer to the name field while
 * renaming.
 */
#include "pelmor/casabel/mainWindow/presetRow.hpp"

#include <memory>
#include <utility>

#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/casabel/pipeline/makeFlexLayout.hpp"
#include "pelmor/casabel/widgets/label.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "pelmor/casabel/widgets/styles.hpp"
#include "pelmor/casabel/widgets/svgIcon.hpp"
#include "vistral/gfx/canvas.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/controls/textField.hpp"
#include "vistral/ui/flexLayout.hpp"
#include "vistral/ui/image.hpp"
#include "vistral/ui/styles/labelStyle.hpp"
#include "vistral/ui/styles/styleText.hpp"

namespace pelmor::casabel {

namespace {

using vistral::gfx::Paint;
using vistral::gfx::RRect;
using vistral::ui::FlexItem;
using vistral::ui::FlexLayout;
using vistral::ui::Font;
using GfxRect = vistral::gfx::Rect;

Paint fill(std::uint32_t colour) {
    Paint paint(colour);
    paint.setAntiAlias(true);
    return paint;
}

// Starts from fill, so outlines are anti-aliased too. At width 1 a line drawn on half-pixel
// coordinates covers exactly one pixel row.
Paint stroke(std::uint32_t colour) {
    Paint paint = fill(colour);
    paint.setStyle(Paint::Style::Stroke);
    paint.setStrokeWidth(1);
    return paint;
}

// The colour goes into loading, so an icon keeps the one it was made with; another colour means
// loading it again.
vistral::ui::Image assetIcon(const char* file, int size, std::uint32_t colour) {
    return loadSvgIcon(MainWindow::assetsDir() / file, size, size, colour);
}

// The icon's colour is settled at construction by the active flag, whereas the box behind it reads
// the palette on each paint.
class PresetIconBadge : public vistral::ui::Widget {
public:
    explicit PresetIconBadge(bool active)
        : icon_(assetIcon("bookmark.svg", 17, active ? currentPalette().accent : currentPalette().textSecondary)) {
        setPreferredSize({34, 34});
    }
    ~PresetIconBadge() override = default;

    void paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect&) override {
        const Palette& palette = currentPalette();
        canvas.drawRRect(RRect::MakeRectXY(GfxRect::makeLTRB(0, 0, 34, 34), 9, 9), fill(palette.surfaceRaised));
        // Inset by half the stroke width, with the radius reduced from 9 to 8.5 to match, so the
        // border lies inside the 34 by 34 box and is not cut at its edge.
        canvas.drawRRect(RRect::MakeRectXY(GfxRect::makeLTRB(0.5f, 0.5f, 33.5f, 33.5f), 8.5f, 8.5f),
                         stroke(palette.border));
        // Drawn at the 17 by 17 size it was loaded for, so it is not scaled. An icon that failed
        // to load leaves an empty badge.
        if (icon_.isValid()) icon_.draw(&canvas, vistral::ui::Rect(8, 8, 17, 17));
    }

private:
    vistral::ui::Image icon_;
};

// The name with its "ACTIVE" pill and the summary; a left press applies the preset.
class PresetSelectArea : public vistral::ui::Widget {
public:
    PresetSelectArea(std::string name, std::string summary, bool active, std::function<void()> onClick)
        : name_(std::move(name)), summary_(std::move(summary)), active_(active), onClick_(std::move(onClick)) {}
    ~PresetSelectArea() override = default;

    // Both texts are placed from one baseline, so the block of two lines stays centred at any
    // height.
    void paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect&) override {
        const Palette& palette = currentPalette();
        const Font nameFont = uiFont(600, 13.5f);
        const Font summaryFont = monoFont(12);
        const Font pillFont = uiFont(700, 9.5f);
        const float n = nameFont.size();
        const float s = summaryFont.size();
        const float h = static_cast<float>(height());
        // The block is the two font sizes plus 6 between them; half the leftover height goes above
        // it, and the 2 lifts the text from the bottom of its line. With height 40 and sizes 13.5
        // and 12: (40 - 31.5) * 0.5 + 13.5 - 2 = 15.75, which puts the summary at 15.75 + 6 + 12 -
        // 2 = 31.75.
        const float baseline = (h - (n + 6 + s)) * 0.5f + n - 2;
        vistral::ui::drawStyleText(&canvas, name_, nameFont, palette.textPrimary, 0, baseline);
        if (active_) {
            const float pillText = vistral::ui::styleTextLayout("ACTIVE", pillFont).width;
            // The name is measured with the font it was drawn in, as the pill's position follows
            // from where the name ends.
            const float nameWidth = vistral::ui::styleTextLayout(name_, nameFont).width;
            // Centres the 16 high pill on the point half a font size above the baseline: from
            // 15.75 that point is 9, so the pill runs from 1 to 17.
            const float top = baseline - n * 0.5f - 8;
            // Keeps the accent's lower three bytes and sets the top one to 0x28, so 0xFF3366CC
            // becomes 0x283366CC: a faint version for the pill, under text in the full accent.
            const std::uint32_t tint = (palette.accent & 0x00FFFFFFu) | 0x28000000u;
            // The extra 14 is 7 on either side of the text, which therefore starts at 8 + 7 = 15
            // past the name. A radius of 8, half the height, makes the ends round.
            canvas.drawRRect(RRect::MakeRectXY(GfxRect::makeXYWH(nameWidth + 8, top, pillText + 14, 16), 8, 8), fill(tint));
            vistral::ui::drawStyleText(&canvas, "ACTIVE", pillFont, palette.accent, nameWidth + 15,
                                       top + (pillFont.size() + 16) * 0.5f - 2);
        }
        vistral::ui::drawStyleText(&canvas, summary_, summaryFont, palette.textMuted, 0, baseline + 6 + s - 2);
    }

    // Acts on the press, not the release. Other buttons return before accept, so the event stays
    // open to further handling; with no callback a left press is still accepted but does nothing.
    void mouseButtonPressDefault(vistral::ui::MouseButtonPressEvent& event) override {
        if (event.button != vistral::ui::MouseButton::Left) return;
        event.accept();
        if (onClick_) onClick_();
    }

private:
    std::string name_;
    std::string summary_;
    bool active_;
    std::function<void()> onClick_;
};

// onClick must hold a function, since it is called without a check and an empty std::function
// throws std::bad_function_call.
std::unique_ptr<vistral::ui::PushButton> iconButton(const char* file, std::uint32_t colour, const char* tooltip,
                                                     std::function<void()> onClick) {
    auto button = std::make_unique<vistral::ui::PushButton>("", iconButtonStyle());
    button->setPreferredSize({28, 28});
    button->setTooltip(tooltip);
    button->setIcon(assetIcon(file, 13, colour));
    button->onClick().connect([onClick = std::move(onClick)](vistral::ui::ButtonClickEvent&) { onClick(); });
    return button;
}

}  // namespace

// nameField_ starts as null and stays so unless build takes the renaming branch, so code using it
// has to test for null.
PresetRow::PresetRow(const PresetRowModel& model, std::function<void()> onSelect, std::function<void()> onSave,
                     std::function<void()> onRename, std::function<void()> onDuplicate, std::function<void()> onDelete)
    : active_(model.active), nameField_(nullptr) {
    build(model, std::move(onSelect), std::move(onSave), std::move(onRename), std::move(onDuplicate),
          std::move(onDelete));
}

PresetRow::~PresetRow() = default;

// Children are added from left to right, and the one item added with the stretch settings takes
// the room left over, which keeps the buttons at the right end.
void PresetRow::build(const PresetRowModel& model, std::function<void()> onSelect, std::function<void()> onSave,
                      std::function<void()> onRename, std::function<void()> onDuplicate,
                      std::function<void()> onDelete) {
    const Palette& palette = currentPalette();
    auto layout = std::make_unique<FlexLayout>();
    layout->direction = FlexLayout::Direction::Row;
    layout->align = FlexLayout::Align::Center;
    layout->gap = 13;
    layout->padding = {11, 12, 11, 12};
    setPreferredSize({0, kHeight});
    const FlexItem fixed = detail::kFixedItem;
    const FlexItem filling = detail::kStretchItem;

    layout->addWidget(std::make_unique<PresetIconBadge>(model.active), fixed);
    // Without renaming, name and summary form one clickable area. While renaming, the field takes
    // its place and onSelect is dropped, so clicking there does not apply the preset.
    if (!model.renaming) {
        layout->addWidget(std::make_unique<PresetSelectArea>(model.name, model.summary, model.active, std::move(onSelect)),
                          filling);
    } else {
        auto column = std::make_unique<vistral::ui::Widget>();
        auto columnLayout = std::make_unique<FlexLayout>();
        columnLayout->direction = FlexLayout::Direction::Column;
        columnLayout->gap = 3;
        auto field = std::make_unique<vistral::ui::TextField>(model.name, nullptr, 1024);
        field->setPreferredSize({0, 24});
        nameField_ = columnLayout->addWidget(std::move(field), fixed);
        const Font summaryFont = monoFont(12);
        auto summary = makeLabel(model.summary, std::make_shared<vistral::ui::LabelStyle>(palette.textMuted, summaryFont),
                                 summaryFont);
        const int labelHeight = summary->sizeHint().height;
        columnLayout->addWidget(std::move(summary), fixed);
        column->setLayout(std::move(columnLayout));
        // The column's height is summed by hand: 24 for the field, 3 for the gap and the label's
        // own height, so a label of 16 gives 43. Changing the field's height or the gap means
        // changing the 27 as well.
        column->setPreferredSize({0, labelHeight + 27});
        layout->addWidget(std::move(column), filling);
    }
    // Save exists only for a modified preset; otherwise onSave is discarded with the parameters.
    if (model.modified) {
        auto save = std::make_unique<vistral::ui::PushButton>("Save", secondaryButtonStyle());
        save->setPreferredSize({54, 28});
        save->setTooltip("Save the current pipeline into this preset");
        save->onClick().connect([onSave = std::move(onSave)](vistral::ui::ButtonClickEvent&) { onSave(); });
        layout->addWidget(std::move(save), fixed);
    }
    layout->addWidget(iconButton("edit-2.svg", palette.textSecondary, "Rename", std::move(onRename)), fixed);
    layout->addWidget(iconButton("copy.svg", palette.textSecondary, "Duplicate", std::move(onDuplicate)), fixed);
    layout->addWidget(iconButton("trash-2.svg", palette.textMuted, "Delete", std::move(onDelete)), fixed);
    // Must come last, because every addWidget above goes through the local pointer, which is null
    // after the move.
    setLayout(std::move(layout));
}

// Draws only what lies behind the children, and for an inactive row nothing at all, so its
// surroundings show through. The width is the current one, while the height is the fixed kHeight
// that build also asks for.
void PresetRow::paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect&) {
    if (!active_) return;
    const Palette& palette = currentPalette();
    const float w = static_cast<float>(width());
    canvas.drawRRect(RRect::MakeRectXY(GfxRect::makeLTRB(0, 0, w, kHeight), 10, 10), fill(palette.surface));
    canvas.drawRRect(RRect::MakeRectXY(GfxRect::makeLTRB(0.5f, 0.5f, w - 0.5f, kHeight - 0.5f), 9.5f, 9.5f),
                     stroke(palette.border));
}

}  // namespace pelmor::casabel

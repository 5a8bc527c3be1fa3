/*
 * Builds and paints one source row: a flex layout places the type icon, path, information text,
 * optional toggle and close button side by side. build() runs once, from the constructor; it hands
 * the child widgets to the layout and keeps raw pointers to them, which setInfoText() and
 * restyle() use later. Clicks travel the other way, from lambdas on the children out through the
 * card's signals. Child styles and icons take their colours from the palette when they are made,
 * so restyle() has to make them again after a palette change, while paint() reads the palette
 * afresh.
 */
#include "pelmor/casabel/mainWindow/sourceCard.hpp"

#include <utility>

#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/casabel/mainWindow/strokeRounded.hpp"
#include "trellin/common/pathText.hpp"
#include "vistral/ui/styles/styleShapes.hpp"
#include "pelmor/casabel/widgets/fittedLabel.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "pelmor/casabel/widgets/label.hpp"
#include "pelmor/casabel/widgets/styles.hpp"
#include "pelmor/casabel/widgets/togglePill.hpp"
#include "pelmor/casabel/widgets/svgIcon.hpp"
#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/paint.hpp"
#include "vistral/gfx/rrect.hpp"
#include "vistral/ui/controls/checkBox.hpp"
#include "vistral/ui/controls/label.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/flexLayout.hpp"
#include "vistral/ui/styles/labelStyle.hpp"
#include "vistral/ui/styles/toggleSwitchStyle.hpp"

namespace pelmor::casabel {

namespace {

constexpr int kIconSide = 17;
constexpr int kCloseIconSide = 13;

std::shared_ptr<vistral::ui::LabelStyle> pathLabelStyle() {
    return std::make_shared<vistral::ui::LabelStyle>(currentPalette().textPrimary, monoFont(13));
}

std::shared_ptr<vistral::ui::LabelStyle> infoLabelStyle() {
    return std::make_shared<vistral::ui::LabelStyle>(currentPalette().textMuted, monoFont(12));
}

vistral::ui::Image closeIcon() {
    return loadSvgIcon(MainWindow::assetsDir() / "close.svg", kCloseIconSide, kCloseIconSide, currentPalette().textMuted);
}

}  // namespace

// The folder or file glyph at the start of a card.
class SourceTypeIcon : public vistral::ui::Widget {
public:
    explicit SourceTypeIcon(bool isFolder) : Widget(vistral::ui::Rect()), isFolder_(isFolder) { loadIcon(); }
    ~SourceTypeIcon() override = default;
    vistral::ui::Size sizeHint() const override { return {kIconSide, kIconSide}; }
    vistral::ui::Size minimumSize() const override { return {kIconSide, kIconSide}; }
    vistral::ui::Size maximumSize() const override { return {kIconSide, kIconSide}; }

    void paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect& clip) override {
        Widget::paint(canvas, clip);
        // An icon that did not load leaves its cell blank; the size hints still reserve 17 by 17,
        // so the path starts at the same place on each card.
        if (icon_.isValid()) {
            icon_.draw(&canvas, vistral::ui::Rect(0, 0, kIconSide, kIconSide));
        }
    }

    void loadIcon() {
        const auto& palette = currentPalette();
        // The tint is fixed when the image is loaded, so a new palette needs another load and not
        // just a repaint.
        icon_ = loadSvgIcon(MainWindow::assetsDir() / (isFolder_ ? "folder.svg" : "file.svg"), kIconSide, kIconSide,
                            isFolder_ ? palette.accent : palette.textMuted);
        update();
    }

    const vistral::ui::Image& icon() const { return icon_; }

private:
    bool isFolder_ = false;
    vistral::ui::Image icon_;
};

SourceCard::SourceCard(const SourceEntry& entry) : Widget(vistral::ui::Rect()), isFolder_(entry.isFolder) {
    build(entry);
}

SourceCard::~SourceCard() = default;

void SourceCard::build(const SourceEntry& entry) {
    auto layout = std::make_unique<vistral::ui::FlexLayout>();
    layout->direction = vistral::ui::FlexLayout::Direction::Row;
    layout->justify = vistral::ui::FlexLayout::Justify::Start;
    layout->align = vistral::ui::FlexLayout::Align::Center;
    layout->gap = 11;
    layout->padding.left = 14;
    layout->padding.right = 14;

    // Items placed with this neither grow nor shrink; the path label below is the one item with 1,
    // 1 and takes up the slack in the row.
    const vistral::ui::FlexItem fixed{0, 0, std::nullopt, vistral::ui::FlexItem::AlignSelf::Auto};
    typeIcon_ = layout->addWidget(std::make_unique<SourceTypeIcon>(entry.isFolder), fixed);

    // A path too long for the room the card leaves loses its middle, so its start and its last
    // name stay in view.
    const std::string path = trellin::pathToUtf8(entry.path);
    auto pathLabel = std::make_unique<FittedLabel>(FittedLabel::Shape::Path, path, pathLabelStyle());
    // Asks for the width of the whole path. The font here must match the one in pathLabelStyle(),
    // or the measured width no longer fits the drawn text.
    pathLabel->setPreferredSize(labelSize(path, monoFont(13)));
    pathLabel_ = layout->addWidget(std::move(pathLabel),
                                   vistral::ui::FlexItem{1, 1, std::nullopt, vistral::ui::FlexItem::AlignSelf::Auto});
    infoLabel_ = layout->addWidget(makeLabel(entry.info, infoLabelStyle(), monoFont(12)), fixed);

    // A file's card gets no toggle, so subfoldersToggle_ stays null there and callers must check
    // it.
    if (entry.isFolder) {
        subfoldersToggle_ = layout->addWidget(
            makeTogglePill(entry.recursive, "subfolders", [this](bool on) { subfoldersToggled.emit(on); }), fixed);
    }

    auto remove = std::make_unique<vistral::ui::PushButton>("", iconButtonStyle());
    remove->setPreferredSize({26, 26});
    remove->setTooltip("Remove this source");
    remove->setIcon(closeIcon());
    // The lambda captures the card itself, as the toggle's does above; both buttons are the card's
    // children and emit through its signals.
    remove->onClick().connect([this](vistral::ui::ButtonClickEvent&) { removeClicked.emit(); });
    removeButton_ = layout->addWidget(std::move(remove), fixed);

    // Comes last because the layout is moved away here; the pointers saved above stay good, since
    // only ownership moves and not the widgets.
    setLayout(std::move(layout));
}

void SourceCard::setInfoText(std::string text) {
    // Measured before the text is moved into the label on the next line. The font has to stay the
    // same as in infoLabelStyle().
    const int width = labelSize(text, monoFont(12)).width;
    infoLabel_->setText(std::move(text));
    // The label does not grow or shrink in the row, so its preferred width must follow the new
    // text; relayout() then gives the path whatever room is left.
    infoLabel_->setPreferredSize({width, infoLabel_->sizeHint().height});
    relayout();
    update();
}

void SourceCard::restyle() {
    typeIcon_->loadIcon();
    pathLabel_->setStyle(pathLabelStyle());
    infoLabel_->setStyle(infoLabelStyle());
    if (subfoldersToggle_) {
        subfoldersToggle_->setStyle(togglePillStyle());
    }
    // The style does not carry the glyph's tint, so the icon is loaded again in the new muted
    // colour as well.
    removeButton_->setStyle(iconButtonStyle());
    removeButton_->setIcon(closeIcon());
    removeButton_->update();
}

void SourceCard::paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect& clip) {
    Widget::paint(canvas, clip);
    const auto& palette = currentPalette();
    const float w = static_cast<float>(width());
    const float h = static_cast<float>(height());

    vistral::ui::fillStyleRRect(canvas, vistral::gfx::Rect::makeXYWH(0, 0, w, h), 10, palette.surface, true);
    // The outline is inset by half its stroke, 0.5, so a radius of 9.5 keeps it concentric with
    // the fill's corner of 10.
    strokeRounded(canvas, w, h, 9.5f, palette.border, 1);
}

}  // namespace pelmor::casabel

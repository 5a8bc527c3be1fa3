/*
 * Builds a card from a step and keeps its widgets in line with the card's own copy of the step's
 * state. Input arrives through callbacks of the grip, the toggle, the buttons and the parameters
 * panel; these update the copy where it is concerned and emit the matching signal for whoever
 * holds the card. Building creates the widgets, while restyling gives them the looks that depend
 * on the palette, so it runs once after building and again after a colour-mode change. An action
 * without parameters gets no chevron, divider or panel, and their pointers stay null.
 */
#include "pelmor/casabel/pipeline/stepCard.hpp"

#include <memory>
#include <string>
#include <utility>

#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/casabel/pipeline/actionParamsPanel.hpp"
#include "pelmor/casabel/pipeline/makeFlexLayout.hpp"
#include "pelmor/casabel/pipeline/paramSummary.hpp"
#include "pelmor/casabel/widgets/divider.hpp"
#include "pelmor/casabel/widgets/fittedLabel.hpp"
#include "pelmor/casabel/widgets/label.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "pelmor/casabel/widgets/styles.hpp"
#include "pelmor/casabel/widgets/svgIcon.hpp"
#include "pelmor/casabel/widgets/togglePill.hpp"
#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/paint.hpp"
#include "vistral/gfx/rrect.hpp"
#include "vistral/ui/controls/checkBox.hpp"
#include "vistral/ui/controls/label.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/controls/textField.hpp"
#include "vistral/ui/currentTheme.hpp"
#include "vistral/ui/styles/toggleSwitchStyle.hpp"
#include "vistral/ui/styles/labelStyle.hpp"

namespace pelmor::casabel {

namespace detail {

namespace {

using vistral::ui::Font;
using vistral::ui::LabelStyle;
using vistral::ui::Rect;
using vistral::ui::Size;

// Fills the shape when the stroke is 0 and draws only its outline when it is positive.
void drawRound(vistral::gfx::Canvas& canvas, float l, float t, float r, float b, float radius, std::uint32_t colour,
               float stroke = 0) {
    vistral::gfx::Paint paint(colour);
    paint.setAntiAlias(true);
    if (stroke > 0) {
        paint.setStyle(vistral::gfx::Paint::Style::Stroke);
        paint.setStrokeWidth(stroke);
    }
    canvas.drawRRect(vistral::gfx::RRect::MakeRectXY(vistral::gfx::Rect::makeLTRB(l, t, r, b), radius, radius), paint);
}

// The colour is read from the palette at the time of the call, so a label keeps its old look until
// a new style is made and set.
std::shared_ptr<LabelStyle> titleStyle(bool enabled) {
    const Palette& palette = currentPalette();
    return std::make_shared<LabelStyle>(enabled ? palette.textPrimary : palette.textDisabled,
                                        Font("", 600, 0, 5, 13.0f));
}

std::shared_ptr<LabelStyle> summaryStyle(bool enabled) {
    const Palette& palette = currentPalette();
    return std::make_shared<LabelStyle>(enabled ? palette.textSecondary : palette.textDisabled, monoFont(11.0f));
}

}  // namespace

// The rounded square with the action's icon, greyed while the step is disabled.
class ActionIconBadge : public vistral::ui::Widget {
public:
    explicit ActionIconBadge(std::string iconKey) : Widget(Rect()), iconKey_(std::move(iconKey)) { reloadIcon(); }
    ~ActionIconBadge() override = default;

    Size sizeHint() const override { return {32, 32}; }
    Size minimumSize() const override { return {32, 32}; }
    Size maximumSize() const override { return {32, 32}; }
    void paint(vistral::gfx::Canvas& canvas, const Rect& clip) override {
        Widget::paint(canvas, clip);
        const Palette& palette = currentPalette();
        drawRound(canvas, 0, 0, 32, 32, 8, palette.surfaceRaised);
        // The outline lies half a pixel inside the fill, and its radius is smaller by the same
        // half, 7.5 against 8, so the two corners stay concentric.
        drawRound(canvas, 0.5f, 0.5f, 31.5f, 31.5f, 7.5f, palette.border, 1);
        icon_.draw(&canvas, Rect::fromEdges(8, 8, 24, 24));
    }

    // The colour goes into the icon when it is loaded, so a change of state has to load it again
    // rather than just repaint.
    void setEnabled(bool enabled) {
        enabled_ = enabled;
        reloadIcon();
    }
    void reloadIcon() {
        const Palette& palette = currentPalette();
        icon_ = loadSvgIcon(MainWindow::assetsDir() / (iconKey_ + ".svg"), 16, 16,
                            enabled_ ? palette.textSecondary : palette.textDisabled);
        update();
    }

private:
    std::string iconKey_;
    bool enabled_ = true;
    vistral::ui::Image icon_;
};

// The drag handle: a left press starts the drag at once (no threshold), moves follow it while the
// button is held, and the left release ends it. Positions go out in window coordinates.
class GripHandle : public vistral::ui::Widget {
public:
    GripHandle() : Widget(Rect()) { reloadIcon(); }
    ~GripHandle() override = default;

    Size sizeHint() const override { return {16, 56}; }
    Size minimumSize() const override { return {16, 56}; }
    Size maximumSize() const override { return {16, 10000}; }
    void paint(vistral::gfx::Canvas& canvas, const Rect& clip) override {
        Widget::paint(canvas, clip);
        const std::int32_t top = (height() - 24) / 2;
        icon_.draw(&canvas, Rect::fromEdges(0, top, 16, top + 24));
    }
    void mouseButtonPressDefault(vistral::ui::MouseButtonPressEvent& event) override {
        if (event.button != vistral::ui::MouseButton::Left) {
            // Other buttons leave the event unaccepted and start nothing.
            return;
        }
        dragging_ = true;
        event.accept();
        dragStarted.emit(inWindow(event.position));
    }
    void mouseMoveDefault(vistral::ui::MouseMoveEvent& event) override {
        // Moves that no left press on this grip preceded are plain hovering and are not reported.
        if (!dragging_) {
            return;
        }
        event.accept();
        dragMoved.emit(inWindow(event.position));
    }
    void mouseButtonReleaseDefault(vistral::ui::MouseButtonReleaseEvent& event) override {
        // Releasing another button in the middle of a drag does not end it; only the left one
        // does.
        if (!dragging_ || event.button != vistral::ui::MouseButton::Left) {
            return;
        }
        dragging_ = false;
        event.accept();
        // The receivers may end this grip's life: nothing of it is touched after the emit.
        dragEnded.emit();
    }

    void reloadIcon() {
        icon_ = loadSvgIcon(MainWindow::assetsDir() / "grip.svg", 16, 24, currentPalette().textMuted);
        update();
    }

    vistral::ui::Signal<vistral::ui::Point> dragStarted;
    vistral::ui::Signal<vistral::ui::Point> dragMoved;
    vistral::ui::Signal<> dragEnded;

private:
    // Adds the grip's origin to the local position: a press at (5, 10) on a grip whose origin is
    // (20, 100) goes out as (25, 110). Receivers can then compare positions without knowing which
    // grip sent them.
    vistral::ui::Point inWindow(const vistral::ui::Point& local) const {
        const vistral::ui::Point origin = absoluteOrigin();
        return {origin.x + local.x, origin.y + local.y};
    }

    vistral::ui::Image icon_;
    bool dragging_ = false;
};

}  // namespace detail

using detail::kFixedItem;
using detail::makeFlexLayout;
using Direction = vistral::ui::FlexLayout::Direction;
using vistral::ui::FlexLayout;

// The order matters: restyling uses the grip, toggle, labels, badge and "Remove" button without a
// null check, and it is also what gives the chevron its first icon.
StepCard::StepCard(const PipelineStep& step) : Widget(vistral::ui::Rect()) {
    build(step);
    restyle();
}

StepCard::~StepCard() = default;

void StepCard::build(const PipelineStep& step) {
    // The copies come first, because the header and the panel are built from these members and not
    // from the step.
    meta_ = step.meta;
    values_ = step.values;
    enabled_ = step.enabled;

    auto root = makeFlexLayout(Direction::Column, 0);
    root->addWidget(buildHeader(), kFixedItem);
    if (!meta_.params.empty()) {
        addPanel(*root);
    }
    setLayout(std::move(root));
    // A new card starts collapsed, matching the initial value of the expanded flag; from here on
    // only toggling changes the visibility of these two.
    if (panel_ != nullptr) {
        panel_->setVisible(false);
        divider_->setVisible(false);
    }
    // The summary label was created without text and gets its first content here.
    updateSummary();
}

std::unique_ptr<vistral::ui::Widget> StepCard::buildHeader() {
    auto header = std::make_unique<vistral::ui::Widget>(vistral::ui::Rect());
    header->setPreferredSize({0, kHeaderHeight});
    auto row = makeFlexLayout(Direction::Row, 12, {0, 14, 0, 14}, FlexLayout::Align::Center);

    auto grip = std::make_unique<detail::GripHandle>();
    // The card passes the grip's signals on unchanged, so listeners connect to the card and need
    // not know the grip.
    grip->dragStarted.connect([this](vistral::ui::Point p) { dragStarted_.emit(p); });
    grip->dragMoved.connect([this](vistral::ui::Point p) { dragMoved_.emit(p); });
    grip->dragEnded.connect([this] { dragEnded_.emit(); });
    grip_ = row->addWidget(std::move(grip), kFixedItem);

    badge_ = row->addWidget(std::make_unique<detail::ActionIconBadge>(meta_.icon), kFixedItem);
    // The texts take what the card leaves them and give way first: the controls keep their places.
    row->addWidget(buildTexts(), detail::kStretchItem);

    // The flag and the look change before the signal goes out, so a listener that asks the card
    // whether it is enabled gets the new answer.
    toggle_ = row->addWidget(makeTogglePill(enabled_, std::string(),
                                            [this](bool on) {
                                                enabled_ = on;
                                                refreshEnabledLook();
                                                enabledChanged_.emit(on);
                                            }),
                             kFixedItem);

    // The same condition decides in build whether there is a panel, so the chevron exists exactly
    // when there is something to open.
    if (!meta_.params.empty()) {
        auto chevron = std::make_unique<vistral::ui::PushButton>(std::string(), iconButtonStyle());
        chevron->setPreferredSize({28, 28});
        chevron->setTooltip("Show parameters");
        chevron->onClick().connect([this](vistral::ui::ButtonClickEvent&) { toggleExpanded(); });
        chevron_ = row->addWidget(std::move(chevron), kFixedItem);
    }

    auto remove = std::make_unique<vistral::ui::PushButton>("Remove", ghostButtonStyle());
    remove->setPreferredSize({64, 26});
    remove->setTooltip("Remove this step from the pipeline");
    // The receiver removes this card: nothing of it is touched after the emit.
    remove->onClick().connect([this](vistral::ui::ButtonClickEvent&) { removeRequested_.emit(); });
    removeButton_ = row->addWidget(std::move(remove), kFixedItem);

    header->setLayout(std::move(row));
    return header;
}

std::unique_ptr<vistral::ui::Widget> StepCard::buildTexts() {
    auto texts = std::make_unique<vistral::ui::Widget>(vistral::ui::Rect());
    texts->setPreferredSize({0, kHeaderHeight});
    auto column = makeFlexLayout(Direction::Column, 2, {}, FlexLayout::Align::Stretch, FlexLayout::Justify::Center);
    const auto titleLook = detail::titleStyle(enabled_);
    auto title = std::make_unique<FittedLabel>(FittedLabel::Shape::Letters, meta_.name, titleLook);
    // A preferred width of 0 keeps a long name from claiming room in the row; only the height
    // comes from the measured text, and the width is whatever the stretch item receives.
    title->setPreferredSize({0, labelSize(meta_.name, titleLook->font).height});
    title_ = column->addWidget(std::move(title), kFixedItem);
    const auto summaryLook = detail::summaryStyle(enabled_);
    auto summary = std::make_unique<FittedLabel>(FittedLabel::Shape::Items, std::string(), summaryLook);
    summary->setPreferredSize({0, labelSize(std::string(), summaryLook->font).height});
    summary_ = column->addWidget(std::move(summary), kFixedItem);
    texts->setLayout(std::move(column));
    return texts;
}

// Appends the divider and then the panel, and wires the panel's reports to the card. The card's
// value copy is changed before the signal, so listeners see the new value both in the argument and
// through the accessor. The summary is refreshed after the emit, so a receiver of the values
// signal must not destroy the card while handling it; removing it has to wait until the signal has
// returned.
void StepCard::addPanel(vistral::ui::FlexLayout& root) {
    divider_ = root.addWidget(std::make_unique<Divider>(), kFixedItem);
    auto panel = buildActionParamsPanel(
        meta_, values_,
        [this](std::string_view name, pelmor::image::ParamValue value) {
            // The name is only a view, so the map gets a string of its own as the key; an existing
            // value is replaced and a missing one added.
            values_.insert_or_assign(std::string(name), std::move(value));
            valuesChanged_.emit(values_);
            updateSummary();
        },
        &paramFields_,
        [this](bool invalid) {
            // Reports may come while the panel is built, before anyone listens.
            if (invalid == invalidField_) {
                return;
            }
            // Only a change of state is passed on: reports of true, true, false on a fresh card
            // emit twice. The flag is stored first, so a listener can already query it.
            invalidField_ = invalid;
            validityChanged_.emit();
        },
        &paramButtons_);
    // The pointer is set only once the panel is complete, so it is still null during reports made
    // while building, although the invalid flag may already be set by then.
    panel_ = root.addWidget(std::move(panel), kFixedItem);
    sizeChanged().connect([this](vistral::ui::SizeChangedEvent&) {
        // A collapsed panel is skipped here because opening it lays it out for the width of that
        // moment. This handler is connected only for cards with a panel, hence no null check.
        if (expanded_) {
            panel_->layoutForWidth(width());
        }
    });
}

// An action without parameters has no fields, so it has no fault to name either.
std::optional<std::string> StepCard::invalidFieldFault() const {
    return panel_ != nullptr ? panel_->invalidFieldFault() : std::nullopt;
}

// The 1 is the divider's row: an open panel that asks for 120 gives 56 + 1 + 120 = 177. The size
// hint, minimum and maximum are all taken from this result, which pins the card to this height.
std::int32_t StepCard::preferredHeight() const {
    if (!expanded_ || panel_ == nullptr) {
        return kHeaderHeight;
    }
    return kHeaderHeight + 1 + panel_->sizeHint().height;
}

// The flag flips first, since the preferred height and the chevron's icon depend on it. An opening
// panel is laid out for the current width before the card's layout is redone, and the signal comes
// last, so a receiver that asks for the preferred height finds the card in its new state.
void StepCard::toggleExpanded() {
    expanded_ = !expanded_;
    if (panel_ != nullptr) {
        panel_->setVisible(expanded_);
        divider_->setVisible(expanded_);
        if (expanded_) {
            panel_->layoutForWidth(width());
        }
    }
    refreshChevronIcon();
    relayout();
    update();
    expandedChanged_.emit(expanded_);
}

void StepCard::refreshChevronIcon() {
    if (chevron_ == nullptr) {
        return;
    }
    // The arrow shows what a click will do: up closes an open card, down opens a closed one. The
    // icon is coloured when loaded, so this also runs on a restyle.
    chevron_->setIcon(loadSvgIcon(MainWindow::assetsDir() / (expanded_ ? "chevron-up.svg" : "chevron-down.svg"), 16,
                                  16, currentPalette().textSecondary));
    chevron_->update();
}

// Shared by the toggle and by restyling, because these looks depend on both the enabled flag and
// the palette.
void StepCard::refreshEnabledLook() {
    title_->setStyle(detail::titleStyle(enabled_));
    summary_->setStyle(detail::summaryStyle(enabled_));
    badge_->setEnabled(enabled_);
    update();
}

// The parts are made anew from all current values, so this has to run after a value is stored, not
// before.
void StepCard::updateSummary() { summary_->setItems(paramSummaryParts(meta_, values_)); }

void StepCard::restyle() {
    grip_->reloadIcon();
    removeButton_->setStyle(ghostButtonStyle());
    if (chevron_ != nullptr) {
        chevron_->setStyle(iconButtonStyle());
        refreshChevronIcon();
    }
    toggle_->setStyle(togglePillStyle());
    // Without a current theme the fields keep the style they have.
    if (auto* theme = vistral::ui::currentTheme()) {
        for (vistral::ui::TextField* field : paramFields_) {
            field->setStyle(theme->textFieldStyle());
        }
    }
    for (vistral::ui::PushButton* button : paramButtons_) {
        button->setStyle(secondaryButtonStyle());
    }
    // The theme's look above dropped the danger border of fields that are still invalid.
    if (panel_ != nullptr) {
        panel_->restyle();
    }
    // Restyles the title, summary and badge, which the steps above left out, and ends by
    // requesting a repaint of the card.
    refreshEnabledLook();
}

// Changes only the painting, not the size, so a repaint is enough and no layout is needed.
void StepCard::setDragging(bool dragging) {
    if (dragging == dragging_) {
        return;
    }
    dragging_ = dragging;
    update();
}

void StepCard::paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect& clip) {
    Widget::paint(canvas, clip);
    const Palette& palette = currentPalette();
    const float w = static_cast<float>(width());
    const float h = static_cast<float>(height());
    // While dragged, the card swaps its fill for the control colour and its 1 px border for a 2 px
    // accent one. Both outlines run along the same path, half a pixel inside the edge, so the
    // thicker one reaches 1.5 px into the card instead of 1 and the contents do not shift.
    detail::drawRound(canvas, 0, 0, w, h, 8, dragging_ ? palette.control : palette.card);
    detail::drawRound(canvas, 0.5f, 0.5f, w - 0.5f, h - 0.5f, 7.5f, dragging_ ? palette.accent : palette.border,
                      dragging_ ? 2.0f : 1.0f);
}

}  // namespace pelmor::casabel

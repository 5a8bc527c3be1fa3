/*
 * Keeps the ordered list of pipeline steps, shows a card for each, and turns the enabled steps
 * into a plan and the plan into actions. steps_ and cards_ are matched by index, so a change to
 * the list's make-up or order is followed by rebuildStepCards and then by changed_. Edits inside a
 * card travel the other way: its signals write into steps_ at the card's current index, without a
 * rebuild. Removing a step from its card and dropping a dragged card would destroy the sender of
 * the signal, so both are posted to the application.
 */
#include "pelmor/casabel/pipeline/pipelineSection.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/casabel/pipeline/addStepsPopup.hpp"
#include "pelmor/casabel/pipeline/makeFlexLayout.hpp"
#include "pelmor/casabel/pipeline/moveItem.hpp"
#include "pelmor/casabel/pipeline/stepCard.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "pelmor/casabel/widgets/styles.hpp"
#include "pelmor/casabel/widgets/svgIcon.hpp"
#include "pelmor/image/actionRegistry.hpp"
#include "pelmor/image/validation.hpp"
#include "vistral/gfx/canvas.hpp"
#include "vistral/ui/application.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/window.hpp"

namespace pelmor::casabel {

using pelmor::image::ActionMeta;
using pelmor::image::ParamMap;

namespace {

// One value per parameter of the action: the stored one where there is one, as it is (validation
// judges its type later), else the default. try_emplace keeps the first of a repeated name.
ParamMap valuesFor(const ActionMeta& action, const ParamMap* stored) {
    ParamMap values;
    values.reserve(action.params.size());
    for (const auto& param : action.params) {
        const pelmor::image::ParamValue* value = &param.defaultValue;
        // The loop runs over the action's parameters, so a stored name the action does not know is
        // left out.
        if (stored != nullptr) {
            if (const auto entry = stored->find(param.name); entry != stored->end()) {
                value = &entry->second;
            }
        }
        values.try_emplace(param.name, *value);
    }
    return values;
}

constexpr std::int32_t kGap = 10;
constexpr std::int32_t kAddButtonHeight = 48;

}  // namespace

// Holds the cards; the one being dragged is drawn once more on top, uncut by the container's edges.
class PipelineSection::StepsContainer : public vistral::ui::Widget {
public:
    StepsContainer() : Widget(vistral::ui::Rect()) {}
    ~StepsContainer() override = default;

    void render(vistral::gfx::Canvas& canvas, const vistral::ui::Rect& clip) override {
        Widget::render(canvas, clip);
        if (draggedCard == nullptr) {
            return;
        }
        canvas.save();
        // A card's rect is relative to the container, so the canvas is moved to the container's
        // corner first. The card is given its full size as clip in place of the container's, and
        // save and restore keep the shift from later drawing.
        canvas.translate(static_cast<float>(rect().left), static_cast<float>(rect().top));
        draggedCard->render(canvas, vistral::ui::Rect(0, 0, draggedCard->width(), draggedCard->height()));
        canvas.restore();
    }

    // Not owned. It has to be cleared before the cards are destroyed, as rebuildStepCards does,
    // since render would otherwise follow a dead pointer.
    StepCard* draggedCard = nullptr;
};

PipelineSection::PipelineSection() : Widget(vistral::ui::Rect()) {
    build();
    // Needs the container and its layout, which build creates.
    rebuildStepCards();
}

PipelineSection::~PipelineSection() = default;

void PipelineSection::appendStep(const ActionMeta& action) {
    steps_.push_back(PipelineStep{action, valuesFor(action, nullptr), true});
    rebuildStepCards();
    changed_.emit();
}

void PipelineSection::removeStep(std::size_t index) {
    if (index >= steps_.size()) {
        return;
    }
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(index));
    rebuildStepCards();
    changed_.emit();
}

void PipelineSection::clear() {
    // Nothing changes, so there is neither a rebuild nor a signal.
    if (steps_.empty()) {
        return;
    }
    steps_.clear();
    rebuildStepCards();
    changed_.emit();
}

// Reorders steps_ only. The cards keep their old order until the caller runs rebuildStepCards, so
// the two must be called together, as the drop in endDrag does.
void PipelineSection::moveStep(std::size_t from, std::size_t to) {
    detail::moveItem(steps_, from, to);
}

void PipelineSection::setSteps(const std::vector<PresetStep>& presetSteps) {
    const std::vector<ActionMeta> catalogue = pelmor::image::listActions();
    // Built aside and put in place as a whole, so the cards are rebuilt and changed_ is emitted
    // once for the entire preset.
    std::vector<PipelineStep> steps;
    steps.reserve(presetSteps.size());
    for (const PresetStep& presetStep : presetSteps) {
        const auto action = std::find_if(catalogue.begin(), catalogue.end(),
                                         [&](const ActionMeta& meta) { return meta.name == presetStep.action; });
        // An action the catalogue does not have is skipped: a preset of three steps with one
        // unknown name gives two steps, in their old order.
        if (action == catalogue.end()) {
            continue;
        }
        steps.push_back(PipelineStep{*action, valuesFor(*action, &presetStep.values), presetStep.enabled});
    }
    steps_ = std::move(steps);
    rebuildStepCards();
    changed_.emit();
}

PipelineSection::ActionPlan PipelineSection::actionPlan() const {
    ActionPlan plan;
    // The index counts disabled steps as well, because it also picks the card; a position in the
    // plan can therefore be lower than the one in steps_.
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        const PipelineStep& step = steps_[i];
        if (!step.enabled) {
            continue;
        }
        // Behind a field whose text is invalid the step keeps its last valid value, which the
        // screen no longer shows: the step is not run from it.
        plan.push_back(PlannedStep{step.meta.name, step.values,
                                   i < cards_.size() ? cards_[i]->invalidFieldFault() : std::nullopt});
    }
    return plan;
}

// Works from the plan alone and reads no card or step. The first step that fails ends the build
// with its name and reason, and the actions made before it are discarded.
std::expected<PipelineSection::ActionList, std::string> PipelineSection::buildActions(const ActionPlan& plan) {
    ActionList actions;
    for (const PlannedStep& step : plan) {
        std::string reason;
        auto action = pelmor::image::createAction(step.action, step.values, reason);
        if (!action) {
            // The reason filled in by createAction is preferred; the error's general message is
            // used only when that reason is empty.
            return std::unexpected(fmt::format("{}: {}", step.action, reason.empty() ? action.error().message() : reason));
        }
        // The action could be made from the last valid value, but the field shows something else,
        // so the step is refused all the same. As this comes second, a fault in the values is
        // reported before one in the field.
        if (step.fault) {
            return std::unexpected(fmt::format("{}: {}", step.action, *step.fault));
        }
        actions.push_back(std::move(*action));
    }
    return actions;
}

// Disabled steps do not count, so an empty list or one with every step switched off is valid.
bool PipelineSection::allEnabledStepsValid() const {
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        const PipelineStep& step = steps_[i];
        if (!step.enabled) {
            continue;
        }
        // The values still hold the last valid entry behind an invalid field, so validateParams
        // alone would not notice it.
        if (i < cards_.size() && cards_[i]->hasInvalidField()) {
            return false;
        }
        if (pelmor::image::validateParams(step.meta, step.values)) {
            return false;
        }
    }
    return true;
}

void PipelineSection::build() {
    using Direction = vistral::ui::FlexLayout::Direction;
    setPreferredSize({0, 0});
    auto layout = detail::makeFlexLayout(Direction::Column, kGap);
    auto container = std::make_unique<StepsContainer>();
    container->setLayout(detail::makeFlexLayout(Direction::Column, kGap));
    // The layout takes ownership and container_ keeps a plain pointer for later access.
    container_ = layout->addWidget(std::move(container), detail::kFixedItem);
    layout->addWidget(buildAddStepsButton(), detail::kFixedItem);
    setLayout(std::move(layout));
    // Comes after buildAddStepsButton, which sets addButton_.
    refreshAddButtonIcon();
}

std::unique_ptr<vistral::ui::Widget> PipelineSection::buildAddStepsButton() {
    auto button = std::make_unique<vistral::ui::PushButton>("Add steps", outlineButtonStyle());
    button->setPreferredSize({0, kAddButtonHeight});
    button->setTooltip("crop \u00b7 rotate \u00b7 watermark \u00b7 rename \u00b7 color\u2026");
    button->onClick().connect([this](vistral::ui::ButtonClickEvent&) { toggleAddStepsPopup(); });
    addButton_ = button.get();
    return button;
}

void PipelineSection::refreshAddButtonIcon() {
    // The icon is loaded in a colour of the current palette, so it has to be loaded again when the
    // theme changes; restyle calls this for that reason.
    addButton_->setIcon(loadSvgIcon(MainWindow::assetsDir() / "plus.svg", 16, 16, currentPalette().textSecondary));
    addButton_->update();
}

void PipelineSection::toggleAddStepsPopup() {
    if (addStepsPopup_ && addStepsPopup_->isAttached()) {
        addStepsPopup_->close();
        addStepsPopup_.reset();
        return;
    }
    // A popup that was closed in another way is still held here and is released before a new one
    // is made.
    addStepsPopup_.reset();
    vistral::ui::Window* owner = window();
    // Outside a window there is nothing to open the popup in.
    if (owner == nullptr) {
        return;
    }
    std::vector<std::string> names;
    names.reserve(steps_.size());
    for (const PipelineStep& step : steps_) {
        names.push_back(step.meta.name);
    }
    std::vector<ActionMeta> catalogue = pelmor::image::listActions();
    addStepsPopup_ = std::make_unique<AddStepsPopup>(addButton_, catalogue, std::move(names));
    // The list is moved into the handler only after the popup's constructor has used it. The
    // handler then finds the chosen name in the same list the popup was given, not in a newly
    // fetched one.
    addStepsPopup_->actionChosen().connect([this, catalogue = std::move(catalogue)](const std::string& name) {
        const auto action = std::find_if(catalogue.begin(), catalogue.end(),
                                         [&](const ActionMeta& meta) { return meta.name == name; });
        if (action != catalogue.end()) {
            appendStep(*action);
        }
    });
    owner->openPopup(addStepsPopup_.get());
    addStepsPopup_->reposition(vistral::ui::Popup::Placement::Centered);
    addStepsPopup_->focusSearch();
}

void PipelineSection::restyle() {
    addButton_->setStyle(outlineButtonStyle());
    refreshAddButtonIcon();
    for (StepCard* card : cards_) {
        card->restyle();
    }
}

vistral::ui::Widget* PipelineSection::cardContainer() const { return container_; }

// Gives cards_.size() for a card that is not in the list; callers must check the index before
// using it.
std::size_t PipelineSection::indexOfCard(const StepCard* card) const {
    return static_cast<std::size_t>(std::find(cards_.begin(), cards_.end(), card) - cards_.begin());
}

void PipelineSection::afterCardSignal(std::function<void()> change) {
    auto* app = vistral::ui::Application::instance();
    if (app == nullptr) {
        return;
    }
    // The change is tied to cardsAlive_, which every rebuild renews, because an index taken from
    // the old cards means nothing for the new ones. Without an application the change is dropped.
    app->post(cardsAlive_.guard(std::move(change)));
}

void PipelineSection::rebuildStepCards() {
    cardsAlive_.renew();
    // A drag in progress belongs to cards that are going away.
    dragFrom_.reset();
    dragTarget_.reset();
    dragRects_.clear();
    // The cast relies on build having given the container a FlexLayout.
    auto& layout = static_cast<vistral::ui::FlexLayout&>(*container_->layout());
    // Suspended while the cards are exchanged, so that the container is not laid out anew for each
    // card.
    container_->setLayoutSuspended(true);
    // Cleared before the children, so that no pointer to a destroyed card is left for render.
    container_->draggedCard = nullptr;
    container_->clearChildren();
    cards_.clear();
    for (const PipelineStep& step : steps_) {
        auto card = std::make_unique<StepCard>(step);
        StepCard* raw = card.get();
        // Indices are looked up when the signal comes, and a card that is gone changes nothing.
        raw->enabledChanged().connect([this, raw](bool on) {
            if (const std::size_t i = indexOfCard(raw); i < steps_.size()) {
                steps_[i].enabled = on;
                changed_.emit();
            }
        });
        // The values go into the step without a rebuild, so the card being edited stays in place.
        raw->valuesChanged().connect([this, raw](ParamMap values) {
            if (const std::size_t i = indexOfCard(raw); i < steps_.size()) {
                steps_[i].values = std::move(values);
                changed_.emit();
            }
        });
        // No stored value changes here, but the results of allEnabledStepsValid and actionPlan
        // may, so listeners have to ask again.
        raw->validityChanged().connect([this] { changed_.emit(); });
        // Removing rebuilds every card, this one included: never from inside its own signal.
        raw->removeRequested().connect([this, raw] {
            if (const std::size_t i = indexOfCard(raw); i < steps_.size()) {
                afterCardSignal([this, i] { removeStep(i); });
            }
        });
        // Opening or closing a card alters only its height, not the pipeline, so changed_ is not
        // emitted.
        raw->expandedChanged().connect([this](bool) { updateHeights(); });
        raw->dragStarted().connect([this, raw](vistral::ui::Point p) { beginDrag(raw, p); });
        raw->dragMoved().connect([this](vistral::ui::Point p) { dragMove(p); });
        raw->dragEnded().connect([this] { endDrag(); });
        cards_.push_back(raw);
        layout.addWidget(std::move(card), detail::kFixedItem);
    }
    container_->setLayoutSuspended(false);
    updateHeights();
}

void PipelineSection::updateHeights() {
    std::int32_t sum = 0;
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        // The gap goes between cards only. Three cards of 40 give 40 + 10 + 40 + 10 + 40 = 140,
        // and the section adds a gap and the button: 140 + 10 + 48 = 198. Without cards it is 58.
        sum += (i == 0 ? 0 : kGap) + cards_[i]->preferredHeight();
    }
    container_->setPreferredSize({0, sum});
    setPreferredSize({0, sum + kGap + kAddButtonHeight});
    heightChanged_.emit();
}

void PipelineSection::beginDrag(StepCard* card, vistral::ui::Point p) {
    const std::size_t from = indexOfCard(card);
    if (from >= cards_.size()) {
        return;
    }
    dragFrom_ = from;
    dragTarget_ = from;
    dragStartY_ = p.y;
    dragRects_.clear();
    dragRects_.reserve(cards_.size());
    // The resting places are recorded once, and dragMove measures from them; measuring from the
    // cards' current places would add up the shifts of earlier moves.
    for (const StepCard* each : cards_) {
        dragRects_.push_back(each->rect());
    }
    card->setDragging(true);
    container_->draggedCard = card;
}

void PipelineSection::dragMove(vistral::ui::Point p) {
    // Ignores moves without a drag begun by beginDrag, and makes sure the recorded places still
    // match the cards.
    if (!dragFrom_ || dragRects_.size() != cards_.size()) {
        return;
    }
    const std::size_t from = *dragFrom_;
    const std::int32_t dy = p.y - dragStartY_;
    cards_[from]->setGeometry(dragRects_[from].translated({0, dy}));

    // The pointer's position is absolute while the recorded places are relative to the container.
    const std::int32_t y = p.y - container_->absoluteOrigin().y;
    // Counts the other cards whose middle is at or above the pointer, which is the dragged card's
    // index after the move. With cards of 40 and gaps of 10 the middles are at 20, 70 and 120:
    // dragging the first to 75 passes only the second, so the target is 1.
    std::size_t target = 0;
    for (std::size_t j = 0; j < dragRects_.size(); ++j) {
        const vistral::ui::Rect& r = dragRects_[j];
        if (j != from && y >= r.top + (r.bottom - r.top) / 2) {
            ++target;
        }
    }
    dragTarget_ = target;

    // The others move by the space the dragged card takes up, its own height plus a gap, whatever
    // their heights are. In the example this is 50, and the second card goes from 50 to 0.
    const std::int32_t shift = dragRects_[from].height() + kGap;
    for (std::size_t j = 0; j < cards_.size(); ++j) {
        if (j == from) {
            continue;
        }
        std::int32_t offset = 0;
        // Cards between the old and the new place close up towards the old one: upwards when the
        // card is dragged down, downwards when it is dragged up. The rest stay at their recorded
        // places.
        if (from < j && j <= target) {
            offset = -shift;
        } else if (target <= j && j < from) {
            offset = shift;
        }
        cards_[j]->setGeometry(dragRects_[j].translated({0, offset}));
    }
    container_->update();
}

void PipelineSection::endDrag() {
    if (!dragFrom_) {
        return;
    }
    const std::size_t from = *dragFrom_;
    const std::size_t to = dragTarget_.value_or(from);
    if (from < cards_.size()) {
        cards_[from]->setDragging(false);
    }
    container_->draggedCard = nullptr;
    // Reset before the drop is posted, so a move arriving in between does nothing; the posted
    // change has its own copies of both indices.
    dragFrom_.reset();
    dragTarget_.reset();
    if (from == to) {
        // The list is unchanged, but the card was moved by setGeometry, so a new layout puts it
        // back in its place.
        container_->relayout();
        update();
        return;
    }
    // The drop rebuilds every card, the dragged one included: never from inside its own signal.
    afterCardSignal([this, from, to] {
        moveStep(from, to);
        rebuildStepCards();
        changed_.emit();
    });
}

}  // namespace pelmor::casabel

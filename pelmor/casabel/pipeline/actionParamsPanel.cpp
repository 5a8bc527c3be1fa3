/*
 * Builds the parameter editor of one action and lays out its blocks. buildActionParamsPanel()
 * makes one block per parameter group and gives the controls a common change handler, which stores
 * the value, reports it and switches dependent controls through the setter list. The controls also
 * register with a validity tracker, which the finished panel keeps for restyling and for naming
 * the first fault. The owner calls layoutForWidth() to place the blocks, which in turn sets the
 * panel's preferred height.
 */
#include "pelmor/casabel/pipeline/actionParamsPanel.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "pelmor/casabel/pipeline/blockFlow.hpp"
#include "pelmor/casabel/pipeline/flexBox.hpp"
#include "pelmor/casabel/pipeline/invalidFieldStyle.hpp"
#include "pelmor/casabel/pipeline/numericParamFields.hpp"
#include "pelmor/casabel/pipeline/paramControlRecords.hpp"
#include "pelmor/casabel/pipeline/paramControls.hpp"
#include "pelmor/casabel/pipeline/paramGroup.hpp"
#include "pelmor/casabel/pipeline/paramLabels.hpp"
#include "pelmor/casabel/pipeline/paramText.hpp"
#include "pelmor/casabel/pipeline/unitAwareFieldGroup.hpp"
#include "pelmor/image/validation.hpp"
#include "vistral/ui/controls/label.hpp"

namespace pelmor::casabel {

using pelmor::image::ParamMap;
using pelmor::image::ParamMeta;
using pelmor::image::ParamValue;

namespace detail {
namespace {

EnableSetter* findSetter(SetterList& setters, const std::string& param) {
    const auto found = std::find_if(setters.begin(), setters.end(),
                                    [&param](const EnableSetter& setter) { return setter.param == param; });
    // Points into the list itself, so it is good only while that entry stays in place. Null means
    // that the parameter's control registered no setter.
    return found == setters.end() ? nullptr : &*found;
}

std::unique_ptr<vistral::ui::Widget> buildParamControl(const ParamMeta& meta, const ParamValue* value,
                                                       const ParamChange& onChange, TextFieldList* textFields,
                                                       ButtonList* buttons, SetterList* setters,
                                                       const std::shared_ptr<ValidityTracker>& tracker,
                                                       bool enabled) {
    // The constraint decides the control: a range gives a numeric field, a list of options an enum
    // control, and anything else falls through to the bool or text builder.
    if (std::holds_alternative<pelmor::image::IntRange>(meta.constraint) ||
        std::holds_alternative<pelmor::image::DoubleRange>(meta.constraint)) {
        return buildNumericField(meta, value, onChange, textFields, setters, tracker);
    }
    if (const auto* options = std::get_if<pelmor::image::EnumOptions>(&meta.constraint)) {
        return buildEnumControl(meta, *options, value, onChange);
    }
    // Only this builder is told the enabled state up front; numeric fields get theirs from the
    // pass at the end of buildActionParamsPanel().
    return buildBoolOrTextControl(meta, value, onChange, textFields, buttons, setters, tracker, enabled);
}

std::unique_ptr<vistral::ui::Widget> buildGroupControl(const ParamGroup& group, const ParamMap& values,
                                                       const ParamChange& onChange, TextFieldList* textFields,
                                                       ButtonList* buttons, SetterList* setters,
                                                       const std::shared_ptr<ValidityTracker>& tracker) {
    // A group with a unit parameter becomes one widget that handles its members together, so the
    // row below is skipped.
    if (findUnitParam(group) != nullptr) {
        return std::make_unique<UnitAwareFieldGroup>(group, values, onChange, textFields, tracker);
    }
    auto block = makeColumnBox(6);
    // The size is read through the pointer that add() returns, as the header itself has been moved
    // into the block.
    const vistral::ui::Size headerSize = block.add(makeGroupHeader(groupHeaderText(group, std::nullopt), *tracker))->sizeHint();

    auto row = makeRowBox(8);
    std::int32_t children = 0;
    std::int32_t widths = 0;
    for (const ParamMeta* member : group) {
        // A separator goes before each member but the first and counts as a child, so two members
        // make three children.
        if (children > 0) {
            widths += row.add(makeTimesSeparator(*tracker))->sizeHint().width;
            ++children;
        }
        auto control = buildParamControl(*member, valueOf(values, member->name), onChange, textFields, buttons,
                                         setters, tracker, pelmor::image::isParamEnabled(*member, values));
        widths += row.add(std::move(control))->sizeHint().width;
        ++children;
    }
    // Adds the row's gaps of 8 between children. Two fields of 80 and a separator of 10 give 170
    // plus 2 times 8, so 186. The test keeps an empty group at 0 instead of -8.
    const std::int32_t rowWidth = widths + (children >= 2 ? 8 * (children - 1) : 0);
    block.add(row.finish({rowWidth, 30}));
    // The 36 is the column's gap of 6 plus the row's height of 30; with a header 16 high the block
    // is 52.
    return block.finish({std::max(headerSize.width, rowWidth), headerSize.height + 36});
}

}  // namespace
}  // namespace detail

ActionParamsPanel::ActionParamsPanel(std::vector<std::unique_ptr<vistral::ui::Widget>> blocks,
                                     std::shared_ptr<detail::ValidityTracker> tracker)
    : vistral::ui::Widget(vistral::ui::Rect()), tracker_(std::move(tracker)) {
    setPreferredSize({0, contentHeight_});
    // The raw pointers are collected before addChildren() takes the blocks, since the unique
    // pointers are given away there.
    blocks_.reserve(blocks.size());
    for (const auto& block : blocks) {
        blocks_.push_back(block.get());
    }
    addChildren(std::move(blocks));
}

ActionParamsPanel::~ActionParamsPanel() = default;

void ActionParamsPanel::layoutForWidth(std::int32_t width) {
    std::vector<vistral::ui::Size> sizes;
    sizes.reserve(blocks_.size());
    for (const auto* block : blocks_) {
        sizes.push_back(block->sizeHint());
    }
    const auto flow = detail::flowBlocks(sizes, width);
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        // Places are matched to blocks by index, so the sizes must be gathered in the order of
        // blocks_.
        blocks_[i]->setGeometry(flow.places[i]);
    }
    // The preferred height is touched only when the flow really changes it, for example when a
    // narrower panel wraps a block onto another row.
    if (flow.contentHeight != contentHeight_) {
        contentHeight_ = flow.contentHeight;
        setPreferredSize({0, contentHeight_});
    }
}

void ActionParamsPanel::restyle() {
    if (!tracker_) {
        return;
    }
    for (const auto& restyle : tracker_->restylers) {
        restyle();
    }
    // Runs after the restylers, so that the look of an invalid field is put back on top of any
    // plain style they have set.
    for (const auto& judged : tracker_->judgedFields) {
        detail::showFieldValidity(*judged.field, *judged.invalid);
    }
}

std::unique_ptr<ActionParamsPanel> buildActionParamsPanel(const pelmor::image::ActionMeta& meta, const ParamMap& values,
                                                          std::function<void(std::string_view, ParamValue)> onChange,
                                                          std::vector<vistral::ui::TextField*>* textFields,
                                                          std::function<void(bool)> onValidity,
                                                          std::vector<vistral::ui::PushButton*>* buttons) {
    // Shared by all copies of the handler, so a condition sees the latest value from whichever
    // control changed it. The caller's map is left alone.
    auto valuesCopy = std::make_shared<ParamMap>(values);
    auto setters = std::make_shared<detail::SetterList>();
    // A copy, because the handler runs long after this call and must not depend on the caller's
    // meta.
    auto params = std::make_shared<const std::vector<ParamMeta>>(meta.params);
    auto tracker = std::make_shared<detail::ValidityTracker>();
    tracker->onValidity = std::move(onValidity);

    // Stores the value, tells the owner, then switches the controls whose conditions name it.
    detail::ParamChange handler = [onChange = std::move(onChange), valuesCopy, setters, params](
                                      std::string_view name, ParamValue value) {
        (*valuesCopy)[std::string(name)] = value;
        if (onChange) {
            onChange(name, value);
        }
        for (const ParamMeta& param : *params) {
            // Only direct dependents are looked at: if B depends on A and C on B, a change of A
            // tests B again but not C.
            if (!param.enabledWhen || param.enabledWhen->param != name) {
                continue;
            }
            if (auto* setter = detail::findSetter(*setters, param.name)) {
                setter->setEnabled(pelmor::image::isParamEnabled(param, *valuesCopy));
            }
        }
    };

    std::vector<std::unique_ptr<vistral::ui::Widget>> blocks;
    for (const auto& group : detail::groupParams(meta.params)) {
        blocks.push_back(
            detail::buildGroupControl(group, values, handler, textFields, buttons, setters.get(), tracker));
    }

    // Sets the starting state once all the controls exist, as a setter can only be found after its
    // control has registered it.
    for (const ParamMeta& param : meta.params) {
        if (!param.enabledWhen) {
            continue;
        }
        if (auto* setter = detail::findSetter(*setters, param.name)) {
            setter->setEnabled(pelmor::image::isParamEnabled(param, *valuesCopy));
        }
    }
    // Reports starting values that are already invalid. When all are valid there is no call, so
    // the owner has to start out assuming valid.
    if (tracker->invalidCount != 0 && tracker->onValidity) {
        tracker->onValidity(true);
    }
    return std::make_unique<ActionParamsPanel>(std::move(blocks), std::move(tracker));
}

std::optional<std::string> ActionParamsPanel::invalidFieldFault() const {
    // Without a tracker there is nothing to judge, which gives the same empty result as having no
    // fault.
    return tracker_ ? detail::firstFieldFault(*tracker_) : std::nullopt;
}

}  // namespace pelmor::casabel

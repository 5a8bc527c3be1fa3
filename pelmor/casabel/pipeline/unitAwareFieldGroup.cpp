/*
 * Builds one block for number parameters that share a unit selector and keeps them in step when
 * the unit changes. The constructor separates the selector from the numbers, collects the unit
 * choices and creates the shared current unit before it builds the header and the row, since both
 * need it. A press on the unit choice runs chooseUnit, which writes the shared unit, reports the
 * selector, renames the header and only then brings each field's text up to date from that field's
 * own memory of values per unit.
 */
#include "pelmor/casabel/pipeline/unitAwareFieldGroup.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "pelmor/casabel/pipeline/flexBox.hpp"
#include "pelmor/casabel/pipeline/makeFlexLayout.hpp"
#include "pelmor/casabel/pipeline/paramLabels.hpp"
#include "pelmor/casabel/pipeline/paramText.hpp"
#include "pelmor/casabel/widgets/segmented.hpp"
#include "vistral/ui/controls/label.hpp"
#include "vistral/ui/controls/textField.hpp"

namespace pelmor::casabel::detail {

using pelmor::image::ParamMeta;
using pelmor::image::ParamValue;
using pelmor::image::Unit;

namespace {

// Keeps the members' order, which also becomes the order of fields_. Only pointers are copied, so
// the ParamMeta objects must outlive the block.
ParamGroup numberMembers(const ParamGroup& members) {
    ParamGroup numbers;
    for (const ParamMeta* member : members) {
        if (!member->unitSelector) {
            numbers.push_back(member);
        }
    }
    return numbers;
}

// The first number's own unit, then its alternatives.
std::vector<Unit> unitChoices(const ParamGroup& numbers) {
    // The first number speaks for the whole group; a group without numbers yields no choices.
    std::vector<Unit> choices;
    if (!numbers.empty()) {
        choices.push_back(numbers.front()->unit);
        for (const auto& alternative : numbers.front()->unitAlternatives) {
            choices.push_back(alternative.unit);
        }
    }
    return choices;
}

}  // namespace

UnitAwareFieldGroup::UnitAwareFieldGroup(const ParamGroup& members, const pelmor::image::ParamMap& values,
                                         ParamChange onChange, TextFieldList* textFields,
                                         const std::shared_ptr<ValidityTracker>& tracker)
    : Widget(vistral::ui::Rect()), members_(members), onChange_(std::move(onChange)) {
    const ParamMeta* selector = findUnitParam(members_);
    selectorName_ = selector ? selector->name : std::string{};
    const ParamGroup numbers = numberMembers(members_);
    choices_ = unitChoices(numbers);
    // A selector value that is no text (a stored preset can bring one) names no unit.
    const ParamValue* selectorValue = selector ? valueOf(values, selector->name) : nullptr;
    const auto* unitText = selectorValue ? std::get_if<std::string>(selectorValue) : nullptr;
    // Unit::None also covers a group without a selector and a selector without a stored value.
    currentUnit_ = std::make_shared<Unit>(unitText ? parseUnitName(*unitText) : Unit::None);

    auto column = makeFlexLayout(vistral::ui::FlexLayout::Direction::Column, 6, {},
                                 vistral::ui::FlexLayout::Align::Stretch);
    header_ = column->addWidget(makeGroupHeader(groupHeaderText(members_, *currentUnit_), *tracker), kFixedItem);
    const vistral::ui::Size headerSize = header_->sizeHint();
    const std::int32_t rowWidth = column->addWidget(buildRow(numbers, values, textFields, tracker), kFixedItem)
                                      ->sizeHint()
                                      .width;
    // The 36 is the column's gap of 6 plus the row's height of 30, so a header 20 high gives a
    // block 56 high.
    setPreferredSize({std::max(headerSize.width, rowWidth), headerSize.height + 36});
    setLayout(std::move(column));
}

UnitAwareFieldGroup::~UnitAwareFieldGroup() = default;

std::unique_ptr<vistral::ui::Widget> UnitAwareFieldGroup::buildRow(const ParamGroup& numbers,
                                                                   const pelmor::image::ParamMap& values,
                                                                   TextFieldList* textFields,
                                                                   const std::shared_ptr<ValidityTracker>& tracker) {
    auto row = makeRowBox(8);
    // Sized before the loop so that entry i exists when the builder is handed it; it then belongs
    // to numbers[i].
    fields_.resize(numbers.size());
    std::int32_t items = 0;
    std::int32_t itemWidths = 0;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) {
            itemWidths += row.add(makeTimesSeparator(*tracker))->sizeHint().width;
            ++items;
        }
        auto field = buildUnitAwareNumericField(*numbers[i], valueOf(values, numbers[i]->name), onChange_,
                                                currentUnit_, textFields, tracker, fields_[i]);
        itemWidths += row.add(std::move(field))->sizeHint().width;
        ++items;
    }

    std::vector<std::string> labels;
    for (const Unit choice : choices_) {
        labels.emplace_back(unitSuffix(choice));
    }
    // A current unit that is not among the choices gives an index one past the last: with two
    // choices, selected is 2.
    const auto found = std::find(choices_.begin(), choices_.end(), *currentUnit_);
    const auto selected = static_cast<std::size_t>(found - choices_.begin());
    // The choice is a child of this group and goes with it.
    auto* unitChoice =
        row.add(makeSegmented(std::move(labels), selected, [this](std::size_t index) { chooseUnit(index); }, 30));

    // The unit choice comes last, so each item before it is followed by one gap of 8. Two numbers
    // and their separator are three items, which makes 24 for the gaps.
    const std::int32_t rowWidth = unitChoice->sizeHint().width + 8 * items + itemWidths;
    return row.finish({rowWidth, 30});
}

void UnitAwareFieldGroup::chooseUnit(std::size_t index) {
    // Choosing the current unit again ends here, so it sends no report and leaves the texts alone.
    if (index >= choices_.size() || choices_[index] == *currentUnit_) {
        return;
    }
    const Unit next = choices_[index];
    *currentUnit_ = next;
    // The selector is reported before the loop touches the fields, so the owner hears of the unit
    // ahead of any report their new texts cause.
    if (onChange_) {
        onChange_(selectorName_, ParamValue{std::string(pelmor::image::unitName(next))});
    }
    header_->setText(groupHeaderText(members_, next));
    // Numbers are not converted: each unit brings back its own last value, or its default.
    for (const UnitAwareField& entry : fields_) {
        // A field that remembers 800 for the old unit and nothing for the new one shows its
        // default now, and 800 again on the way back.
        const auto remembered = entry.valuesByUnit->find(next);
        const ParamValue shown =
            remembered != entry.valuesByUnit->end() ? remembered->second : defaultForUnit(*entry.meta, next);
        (*entry.valuesByUnit)[next] = shown;
        const std::string text = formatValue(&shown);
        if (entry.field->text() == text) {
            // Nothing new to commit, but the same number may fit the new unit or no longer fit.
            entry.recheck();
        } else {
            entry.field->setText(text);
        }
    }
}

}  // namespace pelmor::casabel::detail

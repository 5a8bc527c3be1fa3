#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "pelmor/casabel/pipeline/numericParamFields.hpp"
#include "pelmor/casabel/pipeline/paramControlRecords.hpp"
#include "pelmor/casabel/pipeline/paramGroup.hpp"
#include "pelmor/image/params.hpp"
#include "vistral/ui/widget.hpp"

namespace vistral::ui {
class Label;
}

namespace pelmor::casabel::detail {

// The block of a parameter group with a unit selector: the group's header over its number fields,
// with "x" between them, and the unit choice. Choosing a unit reports the selector's new value,
// names the unit in the header and brings back each field's last value in that unit. UI thread only.
class UnitAwareFieldGroup : public vistral::ui::Widget {
public:
    UnitAwareFieldGroup(const ParamGroup& members, const pelmor::image::ParamMap& values, ParamChange onChange,
                        TextFieldList* textFields, const std::shared_ptr<ValidityTracker>& tracker);
    ~UnitAwareFieldGroup() override;

private:
    // The fields, their separators and the unit choice, at the width they take together.
    std::unique_ptr<vistral::ui::Widget> buildRow(const ParamGroup& numbers, const pelmor::image::ParamMap& values,
                                                  TextFieldList* textFields,
                                                  const std::shared_ptr<ValidityTracker>& tracker);
    void chooseUnit(std::size_t index);

    ParamGroup members_;
    ParamChange onChange_;
    std::string selectorName_;
    std::vector<pelmor::image::Unit> choices_;
    // Shared with the fields, which read their numbers in the unit chosen.
    std::shared_ptr<pelmor::image::Unit> currentUnit_;
    std::vector<UnitAwareField> fields_;
    vistral::ui::Label* header_ = nullptr;
};

}  // namespace pelmor::casabel::detail

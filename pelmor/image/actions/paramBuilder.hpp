/*
 * Collects the fields of a ParamMeta through chained calls that start at param. Each setter
 * overwrites its field and returns the same builder, so the order of calls does not matter and the
 * last value wins. The finished description is copied out by the conversion operator.
 */
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "pelmor/image/params.hpp"

namespace pelmor::image {

// Builds one parameter description field by field, so a list reads like its table:
//   param("width", 800, IntRange{1, 10000, {}}).unit(Unit::Pixels).group("dimensions")
class ParamBuilder {
public:
    ParamBuilder(std::string name, ParamValue defaultValue, ParamConstraint constraint) {
        meta_.name = std::move(name);
        meta_.defaultValue = std::move(defaultValue);
        meta_.constraint = std::move(constraint);
    }

    ParamBuilder& unit(Unit unit) {
        meta_.unit = unit;
        return *this;
    }
    ParamBuilder& alternatives(std::vector<UnitAlternative> alternatives) {
        meta_.unitAlternatives = std::move(alternatives);
        return *this;
    }
    ParamBuilder& unitSelector() {
        meta_.unitSelector = true;
        return *this;
    }
    ParamBuilder& label(std::string label) {
        meta_.label = std::move(label);
        return *this;
    }
    ParamBuilder& group(std::string group) {
        meta_.group = std::move(group);
        return *this;
    }
    ParamBuilder& file(FileOptions options) {
        meta_.file = std::move(options);
        return *this;
    }
    // Offered only while the parameter `param` has one of `values`.
    ParamBuilder& enabledWhen(std::string param, std::vector<std::string> values) {
        meta_.enabledWhen = ParamCondition{std::move(param), std::move(values)};
        return *this;
    }

    // Left implicit so that a chain can stand directly in a list of ParamMeta. The setters return
    // a reference to the temporary made by param, so convert within the same expression; a
    // reference kept longer would dangle.
    operator ParamMeta() const { return meta_; }

private:
    ParamMeta meta_;
};

inline ParamBuilder param(std::string name, ParamValue defaultValue,
                          ParamConstraint constraint = {}) {
    return {std::move(name), std::move(defaultValue), std::move(constraint)};
}

}  // namespace pelmor::image

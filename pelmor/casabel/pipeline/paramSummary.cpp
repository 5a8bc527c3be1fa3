/*
 * Walks the parameter groups in display order and makes one text part of each group that has
 * something to say. A unit selector adds no text of its own but decides the suffix of its group.
 * The one-line form is those parts joined, so both functions agree on what is shown.
 */
#include "pelmor/casabel/pipeline/paramSummary.hpp"

#include <cstdint>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "pelmor/casabel/pipeline/paramControlRecords.hpp"
#include "pelmor/casabel/pipeline/paramGroup.hpp"
#include "pelmor/casabel/pipeline/paramText.hpp"

namespace pelmor::casabel {

using pelmor::image::ParamValue;
using pelmor::image::Unit;

namespace {

// A preset may bring a value of another type than its parameter's; each alternative has its text.
std::string memberText(const pelmor::image::ParamMeta& member, const ParamValue& value) {
    if (const auto* flag = std::get_if<bool>(&value)) {
        // True shows the switch's name, so "preventUpscale" gives "prevent upscale"; false gives
        // an empty text, which the caller drops.
        return *flag ? detail::humanize(member.name) : std::string{};
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        return detail::capitalizeFirst(*text);
    }
    return detail::formatValue(&value);
}

}  // namespace

std::vector<std::string> paramSummaryParts(const pelmor::image::ActionMeta& meta,
                                           const pelmor::image::ParamMap& values) {
    std::vector<std::string> parts;
    for (const auto& group : detail::groupParams(meta.params)) {
        // A group from groupParams has at least one member, so front() is valid. Without a
        // selector the first member's unit stands for the whole group.
        Unit unit = group.front()->unit;
        if (const auto* selector = detail::findUnitParam(group)) {
            const auto* value = detail::valueOf(values, selector->name);
            const auto* name = value ? std::get_if<std::string>(value) : nullptr;
            // A selector whose value is missing or not a text means no unit, not the first
            // member's unit: the part then reads "800" without a suffix.
            unit = name ? detail::parseUnitName(*name) : Unit::None;
        }
        std::vector<std::string> texts;
        for (const auto* member : group) {
            if (member->unitSelector) {
                continue;
            }
            const auto* value = detail::valueOf(values, member->name);
            if (value == nullptr) {
                continue;
            }
            if (std::string text = memberText(*member, *value); !text.empty()) {
                texts.push_back(std::move(text));
            }
        }
        if (texts.empty()) {
            continue;
        }
        // With 800 and 600 in pixels this gives "800 x 600", and the suffix makes it "800 x 600
        // px".
        std::string part = fmt::format("{}", fmt::join(texts, " x "));
        if (const auto suffix = detail::unitSuffix(unit); !suffix.empty()) {
            part += fmt::format(" {}", suffix);
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

std::string paramSummary(const pelmor::image::ActionMeta& meta, const pelmor::image::ParamMap& values) {
    return fmt::format("{}", fmt::join(paramSummaryParts(meta, values), ", "));
}

}  // namespace pelmor::casabel

#include "pelmor/casabel/data/presets.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>
#include <variant>

#include <boost/json.hpp>
#include <boost/uuid/random_generator.hpp>
#include <fmt/format.h>

#include "pelmor/casabel/data/exactJsonParser.hpp"
#include "pelmor/casabel/data/utf8Text.hpp"
#include "pelmor/casabel/data/uuidText.hpp"

namespace json = boost::json;
using std::chrono::system_clock;

namespace pelmor::casabel {

namespace {

using Seconds = std::chrono::seconds;

boost::uuids::uuid newId() {
    static boost::uuids::random_generator generator;
    return generator();
}

// Seconds outside the clock's range cannot be held; such a value reads like any other
// unusable one, as the epoch.
system_clock::time_point timeFromSeconds(std::int64_t seconds) {
    using Rep = system_clock::duration::rep;
    constexpr auto maxSeconds = std::chrono::duration_cast<Seconds>(system_clock::duration::max()).count();
    constexpr auto minSeconds = std::chrono::duration_cast<Seconds>(system_clock::duration::min()).count();
    static_assert(std::is_same_v<Rep, std::int64_t> || sizeof(Rep) >= sizeof(std::int64_t));
    if (seconds > maxSeconds || seconds < minSeconds) {
        return system_clock::time_point{};
    }
    return system_clock::time_point{std::chrono::duration_cast<system_clock::duration>(Seconds{seconds})};
}

std::int64_t secondsOf(system_clock::time_point time) {
    return std::chrono::duration_cast<Seconds>(time.time_since_epoch()).count();
}

pelmor::image::ParamValue jsonToParamValue(const json::value& value) {
    switch (value.kind()) {
        case json::kind::bool_:
            return value.get_bool();
        case json::kind::int64:
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(value.get_int64()));
        case json::kind::uint64:
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(value.get_uint64()));
        case json::kind::double_:
            return value.get_double();
        case json::kind::string:
            return std::string(value.get_string());
        default:
            return std::string();
    }
}

std::optional<PresetStep> stepFromJson(const json::value& value) {
    const json::object* object = value.if_object();
    if (!object) {
        return std::nullopt;
    }
    const json::value* action = object->if_contains("action");
    if (!action || !action->is_string()) {
        return std::nullopt;
    }
    PresetStep step;
    step.action = std::string(action->get_string());
    if (const json::value* enabled = object->if_contains("enabled"); enabled && enabled->is_bool()) {
        step.enabled = enabled->get_bool();
    }
    if (const json::value* values = object->if_contains("values"); values && values->is_object()) {
        for (const auto& member : values->get_object()) {
            step.values.insert_or_assign(std::string(member.key()), jsonToParamValue(member.value()));
        }
    }
    return step;
}

std::optional<Preset> presetFromJson(const json::value& value) {
    const json::object* object = value.if_object();
    if (!object) {
        return std::nullopt;
    }
    const json::value* id = object->if_contains("id");
    const json::value* name = object->if_contains("name");
    if (!id || !id->is_string() || !name || !name->is_string()) {
        return std::nullopt;
    }
    const auto parsedId = parseUuid(std::string_view(id->get_string()));
    if (!parsedId) {
        return std::nullopt;
    }
    Preset preset;
    preset.id = *parsedId;
    preset.name = std::string(name->get_string());
    if (const json::value* lastUsed = object->if_contains("lastUsed"); lastUsed && lastUsed->is_int64()) {
        preset.lastUsed = timeFromSeconds(lastUsed->get_int64());
    } else if (lastUsed && lastUsed->is_uint64() &&
               lastUsed->get_uint64() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        preset.lastUsed = timeFromSeconds(static_cast<std::int64_t>(lastUsed->get_uint64()));
    }
    if (const json::value* steps = object->if_contains("steps"); steps && steps->is_array()) {
        for (const json::value& element : steps->get_array()) {
            if (auto step = stepFromJson(element)) {
                preset.steps.push_back(std::move(*step));
            }
        }
    }
    return preset;
}

// Every value written must read back: text is made valid UTF-8, and numbers JSON cannot carry
// become the nearest thing it can (NaN a null, infinities the largest finite double).
json::value paramValueToJson(const pelmor::image::ParamValue& value) {
    return std::visit(
        [](const auto& v) -> json::value {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                return json::value(v);
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                return json::value(static_cast<std::int64_t>(v));
            } else if constexpr (std::is_same_v<T, double>) {
                if (std::isnan(v)) {
                    return json::value(nullptr);
                }
                if (std::isinf(v)) {
                    return json::value(std::copysign(std::numeric_limits<double>::max(), v));
                }
                return json::value(v);
            } else {
                return json::value(toValidUtf8(v));
            }
        },
        value);
}

json::value stepToJson(const PresetStep& step) {
    json::object values;
    for (const auto& [name, value] : step.values) {
        values.emplace(toValidUtf8(name), paramValueToJson(value));
    }
    json::object object;
    object.emplace("action", toValidUtf8(step.action));
    object.emplace("enabled", step.enabled);
    object.emplace("values", std::move(values));
    return object;
}

json::value presetToJson(const Preset& preset) {
    json::array steps;
    for (const PresetStep& step : preset.steps) {
        steps.push_back(stepToJson(step));
    }
    json::object object;
    object.emplace("id", uuidText(preset.id));
    object.emplace("name", toValidUtf8(preset.name));
    object.emplace("lastUsed", secondsOf(preset.lastUsed));
    object.emplace("steps", std::move(steps));
    return object;
}

}  // namespace

Presets Presets::fromJson(const std::string& text) {
    Presets presets;
    boost::system::error_code ec;
    const json::value document = parseJsonExactly(text, ec);
    if (ec || !document.is_array()) {
        return presets;
    }
    for (const json::value& element : document.get_array()) {
        if (auto preset = presetFromJson(element)) {
            presets.items.push_back(std::move(*preset));
        }
    }
    return presets;
}

std::string Presets::toJson() const {
    json::array document;
    for (const Preset& preset : items) {
        document.push_back(presetToJson(preset));
    }
    return json::serialize(document);
}

boost::uuids::uuid Presets::add(std::string name, std::vector<PresetStep> steps) {
    Preset preset;
    preset.id = newId();
    preset.name = std::move(name);
    preset.steps = std::move(steps);
    preset.lastUsed = system_clock::now();
    items.push_back(std::move(preset));
    return items.back().id;
}

std::optional<boost::uuids::uuid> Presets::duplicate(const boost::uuids::uuid& id) {
    const Preset* original = find(id);
    if (!original) {
        return std::nullopt;
    }
    Preset copy;
    copy.id = newId();
    copy.name = original->name + " copy";
    copy.steps = original->steps;
    copy.lastUsed = system_clock::now();
    items.push_back(std::move(copy));
    return items.back().id;
}

Preset* Presets::find(const boost::uuids::uuid& id) {
    const auto it = std::find_if(items.begin(), items.end(), [&id](const Preset& p) { return p.id == id; });
    return it == items.end() ? nullptr : &*it;
}

void Presets::rename(const boost::uuids::uuid& id, std::string name) {
    if (name.empty()) {
        return;
    }
    if (Preset* preset = find(id)) {
        preset->name = std::move(name);
    }
}

void Presets::markUsed(const boost::uuids::uuid& id) {
    if (Preset* preset = find(id)) {
        preset->lastUsed = system_clock::now();
    }
}

void Presets::replaceSteps(const boost::uuids::uuid& id, std::vector<PresetStep> steps) {
    if (Preset* preset = find(id)) {
        preset->steps = std::move(steps);
        preset->lastUsed = system_clock::now();
    }
}

void Presets::remove(const boost::uuids::uuid& id) {
    std::erase_if(items, [&id](const Preset& p) { return p.id == id; });
}

std::string formatRelativeAge(system_clock::time_point then, system_clock::time_point now) {
    std::int64_t seconds = 0;
    system_clock::duration::rep ticks = 0;
    if (!__builtin_sub_overflow(now.time_since_epoch().count(), then.time_since_epoch().count(), &ticks)) {
        seconds = std::chrono::duration_cast<Seconds>(system_clock::duration{ticks}).count();
    } else {
        // Times that far apart differ by centuries; whole seconds are exact enough and cannot overflow.
        seconds = secondsOf(now) - secondsOf(then);
    }
    if (seconds < 60) {
        return "just now";
    }
    const std::int64_t hours = seconds / 3600;
    if (hours < 1) {
        return fmt::format("{}m ago", seconds / 60);
    }
    if (hours < 24) {
        return fmt::format("{}h ago", hours);
    }
    if (hours < 168) {
        return fmt::format("{}d ago", hours / 24);
    }
    return fmt::format("{}w ago", hours / 168);
}

std::vector<PresetStep> toPresetSteps(const std::vector<PipelineStep>& steps) {
    std::vector<PresetStep> out;
    out.reserve(steps.size());
    for (const PipelineStep& step : steps) {
        out.push_back(PresetStep{step.meta.name, step.values, step.enabled});
    }
    return out;
}

}  // namespace pelmor::casabel

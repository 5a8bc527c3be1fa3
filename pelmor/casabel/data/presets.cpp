/*
 * Reads presets from JSON text, edits them and writes them back so that what cannot be read
 * survives as its original text. Reading goes down from the document to preset, step and parameter
 * value, and a part that does not fit is stored as KeptJson beside the parts that were read.
 * Writing goes the same way, copying kept text in among the serialised values. Edits note the
 * preset's id in touched, by which mergedOnto chooses between this list and a stored one. An edit
 * that renews the time or the steps must also forget kept text of that name, or the old text would
 * be written instead.
 */
#include "pelmor/casabel/data/presets.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include <boost/json.hpp>
#include <boost/uuid/random_generator.hpp>
#include <fmt/format.h>

#include "pelmor/casabel/data/exactJsonParser.hpp"
#include "pelmor/casabel/data/jsonSpans.hpp"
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

// Seconds outside the clock's range cannot be held; such a value is kept like any other
// unusable one, and the preset reads as used at the epoch.
std::optional<system_clock::time_point> timeFromSeconds(std::int64_t seconds) {
    using Rep = system_clock::duration::rep;
    // Both limits are cut toward zero to whole seconds, so a value within them converts back to
    // the clock's own unit without overflow. With a nanosecond clock the upper one is 9223372036.
    constexpr auto maxSeconds = std::chrono::duration_cast<Seconds>(system_clock::duration::max()).count();
    constexpr auto minSeconds = std::chrono::duration_cast<Seconds>(system_clock::duration::min()).count();
    static_assert(std::is_same_v<Rep, std::int64_t> || sizeof(Rep) >= sizeof(std::int64_t));
    if (seconds > maxSeconds || seconds < minSeconds) {
        return std::nullopt;
    }
    return system_clock::time_point{std::chrono::duration_cast<system_clock::duration>(Seconds{seconds})};
}

// The fraction of a second is lost here, so a time after the epoch can read back up to a second
// earlier than it was.
std::int64_t secondsOf(system_clock::time_point time) {
    return std::chrono::duration_cast<Seconds>(time.time_since_epoch()).count();
}

// A value a parameter can hold; numbers that do not fit 32 bits are not among them.
std::optional<pelmor::image::ParamValue> jsonToParamValue(const json::value& value) {
    // 2147483647 is read as an integer; 2147483648 gives nullopt rather than a wrapped or rounded
    // number, and stepFromJson then keeps its text.
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    switch (value.kind()) {
        case json::kind::bool_:
            return value.get_bool();
        case json::kind::int64:
            if (value.get_int64() < kMin || value.get_int64() > kMax) {
                return std::nullopt;
            }
            return static_cast<std::int32_t>(value.get_int64());
        case json::kind::uint64:
            if (value.get_uint64() > static_cast<std::uint64_t>(kMax)) {
                return std::nullopt;
            }
            return static_cast<std::int32_t>(value.get_uint64());
        case json::kind::double_:
            return value.get_double();
        case json::kind::string:
            return std::string(value.get_string());
        default:
            return std::nullopt;
    }
}

// A part of valid JSON text read on its own.
json::value parsePart(std::string_view text) {
    boost::system::error_code ec;
    json::value value = parseJsonExactly(text, ec);
    // A failed parse becomes null, a kind the callers refuse, so it takes the same way as a value
    // of the wrong type.
    return ec ? json::value() : value;
}

KeptJson keptMember(const JsonMemberSpan& member, std::string name, bool repeated) {
    // Key and value are views of the same text, so one copy from the key's first byte to the
    // value's last also holds the colon and the white space between them. Members need no
    // position, since they are written behind the ones that were read.
    const char* end = member.value.data() + member.value.size();
    return KeptJson{std::move(name), std::string(member.key.data(), end), 0, repeated};
}

// The position is the number of elements read before this one; Writer::elements puts the text back
// by it.
KeptJson keptElement(std::string_view element, std::size_t position) {
    return KeptJson{{}, std::string(element), position};
}

// The members of an object with their keys read; a key met a second time is not read again.
struct Member {
    // Points into the text given to membersOf, so a Member must not outlive it.
    JsonMemberSpan span;
    std::string name;
    bool repeated = false;
};

std::vector<Member> membersOf(std::string_view object) {
    std::vector<Member> members;
    std::set<std::string> seen;
    for (const JsonMemberSpan& span : jsonObjectMembers(object)) {
        const json::value key = parsePart(span.key);
        std::string name = key.is_string() ? std::string(key.get_string()) : std::string();
        const bool repeated = !seen.insert(name).second;
        members.push_back(Member{span, std::move(name), repeated});
    }
    return members;
}

bool isObject(std::string_view text) { return !text.empty() && text.front() == '{'; }
bool isArray(std::string_view text) { return !text.empty() && text.front() == '['; }

// A step needs an action that is a string. Without one nothing of it is used, and the caller keeps
// the whole element as text.
std::optional<PresetStep> stepFromJson(std::string_view text) {
    if (!isObject(text)) {
        return std::nullopt;
    }
    const std::vector<Member> members = membersOf(text);
    const auto action = std::find_if(members.begin(), members.end(), [](const Member& m) {
        // Just the first occurrence counts: {"action":1,"action":"x"} is no step, although the
        // second one would fit.
        return !m.repeated && m.name == "action" && !m.span.value.empty() && m.span.value.front() == '"';
    });
    if (action == members.end()) {
        return std::nullopt;
    }
    PresetStep step;
    step.action = std::string(parsePart(action->span.value).get_string());
    for (const Member& member : members) {
        const std::string_view value = member.span.value;
        // Compared by address and not by name, so a repeated "action" is not passed over here but
        // reaches the kept members.
        if (&member == &*action) {
            continue;
        }
        if (!member.repeated && member.name == "enabled" && (value == "true" || value == "false")) {
            step.enabled = value == "true";
        } else if (!member.repeated && member.name == "values" && isObject(value)) {
            for (const Member& entry : membersOf(value)) {
                std::optional<pelmor::image::ParamValue> param;
                if (!entry.repeated) {
                    param = jsonToParamValue(parsePart(entry.span.value));
                }
                if (param) {
                    step.values.insert_or_assign(entry.name, std::move(*param));
                } else {
                    // A repeat, a null, a nested value or a number such as 3000000000 ends up here
                    // and is written back behind the values that were read.
                    step.keptValues.push_back(keptMember(entry.span, entry.name, entry.repeated));
                }
            }
        } else {
            step.keptMembers.push_back(keptMember(member.span, member.name, member.repeated));
        }
    }
    return step;
}

std::optional<std::int64_t> secondsFromJson(const json::value& value) {
    if (value.is_int64()) {
        return value.get_int64();
    }
    if (value.is_uint64() && value.get_uint64() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::int64_t>(value.get_uint64());
    }
    return std::nullopt;
}

// A preset needs an id that parses and a name that is a string; failing that, fromJson keeps the
// whole entry as text. Anything else that cannot be used costs no more than its own member or
// step.
std::optional<Preset> presetFromJson(std::string_view text) {
    if (!isObject(text)) {
        return std::nullopt;
    }
    const std::vector<Member> members = membersOf(text);
    // The pointers it returns lead into members, which must therefore stay unchanged while id and
    // name are in use.
    auto first = [&members](const char* name) {
        const auto it = std::find_if(members.begin(), members.end(),
                                     [name](const Member& m) { return !m.repeated && m.name == name; });
        return it == members.end() ? nullptr : &*it;
    };
    const Member* id = first("id");
    const Member* name = first("name");
    if (!id || !name) {
        return std::nullopt;
    }
    const json::value idValue = parsePart(id->span.value);
    const json::value nameValue = parsePart(name->span.value);
    if (!idValue.is_string() || !nameValue.is_string()) {
        return std::nullopt;
    }
    const auto parsedId = parseUuid(std::string_view(idValue.get_string()));
    if (!parsedId) {
        return std::nullopt;
    }
    Preset preset;
    preset.id = *parsedId;
    preset.name = std::string(nameValue.get_string());
    for (const Member& member : members) {
        if (&member == id || &member == name) {
            continue;
        }
        const std::string_view value = member.span.value;
        if (!member.repeated && member.name == "lastUsed") {
            const auto seconds = secondsFromJson(parsePart(value));
            // A time that cannot be held does not reach the continue; it falls through to the kept
            // members below and lastUsed stays as it was.
            if (const auto time = seconds ? timeFromSeconds(*seconds) : std::nullopt) {
                preset.lastUsed = *time;
                continue;
            }
        } else if (!member.repeated && member.name == "steps" && isArray(value)) {
            for (const std::string_view element : jsonArrayElements(value)) {
                if (auto step = stepFromJson(element)) {
                    preset.steps.push_back(std::move(*step));
                } else {
                    // With steps A, bad, B the bad one gets position 1, which puts it between A
                    // and B again when written.
                    preset.keptSteps.push_back(keptElement(element, preset.steps.size()));
                }
            }
            continue;
        }
        // Reached by unknown names, by repeats, and by a "lastUsed" or "steps" whose value could
        // not be used.
        preset.keptMembers.push_back(keptMember(member.span, member.name, member.repeated));
    }
    return preset;
}

// Whether the member that is read under this name stands in the kept text: its first occurrence
// could not be read. A repeat behind a read occurrence does not stand for it, or the repeat would
// come back in place of what the program read and changed.
bool keeps(const std::vector<KeptJson>& kept, std::string_view name) {
    return std::any_of(kept.begin(), kept.end(), [name](const KeptJson& k) { return !k.repeated && k.name == name; });
}

// Writes JSON text piece by piece: values this program makes are serialised, kept ones copied.
class Writer {
public:
    void open(char bracket) {
        out_ += bracket;
        // One flag serves all levels. Opening clears the need for a comma, and closing sets it
        // again, because the container just closed is itself an item of the one around it.
        first_ = true;
    }
    void close(char bracket) {
        out_ += bracket;
        first_ = false;
    }
    // Starts a member or an element, with the comma it needs.
    Writer& next() {
        if (!first_) {
            out_ += ',';
        }
        first_ = false;
        return *this;
    }
    Writer& key(std::string_view name) {
        out_ += json::serialize(json::string(name));
        out_ += ':';
        return *this;
    }
    Writer& value(const json::value& value) {
        out_ += json::serialize(value);
        return *this;
    }
    Writer& raw(std::string_view text) {
        out_ += text;
        return *this;
    }
    void kept(const KeptJson& part) { next().raw(part.text); }
    // The elements `write` writes, with the kept ones at their places among them.
    template <class Items, class Write>
    void elements(const Items& items, const std::vector<KeptJson>& kept, Write&& write) {
        open('[');
        // Runs one step past the last item, so that kept parts behind it are written too. With two
        // items and kept positions 0, 2 and 5 the order is kept 0, item 0, item 1, kept 2, kept 5:
        // a position beyond the end goes to the end.
        for (std::size_t i = 0; i <= items.size(); ++i) {
            for (const KeptJson& part : kept) {
                if (part.position == i || (i == items.size() && part.position > i)) {
                    this->kept(part);
                }
            }
            if (i < items.size()) {
                next();
                write(items[i]);
            }
        }
        close(']');
    }
    std::string take() { return std::move(out_); }

private:
    std::string out_;
    bool first_ = true;
};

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
                    // Read back, the null is no parameter value and so lands among the step's kept
                    // values.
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

void writeStep(Writer& out, const PresetStep& step) {
    out.open('{');
    out.next().key("action").value(json::string(toValidUtf8(step.action)));
    // A kept first "enabled" stands for the member, and writing both would give the object the
    // same key twice. "values" below follows the same rule.
    if (!keeps(step.keptMembers, "enabled")) {
        out.next().key("enabled").value(step.enabled);
    }
    if (!keeps(step.keptMembers, "values")) {
        out.next().key("values").open('{');
        for (const auto& [name, value] : step.values) {
            out.next().key(toValidUtf8(name)).value(paramValueToJson(value));
        }
        for (const KeptJson& value : step.keptValues) {
            out.kept(value);
        }
        out.close('}');
    }
    for (const KeptJson& member : step.keptMembers) {
        out.kept(member);
    }
    out.close('}');
}

// The members that were read come first and the kept ones last, so their order can differ from the
// text that was read. This also leaves a kept repeat of "id" or "name" behind the real one, where
// the next read again takes it for the repeat. Those two are written without asking keeps(), since
// a preset without them is never read.
void writePreset(Writer& out, const Preset& preset) {
    out.open('{');
    out.next().key("id").value(json::string(uuidText(preset.id)));
    out.next().key("name").value(json::string(toValidUtf8(preset.name)));
    if (!keeps(preset.keptMembers, "lastUsed")) {
        out.next().key("lastUsed").value(secondsOf(preset.lastUsed));
    }
    if (!keeps(preset.keptMembers, "steps")) {
        out.next().key("steps").elements(preset.steps, preset.keptSteps,
                                         [&out](const PresetStep& step) { writeStep(out, step); });
    }
    for (const KeptJson& member : preset.keptMembers) {
        out.kept(member);
    }
    out.close('}');
}

// Unlike keeps(), this takes the repeats as well, so nothing of the old member is left beside the
// new value.
void forgetKept(std::vector<KeptJson>& kept, std::string_view name) {
    std::erase_if(kept, [name](const KeptJson& k) { return k.name == name; });
}

}  // namespace

Presets Presets::fromJson(const std::string& text) {
    Presets presets;
    boost::system::error_code ec;
    // Checks the text as a whole, because jsonArrayElements relies on valid JSON. The parsed
    // document is not used further: the presets are read from spans of the text, which still have
    // the original bytes. Text that fails gives an empty list.
    const json::value document = parseJsonExactly(text, ec);
    if (ec || !document.is_array()) {
        return presets;
    }
    for (const std::string_view element : jsonArrayElements(text)) {
        if (auto preset = presetFromJson(element)) {
            presets.items.push_back(std::move(*preset));
        } else {
            presets.keptEntries.push_back(keptElement(element, presets.items.size()));
        }
    }
    return presets;
}

std::string Presets::toJson() const {
    Writer out;
    out.elements(items, keptEntries, [&out](const Preset& preset) { writePreset(out, preset); });
    return out.take();
}

// Takes touched presets from this list and the others from the stored one, in stored order, with
// touched ones that are not stored at the end. With A, B, C stored, and here A renamed, B removed
// and D added, the result is the renamed A, C, D. An untouched preset that is here but no longer
// stored is left out.
Presets Presets::mergedOnto(const Presets& stored) const {
    Presets merged;
    std::vector<std::size_t> newPositions;  // per stored preset, where its place went
    std::set<boost::uuids::uuid> placed;
    auto placeMine = [&](const boost::uuids::uuid& id) {
        // Places an id once, even if the stored list has it twice or the second loop meets it
        // again. A removed preset is in touched but not in items, so nothing is copied and it
        // disappears.
        if (!placed.insert(id).second) {
            return;
        }
        for (const Preset& mine : items) {
            if (mine.id == id) {
                merged.items.push_back(mine);
            }
        }
    };
    for (const Preset& theirs : stored.items) {
        newPositions.push_back(merged.items.size());
        if (touched.contains(theirs.id)) {
            placeMine(theirs.id);
        } else {
            merged.items.push_back(theirs);
        }
    }
    // A kept entry may stand behind the last preset, so there is one more position than there are
    // stored presets.
    newPositions.push_back(merged.items.size());
    for (const Preset& mine : items) {
        if (touched.contains(mine.id)) {
            placeMine(mine.id);
        }
    }
    merged.keptEntries = stored.keptEntries;
    for (KeptJson& entry : merged.keptEntries) {
        // In the example above, where B was removed, the new positions are 0, 1, 1, 2: an entry
        // that stood before C at 2 moves to 1 and still stands before C.
        entry.position = newPositions[std::min(entry.position, stored.items.size())];
    }
    return merged;
}

boost::uuids::uuid Presets::add(std::string name, std::vector<PresetStep> steps) {
    Preset preset;
    preset.id = newId();
    preset.name = std::move(name);
    preset.steps = std::move(steps);
    preset.lastUsed = system_clock::now();
    items.push_back(std::move(preset));
    // Without this mark mergedOnto would leave the new preset out.
    touched.insert(items.back().id);
    return items.back().id;
}

std::optional<boost::uuids::uuid> Presets::duplicate(const boost::uuids::uuid& id) {
    const Preset* original = find(id);
    if (!original) {
        return std::nullopt;
    }
    // The copy is finished before it is added, since push_back may move the items and leave
    // original pointing nowhere.
    Preset copy;
    copy.id = newId();
    copy.name = original->name + " copy";
    copy.steps = original->steps;
    copy.keptMembers = original->keptMembers;
    copy.keptSteps = original->keptSteps;
    // A kept "lastUsed" would be written in place of the time set on the next line.
    forgetKept(copy.keptMembers, "lastUsed");
    copy.lastUsed = system_clock::now();
    items.push_back(std::move(copy));
    touched.insert(items.back().id);
    return items.back().id;
}

// Gives the first match. The pointer holds until items is next added to or erased from.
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
        touched.insert(id);
    }
}

void Presets::markUsed(const boost::uuids::uuid& id) {
    if (Preset* preset = find(id)) {
        preset->lastUsed = system_clock::now();
        forgetKept(preset->keptMembers, "lastUsed");
        touched.insert(id);
    }
}

void Presets::replaceSteps(const boost::uuids::uuid& id, std::vector<PresetStep> steps) {
    if (Preset* preset = find(id)) {
        preset->steps = std::move(steps);
        // The kept steps have positions among the old steps, which mean nothing in the new list.
        preset->keptSteps.clear();
        forgetKept(preset->keptMembers, "steps");
        preset->lastUsed = system_clock::now();
        forgetKept(preset->keptMembers, "lastUsed");
        touched.insert(id);
    }
}

void Presets::remove(const boost::uuids::uuid& id) {
    // The id is marked just when something was erased; an id in touched without a preset is what
    // makes mergedOnto drop the stored one.
    if (std::erase_if(items, [&id](const Preset& p) { return p.id == id; }) > 0) {
        touched.insert(id);
    }
}

std::string formatRelativeAge(system_clock::time_point then, system_clock::time_point now) {
    std::int64_t seconds = 0;
    system_clock::duration::rep ticks = 0;
    // The builtin returns true on overflow, which a plain subtraction of signed counts would leave
    // undefined.
    if (!__builtin_sub_overflow(now.time_since_epoch().count(), then.time_since_epoch().count(), &ticks)) {
        seconds = std::chrono::duration_cast<Seconds>(system_clock::duration{ticks}).count();
    } else {
        // Times that far apart differ by centuries; whole seconds are exact enough and cannot overflow.
        seconds = secondsOf(now) - secondsOf(then);
    }
    // A time in the future gives a negative difference and also reads as just now.
    if (seconds < 60) {
        return "just now";
    }
    // Each unit is cut down, not rounded: 3599 seconds are 59m, 3600 are 1h, 47 hours are 1d, and
    // 167 hours are still 6d. From 168 hours on it stays with weeks, so 400 days are 57w.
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

// Of the meta just the name is taken over, as the preset's action. Steps made here carry no kept
// text, so what an earlier read kept inside a step does not come along.
std::vector<PresetStep> toPresetSteps(const std::vector<PipelineStep>& steps) {
    std::vector<PresetStep> out;
    out.reserve(steps.size());
    for (const PipelineStep& step : steps) {
        out.push_back(PresetStep{step.meta.name, step.values, step.enabled});
    }
    return out;
}

}  // namespace pelmor::casabel

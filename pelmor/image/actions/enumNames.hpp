#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmor::image {

// An engine enumeration offered as a parameter keeps one table of names in value order; the
// names are the option texts, the values stored in parameter maps and presets, and the texts of
// log lines. An enumeration joins by declaring, in this namespace,
//   std::span<const std::string_view> nameTable(Enum);
// which the typed overloads below find by argument-dependent lookup.
using NameTable = std::span<const std::string_view>;

inline std::vector<std::string> enumNames(NameTable table) {
    return {table.begin(), table.end()};
}

// Exact, case-sensitive match.
inline std::optional<std::int32_t> enumFromName(NameTable table, std::string_view name) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i] == name) {
            return static_cast<std::int32_t>(i);
        }
    }
    return std::nullopt;
}

// Empty for a value outside the table.
inline std::string_view enumName(NameTable table, std::int32_t value) {
    if (value < 0 || static_cast<std::size_t>(value) >= table.size()) {
        return {};
    }
    return table[static_cast<std::size_t>(value)];
}

template <class E>
concept NamedEnum = requires(E value) {
    { nameTable(value) } -> std::convertible_to<NameTable>;
};

template <NamedEnum E>
std::vector<std::string> enumNames() {
    return enumNames(nameTable(E{}));
}

template <NamedEnum E>
std::optional<E> enumFromName(std::string_view name) {
    if (auto value = enumFromName(nameTable(E{}), name)) {
        return static_cast<E>(*value);
    }
    return std::nullopt;
}

template <NamedEnum E>
std::string_view enumName(E value) {
    return enumName(nameTable(value), static_cast<std::int32_t>(value));
}

}  // namespace pelmor::image

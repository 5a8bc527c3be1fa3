#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <boost/uuid/uuid.hpp>

namespace pelmor::casabel {

// A stored identifier that cannot be read: "Invalid UUID string at position N: text".
class InvalidUuid : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the 36-character form (hexadecimal digits in groups of 8, 4, 4, 4 and 12 joined by
// hyphens, either letter case) and nothing else.
std::optional<boost::uuids::uuid> parseUuid(std::string_view text);

// As parseUuid, throwing InvalidUuid on text it rejects.
boost::uuids::uuid parseUuidOrThrow(std::string_view text);

// The 36-character lower-case form.
std::string uuidText(const boost::uuids::uuid& id);

}  // namespace pelmor::casabel

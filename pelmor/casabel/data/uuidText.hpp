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

// Reads what the UUID library's string parser reads: 32 hexadecimal digits of either letter case,
// with hyphens after digits 8, 12, 16 and 20 or with none, optionally inside braces.
std::optional<boost::uuids::uuid> parseUuid(std::string_view text);

// As parseUuid, throwing InvalidUuid on text it rejects.
boost::uuids::uuid parseUuidOrThrow(std::string_view text);

// The 36-character lower-case form.
std::string uuidText(const boost::uuids::uuid& id);

}  // namespace pelmor::casabel

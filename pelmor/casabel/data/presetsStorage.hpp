#pragma once

#include <expected>
#include <optional>
#include <string>
#include <system_error>

#include <boost/uuid/uuid.hpp>

#include "pelmor/casabel/data/presets.hpp"
#include "pelmor/casabel/data/settingsStore.hpp"

namespace pelmor::casabel {

// False for stored text that is not JSON at all (blank text holds nothing and counts as readable):
// the reader turns such a document into an empty list, and writing that back would lose every
// preset in it.
bool isReadablePresetsDocument(const std::string& text);

// Writes the presets document, then the active preset. Refuses with StoredPresetsUnreadable,
// writing nothing, while the stored document cannot be read, unless the user chose to replace it.
std::expected<void, std::error_code> savePresets(SettingsStore& store, const Presets& presets,
                                                 const std::optional<boost::uuids::uuid>& activeId,
                                                 bool replaceUnreadable = false);

}  // namespace pelmor::casabel

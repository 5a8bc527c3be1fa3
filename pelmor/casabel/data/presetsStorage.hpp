#pragma once

#include <expected>
#include <optional>
#include <string>
#include <system_error>

#include <boost/uuid/uuid.hpp>

#include "pelmor/casabel/data/presets.hpp"
#include "pelmor/casabel/data/settingsStore.hpp"

namespace pelmor::casabel {

// False for stored text that is not a JSON array (blank text holds nothing and counts as
// readable): the reader turns such a document into an empty list, and writing that back would lose
// whatever it holds.
bool isReadablePresetsDocument(const std::string& text);

// Writes the presets document, then the active preset, in one transaction: the stored document is
// read again first and `presets` merged onto it (Presets::mergedOnto), so that presets another
// instance saved meanwhile are kept; `presets` becomes the merged list. Refuses with
// StoredPresetsUnreadable, writing nothing, while the stored document cannot be read, unless the
// user chose to replace it. A failing store throws, leaving `presets` as it was.
std::expected<void, std::error_code> savePresets(SettingsStore& store, Presets& presets,
                                                 const std::optional<boost::uuids::uuid>& activeId,
                                                 bool replaceUnreadable = false);

}  // namespace pelmor::casabel

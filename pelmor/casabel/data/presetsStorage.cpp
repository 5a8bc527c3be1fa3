/*
 * Saves the presets over a stored document that another instance may have changed. The readability
 * check, the merge and the new text are made inside the callback of SettingsStore::updatePresets,
 * which runs on the store's worker while the caller waits. The caller's list is replaced only
 * after that write has succeeded.
 */
#include "pelmor/casabel/data/presetsStorage.hpp"

#include <algorithm>
#include <cctype>

#include <boost/json/parse.hpp>

#include "pelmor/casabel/data/frontEndError.hpp"

namespace pelmor::casabel {

bool isReadablePresetsDocument(const std::string& text) {
    if (std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; })) {
        return true;
    }
    boost::system::error_code ec;
    const boost::json::value document = boost::json::parse(text, ec);
    return !ec && document.is_array();
}

std::expected<void, std::error_code> savePresets(SettingsStore& store, Presets& presets,
                                                 const std::optional<boost::uuids::uuid>& activeId,
                                                 bool replaceUnreadable) {
    bool refused = false;
    std::optional<Presets> merged;
    store.updatePresets(
        [&](const std::string& stored) -> std::optional<std::string> {
            if (isReadablePresetsDocument(stored)) {
                merged = presets.mergedOnto(Presets::fromJson(stored));
            } else if (replaceUnreadable) {
                merged = presets;
            } else {
                refused = true;
                return std::nullopt;
            }
            return merged->toJson();
        },
        activeId);
    // A refusal leaves merged empty, so this return has to come before merged is dereferenced.
    if (refused) {
        return std::unexpected(make_error_code(FrontEndError::StoredPresetsUnreadable));
    }
    // These identifiers are stored now; if they stayed marked, the next save would override newer
    // versions from another instance.
    merged->touched.clear();
    presets = std::move(*merged);
    return {};
}

}  // namespace pelmor::casabel

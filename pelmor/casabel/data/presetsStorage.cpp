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
    boost::json::parse(text, ec);
    return !ec;
}

std::expected<void, std::error_code> savePresets(SettingsStore& store, const Presets& presets,
                                                 const std::optional<boost::uuids::uuid>& activeId,
                                                 bool replaceUnreadable) {
    if (!replaceUnreadable && !isReadablePresetsDocument(store.presetsJson())) {
        return std::unexpected(make_error_code(FrontEndError::StoredPresetsUnreadable));
    }
    store.setPresetsJson(presets.toJson());
    store.setActivePresetId(activeId);
    return {};
}

}  // namespace pelmor::casabel

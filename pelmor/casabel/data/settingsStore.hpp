#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/uuid/uuid.hpp>

// Header-only enumerations: the store links neither the engine nor the toolkit.
#include "pelmor/image/conflictPolicy.hpp"
#include "vistral/ui/colorMode.hpp"

namespace pelmor::casabel {

// The program's persistent settings: text values under text keys in the "settings" table of one
// SQLite file. Every access runs on the store's own worker thread while the caller waits, so any
// thread but that worker may call it. Errors arrive as exceptions on the caller's thread.
class SettingsStore {
public:
    explicit SettingsStore(const std::filesystem::path& path);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    std::optional<std::string> getString(const std::string& key);
    std::optional<bool> getBool(const std::string& key);
    std::optional<int> getInt(const std::string& key);
    void setString(const std::string& key, const std::string& value);
    void setBool(const std::string& key, bool flag);
    void setInt(const std::string& key, int number);

    std::optional<vistral::ui::ColorMode> colorMode();
    void setColorMode(vistral::ui::ColorMode mode);
    pelmor::image::ConflictPolicy conflictPolicy();
    void setConflictPolicy(pelmor::image::ConflictPolicy policy);
    std::string filenamePattern();
    void setFilenamePattern(const std::string& pattern);
    std::string presetsJson();
    void setPresetsJson(const std::string& json);
    std::optional<boost::uuids::uuid> activePresetId();
    void setActivePresetId(std::optional<boost::uuids::uuid> id);
    // Reads the presets document and, in the same transaction, writes what `merge` makes of it
    // (the stored text, "[]" when missing) together with the active preset, so that another
    // instance's write cannot fall in between. Writes nothing when `merge` gives nothing. `merge`
    // runs on the store's worker and must not call the store.
    void updatePresets(const std::function<std::optional<std::string>(const std::string& stored)>& merge,
                       std::optional<boost::uuids::uuid> activeId);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pelmor::casabel

#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace pelmor::casabel {

// The "settings" table of one SQLite file: ("key" TEXT primary key, "value" TEXT), both not null.
// Every operation opens the file, runs its statements and closes it again; failures throw
// std::system_error in the SQLite category with SQLite's message. One thread at a time.
class SettingsTable {
public:
    explicit SettingsTable(std::filesystem::path path);

    // Creates the table when it is missing; rebuilds one whose columns differ, keeping its rows.
    void syncSchema();

    std::optional<std::string> get(const std::string& key);
    void replace(const std::string& key, const std::string& value);

private:
    std::filesystem::path path_;
};

}  // namespace pelmor::casabel

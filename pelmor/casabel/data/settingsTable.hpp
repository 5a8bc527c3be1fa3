#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pelmor::casabel {

// The "settings" table of one SQLite file: ("key" TEXT primary key, "value" TEXT), both not null.
// Every operation opens the file, runs its statements and closes it again; failures throw
// std::system_error in the SQLite category with SQLite's message. A connection waits a few seconds
// for a lock another one holds before it gives up. The file is created readable by its owner only:
// it holds the user's paths. One thread at a time.
class SettingsTable {
public:
    explicit SettingsTable(std::filesystem::path path);

    // Creates the table when it is missing; rebuilds one whose columns differ, keeping its rows.
    // A file with damaged pages fails here, before any value is read from it.
    void syncSchema();

    std::optional<std::string> get(const std::string& key);
    void replace(const std::string& key, const std::string& value);

    // The rows to write for the value read under one key.
    using Rows = std::vector<std::pair<std::string, std::string>>;
    using Change = std::function<Rows(const std::optional<std::string>& value)>;
    // Reads `key` and writes the rows `change` makes of its value in one transaction that holds the
    // write lock from before the read, so that no other connection writes in between. An exception
    // of `change` rolls the transaction back and is rethrown.
    void update(const std::string& key, const Change& change);

private:
    std::filesystem::path path_;
};

}  // namespace pelmor::casabel

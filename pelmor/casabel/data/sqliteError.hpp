#pragma once

#include <system_error>

struct sqlite3;

namespace pelmor::casabel {

// SQLite's result codes as error codes; the message is SQLite's text for the code.
const std::error_category& sqliteCategory();

// The connection's current error, with SQLite's message for it.
[[noreturn]] void throwSqliteError(sqlite3* db, int resultCode);

}  // namespace pelmor::casabel

#pragma once

#include <system_error>

struct sqlite3;

namespace pelmor::casabel {

// SQLite's result codes as error codes; the message is SQLite's text for the code.
const std::error_category& sqliteCategory();

// The connection's current error; its text names SQLite's message once, and the code's text.
[[noreturn]] void throwSqliteError(sqlite3* db, int resultCode);

}  // namespace pelmor::casabel

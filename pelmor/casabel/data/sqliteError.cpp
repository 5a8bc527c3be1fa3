#include "pelmor/casabel/data/sqliteError.hpp"

#include <string>

#include <sqlite3.h>

namespace pelmor::casabel {

namespace {

class SqliteCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "SQLite error"; }
    std::string message(int code) const override { return sqlite3_errstr(code); }
};

}  // namespace

const std::error_category& sqliteCategory() {
    static const SqliteCategory category;
    return category;
}

void throwSqliteError(sqlite3* db, int resultCode) {
    const int code = db ? sqlite3_extended_errcode(db) : resultCode;
    const std::error_code error(code, sqliteCategory());
    // The code's own text ends what(): SQLite's message is put before it only when it says more.
    const std::string message = db ? sqlite3_errmsg(db) : std::string();
    if (message.empty() || message == error.message()) throw std::system_error(error);
    throw std::system_error(error, message);
}

}  // namespace pelmor::casabel

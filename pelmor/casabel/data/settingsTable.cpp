/*
 * Reads and writes the settings rows through short-lived SQLite connections. Each operation opens
 * its own connection, prepares statements with bound values, and lets the owning wrappers finalize
 * and close them, also when an exception passes through. syncSchema has to run before the other
 * operations on a new file, because it creates the table they query. Writes that depend on a value
 * read earlier go through inWriteTransaction, which commits when the work returns and rolls back
 * when it throws.
 */
#include "pelmor/casabel/data/settingsTable.hpp"

#include <algorithm>
#include <cctype>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include "pelmor/casabel/data/sqliteError.hpp"
#include "trellin/common/privateFile.hpp"

namespace pelmor::casabel {

namespace {

// Only these fixed texts are ever part of SQL; keys and values are bound.
constexpr const char* kCreateTable =
    R"(CREATE TABLE "settings" ("key" TEXT PRIMARY KEY NOT NULL, "value" TEXT NOT NULL))";
// The columns must match kCreateTable, because rebuild renames this table into its place.
constexpr const char* kCreateBackup =
    R"(CREATE TABLE "settings_backup" ("key" TEXT PRIMARY KEY NOT NULL, "value" TEXT NOT NULL))";

// SQLite compares identifiers without regard to ASCII letter case: "kEy" is the "key" column.
bool sameName(const std::string& a, const std::string& b) {
    // The four-iterator form also compares lengths, so "key" does not match "keys".
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

// One column as SQLite reports it. primaryKey is the column's position within the primary key
// counted from 1, or 0 when it is not part of it.
struct ColumnInfo {
    std::string name;
    std::string type;
    bool notNull = false;
    bool hasDefault = false;
    int primaryKey = 0;

    bool operator==(const ColumnInfo& other) const {
        // The type is compared exactly because tableColumns has already put it in upper case.
        return sameName(name, other.name) && type == other.type && notNull == other.notNull &&
               hasDefault == other.hasDefault && primaryKey == other.primaryKey;
    }
};

// Has to agree with kCreateTable, or syncSchema would rebuild the table at each start. The
// comparison depends on order too: a table with "value" before "key" counts as different.
const std::vector<ColumnInfo>& expectedColumns() {
    static const std::vector<ColumnInfo> columns{{"key", "TEXT", true, false, 1}, {"value", "TEXT", true, false, 0}};
    return columns;
}

struct ConnectionCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// One prepared statement, finalized with the object. It keeps a plain pointer to the connection
// for error reports, so the connection must outlive it.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        sqlite3_stmt* raw = nullptr;
        const int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
        statement_.reset(raw);
        if (rc != SQLITE_OK) {
            throwSqliteError(db, rc);
        }
    }

    // Parameter indexes start at 1, column indexes at 0. SQLITE_TRANSIENT makes SQLite copy the
    // text, so the argument may go away before step(); the explicit size keeps embedded null
    // characters.
    void bindText(int index, const std::string& text) {
        const int rc = sqlite3_bind_text64(statement_.get(), index, text.data(), text.size(), SQLITE_TRANSIENT,
                                           SQLITE_UTF8);
        if (rc != SQLITE_OK) {
            throwSqliteError(db_, rc);
        }
    }

    // True while a row is available.
    bool step() {
        const int rc = sqlite3_step(statement_.get());
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc != SQLITE_DONE) {
            throwSqliteError(db_, rc);
        }
        return false;
    }

    std::string columnText(int column) const {
        // The text is fetched before its size, because the fetch may convert the value to UTF-8
        // and so change the byte count. A null column gives an empty string.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_.get(), column));
        const int size = sqlite3_column_bytes(statement_.get(), column);
        return text ? std::string(text, static_cast<std::size_t>(size)) : std::string();
    }

    int columnInt(int column) const { return sqlite3_column_int(statement_.get(), column); }
    bool columnIsNull(int column) const { return sqlite3_column_type(statement_.get(), column) == SQLITE_NULL; }

private:
    sqlite3* db_;
    std::unique_ptr<sqlite3_stmt, StatementFinalizer> statement_;
};

// Long enough for another instance to finish its own short write.
constexpr int kBusyTimeoutMs = 5000;

Connection open(const std::filesystem::path& path) {
    trellin::createPrivateFile(path);  // SQLite would create it with the default permissions
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.string().c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite usually hands out a handle even when opening fails; taking it over first lets the
    // error be read from it and the handle be closed.
    Connection db(raw);
    if (rc != SQLITE_OK) {
        throwSqliteError(db.get(), rc);
    }
    sqlite3_extended_result_codes(db.get(), 1);
    // The timeout belongs to the connection, not to the file, so it is set again at each opening.
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    return db;
}

// Runs a single statement to its end and discards its rows. Text after the first statement would
// be ignored, since prepare compiles only that one.
void execute(sqlite3* db, const char* sql) {
    Statement statement(db, sql);
    while (statement.step()) {
    }
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// A missing table yields no rows, hence an empty list, which syncSchema takes as the sign to
// create it. In table_info's rows, column 0 is the running number and is skipped.
std::vector<ColumnInfo> tableColumns(sqlite3* db) {
    Statement statement(db, R"(PRAGMA table_info("settings"))");
    std::vector<ColumnInfo> columns;
    while (statement.step()) {
        ColumnInfo column;
        column.name = statement.columnText(1);
        column.type = upper(statement.columnText(2));
        column.notNull = statement.columnInt(3) != 0;
        column.hasDefault = !statement.columnIsNull(4);
        column.primaryKey = statement.columnInt(5);
        columns.push_back(std::move(column));
    }
    return columns;
}

// Runs `work` inside a transaction that takes the write lock at once.
template <class Work>
void inWriteTransaction(sqlite3* db, Work&& work) {
    // Stands outside the try block: when the lock cannot be had, there is no transaction to roll
    // back.
    execute(db, "BEGIN IMMEDIATE");
    try {
        work();
        // Inside the try block, so that a failing commit is rolled back as well.
        execute(db, "COMMIT");
    } catch (...) {
        // The result is ignored on purpose: a failing rollback must not replace the exception that
        // is on its way out.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Moves the rows into a table of the right shape, copying the columns both have. Runs in one
// transaction: when a row does not fit (a null key or value) nothing is changed and it throws.
void rebuild(sqlite3* db, const std::vector<ColumnInfo>& existing) {
    std::vector<std::string> common;
    for (const ColumnInfo& wanted : expectedColumns()) {
        if (std::any_of(existing.begin(), existing.end(),
                        [&](const ColumnInfo& c) { return sameName(c.name, wanted.name); })) {
            // Takes the expected spelling, not the existing one. A table with "KEY", "value" and
            // "extra" gives the list "key", "value", and the contents of "extra" are dropped.
            common.push_back("\"" + wanted.name + "\"");
        }
    }
    std::string columnList;
    for (const std::string& column : common) {
        columnList += (columnList.empty() ? "" : ", ") + column;
    }

    inWriteTransaction(db, [&] {
        execute(db, R"(DROP TABLE IF EXISTS "settings_backup")");
        execute(db, kCreateBackup);
        if (!columnList.empty()) {
            const std::string copy =
                "INSERT INTO \"settings_backup\" (" + columnList + ") SELECT " + columnList + " FROM \"settings\"";
            // Rows that break the new table's rules make this throw: a duplicate key from a table
            // without a primary key, or rows copied without a "value" column.
            execute(db, copy.c_str());
        }
        // The old table has to go first, as its name must be free for the rename.
        execute(db, R"(DROP TABLE "settings")");
        execute(db, R"(ALTER TABLE "settings_backup" RENAME TO "settings")");
    });
}

// Reads every page of the file: a damaged one fails the check as SQLite's corruption error.
void checkIntegrity(sqlite3* db) {
    Statement statement(db, "PRAGMA quick_check");
    // A sound file gives the single row "ok"; otherwise the rows describe problems, and the first
    // one is enough to fail.
    if (statement.step() && statement.columnText(0) != "ok") {
        throw std::system_error(std::error_code(SQLITE_CORRUPT, sqliteCategory()));
    }
}

// The key is the primary key, so at most one row matches. A missing row gives nullopt, a stored
// empty text an empty string.
std::optional<std::string> select(sqlite3* db, const std::string& key) {
    Statement statement(db, R"(SELECT "value" FROM "settings" WHERE "key" = ?)");
    statement.bindText(1, key);
    if (!statement.step()) {
        return std::nullopt;
    }
    return statement.columnText(0);
}

// REPLACE removes a row with the same key before inserting, so a key keeps a single row.
void replaceRow(sqlite3* db, const std::string& key, const std::string& value) {
    Statement statement(db, R"(REPLACE INTO "settings" ("key", "value") VALUES (?, ?))");
    statement.bindText(1, key);
    statement.bindText(2, value);
    while (statement.step()) {
    }
}

}  // namespace

SettingsTable::SettingsTable(std::filesystem::path path) : path_(std::move(path)) {}

void SettingsTable::syncSchema() {
    Connection db = open(path_);
    // Comes before the schema is touched, so that a damaged file is not rebuilt from what can
    // still be read.
    checkIntegrity(db.get());
    const std::vector<ColumnInfo> columns = tableColumns(db.get());
    if (columns.empty()) {
        execute(db.get(), kCreateTable);
    } else if (columns != expectedColumns()) {
        rebuild(db.get(), columns);
    }
}

std::optional<std::string> SettingsTable::get(const std::string& key) {
    Connection db = open(path_);
    return select(db.get(), key);
}

// Needs no explicit transaction: SQLite runs a lone statement in one of its own.
void SettingsTable::replace(const std::string& key, const std::string& value) {
    Connection db = open(path_);
    replaceRow(db.get(), key, value);
}

void SettingsTable::update(const std::string& key, const Change& change) {
    Connection db = open(path_);
    inWriteTransaction(db.get(), [&] {
        // The read and the change are complete before the first row is written, and an empty
        // result commits without writing.
        for (const auto& [rowKey, value] : change(select(db.get(), key))) {
            replaceRow(db.get(), rowKey, value);
        }
    });
}

}  // namespace pelmor::casabel

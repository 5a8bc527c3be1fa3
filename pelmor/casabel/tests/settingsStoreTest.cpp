/*
 * Checks a key-value settings store kept in an SQLite file: defaults, round trips, parsing of
 * stored text, locking between connections, permissions, damaged input and the rebuild of tables
 * with another shape. Many tests write through one object, close it at the end of a block, and
 * then look at the file through a new store or a raw SQLite connection that bypasses the store's
 * rules. The blocks matter, because what is read afterwards has come from the file and not from
 * the memory of the first object. Tests with damaged or unfit files also check that the file or
 * its rows are unchanged.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <boost/uuid/string_generator.hpp>

#include "pelmor/casabel/data/settingsStore.hpp"
#include "pelmor/casabel/data/sqliteError.hpp"
#include "pelmor/casabel/data/uuidText.hpp"
#include "storeFaults.hpp"
#include "testSupport.hpp"

namespace pelmor::casabel {
namespace {

using testsupport::TempDir;
namespace fs = std::filesystem;

constexpr auto kLight = vistral::ui::ColorMode::Light;
constexpr auto kDark = vistral::ui::ColorMode::Dark;
constexpr auto kSkip = pelmor::image::ConflictPolicy::Skip;
constexpr auto kOverwrite = pelmor::image::ConflictPolicy::Overwrite;
constexpr auto kRename = pelmor::image::ConflictPolicy::Rename;

// Direct access to the database file, beside the store.
class RawDb {
public:
    explicit RawDb(const fs::path& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
            throw std::runtime_error("cannot open test database");
        }
    }
    ~RawDb() { sqlite3_close(db_); }

    // Runs SQL without reading results and turns a failure into an exception. SQLite allocates the
    // message, so it is copied into a string before sqlite3_free() releases it; throwing first
    // would leak it.
    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string text = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(text);
        }
    }

    // Each row as "key=value".
    std::vector<std::string> rows(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
        std::vector<std::string> out;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                // SQLite gives a null pointer for an SQL NULL, shown here as the word NULL.
                // Otherwise the pointer is valid only until the next step, so the text is copied
                // at once.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                // The "=" goes before each column but the first, so a query with one column gives
                // the bare value, such as "7" for a count.
                row += (c ? "=" : "") + std::string(text ? text : "NULL");
            }
            out.push_back(row);
        }
        sqlite3_finalize(statement);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

class SettingsStoreTest : public testing::Test {
protected:
    TempDir dir;
    // Neither folder on this path exists at the start. The store creates them; a test that writes
    // the file itself has to create them first.
    fs::path file = dir / "app/folder/pelmor.db";
};

TEST_F(SettingsStoreTest, FreshDatabaseGivesTheDefaults) {
    // The capture has to be in place before the store opens, or the opening line would be missed.
    const test::LogCapture log;
    {
        SettingsStore store(file);
        EXPECT_FALSE(store.colorMode());
        EXPECT_EQ(store.conflictPolicy(), kRename);
        EXPECT_EQ(store.filenamePattern(), "{name}");
        EXPECT_EQ(store.presetsJson(), "[]");
        EXPECT_FALSE(store.activePresetId());
        EXPECT_FALSE(store.getString("anything"));
        EXPECT_FALSE(store.getBool("anything"));
        EXPECT_FALSE(store.getInt("anything"));
    }
    ASSERT_TRUE(fs::is_regular_file(file));
    RawDb raw(file);
    // cid is the column's position, so this checks the order of the columns as well as their names
    // and types.
    EXPECT_EQ(raw.rows(R"(SELECT name, type FROM pragma_table_info('settings') ORDER BY cid)"),
              (std::vector<std::string>{"key=TEXT", "value=TEXT"}));
    const auto lines = log.linesContaining("SettingsStore: opening \"" + file.string() + "\"");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(test::hasLevel(lines[0], "info"));
}

TEST_F(SettingsStoreTest, EveryKeyRoundTripsAcrossReopening) {
    const auto id = boost::uuids::string_generator()("0f8e2a9c-1b3d-4e5f-8a7b-6c5d4e3f2a1b");
    {
        SettingsStore store(file);
        store.setColorMode(kDark);
        store.setConflictPolicy(kOverwrite);
        store.setFilenamePattern("{name}_{counter}");
        store.setPresetsJson(R"([{"id":"x"}])");
        store.setActivePresetId(id);
        store.setBool("flag", true);
        store.setInt("number", -42);
    }
    // A second store on the same file: the values below have been through the disk.
    SettingsStore store(file);
    EXPECT_EQ(store.colorMode(), kDark);
    EXPECT_EQ(store.conflictPolicy(), kOverwrite);
    EXPECT_EQ(store.filenamePattern(), "{name}_{counter}");
    EXPECT_EQ(store.presetsJson(), R"([{"id":"x"}])");
    EXPECT_EQ(store.activePresetId(), id);
    // The typed setters store plain text under the same keys, so getString() shows the written
    // form: a hyphenated lower-case UUID here, "1" for true below.
    EXPECT_EQ(store.getString("activePresetId"), "0f8e2a9c-1b3d-4e5f-8a7b-6c5d4e3f2a1b");
    EXPECT_EQ(store.getBool("flag"), true);
    EXPECT_EQ(store.getString("flag"), "1");
    EXPECT_EQ(store.getInt("number"), -42);

    store.setColorMode(kLight);
    EXPECT_EQ(store.getString("colorMode"), "Light");
    for (const auto policy : {kSkip, kOverwrite, kRename}) {
        store.setConflictPolicy(policy);
        EXPECT_EQ(store.conflictPolicy(), policy);
    }
    // Casts make values that the enums do not name. The setters accept them without throwing, and
    // the conflict policy then reads back as Rename, the same answer a fresh database gives.
    store.setColorMode(static_cast<vistral::ui::ColorMode>(7));
    EXPECT_EQ(store.getString("colorMode"), "");
    store.setConflictPolicy(static_cast<pelmor::image::ConflictPolicy>(9));
    EXPECT_EQ(store.getString("conflictPolicy"), "");
    EXPECT_EQ(store.conflictPolicy(), kRename);
    store.setActivePresetId(std::nullopt);
    EXPECT_EQ(store.getString("activePresetId"), "");
    EXPECT_FALSE(store.activePresetId());
    store.setFilenamePattern("");
    EXPECT_EQ(store.filenamePattern(), "");
}

TEST_F(SettingsStoreTest, StoredTextRules) {
    SettingsStore store(file);
    // Names are matched with their letter case: the store writes "Dark", so "dark" is not
    // recognised and reads as no mode at all.
    store.setString("colorMode", "dark");
    EXPECT_FALSE(store.colorMode());
    store.setString("conflictPolicy", "");
    EXPECT_EQ(store.conflictPolicy(), kRename);

    // Only "1" and "true" count as true, again with exact letter case; other text is false and not
    // an error.
    const std::pair<const char*, bool> bools[] = {{"1", true}, {"true", true}, {"TRUE", false}, {"yes", false}, {"0", false}};
    for (const auto& [text, expected] : bools) {
        store.setString("b", text);
        EXPECT_EQ(store.getBool("b"), expected) << text;
    }
    // Numbers are read from the front as std::stoi does: leading blanks are skipped and what
    // follows the digits is ignored. Text without digits and numbers too large for an int throw
    // instead of falling back to a default.
    store.setString("n", "12abc");
    EXPECT_EQ(store.getInt("n"), 12);
    store.setString("n", "  7");
    EXPECT_EQ(store.getInt("n"), 7);
    store.setString("n", "letters");
    EXPECT_THROW(store.getInt("n"), std::invalid_argument);
    store.setString("n", "99999999999");
    EXPECT_THROW(store.getInt("n"), std::out_of_range);

    // The UUID library's other spellings: braces, no hyphens.
    const auto id = *parseUuid("0f8e2a9c-1b3d-4e5f-8a7b-6c5d4e3f2a1b");
    for (const char* text : {"{0f8e2a9c-1b3d-4e5f-8a7b-6c5d4e3f2a1b}", "0f8e2a9c1b3d4e5f8a7b6c5d4e3f2a1b",
                             "{0F8E2A9C1B3D4E5F8A7B6C5D4E3F2A1B}"}) {
        store.setString("activePresetId", text);
        EXPECT_EQ(store.activePresetId(), id) << text;
    }
    // Positions count from 0. In the first text a hyphen follows the first eight digits, so one is
    // due after the next four as well, at 8 + 1 + 4 = 13, where a "4" stands. In the second the
    // very first letter is no hex digit.
    const std::pair<const char*, const char*> rejected[] = {
        {"0f8e2a9c-1b3d4e5f-8a7b-6c5d4e3f2a1b", "Invalid UUID string at position 13: 0f8e2a9c-1b3d4e5f-8a7b-6c5d4e3f2a1b"},
        {"not-a-uuid", "Invalid UUID string at position 0: not-a-uuid"},
    };
    for (const auto& [text, message] : rejected) {
        store.setString("activePresetId", text);
        // Caught by hand because the message is compared too; ADD_FAILURE lets the loop go on to
        // the next text.
        try {
            store.activePresetId();
            ADD_FAILURE() << "no exception for " << text;
        } catch (const InvalidUuid& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
    // The store stays usable after a failed read.
    EXPECT_EQ(store.getInt("missing"), std::nullopt);
}

TEST_F(SettingsStoreTest, ValuesAreStoredAsWrittenNeverAsSql) {
    // Each text serves both as key and as value, so it would do harm in either place if it were
    // pasted into a statement. The explicit length 10 (3 + 1 + 6) keeps the part after the NUL,
    // where a plain C string would end at 3.
    const std::string hostile[] = {
        R"(it's "quoted")",
        R"('); DROP TABLE "settings"; --)",
        "x' OR '1'='1",
        std::string("nul\0inside", 10),
        "ünïcödé — “quotes”",
    };
    {
        SettingsStore store(file);
        for (const std::string& value : hostile) {
            store.setString(value, value);
            store.setFilenamePattern(value);
            EXPECT_EQ(store.getString(value), value);
            EXPECT_EQ(store.filenamePattern(), value);
        }
        store.setString("k", "first");
        store.setString("k", "second");
        EXPECT_EQ(store.getString("k"), "second");
    }
    RawDb raw(file);
    // The second write to "k" replaced the row instead of adding another.
    EXPECT_EQ(raw.rows(R"(SELECT count(*) FROM "settings" WHERE "key" = 'k')"), std::vector<std::string>{"1"});
    // Five texts as keys, plus "filenamePattern" and "k", make 7. The count also shows that the
    // table survived the DROP TABLE text.
    EXPECT_EQ(raw.rows(R"(SELECT count(*) FROM "settings")"), std::vector<std::string>{"7"});
}

TEST_F(SettingsStoreTest, WritesFromTwoThreadsBothLand) {
    SettingsStore store(file);
    constexpr int kWrites = 20;
    // Both threads share one store but write separate keys, "a0" to "a19" and "b0" to "b19", so a
    // missing or wrong value means a lost write and not an overwritten one.
    auto writer = [&store](const std::string& prefix) {
        for (int i = 0; i < kWrites; ++i) {
            store.setInt(prefix + std::to_string(i), i);
        }
        store.setString(prefix, "done");
    };
    std::thread a(writer, "a");
    std::thread b(writer, "b");
    // Reading starts only after both threads have ended, so the checks do not race with the
    // writes.
    a.join();
    b.join();
    for (int i = 0; i < kWrites; ++i) {
        EXPECT_EQ(store.getInt("a" + std::to_string(i)), i);
        EXPECT_EQ(store.getInt("b" + std::to_string(i)), i);
    }
    EXPECT_EQ(store.getString("a"), "done");
    EXPECT_EQ(store.getString("b"), "done");
}

// The default file system of SQLite, reporting each wait of a connection that found the file
// locked: the test then knows a write is waiting and can end the lock it holds.
class LockWaits {
public:
    // Copies the default VFS, swaps in its own xSleep and registers the copy as the new default.
    // Connections opened from now on use it, so this object has to be made before them. SQLite
    // keeps the address of watching_, so the object must also outlive those connections.
    LockWaits() {
        real_ = sqlite3_vfs_find(nullptr);
        watching_ = *real_;
        watching_.zName = "lock-waits";
        watching_.xSleep = &sleep;
        instance_ = this;
        sqlite3_vfs_register(&watching_, 1);
    }
    ~LockWaits() {
        sqlite3_vfs_unregister(&watching_);
        // Registering the real VFS again with 1 makes it the default for later tests.
        sqlite3_vfs_register(real_, 1);
        instance_ = nullptr;
    }

    // Until a connection waits for the lock, or `done` holds.
    void awaitWaitOr(const std::function<bool()>& done) {
        // The predicate is checked before the first wait, so a lock wait or an end that has
        // already happened is not missed.
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return waits_ > 0 || done(); });
    }
    // The flag that done() reads is not guarded by the mutex. Taking the lock for a moment ensures
    // that a waiter has either yet to check the flag or is already asleep; without it the wake-up
    // could fall between check and sleep and be lost.
    void notify() {
        { std::lock_guard lock(mutex_); }
        changed_.notify_all();
    }

private:
    // SQLite calls this when its busy handling pauses before another try. It counts the wait and
    // wakes the test, then sleeps through the real VFS. The mutex is released before the sleep, so
    // the test can go on and end the lock meanwhile.
    static int sleep(sqlite3_vfs*, int microseconds) {
        {
            std::lock_guard lock(instance_->mutex_);
            ++instance_->waits_;
        }
        instance_->changed_.notify_all();
        return instance_->real_->xSleep(instance_->real_, microseconds);
    }

    // The callback is a plain function pointer without a this, so it finds its object here; that
    // allows one LockWaits at a time.
    static inline LockWaits* instance_ = nullptr;
    sqlite3_vfs* real_ = nullptr;
    sqlite3_vfs watching_{};
    std::mutex mutex_;
    std::condition_variable changed_;
    int waits_ = 0;
};

TEST_F(SettingsStoreTest, AWriteWaitsForALockAnotherConnectionReleases) {
    // Declared first, so it is registered before the two connections open and removed after they
    // have closed.
    LockWaits waits;
    SettingsStore store(file);
    RawDb other(file);
    // Takes the lock at once, where a plain BEGIN would wait for the first access.
    other.exec("BEGIN EXCLUSIVE");
    std::atomic<bool> finished{false};
    // launch::async forces a thread of its own; a deferred call would not start until get(), and
    // the wait below would not end.
    auto write = std::async(std::launch::async, [&] {
        try {
            store.setString("k", "v");
        } catch (...) {
            // The flag is set before notify(), so the woken test sees it. A write that fails at
            // once thus ends the wait too, and the rethrown exception reaches the test through
            // write.get().
            finished = true;
            waits.notify();
            throw;
        }
        finished = true;
        waits.notify();
    });
    waits.awaitWaitOr([&] { return finished.load(); });
    // By now the write is known to be waiting, or already over. Ending the lock lets a waiting
    // write succeed on a later try.
    other.exec("COMMIT");
    EXPECT_NO_THROW(write.get());
    EXPECT_EQ(store.getString("k"), "v");
}

TEST_F(SettingsStoreTest, TheFileIsForItsOwnerOnly) {
    SettingsStore store(file);
    store.setString("k", "v");
    // Read and write for the owner and nothing else, mode 0600. The comparison is exact, so one
    // extra bit for the group or others fails it.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SettingsStoreTest, FileWithDamagedPagesFailsConstructionAndIsLeftAsItIs) {
    {
        SettingsStore store(file);
        // 200 values of 300 bytes are 60,000 bytes, enough to spread the table over many pages.
        for (int i = 0; i < 200; ++i) store.setString("key" + std::to_string(i), std::string(300, static_cast<char>('a' + i % 26)));
    }
    const std::string damaged = test::zeroPages(file, 6, 10);
    try {
        SettingsStore store(file);
        FAIL() << "no exception";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().category(), sqliteCategory());
        // SQLite's extended result codes keep the primary code in the low byte, so the mask
        // accepts the variants of SQLITE_CORRUPT as well.
        EXPECT_EQ(e.code().value() & 0xff, SQLITE_CORRUPT) << e.what();
    }
    // Byte for byte the same as after the damage: the failed construction neither repaired nor
    // emptied the file.
    EXPECT_EQ(testsupport::readFile(file), damaged);
}

TEST_F(SettingsStoreTest, FileThatIsNotADatabaseFailsConstruction) {
    fs::create_directories(file.parent_path());
    {
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < 200; ++i) {
            out << "this is a plain text file, not a database\n";
        }
    }
    try {
        SettingsStore store(file);
        FAIL() << "no exception";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().category(), sqliteCategory());
        EXPECT_EQ(e.code().value() & 0xff, SQLITE_NOTADB);
        EXPECT_NE(std::string(e.what()).find("file is not a database"), std::string::npos) << e.what();
    }
    // The file is left as it was.
    EXPECT_EQ(fs::file_size(file), 200u * 42u);
}

TEST_F(SettingsStoreTest, FolderThatCannotBeCreatedFailsConstruction) {
    // A plain file stands where a folder is needed, so "blocker/sub" cannot be created. The error
    // comes from the file system step, before SQLite has a file to open.
    test::makeFile(dir / "blocker");
    EXPECT_THROW(SettingsStore(dir / "blocker/sub/pelmor.db"), fs::filesystem_error);
}

TEST_F(SettingsStoreTest, ExistingRowsAreKept) {
    fs::create_directories(file.parent_path());
    {
        RawDb raw(file);
        raw.exec(R"(CREATE TABLE "settings" ("key" TEXT PRIMARY KEY NOT NULL, "value" TEXT NOT NULL))");
        // One key the store knows and one it does not; the unknown row must survive as well.
        raw.exec(R"(INSERT INTO "settings" VALUES ('filenamePattern', 'kept_{name}'), ('someoneElse', 'extra'))");
    }
    {
        SettingsStore store(file);
        EXPECT_EQ(store.filenamePattern(), "kept_{name}");
        EXPECT_EQ(store.getString("someoneElse"), "extra");
    }

    // A table of another shape is rebuilt with its rows.
    const fs::path other = dir / "other.db";
    {
        RawDb raw(other);
        // The extra column and the missing NOT NULL make this a different shape. The rebuild keeps
        // key and value and drops the comment, so the NULL in that column does no harm.
        raw.exec(R"(CREATE TABLE "settings" ("key" TEXT PRIMARY KEY, "value" TEXT, "comment" TEXT))");
        raw.exec(R"(INSERT INTO "settings" VALUES ('conflictPolicy', 'Skip', 'c'), ('x', 'y', NULL))");
    }
    {
        SettingsStore store(other);
        EXPECT_EQ(store.conflictPolicy(), kSkip);
        EXPECT_EQ(store.getString("x"), "y");
    }
    RawDb raw(other);
    EXPECT_EQ(raw.rows(R"(SELECT name FROM pragma_table_info('settings') ORDER BY cid)"),
              (std::vector<std::string>{"key", "value"}));
    EXPECT_EQ(raw.rows(R"(SELECT "key", "value" FROM "settings" ORDER BY "key")"),
              (std::vector<std::string>{"conflictPolicy=Skip", "x=y"}));
}

// SQLite's column names know no letter case: "kEy" is the key column.
TEST_F(SettingsStoreTest, ColumnNamesInAnotherLetterCaseKeepTheirRows) {
    // The first table also has an extra column, while the second differs only in letter case.
    // Quoting a name does not make SQLite compare it by case, so a comparison that did would take
    // the columns for missing and lose their rows.
    const std::vector<std::string> tables{
        R"(CREATE TABLE "settings" ("kEy" TEXT PRIMARY KEY, "vaLue" TEXT, "comment" TEXT))",
        R"(CREATE TABLE "settings" ("KEY" TEXT PRIMARY KEY NOT NULL, "Value" TEXT NOT NULL))",
    };
    for (std::size_t i = 0; i < tables.size(); ++i) {
        SCOPED_TRACE(tables[i]);
        const fs::path path = dir / ("case" + std::to_string(i) + ".db");
        {
            RawDb raw(path);
            raw.exec(tables[i]);
            // The lower-case names reach the mixed-case columns here too.
            raw.exec(R"(INSERT INTO "settings" ("key", "value") VALUES ('conflictPolicy', 'Skip'), ('x', 'y'))");
        }
        {
            SettingsStore store(path);
            EXPECT_EQ(store.conflictPolicy(), kSkip);
            EXPECT_EQ(store.getString("x"), "y");
        }
        RawDb raw(path);
        EXPECT_EQ(raw.rows(R"(SELECT "key", "value" FROM "settings" ORDER BY "key")"),
                  (std::vector<std::string>{"conflictPolicy=Skip", "x=y"}));
    }
}

TEST_F(SettingsStoreTest, TableThatCannotBeRebuiltFailsWithoutLosingRows) {
    fs::create_directories(file.parent_path());
    {
        RawDb raw(file);
        raw.exec(R"(CREATE TABLE "settings" ("key" TEXT, "value" TEXT))");
        // The NULL value in row "a" is what the rebuilt table cannot take; row "b" alone would
        // pass.
        raw.exec(R"(INSERT INTO "settings" VALUES ('a', NULL), ('b', 'kept'))");
    }
    // The braces matter: SettingsStore(file); as a statement would declare a new variable called
    // file instead of opening the store on this path.
    EXPECT_THROW(SettingsStore{file}, std::system_error);
    RawDb raw(file);
    // Both rows are still there, so a rebuild that stops halfway must leave the old table in
    // place.
    EXPECT_EQ(raw.rows(R"(SELECT "key", "value" FROM "settings" ORDER BY "key")"),
              (std::vector<std::string>{"a=NULL", "b=kept"}));
}

}  // namespace
}  // namespace pelmor::casabel

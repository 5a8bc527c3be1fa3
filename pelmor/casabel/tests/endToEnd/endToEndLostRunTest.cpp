// A run cut short by the program's death (a decoder library that aborts kills the process with
// SIGABRT) is told at the next start: how many of its files were done and which were not. A run
// that ends, and a record that cannot be read, leave nothing to tell.
#include <signal.h>
#include <sys/wait.h>

#include <charconv>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "pelmor/casabel/tests/endToEnd/endToEndSteps.hpp"

namespace pelmor::casabel::endtoend {
namespace {

constexpr int kPictures = 200;
const std::string kBoxTitle = "Run cut short";
const std::string kToldText = "Pelmor ended unexpectedly during a run";

// Where the program keeps the record of its run in progress.
fs::path recordIn(const Session& s) { return s.appData() / "run-in-progress.txt"; }

// The inputs the record names as done: entries "d {bytes}:{path}" on lines of their own.
std::set<std::string> doneInRecord(const fs::path& record) {
    std::set<std::string> done;
    if (!fs::exists(record)) return done;
    const std::string text = testsupport::readFile(record);
    for (auto at = text.find("\nd "); at != std::string::npos; at = text.find("\nd ", at + 1)) {
        std::size_t size = 0;
        const char* from = text.data() + at + 3;
        const auto [end, ec] = std::from_chars(from, text.data() + text.size(), size);
        if (ec != std::errc() || *end != ':') continue;
        done.insert(text.substr(static_cast<std::size_t>(end + 1 - text.data()), size));
    }
    return done;
}

bool boxShown() { return geometryOf(kBoxTitle).width > 0; }

TEST_F(EndToEnd, ARunCutShortIsToldAtTheNextStart) {
    Session s("lostrun");
    const fs::path folder = s.root() / "pictures";
    // The run keeps every worker busy for long.
    makeManyPictures(folder, kPictures);
    const fs::path out = s.root() / "out";
    fs::create_directories(out);
    const fs::path record = recordIn(s);
    s.start();
    ASSERT_NO_FATAL_FAILURE(prepareRun(s, out, folder, {}, "{name}"));
    s.click(kRunX, kHeaderY);
    ASSERT_TRUE(waitFor([&] { return doneInRecord(record).size() >= 3; })) << s.log();

    const int status = s.signal(SIGABRT);
    ASSERT_TRUE(WIFSIGNALED(status)) << status << "\n" << s.output();
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    const std::set<std::string> done = doneInRecord(record);
    ASSERT_LT(done.size(), std::size_t(kPictures));

    s.start();
    ASSERT_TRUE(waitFor(boxShown)) << s.log();
    s.screenshot("e2e-lost-run-box");
    // The log has the box's words: the output folder, the count of files done, then the first
    // names of those not done and the count of the rest.
    const std::string log = s.log();
    const std::string head = kToldText + " into " + out.string() + ". " + std::to_string(done.size()) + " of its " +
                             std::to_string(kPictures) + " files " + (done.size() == 1 ? "was" : "were") +
                             " done; not done: ";
    const auto at = log.find("run: " + head);
    ASSERT_NE(at, std::string::npos) << log;
    const std::string told = log.substr(at, log.find('\n', at) - at);
    std::vector<std::string> names;
    for (auto open = told.find("\u2018"); open != std::string::npos; open = told.find("\u2018", open + 1)) {
        const auto from = open + std::string_view("\u2018").size();
        names.push_back(told.substr(from, told.find("\u2019", from) - from));
    }
    ASSERT_EQ(names.size(), 5u) << told;
    for (const std::string& name : names) {
        EXPECT_TRUE(fs::exists(folder / name)) << name;
        EXPECT_FALSE(done.contains((folder / name).string())) << name;
    }
    EXPECT_NE(told.find(" and " + std::to_string(kPictures - done.size() - names.size()) + " more. "),
              std::string::npos)
        << told;
    EXPECT_NE(told.find("No picture in the output folder was left half-written"), std::string::npos) << told;
    // Told once: the record is gone.
    EXPECT_FALSE(fs::exists(record));

    clickBoxButton(s, geometryOf(kBoxTitle));
    EXPECT_TRUE(waitFor([] { return !boxShown(); }));
    EXPECT_EQ(s.quit(), 0);
}

TEST_F(EndToEnd, AnUnreadableRecordAndARunThatEndsLeaveNothingToTell) {
    Session s("lostrun-nothing");
    const fs::path folder = s.root() / "pictures";
    makePictures(folder, 3, {".jpg"});
    const fs::path out = s.root() / "out";
    fs::create_directories(out);
    const fs::path record = recordIn(s);
    fs::create_directories(s.appData());
    testsupport::writeFile(record, "pelmor run record 1\nd 9:/no/such");

    s.start();
    // The start removes what it cannot read, says so in the log, and opens no box: Ctrl+Q reaches
    // the main window.
    ASSERT_TRUE(waitFor([&] { return s.log().find("cannot be read") != std::string::npos; })) << s.log();
    EXPECT_NE(s.log().find("run: the record of the last run, " + record.string() + ", cannot be read ("),
              std::string::npos)
        << s.log();
    EXPECT_FALSE(fs::exists(record));
    ASSERT_NO_FATAL_FAILURE(prepareRun(s, out, folder, {}, "{name}"));
    s.click(kRunX, kHeaderY);
    ASSERT_TRUE(waitForRunEnd(s)) << s.log();
    EXPECT_NE(s.log().find("run: done \u2014 3 succeeded, 0 failed, 0 skipped"), std::string::npos) << s.log();
    EXPECT_FALSE(fs::exists(record));
    EXPECT_EQ(s.quit(), 0);

    // The next start has nothing to tell.
    s.start();
    EXPECT_EQ(s.quit(), 0);
    EXPECT_FALSE(boxShown());
    EXPECT_EQ(s.log().find(kToldText), std::string::npos) << s.log();
}

}  // namespace
}  // namespace pelmor::casabel::endtoend

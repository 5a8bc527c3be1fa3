// Crash-report consent at start-up: the stored answer applied to a real reporter over a real
// crash database, the reports counted, and the question asked once for new ones.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "casabel/application.hpp"
#include "casabel/crash/crashClient.hpp"
#include "casabel/crash/crashDatabase.hpp"
#include "casabel/crash/crashReporter.hpp"
#include "testing/tempDir.hpp"
#include "vistral/ui/window.hpp"

namespace {

using testsupport::TempDir;

// Settings held in memory. The optional count keeps "nothing stored yet" apart from a stored 0,
// which lastReportCount alone cannot do as it returns 0 for both. countWrites shows whether a
// value was stored again even when it looks unchanged.
class FakeCrashSettings : public casabel::crash::ICrashReportSettings {
public:
    bool uploadsEnabled() const override { return uploads; }
    void setUploadsEnabled(bool enabled) override { uploads = enabled; }
    int lastReportCount() const override { return last.value_or(0); }
    void setLastReportCount(int count) override {
        last = count;
        ++countWrites;
    }
    bool hasLastReportCount() const override { return last.has_value(); }

    bool uploads = false;
    std::optional<int> last;
    int countWrites = 0;
};

// An application with a real window whose consent question is answered by the test. It borrows the
// reporter and the settings, both owned by the fixture, so they can be examined after the
// application is gone.
class ConsentApp : public casabel::Application {
public:
    ConsentApp(char** argv, casabel::crash::CrashReporter* reporter, FakeCrashSettings* settings)
        : casabel::Application(1, argv, "consenttest", reporter), settings_(settings) {}

    vistral::ui::Window* createMainWindow() override {
        window = std::make_unique<vistral::ui::Window>(vistral::ui::Rect(0, 0, 240, 160), "Consent test");
        window->setVisible(true);
        // Twice posted, so a question posted after this step still comes first.
        post([this] { post([this] { window->close(); }); });
        return window.get();
    }
    casabel::crash::ICrashReportSettings* crashReportSettings() override { return settings_; }

    std::unique_ptr<vistral::ui::Window> window;
    std::vector<std::string> questions;
    bool answer = false;

private:
    // Takes the place of the real question: notes the text and returns the prepared answer at
    // once, so a run needs nobody to click.
    bool askConsentQuestion(const std::string& message) override {
        questions.push_back(message);
        return answer;
    }

    FakeCrashSettings* settings_;
};

class CrashConsentTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("APPDATA", dir.path().c_str(), 1); }

    // A reporter with an upload address, so a Yes turns uploads on, holding `reports` reports.
    void makeReporter(int reports) {
        std::filesystem::create_directories(dir / "crashes");
        auto database = casabel::crash::CrashDatabase::initialize(dir / "crashes");
        ASSERT_NE(database, nullptr);
        for (int i = 0; i < reports; ++i) {
            auto report = database->prepareReport();
            ASSERT_TRUE(report.has_value());
            // The call returns an error, so false means the report was published.
            ASSERT_FALSE(database->publishReport(*report));
        }
        // The reporter takes over the database, reports included; from here on the tests reach it
        // through the reporter.
        reporter = std::make_unique<casabel::crash::CrashReporter>(nullptr, std::move(database), dir / "crashes", true);
    }

    void run(bool answer) {
        ConsentApp app(argv, reporter.get(), &settings);
        app.answer = answer;
        const auto result = app.run();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, 0);
        // Copied out because the application, and its list with it, ends with this function.
        questions = app.questions;
    }

    TempDir dir;
    std::string program = "/opt/tools/consenttest";
    // Points into the string declared above, which must therefore be initialised first. The
    // closing null follows the convention for argument vectors.
    char* argv[2] = {program.data(), nullptr};
    std::unique_ptr<casabel::crash::CrashReporter> reporter;
    FakeCrashSettings settings;
    std::vector<std::string> questions;
};

// With no stored count there is nothing to compare with, so the 3 reports become the baseline. The
// prepared answer is Yes, so uploads still being off confirms that no question was asked.
TEST_F(CrashConsentTest, ReportsFoundAtTheFirstLookAreCountedNotAskedAbout) {
    makeReporter(3);
    run(true);
    EXPECT_EQ(settings.last, 3);
    EXPECT_TRUE(questions.empty());
    EXPECT_FALSE(settings.uploads);
    EXPECT_FALSE(reporter->uploadsEnabled());
}

TEST_F(CrashConsentTest, NoReportsAtTheFirstLookStoreNothing) {
    makeReporter(0);
    run(true);
    // A count of 0 is not written, so the settings still say that nothing was stored and the next
    // start is a first look again.
    EXPECT_FALSE(settings.last);
    EXPECT_TRUE(questions.empty());
}

// Four reports against a stored 3 make one new report. Yes must reach both places: the settings,
// for later starts, and the reporter now running.
TEST_F(CrashConsentTest, ANewReportIsCountedThenAskedAboutAndYesTurnsUploadsOn) {
    makeReporter(4);
    settings.last = 3;
    run(true);
    EXPECT_EQ(settings.last, 4);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0],
              "consenttest closed unexpectedly the last time it ran, and a crash report was saved on this computer."
              "\n\nSend crash reports to help fix problems like this? If you answer No, you will be asked again "
              "the next time a crash report is saved.");
    EXPECT_TRUE(settings.uploads);
    EXPECT_TRUE(reporter->uploadsEnabled());
}

TEST_F(CrashConsentTest, NoLeavesUploadsOffWithTheNewTotalStored) {
    makeReporter(4);
    settings.last = 3;
    run(false);
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_FALSE(settings.uploads);
    EXPECT_FALSE(reporter->uploadsEnabled());
    // Stored once, before asking: the next start finds nothing new.
    EXPECT_EQ(settings.last, 4);
    EXPECT_EQ(settings.countWrites, 1);
}

// The prepared answer is No, so uploads can be on only through the stored consent. With consent
// given, the count is left at 3 although 4 reports exist.
TEST_F(CrashConsentTest, StoredConsentIsAppliedAndNewReportsAreNotAskedAbout) {
    makeReporter(4);
    settings.last = 3;
    settings.uploads = true;
    run(false);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(settings.last, 3);
    EXPECT_TRUE(reporter->uploadsEnabled());
}

// Reports can be fewer than the stored count, here 3 against 5. The count is not lowered to match,
// and zero writes shows that it was not stored again either.
TEST_F(CrashConsentTest, FewerReportsThanStoredChangeNothing) {
    makeReporter(3);
    settings.last = 5;
    run(true);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(settings.last, 5);
    EXPECT_EQ(settings.countWrites, 0);
}

}  // namespace

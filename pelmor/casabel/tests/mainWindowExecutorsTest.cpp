// The main window needs no application shell: it does its work on the worker pool and the UI
// execution context it is handed, here the test's own under the plain toolkit application.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "mainWindowTestSupport.hpp"
#include "pelmor/casabel/data/settingsStore.hpp"
#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/casabel/mainWindow/sourceCard.hpp"
#include "pelmor/casabel/mainWindow/thumbnailWidget.hpp"
#include "pelmor/casabel/tests/mainWindowProbe.hpp"
#include "pelmor/casabel/tests/uiTestSupport.hpp"
#include "pelmor/casabel/widgets/theme.hpp"
#include "testing/tempDir.hpp"
#include "testing/windowEvents.hpp"
#include "trellin/async/threadPool.hpp"
#include "trellin/async/uiExecutionContext.hpp"
#include "vistral/ui/controls/label.hpp"

namespace pelmor::casabel {
namespace {

TEST(MainWindowExecutors, AFolderIsScannedAndPreviewedOnTheExecutorsTheWindowIsGiven) {
    testsupport::TempDir dir{"window-executors"};
    test::makeImages(dir / "pictures", 3);
    test::TestApplication app;
    // The context does not run tasks itself. It hands them to the application's queue, so they run
    // only when the test pumps it.
    trellin::UiExecutionContext uiContext([&app](std::function<void()> task) { app.post(std::move(task)); });
    trellin::ThreadPool pool(2);
    SettingsStore store(dir / "settings.sqlite");
    installThemeForCurrentMode();
    {
        // The inner scope ends the window's life before its pool, store and UI context go.
        MainWindow window(&store, WindowExecutors{pool.poolExecutor(), trellin::UiExecutionContext::Executor(&uiContext)});
        const auto inside = test::probe(window);
        inside.sources().addFolder(dir / "pictures");
        // An idle scanner and an empty thumbnail queue could also mean that nothing has started,
        // and all_of holds for an empty list. Asking for exactly three tiles, each with a valid
        // image, rules out both early exits.
        testsupport::pumpUntil([&] {
            const auto& tiles = inside.thumbnailTiles();
            return !inside.sources().isScanning() && inside.pendingThumbnails().empty() && tiles.size() == 3 &&
                   std::all_of(tiles.begin(), tiles.end(), [](const ThumbnailWidget* t) { return t->image().isValid(); });
        });
        // One folder makes one card, however many images it holds.
        ASSERT_EQ(inside.sourceCards().size(), 1u);
        const std::string info = inside.sourceCards()[0]->infoLabel()->text();
        EXPECT_TRUE(info.starts_with("3 images")) << info;
    }
    // Runs what is still queued after the window is gone, while the pool and UI context still
    // exist.
    testsupport::pump();
}

}  // namespace
}  // namespace pelmor::casabel

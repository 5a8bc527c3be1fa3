// The main window's sources panel, thumbnail strip and output settings through real events on
// real windows of the stand-in layer: real folders, the scripted file chooser, the real worker
// pool and a real settings file.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/asio/post.hpp>
#include <gtest/gtest.h>
#include <vips/vips8>

#include "casabel/application.hpp"
#include "pelmor/casabel/data/settingsStore.hpp"
#include "pelmor/casabel/mainWindow/horizontalScrollPane.hpp"
#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/casabel/mainWindow/sourceCard.hpp"
#include "pelmor/casabel/mainWindow/thumbnailDecoder.hpp"
#include "pelmor/casabel/mainWindow/thumbnailMoreWidget.hpp"
#include "pelmor/casabel/mainWindow/thumbnailWidget.hpp"
#include "pelmor/casabel/tests/mainWindowProbe.hpp"
#include "pelmor/casabel/tests/mainWindowTestSupport.hpp"
#include "pelmor/casabel/tests/testSupport.hpp"
#include "pelmor/casabel/widgets/theme.hpp"
#include "pelmor/image/imageIo.hpp"
#include "testing/fonts.hpp"
#include "testing/messagePump.hpp"
#include "testing/scriptedFileChooser.hpp"
#include "testing/tempDir.hpp"
#include "testing/windowInput.hpp"
#include "vistral/gfx/fontStyle.hpp"
#include "vistral/ui/controls/checkBox.hpp"
#include "vistral/ui/controls/label.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/controls/scrollView.hpp"
#include "vistral/ui/controls/textField.hpp"
#include "vistral/ui/flexLayout.hpp"
#include "winport/timers.hpp"
#include "winport/windows.hpp"

namespace pelmor::casabel {
namespace {

namespace fs = std::filesystem;
using test::probe;
namespace ui = vistral::ui;
using test::makeFile;

// Dispatches messages, waiting for the next one, until done() holds once the queue has run dry:
// results of the pool reach the UI thread as posted messages.
void pumpUntil(const std::function<bool()>& done, testsupport::Awaited awaited = {}) {
    testsupport::pumpUntil(done, std::move(awaited), testsupport::IgnoreMessages{}, testsupport::Check::WhenIdle);
}

ui::Point centreOf(const ui::Widget& widget) {
    return widget.absoluteOrigin() + ui::Point{widget.width() / 2, widget.height() / 2};
}

template <class T>
T* findChild(ui::Widget& root, const std::function<bool(T&)>& match) {
    for (const auto& child : root.children()) {
        if (auto* typed = dynamic_cast<T*>(child.get()); typed && match(*typed)) return typed;
        if (T* found = findChild<T>(*child, match)) return found;
    }
    // A scroll view's content is not one of its children.
    if (auto* view = dynamic_cast<ui::ScrollView*>(&root); view && view->content()) {
        if (auto* typed = dynamic_cast<T*>(view->content()); typed && match(*typed)) return typed;
        return findChild<T>(*view->content(), match);
    }
    return nullptr;
}

ui::PushButton* buttonWithText(ui::Widget& root, const std::string& text) {
    return findChild<ui::PushButton>(root, [&](ui::PushButton& b) { return b.text() == text; });
}

void writePng(const fs::path& path, int width, int height, double shade) {
    pelmor::image::ensureVipsStarted();
    fs::create_directories(path.parent_path());
    (vips::VImage::black(width, height, vips::VImage::option()->set("bands", 3)) + shade).cast(VIPS_FORMAT_UCHAR)
        .write_to_file(path.string().c_str());
}

// The desktop's file chooser, answering with paths, one a line, or cancelling.
class Chooser : public testsupport::ScriptedFileChooser {
public:
    void answer(const std::vector<fs::path>& paths) {
        std::string text;
        for (const fs::path& p : paths) text += p.string() + "\n";
        ScriptedFileChooser::answer(text, 0);
    }
    void cancel() { ScriptedFileChooser::answer("", 1); }
};

// Holds every worker of the pool until released, so that what is posted meanwhile waits.
class PoolGate {
public:
    explicit PoolGate(trellin::ThreadPool& pool) : opened_(open_.get_future().share()) {
        for (std::size_t i = 0; i < pool.size(); ++i) {
            boost::asio::post(pool.executor(i), [gate = opened_] { gate.wait(); });
        }
    }
    ~PoolGate() { release(); }
    void release() {
        if (!released_) open_.set_value();
        released_ = true;
    }

private:
    std::promise<void> open_;
    std::shared_future<void> opened_;
    bool released_ = false;
};

// Returns once every worker has run what was posted to it before.
void finishPoolWork(trellin::ThreadPool& pool) {
    std::vector<std::promise<void>> markers(pool.size());
    for (std::size_t i = 0; i < pool.size(); ++i) {
        boost::asio::post(pool.executor(i), [&marker = markers[i]] { marker.set_value(); });
    }
    for (auto& marker : markers) marker.get_future().wait();
}

class MainWindowSources : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("APPDATA", (dir / "appdata").c_str(), 1);
        winport::useManualTimerClock(true);
        installTheme(ui::ColorMode::Light);
        openWindow();
    }
    void TearDown() override {
        closeWindow();
        testsupport::pump();
        winport::useManualTimerClock(false);
    }

    void openWindow() {
        settings = std::make_unique<SettingsStore>(dir / "settings" / "settings.db");
        window = std::make_unique<MainWindow>(settings.get(), windowExecutors(app));
        window->setVisible(true);
        testsupport::pump();
        input = std::make_unique<testsupport::WindowInput>(*window);
    }
    void closeWindow() {
        input.reset();
        window.reset();
        settings.reset();
    }

    void click(const ui::Widget& widget) {
        const ui::Point p = centreOf(widget);
        input->click(p.x, p.y);
        testsupport::pump();
    }

    // The window's own per-entry notification, observed: `after` runs once the window handled it.
    void observeEntryUpdates(std::function<void(std::size_t, SourceUpdateKind)> after,
                             std::function<void(std::size_t, SourceUpdateKind)> before = {}) {
        auto original = probe(*window).sources().onEntryUpdated;
        probe(*window).sources().onEntryUpdated = [original, after, before](std::size_t index, SourceUpdateKind kind) {
            if (before) before(index, kind);
            original(index, kind);
            if (after) after(index, kind);
        };
    }

    std::string cardText(std::size_t index) const {
        return probe(*window).sourceCards().at(index)->infoLabel()->text();
    }

    void addFolderThroughButton(const fs::path& folder) {
        chooser.answer({folder});
        click(*buttonWithText(*window, "+ Add folder\u2026"));
    }

    bool scansDone() const { return !probe(*window).sources().isScanning(); }

    testsupport::TempDir dir{"main-window-sources"};
    std::string program = "/opt/tools/sourcespaneltest";
    char* argv[2] = {program.data(), nullptr};
    test::ShellApplication app{argv, "sourcespaneltest"};
    Chooser chooser;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<testsupport::WindowInput> input;
};

TEST_F(MainWindowSources, AFolderChosenThroughTheButtonIsScannedWithLiveCountsOnItsCard) {
    for (int i = 0; i < 30; ++i) makeFile(dir / "shots" / ("IMG_" + std::to_string(i) + ".jpg"), 10);
    makeFile(dir / "shots" / "notes.txt", 10);
    std::vector<std::string> texts{""};
    observeEntryUpdates([&](std::size_t index, SourceUpdateKind) {
        if (texts.empty() || texts.back() != cardText(index)) texts.push_back(cardText(index));
    });

    // Every batch of the walk reported, so each count shows however fast the walk is.
    probe(*window).sources().scanProgressInterval = {};
    addFolderThroughButton(dir / "shots");
    ASSERT_EQ(probe(*window).sourceCards().size(), 1u);
    EXPECT_TRUE(probe(*window).sourceCards()[0]->isFolder());
    EXPECT_EQ(probe(*window).sourceCards()[0]->pathLabel()->text(), (dir / "shots").string());
    ASSERT_NE(probe(*window).sourceCards()[0]->subfoldersToggle(), nullptr);
    EXPECT_TRUE(probe(*window).sourceCards()[0]->subfoldersToggle()->isChecked());

    pumpUntil([&] { return !texts.empty() && texts.back().find("\u00B7") != std::string::npos; });
    EXPECT_EQ(texts, (std::vector<std::string>{"", "12 images", "24 images", "30 images", "30 images \u00B7 300 B"}));
    // 12 tiles and a more tile for the 18 others; the panel grew by one card and the strip.
    EXPECT_EQ(probe(*window).thumbnailTiles().size(), 12u);
    ASSERT_NE(probe(*window).moreTile(), nullptr);
    EXPECT_EQ(probe(*window).moreTile()->count(), 18u);
    EXPECT_EQ(probe(*window).sourcesPanel()->sizeHint().height, 84 + 50 + 82);
    EXPECT_EQ(probe(*window).thumbnailScroll()->contentWidth(), 13 * 80 - 8);
}

// File names are bytes: a folder whose name is not UTF-8 is added by its very bytes and walked.
TEST_F(MainWindowSources, AFolderWhoseNameIsNotUtf8IsAddedAndScanned) {
    const fs::path folder = dir / "caf\xe9 \xff\xfe";
    writePng(folder / "one.png", 8, 8, 40);
    writePng(folder / "sub\x80" / "two.png", 8, 8, 80);
    addFolderThroughButton(folder);
    ASSERT_EQ(probe(*window).sourceCards().size(), 1u) << "the chooser ran " << chooser.runs() << " times";
    ASSERT_EQ(probe(*window).sources().entries().size(), 1u);
    EXPECT_EQ(probe(*window).sources().entries()[0].path, folder);
    EXPECT_TRUE(probe(*window).sourceCards()[0]->isFolder());
    pumpUntil([&] { return scansDone(); });
    EXPECT_EQ(probe(*window).sources().collectFiles(),
              (std::vector<fs::path>{folder / "one.png", folder / "sub\x80" / "two.png"}));
}

TEST_F(MainWindowSources, FilesChosenTogetherBecomeOneCardEachAndACancelChangesNothing) {
    makeFile(dir / "a.png", 2048);
    makeFile(dir / "README", 5);
    chooser.answer({dir / "a.png", dir / "README"});
    click(*buttonWithText(*window, "+ Add files\u2026"));
    ASSERT_EQ(probe(*window).sourceCards().size(), 2u);
    EXPECT_EQ(cardText(0), "2.0 KB");
    EXPECT_EQ(cardText(1), "5 B");
    EXPECT_EQ(probe(*window).sourceCards()[0]->subfoldersToggle(), nullptr);
    EXPECT_EQ(probe(*window).thumbnailTiles().size(), 2u);
    EXPECT_EQ(probe(*window).thumbnailTiles()[1]->caption(), "file");
    EXPECT_EQ(probe(*window).sourcesPanel()->sizeHint().height, 84 + 108 + 82);

    chooser.cancel();
    click(*buttonWithText(*window, "+ Add files\u2026"));
    click(*buttonWithText(*window, "+ Add folder\u2026"));
    EXPECT_EQ(probe(*window).sourceCards().size(), 2u);

    // The close button of the first card removes the first entry only.
    click(*probe(*window).sourceCards()[0]->removeButton());
    ASSERT_EQ(probe(*window).sourceCards().size(), 1u);
    EXPECT_EQ(probe(*window).sources().entries()[0].path, dir / "README");
    EXPECT_EQ(probe(*window).thumbnailPaths(), std::vector<fs::path>{dir / "README"});
}

TEST_F(MainWindowSources, RemovingAFolderWhileItScansDropsItsResultsAndTheOtherGoesOn) {
    for (int i = 0; i < 20; ++i) makeFile(dir / "first" / ("a" + std::to_string(i) + ".png"));
    for (int i = 0; i < 50; ++i) makeFile(dir / "second" / ("b" + std::to_string(i) + ".png"));
    addFolderThroughButton(dir / "first");
    pumpUntil([&] { return scansDone() && cardText(0).find("\u00B7") != std::string::npos; });

    std::vector<std::size_t> updatesAfterRemoval;
    bool removed = false;
    observeEntryUpdates([&](std::size_t index, SourceUpdateKind) {
        if (removed) updatesAfterRemoval.push_back(index);
    });
    {
        PoolGate gate(app.threadPool);
        addFolderThroughButton(dir / "second");
        ASSERT_EQ(probe(*window).sourceCards().size(), 2u);
        EXPECT_TRUE(probe(*window).sources().isScanning());
        click(*probe(*window).sourceCards()[1]->removeButton());
        removed = true;
        ASSERT_EQ(probe(*window).sourceCards().size(), 1u);
        EXPECT_FALSE(probe(*window).sources().isScanning());
    }
    finishPoolWork(app.threadPool);  // the stopped walk ends and posts what it had
    testsupport::pump();
    EXPECT_TRUE(updatesAfterRemoval.empty());
    EXPECT_EQ(cardText(0), "20 images \u00B7 20 B");
    EXPECT_EQ(probe(*window).sources().collectFiles().size(), 20u);
}

TEST_F(MainWindowSources, AThousandImageFolderShowsItsPreviewsWhileTheUiThreadKeepsHandlingInput) {
    for (int i = 0; i < 1000; ++i) writePng(dir / "big" / ("p" + std::to_string(1000 + i) + ".png"), 24, 16, i % 255);
    std::unique_ptr<PoolGate> gate;
    // The first batch reaches the window with the workers held: its decodes queue behind them.
    observeEntryUpdates({}, [&](std::size_t, SourceUpdateKind kind) {
        if (kind == SourceUpdateKind::Batch && !gate) gate = std::make_unique<PoolGate>(app.threadPool);
    });
    addFolderThroughButton(dir / "big");
    pumpUntil([&] { return probe(*window).thumbnailTiles().size() == 12; });
    EXPECT_EQ(probe(*window).pendingThumbnails().size(), 12u);
    EXPECT_TRUE(std::none_of(probe(*window).thumbnailTiles().begin(), probe(*window).thumbnailTiles().end(),
                             [](ThumbnailWidget* t) { return t->image().isValid(); }));

    // Typing into the pattern field is handled at once although no preview has arrived.
    click(*probe(*window).patternField());
    input->key(SDLK_x, "x");
    testsupport::pump();
    EXPECT_EQ(probe(*window).patternField()->text(), "{name}x");
    EXPECT_EQ(probe(*window).pendingThumbnails().size(), 12u);

    gate->release();
    pumpUntil([&] {
        return scansDone() && probe(*window).pendingThumbnails().empty() &&
               cardText(0).find("\u00B7") != std::string::npos;
    });
    for (ThumbnailWidget* tile : probe(*window).thumbnailTiles()) {
        EXPECT_TRUE(tile->image().isValid());
        EXPECT_EQ(tile->caption(), "png");
    }
    EXPECT_EQ(probe(*window).cachedThumbnails(), 12u);
    ASSERT_NE(probe(*window).moreTile(), nullptr);
    EXPECT_EQ(probe(*window).moreTile()->count(), 988u);
    EXPECT_EQ(cardText(0).substr(0, 11), "1000 images");
}

TEST_F(MainWindowSources, TilesKeepTheirPreviewsWhenALaterSourceGoesAndTheCacheServesTheRebuiltOnes) {
    for (const char* name : {"one.png", "two.png", "three.PNG"}) writePng(dir / name, 40, 30, 90);
    makeFile(dir / "notes.png", 50);  // named like an image, but no decoder reads it
    chooser.answer({dir / "one.png", dir / "two.png", dir / "three.PNG", dir / "one.png", dir / "notes.png"});
    click(*buttonWithText(*window, "+ Add files\u2026"));
    ASSERT_EQ(probe(*window).thumbnailTiles().size(), 5u);
    pumpUntil([&] { return probe(*window).pendingThumbnails().empty(); });
    const auto tiles = probe(*window).thumbnailTiles();
    EXPECT_TRUE(tiles[0]->image().isValid());
    EXPECT_EQ(tiles[2]->caption(), "png");
    // The same file listed twice shows its preview on its first tile only; the unreadable one
    // keeps its placeholder and is not cached.
    EXPECT_FALSE(tiles[3]->image().isValid());
    EXPECT_FALSE(tiles[4]->image().isValid());
    EXPECT_EQ(probe(*window).cachedThumbnails(), 3u);

    click(*probe(*window).sourceCards()[1]->removeButton());
    ASSERT_EQ(probe(*window).thumbnailTiles().size(), 4u);
    EXPECT_EQ(probe(*window).thumbnailTiles()[0], tiles[0]);
    EXPECT_TRUE(probe(*window).thumbnailTiles()[1]->image().isValid());  // three.PNG, from the cache at once
    // Only the unreadable file, whose tile is new, is decoded again.
    pumpUntil([&] { return probe(*window).pendingThumbnails().empty(); });
    EXPECT_FALSE(probe(*window).thumbnailTiles()[3]->image().isValid());
    EXPECT_EQ(probe(*window).cachedThumbnails(), 2u);
}

// Each tile shows what the run will start from: float grey on its 0 to 1 scale as the run reads
// it, a 12000 × 9000 scan streamed through the shrink. A damaged copy of the scan keeps the
// striped card and the log line of damage; an interlaced PNG whose passes need more than all
// previews may hold gets a card and a log line that say so instead.
TEST_F(MainWindowSources, EachTileShowsTheRunsPictureOrSaysWhyItHasNone) {
    pelmor::image::ensureVipsStarted();
    const vips::VImage xy = vips::VImage::xyz(600, 400);
    // Dark at the left, light at the right.
    (xy[0] / 600.0)
        .cast(VIPS_FORMAT_FLOAT)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W))
        .tiffsave((dir / "grey.tif").c_str());
    const vips::VImage big = vips::VImage::xyz(12000, 9000);
    (big[0] * 5)
        .bandjoin(big[1] * 7)
        .bandjoin_const({9000.0})
        .cast(VIPS_FORMAT_USHORT)
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16))
        .tiffsave((dir / "scan.tif").c_str(),
                  vips::VImage::option()->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_LZW));
    fs::copy_file(dir / "scan.tif", dir / "damaged.tif");
    fs::resize_file(dir / "damaged.tif", fs::file_size(dir / "scan.tif") / 2);
    (vips::VImage::black(9000, 8000, vips::VImage::option()->set("bands", 3)) + 150)
        .cast(VIPS_FORMAT_UCHAR)
        .pngsave((dir / "poster.png").c_str(), vips::VImage::option()->set("interlace", true)->set("compression", 1));

    test::LogCapture log;
    chooser.answer({dir / "grey.tif", dir / "scan.tif", dir / "damaged.tif", dir / "poster.png"});
    click(*buttonWithText(*window, "+ Add files\u2026"));
    ASSERT_EQ(probe(*window).thumbnailTiles().size(), 4u);
    pumpUntil([&] { return probe(*window).pendingThumbnails().empty(); });
    const auto tiles = probe(*window).thumbnailTiles();

    ASSERT_TRUE(tiles[0]->image().isValid());
    const vistral::gfx::Image& grey = *tiles[0]->image().gfxImage();
    const int greyWidth = tiles[0]->image().width();
    EXPECT_LT(grey.pixel(5, 100) & 0xFF, 30u);
    EXPECT_GT(grey.pixel(greyWidth - 5, 100) & 0xFF, 220u);
    ASSERT_TRUE(tiles[1]->image().isValid());
    EXPECT_EQ(tiles[1]->image().width(), kThumbnailMaxSide);
    EXPECT_FALSE(tiles[2]->image().isValid());
    EXPECT_TRUE(tiles[2]->note().empty());
    EXPECT_FALSE(tiles[3]->image().isValid());
    EXPECT_EQ(tiles[3]->note(), "too large");

    const auto damage = log.linesContaining("MainWindow::onThumbnailDecoded: failed to decode preview: ");
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_NE(damage[0].find("damaged.tif\""), std::string::npos) << damage[0];
    const auto large = log.linesContaining("MainWindow::onThumbnailDecoded: picture too large to preview: ");
    ASSERT_EQ(large.size(), 1u);
    EXPECT_NE(large[0].find("poster.png\""), std::string::npos) << large[0];

    // The strip as it is drawn, for a look.
    auto shot = test::renderWindow(*window);
    test::writePng(*shot, testing::TempDir() + "previews-strip.png");
    // The card that says why is plain: no stripes across it.
    const auto coloursAlong = [&](const ui::Widget& tile) {
        const ui::Point origin = tile.absoluteOrigin();
        std::set<std::uint32_t> colours;
        for (int x = 10; x < 40; ++x) colours.insert(shot->pixel(origin.x + x, origin.y + tile.height() - 14));
        return colours.size();
    };
    EXPECT_EQ(coloursAlong(*tiles[3]), 1u);
    EXPECT_GT(coloursAlong(*tiles[2]), 1u);
}

TEST_F(MainWindowSources, DraggingOneTilesGripResizesTheWholeStrip) {
    for (int i = 0; i < 3; ++i) writePng(dir / ("t" + std::to_string(i) + ".png"), 20, 20, 40);
    chooser.answer({dir / "t0.png", dir / "t1.png", dir / "t2.png"});
    click(*buttonWithText(*window, "+ Add files\u2026"));
    pumpUntil([&] { return probe(*window).pendingThumbnails().empty(); });
    const int panelBefore = probe(*window).sourcesPanel()->sizeHint().height;
    ThumbnailWidget* tile = probe(*window).thumbnailTiles()[1];
    const ui::Point grip = tile->absoluteOrigin() + ui::Point{66, 66};
    input->move(grip.x, grip.y);
    input->button(grip.x, grip.y, true);
    input->move(grip.x + 30, grip.y + 10);
    input->button(grip.x + 30, grip.y + 10, false);
    testsupport::pump();
    EXPECT_EQ(probe(*window).thumbnailSize(), 102);
    for (ThumbnailWidget* t : probe(*window).thumbnailTiles()) EXPECT_EQ(t->tileSize(), 102);
    EXPECT_EQ(probe(*window).thumbnailScroll()->sizeHint().height, 112);
    EXPECT_EQ(probe(*window).sourcesPanel()->sizeHint().height, panelBefore + 30);
    EXPECT_EQ(probe(*window).thumbnailScroll()->contentWidth(), 3 * 110 - 8);
}

TEST_F(MainWindowSources, AWheelOverTheStripScrollsItSidewaysOrTheWindow) {
    for (int i = 0; i < 13; ++i) writePng(dir / "wide" / ("w" + std::to_string(i) + ".png"), 20, 20, 40);
    for (int i = 0; i < 2; ++i) writePng(dir / "narrow" / ("n" + std::to_string(i) + ".png"), 20, 20, 40);
    // Short, so that the window's own pane has something to scroll.
    window->setGeometry(ui::Rect(0, 0, 960, 480));
    probe(*window).sources().addFolder(dir / "wide");
    pumpUntil([&] { return scansDone() && probe(*window).pendingThumbnails().empty(); });
    probe(*window).updateContentHeight();
    testsupport::pump();

    HorizontalScrollPane* strip = probe(*window).thumbnailScroll();
    ui::ScrollView* view = strip->scrollView();
    ASSERT_GT(strip->contentWidth(), strip->width());
    const ui::Point at = centreOf(*strip);
    const ui::Point stripAt = strip->absoluteOrigin();
    const ui::Point tileAt = probe(*window).thumbnailTiles()[0]->absoluteOrigin();
    input->wheel(at.x, at.y, -1);
    testsupport::pump();
    EXPECT_EQ(view->scrollOffset(), (ui::Point{view->wheelStep(), 0}));
    EXPECT_EQ(strip->absoluteOrigin(), stripAt);
    EXPECT_EQ(probe(*window).thumbnailTiles()[0]->absoluteOrigin(), (tileAt - ui::Point{view->wheelStep(), 0}));
    // Nor do the keys move it up or down.
    view->setScrollY(8);
    EXPECT_EQ(view->scrollOffset().y, 0);

    probe(*window).sources().clear();
    probe(*window).sources().addFolder(dir / "narrow");
    pumpUntil([&] { return scansDone() && probe(*window).pendingThumbnails().empty(); });
    testsupport::pump();
    ASSERT_LE(strip->contentWidth(), strip->width());
    const ui::Point narrowAt = strip->absoluteOrigin();
    const ui::Point at2 = centreOf(*strip);
    input->wheel(at2.x, at2.y, -1);
    testsupport::pump();
    EXPECT_EQ(view->scrollOffset(), (ui::Point{0, 0}));
    EXPECT_LT(strip->absoluteOrigin().y, narrowAt.y);
    EXPECT_EQ(strip->absoluteOrigin().x, narrowAt.x);
}

TEST_F(MainWindowSources, AFolderThatVanishesWhileListedSaysSoOnItsCard) {
    makeFile(dir / "gone" / "x.jpg");
    makeFile(dir / "kept" / "y.jpg");
    addFolderThroughButton(dir / "gone");
    addFolderThroughButton(dir / "kept");
    // Each chooser's answer is added before its click returns.
    ASSERT_EQ(probe(*window).sourceCards().size(), 2u) << "the chooser ran " << chooser.runs() << " times";
    // Each card says its size once its own scan has reported.
    pumpUntil([&] {
        return scansDone() && cardText(0).find("\u00B7") != std::string::npos &&
               cardText(1).find("\u00B7") != std::string::npos;
    });
    EXPECT_EQ(cardText(0), "1 image \u00B7 1 B");

    fs::remove_all(dir / "gone");
    click(*probe(*window).sourceCards()[0]->subfoldersToggle());  // restarts the scan of the vanished folder
    pumpUntil([&] { return scansDone() && cardText(0) == "folder not found"; });
    EXPECT_EQ(cardText(1), "1 image \u00B7 1 B");

    // A folder missing from the start says so as soon as it is listed.
    addFolderThroughButton(dir / "never there");
    EXPECT_EQ(cardText(2), "folder not found");
    makeFile(dir / "a file");
    addFolderThroughButton(dir / "a file");
    EXPECT_EQ(cardText(3), "not a folder");
}

// The status names a scan from the moment it starts, also a restarted one, not only once it ends.
TEST_F(MainWindowSources, TheStatusSaysScanningWhileAnAddedOrRestartedFolderIsWalked) {
    makeFile(dir / "pics" / "a.jpg");
    const auto status = [&] { return probe(*window).statusLabel()->text(); };
    {
        PoolGate gate(app.threadPool);
        addFolderThroughButton(dir / "pics");
        EXPECT_EQ(status(), "scanning sources\u2026");
    }
    pumpUntil([&] { return scansDone() && status().starts_with("ready"); });
    {
        PoolGate gate(app.threadPool);
        click(*probe(*window).sourceCards()[0]->subfoldersToggle());
        EXPECT_EQ(status(), "scanning sources\u2026");
    }
    pumpUntil([&] { return scansDone() && status().starts_with("ready"); });
    EXPECT_EQ(status(), "ready \u2014 0 of 0 steps enabled");
}

TEST_F(MainWindowSources, NoWidgetOfTheWindowAcceptsDroppedFiles) {
    std::function<bool(const ui::Widget&)> anyAccepts = [&](const ui::Widget& w) {
        if (w.acceptsDrops()) return true;
        return std::any_of(w.children().begin(), w.children().end(), [&](const auto& c) { return anyAccepts(*c); });
    };
    EXPECT_FALSE(anyAccepts(*window));
}

TEST_F(MainWindowSources, OutputSettingsAreStoredAndReadBackAfterARestart) {
    EXPECT_EQ(probe(*window).patternField()->text(), "{name}");
    EXPECT_EQ(probe(*window).conflictPolicy(), pelmor::image::ConflictPolicy::Rename);
    EXPECT_TRUE(probe(*window).outputFolderField()->text().empty());

    // "Overwrite" is the middle of the three segments: saved at once.
    ui::Widget* patternColumn = probe(*window).patternField()->parent();
    ui::Widget* conflictColumn = patternColumn->parent()->children()[1].get();
    ui::Widget* segmented = conflictColumn->children().back().get();
    ASSERT_NE(segmented, nullptr);
    input->click(segmented->absoluteOrigin().x + segmented->width() / 2, segmented->absoluteOrigin().y + 15);
    testsupport::pump();
    EXPECT_EQ(probe(*window).conflictPolicy(), pelmor::image::ConflictPolicy::Overwrite);
    EXPECT_EQ(settings->getString("conflictPolicy"), "Overwrite");

    // The {counter} chip appends its token; typing is saved 500 ms after the last key.
    ui::Widget* chips = patternColumn->children().back().get();
    ASSERT_EQ(chips->children().size(), 4u);
    click(*chips->children()[1]);
    EXPECT_EQ(probe(*window).patternField()->text(), "{name}{counter}");
    click(*probe(*window).patternField());
    input->key(SDLK_END);
    input->key(SDLK_MINUS, "-");
    testsupport::pump();
    EXPECT_EQ(probe(*window).patternField()->text(), "{name}{counter}-");
    EXPECT_EQ(settings->getString("filenamePattern"), std::nullopt);
    winport::advanceManualTimerClock(std::chrono::milliseconds(499));
    testsupport::pump();
    EXPECT_EQ(settings->getString("filenamePattern"), std::nullopt);
    winport::advanceManualTimerClock(std::chrono::milliseconds(1));
    testsupport::pump();
    EXPECT_EQ(settings->getString("filenamePattern"), "{name}{counter}-");

    // The last key before closing is kept without waiting for the delay.
    input->key(SDLK_a, "a");
    testsupport::pump();
    closeWindow();
    openWindow();
    EXPECT_EQ(probe(*window).patternField()->text(), "{name}{counter}-a");
    EXPECT_EQ(probe(*window).conflictPolicy(), pelmor::image::ConflictPolicy::Overwrite);
    EXPECT_TRUE(probe(*window).outputFolderField()->text().empty());
}

TEST_F(MainWindowSources, BrowseFillsTheOutputFolderAndACancelKeepsIt) {
    chooser.answer({dir / "out put"});
    click(*buttonWithText(*window, "Browse\u2026"));
    EXPECT_EQ(probe(*window).outputFolderField()->text(), (dir / "out put").string());
    chooser.cancel();
    click(*buttonWithText(*window, "Browse\u2026"));
    EXPECT_EQ(probe(*window).outputFolderField()->text(), (dir / "out put").string());
}

}  // namespace
}  // namespace pelmor::casabel

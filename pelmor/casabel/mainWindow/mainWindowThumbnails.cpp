// The thumbnail strip under the sources: up to 12 preview tiles and a "more" tile, previews
// decoded on the worker pool and cached while shown.
#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include <boost/asio/post.hpp>

#include "pelmor/casabel/mainWindow/horizontalScrollPane.hpp"
#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/casabel/mainWindow/thumbnailDecoder.hpp"
#include "pelmor/casabel/mainWindow/thumbnailMoreWidget.hpp"
#include "pelmor/casabel/mainWindow/thumbnailWidget.hpp"
#include "trellin/common/logging.hpp"
#include "trellin/common/pathText.hpp"
#include "vistral/ui/flexLayout.hpp"

namespace fs = std::filesystem;

namespace pelmor::casabel {

namespace {

// Has to equal the gap of the thumbnail row's layout in buildSourcesPanel.
constexpr std::int32_t kTileGap = 8;
const vistral::ui::FlexItem kFixed{0, 0, std::nullopt, vistral::ui::FlexItem::AlignSelf::Auto};

// The extension without its dot, ASCII letters lower-cased; "file" without one.
std::string thumbnailCaption(const fs::path& path) {
    // "photo.JPG" gives "jpg", "a.tar.gz" gives "gz", and ".profile" counts as having no
    // extension. Only A to Z are changed, so the bytes of a multi-byte UTF-8 character stay
    // intact.
    std::string extension = trellin::pathToUtf8(path.extension());
    if (extension.empty()) {
        return "file";
    }
    extension.erase(0, 1);
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return extension;
}

// The path in double quotes, its quotes and backslashes escaped, as the log writes paths.
std::string quoted(const fs::path& path) {
    std::string out = "\"";
    for (const char c : trellin::pathToUtf8(path)) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

}  // namespace

// The tiles come first, because updateMoreTile subtracts the number of tiles shown and because
// showThumbnails takes the old "more" tile away whenever the paths change.
void MainWindow::refreshThumbnails() {
    SourcePreview preview = sources_.previewImages();
    showThumbnails(std::move(preview.paths));
    updateMoreTile(preview.total);
}

// Keeps the tiles of the common leading paths and rebuilds the rest. Going from A, B, C to A, B,
// D, E gives a prefix of 2: C is removed, D and E are added, and A and B keep their pictures.
// thumbnailTiles_ and thumbnailPaths_ stay parallel throughout.
void MainWindow::showThumbnails(std::vector<fs::path> paths) {
    if (!thumbnailRow_) {
        return;
    }
    std::size_t prefix = 0;
    while (prefix < paths.size() && prefix < thumbnailPaths_.size() && paths[prefix] == thumbnailPaths_[prefix]) {
        ++prefix;
    }
    // Both lengths are compared because a shorter new list can match in full and still leave tiles
    // to remove.
    if (prefix == paths.size() && prefix == thumbnailPaths_.size()) {
        return;
    }

    thumbnailRow_->setLayoutSuspended(true);
    // The "more" tile is the last child, so it has to go before new tiles are appended, or they
    // would land behind it. refreshThumbnails puts it back if it is still needed.
    if (moreTile_) {
        thumbnailRow_->removeChild(moreTile_);
        moreTile_ = nullptr;
    }
    for (std::size_t i = prefix; i < thumbnailTiles_.size(); ++i) {
        thumbnailRow_->removeChild(thumbnailTiles_[i]);
    }
    thumbnailTiles_.resize(prefix);
    thumbnailPaths_.resize(prefix);

    auto* layout = static_cast<vistral::ui::FlexLayout*>(thumbnailRow_->layout());
    for (std::size_t i = prefix; i < paths.size(); ++i) {
        auto tile = std::make_unique<ThumbnailWidget>(thumbnailCaption(paths[i]));
        tile->setTileSize(thumbnailSize_);
        tile->tileSizeChanged.connect([this](int size) { setThumbnailSize(size); });
        thumbnailTiles_.push_back(tile.get());
        thumbnailPaths_.push_back(paths[i]);
        layout->addWidget(std::move(tile), kFixed);
        // Called after the path and tile are recorded: a cached picture is applied at once, and
        // applyThumbnailImage finds its tile through thumbnailPaths_.
        loadThumbnailImage(paths[i]);
    }
    thumbnailRow_->setLayoutSuspended(false);

    // Pruning waits until the new tiles are in, so a picture whose tile was removed and added
    // again in this call is still found in the cache.
    std::erase_if(thumbnailCache_, [this](const auto& cached) {
        return std::find(thumbnailPaths_.begin(), thumbnailPaths_.end(), cached.first) == thumbnailPaths_.end();
    });
    updateThumbnailStripWidth();
    updateSourcesPanelHeight();
}

// Takes the picture from the cache or starts one decode per path.
void MainWindow::loadThumbnailImage(const fs::path& path) {
    if (const auto cached = thumbnailCache_.find(path); cached != thumbnailCache_.end()) {
        applyThumbnailImage(path, cached->second);
        return;
    }
    // insert reports false when a decode is already running. Its result is matched by path on
    // arrival, so it also reaches a tile created in the meantime.
    if (!pendingThumbnails_.insert(path).second) {
        return;
    }
    // post returns without running the job, so path is captured by copy: the caller's reference
    // points into a vector that may be gone by then.
    boost::asio::post(executors_.work,
                      [alive = trellin::Lifetime::Observer(alive_),
                       ui = executors_.ui,
                       self = this, path] {
                          decodeThumbnail(alive, ui, path, [self, path](Preview preview) {
                              self->onThumbnailDecoded(path, std::move(preview));
                          });
                      });
}

void MainWindow::onThumbnailDecoded(const fs::path& path, Preview preview) {
    // Cleared first and for every outcome, so that a path whose decode failed can be tried again
    // when a new tile asks for it.
    pendingThumbnails_.erase(path);
    if (preview.missing == Preview::Missing::TooLarge) {
        // Whole and readable, only larger than the previews may hold: its card says so, not damage.
        TRELLIN_LOG_WARNING << "MainWindow::onThumbnailDecoded: picture too large to preview: " << quoted(path);
        if (const auto shown = std::find(thumbnailPaths_.begin(), thumbnailPaths_.end(), path);
            shown != thumbnailPaths_.end()) {
            thumbnailTiles_[static_cast<std::size_t>(shown - thumbnailPaths_.begin())]->setNote("too large");
        }
        return;
    }
    if (!preview.image.isValid()) {
        TRELLIN_LOG_WARNING << "MainWindow::onThumbnailDecoded: failed to decode preview: " << quoted(path);
        return;
    }
    // The strip may have changed during the decode. Dropping the picture keeps the cache limited
    // to paths on show.
    if (std::find(thumbnailPaths_.begin(), thumbnailPaths_.end(), path) == thumbnailPaths_.end()) {
        return;
    }
    // The cache gets its copy before the next line moves the image away.
    thumbnailCache_[path] = preview.image;
    applyThumbnailImage(path, std::move(preview.image));
}

void MainWindow::applyThumbnailImage(const fs::path& path, vistral::ui::Image image) {
    const auto shown = std::find(thumbnailPaths_.begin(), thumbnailPaths_.end(), path);
    if (shown == thumbnailPaths_.end()) {
        return;
    }
    thumbnailTiles_[static_cast<std::size_t>(shown - thumbnailPaths_.begin())]->setImage(std::move(image));
}

// Shows how many pictures have no tile: a total of 40 with 12 tiles gives 28. Without tiles
// nothing is added, so the count never stands alone.
void MainWindow::updateMoreTile(std::uint64_t total) {
    if (thumbnailTiles_.empty() || !thumbnailRow_) {
        return;
    }
    const std::uint64_t shown = thumbnailTiles_.size();
    // The comparison guards the unsigned subtraction, which would wrap to a huge count if total
    // were below the number of tiles.
    const std::uint64_t rest = total > shown ? total - shown : 0;
    if (rest == 0) {
        if (moreTile_) {
            thumbnailRow_->removeChild(moreTile_);
            moreTile_ = nullptr;
            updateThumbnailStripWidth();
        }
        return;
    }
    if (moreTile_) {
        // The number of tiles is unchanged here, so the strip's width needs no update.
        moreTile_->setCount(rest);
        return;
    }
    auto* layout = static_cast<vistral::ui::FlexLayout*>(thumbnailRow_->layout());
    moreTile_ = layout->addWidget(std::make_unique<ThumbnailMoreWidget>(rest, thumbnailSize_), kFixed);
    updateThumbnailStripWidth();
}

void MainWindow::updateThumbnailStripWidth() {
    if (!thumbnailScroll_) {
        return;
    }
    const auto n = static_cast<std::int32_t>(thumbnailTiles_.size() + (moreTile_ ? 1 : 0));
    // Each tile brings a gap and the last one is taken off: 13 tiles of 64 need 72 * 13 - 8 = 928.
    // An empty strip is 0, not -8.
    thumbnailScroll_->setContentWidth(n == 0 ? 0 : (thumbnailSize_ + kTileGap) * n - kTileGap);
}

// Runs when a tile reports a new size and applies it to all of them. The member is set first
// because later tiles and both closing updates read it; the panel's height follows since the strip
// is as tall as a tile plus 10.
void MainWindow::setThumbnailSize(std::int32_t size) {
    thumbnailSize_ = size;
    for (ThumbnailWidget* tile : thumbnailTiles_) {
        tile->setTileSize(size);
    }
    if (moreTile_) {
        moreTile_->setTileSize(size);
    }
    if (thumbnailRow_) {
        thumbnailRow_->relayout();
    }
    updateThumbnailStripWidth();
    updateSourcesPanelHeight();
}

}  // namespace pelmor::casabel

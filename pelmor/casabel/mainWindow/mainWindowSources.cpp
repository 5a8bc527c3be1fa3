// The SOURCE section's body: the source cards, the framed area with the two add buttons, and the
// thumbnail strip, fed by the sources list's two notifications.
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "pelmor/casabel/mainWindow/horizontalScrollPane.hpp"
#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/casabel/mainWindow/sourceCard.hpp"
#include "pelmor/casabel/mainWindow/strokeRounded.hpp"
#include "vistral/ui/styles/styleShapes.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "pelmor/casabel/widgets/styles.hpp"
#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/paint.hpp"
#include "vistral/gfx/rrect.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/fileDialog.hpp"
#include "vistral/ui/flexLayout.hpp"

namespace fs = std::filesystem;

namespace pelmor::casabel {

namespace {

// updateSourcesPanelHeight adds these constants up to get the panel's height, and the layouts take
// their gaps from the same names. A gap written as a plain number in a layout would no longer be
// counted in that sum.
constexpr std::int32_t kDropZoneHeight = 64;
constexpr std::int32_t kPanelGap = 10;
constexpr std::int32_t kCardHeight = 50;
constexpr std::int32_t kCardGap = 8;

const vistral::ui::FlexItem kFixed{0, 0, std::nullopt, vistral::ui::FlexItem::AlignSelf::Auto};

std::unique_ptr<vistral::ui::FlexLayout> flex(vistral::ui::FlexLayout::Direction direction, std::int32_t gap) {
    auto layout = std::make_unique<vistral::ui::FlexLayout>();
    layout->direction = direction;
    layout->gap = gap;
    return layout;
}

// The framed area that holds the two add buttons. It accepts no drops: sources come only
// through the dialogs.
class SourceDropZone : public vistral::ui::Widget {
public:
    // The rectangle starts empty; buildSourceDropZone gives the preferred height and the
    // surrounding column does the placing.
    SourceDropZone() : Widget(vistral::ui::Rect()) {}
    ~SourceDropZone() override = default;

    // The palette is read on every paint, so a changed theme shows at the next repaint without a
    // restyle callback. The outline's radius of 9.25 is the fill's 10 less half of the 1.5 stroke
    // width, which keeps the two corners concentric.
    void paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect& clip) override {
        Widget::paint(canvas, clip);
        const Palette& palette = currentPalette();
        const float w = static_cast<float>(width());
        const float h = static_cast<float>(height());
        vistral::ui::fillStyleRRect(canvas, vistral::gfx::Rect::makeXYWH(0, 0, w, h), 10, palette.surface, true);
        strokeRounded(canvas, w, h, 9.25f, palette.borderStrong, 1.5f, {4, 3});
    }
};

// What keeps a listed folder from being read now; nothing when it can be listed. A folder that
// vanished or lost its permissions scans as empty, so its card says why instead.
std::optional<std::string> folderProblem(const fs::path& folder) {
    // The error_code overloads report a failure through ec instead of throwing, so a bad folder
    // ends as a text on its card and not as an exception in the window's update code.
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    if (!fs::exists(status)) {
        return "folder not found";
    }
    if (!fs::is_directory(status)) {
        return "not a folder";
    }
    // Opening the directory is the real permission test, since a status can be had for a folder
    // whose contents may not be listed. The iterator is never advanced, so the entries are not
    // walked here.
    fs::directory_iterator probe(folder, ec);
    if (ec) {
        return "folder unreadable";
    }
    return std::nullopt;
}

}  // namespace

// Builds the column of three children: cards, drop zone, thumbnail strip. The members set here are
// plain pointers into the widget tree; ownership goes to the layouts and, through the returned
// panel, to the caller, so they are valid only while that panel lives.
std::unique_ptr<vistral::ui::Widget> MainWindow::buildSourcesPanel() {
    auto panel = std::make_unique<vistral::ui::Widget>(vistral::ui::Rect());
    // The height with no cards and no thumbnails: 64 for the drop zone plus two gaps of 10, so 84.
    // It matches what updateSourcesPanelHeight computes for empty lists.
    panel->setPreferredSize({0, kDropZoneHeight + 2 * kPanelGap});
    sourcesPanel_ = panel.get();
    auto layout = flex(vistral::ui::FlexLayout::Direction::Column, kPanelGap);

    auto cards = std::make_unique<vistral::ui::Widget>(vistral::ui::Rect());
    cards->setLayout(flex(vistral::ui::FlexLayout::Direction::Column, kCardGap));
    sourceCardsList_ = layout->addWidget(std::move(cards), kFixed);

    layout->addWidget(buildSourceDropZone(), kFixed);

    auto row = std::make_unique<vistral::ui::Widget>(vistral::ui::Rect());
    // The gap of 8 has to equal kTileGap beside updateThumbnailStripWidth, which works out the
    // scrollable width from it.
    auto rowLayout = flex(vistral::ui::FlexLayout::Direction::Row, 8);
    rowLayout->align = vistral::ui::FlexLayout::Align::Start;
    row->setLayout(std::move(rowLayout));
    // The pointer must be taken before row is moved into the scroll pane, after which row is null.
    thumbnailRow_ = row.get();
    auto strip = std::make_unique<HorizontalScrollPane>(std::move(row), 0);
    strip->setPreferredSize({0, 0});
    thumbnailScroll_ = layout->addWidget(std::move(strip), kFixed);

    panel->setLayout(std::move(layout));
    return panel;
}

std::unique_ptr<vistral::ui::Widget> MainWindow::buildSourceDropZone() {
    auto zone = std::make_unique<SourceDropZone>();
    zone->setPreferredSize({0, kDropZoneHeight});
    auto layout = flex(vistral::ui::FlexLayout::Direction::Row, 10);
    layout->justify = vistral::ui::FlexLayout::Justify::Center;
    layout->align = vistral::ui::FlexLayout::Align::Center;

    // Captures by reference because it runs only within this function, while the click handler
    // inside it copies this and action, as it is called long after the locals are gone.
    const auto addButton = [&](const char* text, std::int32_t width, void (MainWindow::*action)()) {
        auto button = std::make_unique<vistral::ui::PushButton>(text, secondaryButtonStyle());
        button->setPreferredSize({width, 30});
        button->onClick().connect([this, action](vistral::ui::ButtonClickEvent&) { (this->*action)(); });
        vistral::ui::PushButton* raw = layout->addWidget(std::move(button), kFixed);
        // The button keeps the style it was given, so a theme change has to hand it a newly made
        // one through this callback.
        restyleCallbacks_.push_back([raw] { raw->setStyle(secondaryButtonStyle()); });
    };
    addButton("+ Add folder\u2026", 130, &MainWindow::chooseSourceFolder);
    addButton("+ Add files\u2026", 120, &MainWindow::chooseSourceFiles);

    // Comes after both addButton calls, which add to layout through the reference; once moved
    // from, it is null.
    zone->setLayout(std::move(layout));
    return zone;
}

// Adds at most one folder. An empty result means nothing was chosen, and the return before front()
// is needed because front() on an empty vector is undefined.
void MainWindow::chooseSourceFolder() {
    vistral::ui::FileDialogOptions options;
    options.title = "Choose a source folder";
    const std::vector<fs::path> chosen = vistral::ui::openFolderDialog(this, options);
    if (chosen.empty()) {
        return;
    }
    sources_.addFolder(chosen.front());
    // The list reports the new entry before its scan starts; the status and Run follow the scan.
    refreshIdleState();
}

void MainWindow::chooseSourceFiles() {
    vistral::ui::FileDialogOptions options;
    options.title = "Choose source files";
    options.allowMultiple = true;
    std::vector<fs::path> chosen = vistral::ui::openFileDialog(this, options);
    if (chosen.empty()) {
        return;
    }
    sources_.addFiles(std::move(chosen));
}

// Replaces all cards so that sourceCards_[i] again stands for sources_.entries()[i]; the
// index-based methods below rely on that pairing.
void MainWindow::rebuildSourceCards() {
    if (!sourceCardsList_) {
        return;
    }
    // Layout is held back while children are removed and added, and released once the set is
    // complete.
    sourceCardsList_->setLayoutSuspended(true);
    sourceCardsList_->clearChildren();
    sourceCards_.clear();
    // The cast holds because buildSourcesPanel gave this widget a FlexLayout; another layout type
    // there would make it undefined.
    auto* layout = static_cast<vistral::ui::FlexLayout*>(sourceCardsList_->layout());
    for (const SourceEntry& entry : sources_.entries()) {
        auto card = std::make_unique<SourceCard>(entry);
        SourceCard* raw = card.get();
        // The handlers look the index up when they fire instead of storing it, since positions
        // shift: after the first of three cards is removed, the last one stands for entry 1, no
        // longer 2.
        raw->removeClicked.connect([this, raw] { sources_.remove(sourceCardIndex(raw)); });
        raw->subfoldersToggled.connect([this, raw](bool on) {
            sources_.setRecursive(sourceCardIndex(raw), on);
            refreshIdleState();
        });
        sourceCards_.push_back(raw);
        layout->addWidget(std::move(card), kFixed);
    }
    sourceCardsList_->setLayoutSuspended(false);
    for (std::size_t i = 0; i < sourceCards_.size(); ++i) {
        // The order matters: the summary is written first, then checkSourceFolder replaces it if
        // the folder has a problem. Swapped, the summary would hide the problem.
        updateSourceCard(i);
        checkSourceFolder(i);
    }
    updateSourcesPanelHeight();
}

void MainWindow::updateSourceCard(std::size_t index) {
    if (index >= sourceCards_.size()) {
        return;
    }
    sourceCards_[index]->setInfoText(sources_.summaryText(index));
}

// Overwrites the card's text only when there is a problem, so callers run updateSourceCard first
// to have the normal text in place. File entries are left alone.
void MainWindow::checkSourceFolder(std::size_t index) {
    if (index >= sourceCards_.size() || index >= sources_.entries().size()) {
        return;
    }
    const SourceEntry& entry = sources_.entries()[index];
    if (!entry.isFolder) {
        return;
    }
    if (auto problem = folderProblem(entry.path)) {
        sourceCards_[index]->setInfoText(std::move(*problem));
    }
}

// Does only the work each kind calls for. Progress skips the folder check, and with it the file
// system access, and adjusts the "more" count without rebuilding tiles; Done also refreshes the
// strip and the idle state.
void MainWindow::onSourceEntryUpdated(std::size_t index, SourceUpdateKind kind) {
    switch (kind) {
    case SourceUpdateKind::Batch:
        refreshThumbnails();
        break;
    case SourceUpdateKind::Progress:
        updateSourceCard(index);
        updateMoreTile(sources_.previewImages().total);
        break;
    case SourceUpdateKind::Done:
        updateSourceCard(index);
        checkSourceFolder(index);
        refreshThumbnails();
        refreshIdleState();
        break;
    case SourceUpdateKind::Size:
        updateSourceCard(index);
        checkSourceFolder(index);
        break;
    }
}

// For an unknown card the result is the list's size, one past the last index, which
// updateSourceCard and checkSourceFolder reject.
std::size_t MainWindow::sourceCardIndex(SourceCard* card) {
    for (std::size_t i = 0; i < sourceCards_.size(); ++i) {
        if (sourceCards_[i] == card) {
            return i;
        }
    }
    return sourceCards_.size();
}

// Must run after any change to the number of cards, to the tile size, or between an empty and a
// filled strip. It works from the inside out: children first, then the panel, then the content
// column around it.
void MainWindow::updateSourcesPanelHeight() {
    const auto cards = static_cast<std::int32_t>(sourceCards_.size());
    // Three cards give 50 * 3 + 8 * 2 = 166. Zero is a case of its own because the formula would
    // yield -8.
    const std::int32_t listHeight = cards == 0 ? 0 : kCardHeight * cards + kCardGap * (cards - 1);
    const std::int32_t stripHeight = thumbnailTiles_.empty() ? 0 : thumbnailSize_ + 10;
    if (sourceCardsList_) {
        sourceCardsList_->setPreferredSize({0, listHeight});
    }
    if (thumbnailScroll_) {
        thumbnailScroll_->setPreferredSize({0, stripHeight});
    }
    if (sourcesPanel_) {
        // Both gaps count even when the cards or the strip have no height, as all three children
        // stay in the column. With 166 for cards and 74 for the strip the panel gets 64 + 20 + 166
        // + 74 = 324.
        sourcesPanel_->setPreferredSize({0, kDropZoneHeight + 2 * kPanelGap + listHeight + stripHeight});
        // The panel's own column follows its children's new heights.
        sourcesPanel_->relayout();
    }
    updateContentHeight();
    if (contentColumn_) {
        contentColumn_->relayout();
    }
}

// Cards come and go with rebuildSourceCards, so they are restyled through the current list; a
// callback holding a card's pointer could outlast the card.
void MainWindow::restyleSourceCards() {
    for (SourceCard* card : sourceCards_) {
        card->restyle();
    }
}

}  // namespace pelmor::casabel

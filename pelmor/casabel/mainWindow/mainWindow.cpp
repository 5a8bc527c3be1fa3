/*
 * Builds the main window and connects its parts to the stored settings. The constructor reads the
 * settings, registers the fonts, builds header, content and status bar, and only then applies the
 * active preset to the pipeline. Layouts own the widgets, while the window keeps raw pointers to
 * those it changes later. The builders also leave callbacks in a shared list, which a theme change
 * runs to give the widgets fresh styles. Writes to the settings go through one wrapper that
 * catches exceptions, so a failing store does not stop the program.
 */
#include "pelmor/casabel/mainWindow/mainWindow.hpp"

#include <algorithm>
#include <cstdlib>
#include <expected>
#include <system_error>
#include <utility>

#include "pelmor/casabel/data/presetsStorage.hpp"
#include "pelmor/casabel/data/settingsStore.hpp"
#include "pelmor/casabel/mainWindow/presetsPopup.hpp"
#include "pelmor/casabel/mainWindow/runRecord.hpp"
#include "pelmor/casabel/pipeline/pipelineSection.hpp"
#include "pelmor/image/job.hpp"
#include "pelmor/casabel/mainWindow/startupNotice.hpp"
#include "pelmor/casabel/widgets/label.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "pelmor/casabel/widgets/panelStrip.hpp"
#include "pelmor/casabel/widgets/scrollPane.hpp"
#include "pelmor/casabel/widgets/styles.hpp"
#include "trellin/common/logging.hpp"
#include "vistral/ui/application.hpp"
#include "vistral/ui/controls/label.hpp"
#include "vistral/ui/controls/messageBox.hpp"
#include "vistral/ui/controls/progressIndicator.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/flexLayout.hpp"
#include "vistral/ui/styles/labelStyle.hpp"
#include "vistral/ui/styles/pushButtonStyle.hpp"
#include "vistral/ui/toastOptions.hpp"
#include "vistral/ui/toaster.hpp"
#include "vistral/gfx/fontStyle.hpp"
#include "vistral/gfx/typeface.hpp"
#include "vistral/ui/text/fontRegistry.hpp"

namespace pelmor::casabel {

namespace {

// The base to which updateContentHeight adds the heights of the pipeline and the sources panel.
constexpr int kMinimumContentHeight = 316;
constexpr int kRuleBottom = 0;
constexpr int kRuleTop = 1;
// Neither grows nor shrinks: the child keeps its preferred size.
constexpr vistral::ui::FlexItem kFixed{0, 0, std::nullopt};
// An empty widget with this item takes the free room of its row, which pushes the widgets after it
// to the right end.
constexpr vistral::ui::FlexItem kSpacer{1, 1, std::nullopt};

// The header's logo: the application icon at 20 × 20.
class PelmorMark : public vistral::ui::Widget {
public:
    explicit PelmorMark(const std::filesystem::path& file)
        : Widget(vistral::ui::Rect()), image_(vistral::ui::Image::fromSvgFile(file.string(), 20, 20)) {}
    ~PelmorMark() override = default;

    // Hint, minimum and maximum are equal, so a layout has no reason to stretch the logo away from
    // the size its image was rendered at.
    vistral::ui::Size sizeHint() const override { return {20, 20}; }
    vistral::ui::Size minimumSize() const override { return {20, 20}; }
    vistral::ui::Size maximumSize() const override { return {20, 20}; }
    void paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect& clip) override {
        Widget::paint(canvas, clip);
        // Without a usable icon the space stays blank and the header keeps its arrangement.
        if (image_.isValid()) image_.draw(&canvas, vistral::ui::Rect(0, 0, 20, 20));
    }

private:
    vistral::ui::Image image_;
};

// A Row layout, children centred across it.
std::unique_ptr<vistral::ui::FlexLayout> rowLayout(int gap, vistral::ui::Layout::Padding padding) {
    auto layout = std::make_unique<vistral::ui::FlexLayout>();
    layout->direction = vistral::ui::FlexLayout::Direction::Row;
    layout->justify = vistral::ui::FlexLayout::Justify::Start;
    layout->align = vistral::ui::FlexLayout::Align::Center;
    layout->gap = gap;
    layout->padding = padding;
    return layout;
}

std::unique_ptr<vistral::ui::PushButton> headerButton(const std::string& text,
                                                      std::shared_ptr<vistral::ui::PushButtonStyle> style) {
    auto button = std::make_unique<vistral::ui::PushButton>(text, std::move(style));
    // One size for the header's buttons, whatever text they carry, so a new caption does not move
    // its neighbours.
    button->setPreferredSize(vistral::ui::Size(92, 30));
    return button;
}

}  // namespace

// The executors are moved into the member and sources_ reads them from there, as the parameter is
// empty by then. Members are initialised in the order of their declaration, so executors_ must
// stay declared before sources_.
MainWindow::MainWindow(SettingsStore* settings, WindowExecutors executors)
    : vistral::ui::Window(vistral::ui::Rect(0, 0, 960, 720), "Pelmor"),
      settings_(settings),
      executors_(std::move(executors)),
      sources_(executors_.work, executors_.ui) {
    patternSaveTimer_.onExpired().connect([this] {
        // Stopped before the save, so one expiry leads to one save and not to a repeating one.
        patternSaveTimer_.stop();
        saveFilenamePattern();
    });
    sources_.onChanged = [this] {
        rebuildSourceCards();
        refreshThumbnails();
        refreshIdleState();
    };
    sources_.scanProgressInterval = kScanProgressInterval;
    sources_.onEntryUpdated = [this](std::size_t index, SourceUpdateKind kind) {
        if (static_cast<int>(kind) > 3) return;
        onSourceEntryUpdated(index, kind);
    };
    // Read before buildUi, because the header's presets button is given its caption while the
    // header is built.
    conflictPolicy_ = settings_->conflictPolicy();
    presets_ = Presets::fromJson(settings_->presetsJson());
    try {
        activePresetId_ = settings_->activePresetId();
    } catch (const std::exception& e) {
        // A damaged value must not keep the program from starting: no preset is active then.
        startupWarning(std::string("the stored active preset is not valid (") + e.what() + "); no preset is active");
    }
    // Comes before buildUi, which creates labels with their fonts and so needs the families
    // registered.
    registerFonts();
    buildUi();
    // The caption names the stored preset, so the pipeline starts as applying it gives it; a Save
    // from the popup then keeps what the user sees.
    if (activePresetId_) {
        // An id that matches no preset leaves the pipeline as buildUi made it.
        if (const Preset* active = presets_.find(*activePresetId_)) pipelineSection_->setSteps(active->steps);
    }
    rebuildSourceCards();
    refreshIdleState();
}

MainWindow::~MainWindow() {
    // Set before any write below: once it is set, storeSetting logs a failure but shows no toast
    // in a window that is going away.
    closing_ = true;
    // The save timer may not have expired since the last edit, and that edit would be lost without
    // this.
    if (patternDirty_) saveFilenamePattern();
    // A run the user closes the program on has not been cut short.
    if (runRecord_) runRecord_->end();
}

void registerWeightVariants(vistral::ui::FontRegistry& registry, const std::string& family,
                            const std::shared_ptr<vistral::gfx::Typeface>& typeface) {
    if (!typeface) return;
    for (int weight : {300, 400, 500, 600, 700, 800}) {
        auto clone = typeface->makeWeightClone(static_cast<float>(weight));
        // A weight whose clone cannot be made is skipped, and the remaining weights are still
        // registered.
        if (!clone) continue;
        registry.registerTypeface(family, vistral::gfx::FontStyle(weight, 5, vistral::gfx::FontStyle::Upright),
                                  std::move(clone));
    }
}

namespace {

// The static instances that stand in for the variable monospace file where only they are installed.
constexpr std::pair<int, const char*> kMonoInstances[] = {{300, "Light"},    {400, "Regular"}, {500, "Medium"},
                                                          {600, "SemiBold"}, {700, "Bold"},    {800, "ExtraBold"}};

// Each weight 300..800 gets the instance of the nearest weight that loads.
void registerStaticWeights(vistral::ui::FontRegistry& registry, const std::string& family,
                           const std::filesystem::path& folder) {
    // Holds the faces that came from files, in ascending weight. They are registered as they load;
    // the second loop only fills the gaps between them.
    std::vector<std::pair<int, std::shared_ptr<vistral::gfx::Typeface>>> loaded;
    for (const auto& [weight, name] : kMonoInstances) {
        const auto file = folder / (family + "-" + name + ".ttf");
        auto face = registry.registerTypefaceFile(file.string(), family,
                                                  vistral::gfx::FontStyle(weight, 5, vistral::gfx::FontStyle::Upright), 0);
        if (face) loaded.emplace_back(weight, std::move(face));
    }
    if (loaded.empty()) return;
    for (const auto& [weight, name] : kMonoInstances) {
        // Of two equally near weights the lighter is taken. With only Regular and SemiBold loaded,
        // 300 and 500 get the 400 face, and 700 and 800 get the 600 face.
        const auto nearest = std::min_element(loaded.begin(), loaded.end(), [weight](const auto& a, const auto& b) {
            return std::abs(a.first - weight) < std::abs(b.first - weight);
        });
        // A weight that loaded is its own nearest and is already registered.
        if (nearest->first != weight)
            registry.registerTypeface(family, vistral::gfx::FontStyle(weight, 5, vistral::gfx::FontStyle::Upright),
                                      nearest->second);
    }
}

}  // namespace

void registerFonts() {
    // Needs the application instance, so the application must be created before the window.
    auto& registry = vistral::ui::Application::instance()->fontRegistry();
    const auto assets = MainWindow::assetsDir();
    const vistral::gfx::FontStyle regular(400, 5, vistral::gfx::FontStyle::Upright);
    auto inter = registry.registerTypefaceFile((assets / "Inter-Variable.ttf").string(), "Inter", regular, 0);
    registerWeightVariants(registry, "Inter", inter);
    auto mono = registry.registerTypefaceFile((assets / "JetBrainsMono[wght].ttf").string(), "JetBrainsMono", regular, 0);
    // The single instances are tried only when the variable file does not load, as its clones
    // cover the same weights.
    if (mono)
        registerWeightVariants(registry, "JetBrainsMono", mono);
    else
        registerStaticWeights(registry, "JetBrainsMono", assets);
    // Chosen last, when its faces are registered, and only if the file loaded; otherwise the
    // registry's own UI family stays.
    if (inter) registry.setUiFamily("Inter");
}

// Stacks the three parts from top to bottom. Header and status bar have fixed heights and the
// content takes what is left: in a layout 720 high that is 720 - 52 - 36 = 632.
void MainWindow::buildUi() {
    using vistral::ui::FlexItem;
    auto layout = std::make_unique<vistral::ui::FlexLayout>();
    layout->direction = vistral::ui::FlexLayout::Direction::Column;
    layout->addWidget(buildHeader(), FlexItem{0, 0, 52});
    layout->addWidget(buildContent(), FlexItem{1, 1, std::nullopt});
    layout->addWidget(buildStatusBar(), FlexItem{0, 0, 36});
    setLayout(std::move(layout));
    setupMenuBar();
}

std::unique_ptr<vistral::ui::Widget> MainWindow::buildHeader() {
    auto strip = std::make_unique<PanelStrip>(kRuleBottom);
    auto layout = rowLayout(10, {0, 16, 0, 16});
    layout->addWidget(std::make_unique<PelmorMark>(assetsDir() / "pelmor-icon.svg"), kFixed);

    const vistral::ui::Font titleFont("", 600, vistral::gfx::FontStyle::Upright, 5, 15);
    auto* title = layout->addWidget(
        makeLabel("Pelmor", std::make_shared<vistral::ui::LabelStyle>(currentPalette().textPrimary, titleFont), titleFont),
        kFixed);
    // The callback holds a raw pointer to a widget the layout owns. It is valid only while that
    // widget lives, so a widget removed before the window closes must not leave its callback in
    // the list.
    restyleCallbacks_.push_back([title, titleFont] {
        // A style takes its colour from the palette at the moment it is made, so a new theme needs
        // a new style object.
        title->setStyle(std::make_shared<vistral::ui::LabelStyle>(currentPalette().textPrimary, titleFont));
    });
    layout->addWidget(std::make_unique<vistral::ui::Widget>(), kSpacer);

    presetsButton_ = layout->addWidget(headerButton("Presets", secondaryButtonStyle()), kFixed);
    presetsButton_->setTooltip("Choose or manage saved pipeline presets");
    presetsButton_->onClick().connect([this](auto&) { toggleManagePresetsPopup(); });
    // The new style comes first and the button's own update after it, so whatever the update sets
    // is not overwritten by the style.
    restyleCallbacks_.push_back([this] {
        presetsButton_->setStyle(secondaryButtonStyle());
        updatePresetsButton();
    });

    themeButton_ = layout->addWidget(headerButton("", secondaryButtonStyle()), kFixed);
    themeButton_->setTooltip("Switch between the dark and light theme");
    themeButton_->onClick().connect([this](auto&) { toggleTheme(); });
    restyleCallbacks_.push_back([this] {
        themeButton_->setStyle(secondaryButtonStyle());
        updateThemeButton();
    });

    runButton_ = layout->addWidget(headerButton("Run", accentButtonStyle()), kFixed);
    runButton_->onClick().connect([this](auto&) { toggleRun(); });
    restyleCallbacks_.push_back([this] {
        runButton_->setStyle(accentButtonStyle());
        updateRunButton();
    });

    strip->setLayout(std::move(layout));
    // The same updates that the restyle callbacks run, called once here for the first showing,
    // when all three buttons exist.
    updateThemeButton();
    updateRunButton();
    updatePresetsButton();
    return strip;
}

// Nests a column in a centring row in a scroll pane. The column holds the three sections, each a
// header followed by its panel, and none of them grows or shrinks; when they need more height than
// the window has, the pane scrolls.
std::unique_ptr<vistral::ui::Widget> MainWindow::buildContent() {
    auto outer = std::make_unique<vistral::ui::Widget>();
    auto outerLayout = std::make_unique<vistral::ui::FlexLayout>();
    outerLayout->direction = vistral::ui::FlexLayout::Direction::Row;
    outerLayout->justify = vistral::ui::FlexLayout::Justify::Center;

    auto column = std::make_unique<vistral::ui::Widget>();
    // Taken before the ownership moves into the outer layout; the pipeline's height handler uses
    // it to lay the column out again.
    contentColumn_ = column.get();
    auto layout = std::make_unique<vistral::ui::FlexLayout>();
    layout->direction = vistral::ui::FlexLayout::Direction::Column;
    layout->gap = 10;
    layout->padding = {28, 32, 28, 32};
    layout->addWidget(buildSectionHeader("SOURCE", "originals are never modified", [this] { sources_.clear(); },
                                         &clearSourcesButton_),
                      kFixed);
    layout->addWidget(buildSourcesPanel(), kFixed);
    layout->addWidget(buildSectionHeader("PIPELINE", "steps run top to bottom",
                                         [this] {
                                             // The pointer is read when the button is clicked, not
                                             // when the handler is made: this header is built
                                             // before buildPipelineSection sets it.
                                             if (pipelineSection_) pipelineSection_->clear();
                                         },
                                         &clearPipelineButton_),
                      kFixed);
    layout->addWidget(buildPipelineSection(), kFixed);
    // An empty action gives a header without a Clear button, so no place to store one is needed.
    layout->addWidget(buildSectionHeader("OUTPUT", "", {}, nullptr), kFixed);
    layout->addWidget(buildOutputSection(), kFixed);
    column->setLayout(std::move(layout));

    outerLayout->addWidget(std::move(column), vistral::ui::FlexItem{1, 1, std::nullopt});
    outer->setLayout(std::move(outerLayout));

    // Starts with the base height alone; updateContentHeight raises it once the sections report
    // theirs.
    auto pane = std::make_unique<ScrollPane>(std::move(outer), kMinimumContentHeight);
    contentScroll_ = pane.get();
    return pane;
}

// Writes the Clear button to clearButton only when there is a clear action, and leaves the pointer
// untouched otherwise. The caller may pass null if it does not need the button.
std::unique_ptr<vistral::ui::Widget> MainWindow::buildSectionHeader(std::string title, std::string hint,
                                                                    std::function<void()> clearAction,
                                                                    vistral::ui::PushButton** clearButton) {
    auto header = std::make_unique<vistral::ui::Widget>();
    header->setPreferredSize(vistral::ui::Size(0, 26));
    auto layout = rowLayout(8, {4, 2, 4, 2});
    // Title and hint sit on the bottom edge of the row, close to the panel they belong to; the
    // Clear button overrides this for itself below.
    layout->align = vistral::ui::FlexLayout::Align::End;

    auto titleStyle = miniHeaderLabelStyle();
    auto* titleLabel = layout->addWidget(makeLabel(std::move(title), titleStyle, titleStyle->font), kFixed);
    restyleCallbacks_.push_back([titleLabel] { titleLabel->setStyle(miniHeaderLabelStyle()); });

    if (!hint.empty()) {
        auto hintStyle = hintLabelStyle();
        auto* hintLabel = layout->addWidget(makeLabel(std::move(hint), hintStyle, hintStyle->font), kFixed);
        restyleCallbacks_.push_back([hintLabel] { hintLabel->setStyle(hintLabelStyle()); });
    }

    if (clearAction) {
        layout->addWidget(std::make_unique<vistral::ui::Widget>(), kSpacer);
        auto button = std::make_unique<vistral::ui::PushButton>("Clear", ghostButtonStyle());
        button->setPreferredSize(vistral::ui::Size(52, 22));
        button->setTooltip("Remove everything in this section");
        button->onClick().connect([action = std::move(clearAction)](auto&) { action(); });
        vistral::ui::FlexItem centred = kFixed;
        centred.alignSelf = vistral::ui::FlexItem::AlignSelf::Center;
        auto* clear = layout->addWidget(std::move(button), centred);
        restyleCallbacks_.push_back([clear] { clear->setStyle(ghostButtonStyle()); });
        if (clearButton != nullptr) *clearButton = clear;
    }

    header->setLayout(std::move(layout));
    return header;
}

std::unique_ptr<vistral::ui::Label> MainWindow::makeMiniHeader(std::string text) {
    auto style = miniHeaderLabelStyle();
    auto label = makeLabel(std::move(text), style, style->font);
    // The label is handed to the caller while the callback keeps a raw pointer to it, so the
    // caller must place it in this window and keep it there.
    restyleCallbacks_.push_back([raw = label.get()] { raw->setStyle(miniHeaderLabelStyle()); });
    return label;
}

std::unique_ptr<vistral::ui::Widget> MainWindow::buildStatusBar() {
    auto strip = std::make_unique<PanelStrip>(kRuleTop);
    auto layout = rowLayout(16, {0, 16, 0, 16});

    statusLabel_ = layout->addWidget(makeLabel("idle", statusLabelStyle(), monoFont(12)), kFixed);
    restyleCallbacks_.push_back([this] { statusLabel_->setStyle(statusLabelStyle()); });
    layout->addWidget(std::make_unique<vistral::ui::Widget>(), kSpacer);

    auto progress = std::make_unique<vistral::ui::ProgressIndicator>(nullptr);
    progress->setPreferredSize(vistral::ui::Size(180, 6));
    // Progress is given in percent: a value of 50 fills half the bar.
    progress->setRange(0, 100);
    progress->setValue(0);
    progress_ = layout->addWidget(std::move(progress), kFixed);

    strip->setLayout(std::move(layout));
    return strip;
}

std::unique_ptr<vistral::ui::Widget> MainWindow::buildPipelineSection() {
    auto section = std::make_unique<PipelineSection>();
    pipelineSection_ = section.get();
    section->changed().connect([this] { refreshIdleState(); });
    section->heightChanged().connect([this] {
        // The pane's height is raised before the column is laid out, so the column is arranged in
        // the room the changed pipeline needs and not in the old one.
        updateContentHeight();
        if (contentColumn_) contentColumn_->relayout();
    });
    return section;
}

// Sums the base and the two parts that vary: a pipeline 200 high and a sources panel 120 high give
// 316 + 200 + 120 = 636. A part that is not built yet counts as 0, so this can run while the
// window is still being put together.
void MainWindow::updateContentHeight() {
    if (!contentScroll_) return;
    const int pipeline = pipelineSection_ ? pipelineSection_->sizeHint().height : 0;
    const int sources = sourcesPanel_ ? sourcesPanel_->sizeHint().height : 0;
    contentScroll_->setMinContentHeight(kMinimumContentHeight + pipeline + sources);
}

// The callbacks read the current palette, so the theme must be switched before this is called. The
// pipeline and the source cards restyle themselves through their own methods, because the cards
// are rebuilt whenever the sources change and could not leave lasting pointers in the callback
// list.
void MainWindow::restyle() {
    propagateThemeChanged();
    for (auto& callback : restyleCallbacks_) callback();
    if (pipelineSection_) pipelineSection_->restyle();
    restyleSourceCards();
    update();
}

// Runs one write to the settings and tells by its result whether it went through. No exception
// leaves it: one derived from std::exception is logged and shown, any other only gives false.
bool MainWindow::storeSetting(const std::function<void()>& write) noexcept {
    try {
        write();
        return true;
    } catch (const std::exception& e) {
        // Logging and building the toast can throw too, and an exception leaving a noexcept
        // function would end the program.
        try {
            TRELLIN_LOG_WARNING << "settings cannot be saved: " << e.what();
            // The toast appears at most once for this window, however many writes fail; the log
            // gets a line for each failure.
            if (!settingsFailureShown_ && !closing_ && toaster()) {
                // Set before the toast is shown, so a toast that throws is not tried again at the
                // next failure.
                settingsFailureShown_ = true;
                toaster()->show(vistral::ui::ToastOptions{
                    "Settings cannot be saved",
                    std::string("Changes stay until Pelmor quits: ") + e.what(), {}, {}, 0});
            }
        } catch (...) {
            // Telling the user failed as well; the change still holds for this run.
        }
    } catch (...) {
    }
    return false;
}

// Tells two failures apart. A write that throws is handled by storeSetting and ends here; an error
// returned in saved means that nothing was thrown but the stored presets were not replaced, and
// the user decides.
void MainWindow::savePresets() {
    // Starts out as success and is assigned only when the call returns, so it must not be read
    // after storeSetting gave false.
    std::expected<void, std::error_code> saved;
    if (!storeSetting([&] { saved = pelmor::casabel::savePresets(*settings_, presets_, activePresetId_); })) return;
    if (saved) return;
    // The stored presets could not be read at start-up, so the list shown lacks them: writing it
    // would lose them all, unless the user wants exactly that.
    const auto answer = vistral::ui::MessageBox::warning(
        this, "Replace saved presets?",
        "The saved presets could not be read. Replace them with the presets shown now? No keeps the stored "
        "presets as they are and does not save this change.",
        vistral::ui::MessageBox::Buttons::YesNo);
    // Only Yes repeats the save with the replacing argument. After any other answer the stored
    // presets are left alone, while the window keeps the changed list for this run.
    if (answer == vistral::ui::MessageBox::Answer::Yes)
        storeSetting([&] { (void)pelmor::casabel::savePresets(*settings_, presets_, activePresetId_, true); });
}

}  // namespace pelmor::casabel

#include "pelmor/casabel/mainWindow/mainWindow.hpp"

#include <utility>

#include "casabel/application.hpp"
#include "pelmor/casabel/data/settingsStore.hpp"
#include "pelmor/casabel/mainWindow/presetsPopup.hpp"
#include "pelmor/casabel/pipeline/pipelineSection.hpp"
#include "pelmor/image/job.hpp"
#include "trellin/async/uiExecutionContext.hpp"
#include "vistral/ui/controls/label.hpp"
#include "vistral/gfx/fontStyle.hpp"
#include "vistral/gfx/typeface.hpp"
#include "vistral/ui/text/fontRegistry.hpp"

namespace pelmor::casabel {

namespace {

::casabel::Application& shellApplication() {
    return static_cast<::casabel::Application&>(*vistral::ui::Application::instance());
}

boost::asio::any_io_executor uiExecutor() {
    return trellin::UiExecutionContext::Executor(&shellApplication().uiExecutionContext);
}

}  // namespace

MainWindow::MainWindow(SettingsStore* settings)
    : vistral::ui::Window(vistral::ui::Rect(0, 0, 960, 720), "Pelmor"),
      settings_(settings),
      sources_(shellApplication().threadPool.poolExecutor(), uiExecutor()) {
    patternSaveTimer_.onExpired().connect([this] {
        patternSaveTimer_.stop();
        saveFilenamePattern();
    });
    sources_.onChanged = [this] {
        rebuildSourceCards();
        refreshThumbnails();
        refreshIdleState();
    };
    sources_.onEntryUpdated = [this](std::size_t index, SourceUpdateKind kind) {
        if (static_cast<int>(kind) > 3) return;
        onSourceEntryUpdated(index, kind);
    };
    conflictPolicy_ = static_cast<std::size_t>(settings_->conflictPolicy());
    presets_ = Presets::fromJson(settings_->presetsJson());
    activePresetId_ = settings_->activePresetId();
    registerFonts();
    buildUi();
    rebuildSourceCards();
    refreshIdleState();
}

MainWindow::~MainWindow() {
    if (patternDirty_) saveFilenamePattern();
}

void registerWeightVariants(vistral::ui::FontRegistry& registry, const std::string& family,
                            const std::shared_ptr<vistral::gfx::Typeface>& typeface) {
    if (!typeface) return;
    for (int weight : {300, 400, 500, 600, 700, 800}) {
        auto clone = typeface->makeWeightClone(static_cast<float>(weight));
        if (!clone) continue;
        registry.registerTypeface(family, vistral::gfx::FontStyle(weight, 5, vistral::gfx::FontStyle::Upright),
                                  std::move(clone));
    }
}

void registerFonts() {
    auto& registry = vistral::ui::Application::instance()->fontRegistry();
    const auto assets = MainWindow::assetsDir();
    const vistral::gfx::FontStyle regular(400, 5, vistral::gfx::FontStyle::Upright);
    auto inter = registry.registerTypefaceFile((assets / "Inter-Variable.ttf").string(), "Inter", regular, 0);
    registerWeightVariants(registry, "Inter", inter);
    auto mono = registry.registerTypefaceFile((assets / "JetBrainsMono[wght].ttf").string(), "JetBrainsMono", regular, 0);
    registerWeightVariants(registry, "JetBrainsMono", mono);
    if (inter) registry.setUiFamily("Inter");
}

void MainWindow::buildUi() {
    setupMenuBar();
}

std::unique_ptr<vistral::ui::Widget> MainWindow::buildHeader() { return std::make_unique<vistral::ui::Widget>(); }
std::unique_ptr<vistral::ui::Widget> MainWindow::buildContent() { return std::make_unique<vistral::ui::Widget>(); }
std::unique_ptr<vistral::ui::Widget> MainWindow::buildSectionHeader(std::string, std::string, std::function<void()>,
                                                                    vistral::ui::PushButton**) {
    return std::make_unique<vistral::ui::Widget>();
}
std::unique_ptr<vistral::ui::Label> MainWindow::makeMiniHeader(std::string) { return nullptr; }
std::unique_ptr<vistral::ui::Widget> MainWindow::buildStatusBar() { return std::make_unique<vistral::ui::Widget>(); }
std::unique_ptr<vistral::ui::Widget> MainWindow::buildPipelineSection() { return std::make_unique<vistral::ui::Widget>(); }
void MainWindow::updateContentHeight() {}

void MainWindow::restyle() {
    propagateThemeChanged();
    for (auto& callback : restyleCallbacks_) callback();
    restyleSourceCards();
    update();
}

void MainWindow::savePresets() {
    settings_->setPresetsJson(presets_.toJson());
    settings_->setActivePresetId(activePresetId_);
}

}  // namespace pelmor::casabel

/*
 * Builds the About box as one column of fixed-size items, with a stretching gap that keeps the OK
 * row at the bottom. The constructor places the dialog over its owner, stores the assets folder
 * and then calls buildContent, which reads that folder to decide on the logo and the licences
 * button. The helpers above it make the labels, gaps and button rows, and measure the button text,
 * since each button is given an explicit size. Clicks lead either to accept or to openLicenseFile,
 * which starts a separate process.
 */
#include "pelmor/casabel/mainWindow/aboutDialog.hpp"

#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "casabel/process/process.hpp"
#include "casabel/version/version.hpp"
#include "pelmor/casabel/pipeline/makeFlexLayout.hpp"
#include "pelmor/casabel/widgets/label.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "pelmor/casabel/widgets/styles.hpp"
#include "trellin/common/logging.hpp"
#include "trellin/common/pathText.hpp"
#include "vistral/gfx/font.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/flexLayout.hpp"
#include "vistral/ui/image.hpp"
#include "vistral/ui/styles/labelStyle.hpp"

namespace pelmor::casabel {

namespace {

using vistral::ui::FlexItem;
using vistral::ui::FlexLayout;
using vistral::ui::Size;
using vistral::ui::Widget;

// A square of 64 by 64 units showing the SVG. The three size methods return the same value, so a
// layout that honours them neither grows nor shrinks it. When the image is not valid nothing is
// drawn, but the space stays reserved.
class LogoMark : public Widget {
public:
    explicit LogoMark(const std::filesystem::path& svgFile)
        : icon_(vistral::ui::Image::fromSvgFile(svgFile.string(), 64, 64)) {}
    ~LogoMark() override = default;

    Size sizeHint() const override { return {64, 64}; }
    Size minimumSize() const override { return {64, 64}; }
    Size maximumSize() const override { return {64, 64}; }

    void paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect& clip) override {
        Widget::paint(canvas, clip);
        if (icon_.isValid()) icon_.draw(&canvas, vistral::ui::Rect(0, 0, 64, 64));
    }

private:
    vistral::ui::Image icon_;
};

// Both buttons are measured in the secondary buttons' font, whatever their own style.
vistral::ui::Font buttonMetricFont() { return uiFont(700, 12); }

int textButtonHeight() {
    vistral::gfx::FontMetrics metrics;
    buttonMetricFont().toSkFont().getMetrics(&metrics);
    // Skia's ascent is negative, above the baseline, so subtracting it adds the two heights. With
    // ascent -11.2 and descent 2.9 the sum 14.1 rounds to 14, and the 16 of vertical room makes
    // 30.
    return static_cast<int>(metrics.descent - metrics.ascent + 0.5f) + 16;
}

int textButtonWidth(const std::string& text, float padding) {
    // Rounds to the nearest whole number and adds one spare unit, so that the text is not
    // squeezed: 80.4 becomes 81, and a padding of 12 on both sides makes 105.
    return static_cast<int>(buttonMetricFont().toSkFont().measureText(text) + 1.5f) + 2 * static_cast<int>(padding);
}

std::unique_ptr<Widget> spacer(int height) {
    auto widget = std::make_unique<Widget>();
    // Only the height matters in the column; the width of 0 asks for no room across.
    widget->setPreferredSize({0, height});
    return widget;
}

std::unique_ptr<Widget> label(const std::string& text, int weight, float size, std::uint32_t colour) {
    const vistral::ui::Font font = uiFont(weight, size);
    return makeLabel(text, std::make_shared<vistral::ui::LabelStyle>(colour, font), font);
}

// The button centred on a row of its own that spans the dialog.
std::unique_ptr<Widget> buttonRow(std::unique_ptr<vistral::ui::PushButton> button, float padding) {
    auto row = std::make_unique<Widget>();
    const int height = textButtonHeight();
    row->setPreferredSize({0, height});
    auto layout = std::make_unique<FlexLayout>();
    layout->direction = FlexLayout::Direction::Row;
    layout->align = FlexLayout::Align::Center;
    // The text must be read and the size set before the button is moved into the layout, as the
    // pointer is empty afterwards.
    const int width = textButtonWidth(button->text(), padding);
    button->setPreferredSize({width, height});
    // Equal stretch items on both sides share the spare width, which centres the button.
    layout->addWidget(std::make_unique<Widget>(), detail::kStretchItem);
    layout->addWidget(std::move(button), FlexItem{0, 0, width, FlexItem::AlignSelf::Auto});
    layout->addWidget(std::make_unique<Widget>(), detail::kStretchItem);
    row->setLayout(std::move(layout));
    return row;
}

void openLicenseFile(const std::filesystem::path& file) {
    const std::string text = trellin::pathToUtf8(file);
    // The body runs only for a non-zero error code. A failed start is just logged, and the dialog
    // stays as it is.
    if (const std::error_code ec = ::casabel::startDetached("explorer", {text})) {
        std::ostringstream quoted;
        quoted << std::quoted(text);
        TRELLIN_LOG_WARNING << "AboutDialog: failed to open " << quoted.str() << ": " << ec.message();
    }
}

// The owner must not be null. For an owner 1000 wide with its left edge at 100, the dialog's left
// is 100 + (1000 - 360) / 2 = 420. An owner narrower than the dialog gives a negative offset, so
// the dialog sticks out on both sides.
vistral::ui::Rect centredOn(const vistral::ui::Window* owner) {
    const vistral::ui::Rect& area = owner->rect();
    const int left = area.left + (area.width() - AboutDialog::kWidth) / 2;
    const int top = area.top + (area.height() - AboutDialog::kHeight) / 2;
    return vistral::ui::Rect(left, top, AboutDialog::kWidth, AboutDialog::kHeight);
}

}  // namespace

AboutDialog::AboutDialog(vistral::ui::Window* owner, std::filesystem::path assetsDir)
    : Dialog(owner, centredOn(owner), "About Pelmor", Modality::WindowModal), assetsDir_(std::move(assetsDir)) {
    // By now assetsDir_ is set, which buildContent needs; the parameter itself has been moved
    // from.
    setResizable(false);
    buildContent();
}

AboutDialog::~AboutDialog() = default;

void AboutDialog::buildContent() {
    const Palette& palette = currentPalette();
    auto layout = std::make_unique<FlexLayout>();
    layout->direction = FlexLayout::Direction::Column;
    layout->justify = FlexLayout::Justify::Start;
    layout->align = FlexLayout::Align::Center;
    layout->padding = {32, 20, 20, 20};
    const FlexItem fixed = detail::kFixedItem;
    // For the button rows: their preferred width is 0, so they must be stretched across the column
    // instead of following its centre alignment.
    const FlexItem stretched{0, 0, std::nullopt, FlexItem::AlignSelf::Stretch};

    if (!assetsDir_.empty()) layout->addWidget(std::make_unique<LogoMark>(assetsDir_ / "pelmor-icon.svg"), fixed);
    layout->addWidget(spacer(16), fixed);
    layout->addWidget(label("Pelmor", 700, 20, palette.textPrimary), fixed);
    layout->addWidget(spacer(6), fixed);
    layout->addWidget(label(fmt::format("Version {} ({})", kVersion, kGitHash), 400, 13, palette.textSecondary), fixed);
    layout->addWidget(spacer(4), fixed);
    layout->addWidget(label("A cross-platform batch image processor.", 400, 12, palette.textMuted), fixed);
    layout->addWidget(spacer(12), fixed);
    layout->addWidget(label("Copyright © 2026 the Pelmor developers", 400, 11, palette.textDisabled), fixed);
    if (!assetsDir_.empty()) {
        layout->addWidget(spacer(16), fixed);
        auto licences = std::make_unique<vistral::ui::PushButton>("Open Source Licenses", ghostButtonStyle());
        // The handler holds its own copy of the path, so it does not reach back into the dialog.
        licences->onClick().connect(
            [file = assetsDir_ / "THIRD-PARTY-LICENSES.txt"](vistral::ui::ButtonClickEvent&) { openLicenseFile(file); });
        layout->addWidget(buttonRow(std::move(licences), 12), stretched);
    }
    // Takes up the height left over, which pushes the OK row down whether or not the logo and
    // licences button are present.
    layout->addWidget(std::make_unique<Widget>(), detail::kStretchItem);
    auto ok = std::make_unique<vistral::ui::PushButton>("OK", accentButtonStyle());
    // Captures the dialog itself, so this handler must not run once the dialog is gone.
    ok->onClick().connect([this](vistral::ui::ButtonClickEvent&) { accept(); });
    layout->addWidget(buttonRow(std::move(ok), 16), stretched);
    setLayout(std::move(layout));
}

}  // namespace pelmor::casabel

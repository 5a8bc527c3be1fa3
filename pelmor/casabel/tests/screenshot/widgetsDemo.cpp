// Opens a window with every shared widget of the front end and a sheet of every icon of the assets
// folder, recoloured and drawn at twice their size, in the light palette or, with the argument
// "dark", in the dark one; says "ready" once the first frame is up and closes when standard input
// ends.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pelmor/casabel/tests/uiTestSupport.hpp"
#include "pelmor/casabel/widgets/divider.hpp"
#include "pelmor/casabel/widgets/label.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "pelmor/casabel/widgets/panelStrip.hpp"
#include "pelmor/casabel/widgets/scrollPane.hpp"
#include "pelmor/casabel/widgets/segmented.hpp"
#include "pelmor/casabel/widgets/styles.hpp"
#include "pelmor/casabel/widgets/svgIcon.hpp"
#include "pelmor/casabel/widgets/theme.hpp"
#include "pelmor/casabel/widgets/togglePill.hpp"
#include "pelmor/casabel/widgets/tokenChip.hpp"
#include "vistral/ui/application.hpp"
#include "vistral/ui/controls/checkBox.hpp"
#include "vistral/ui/controls/comboBox.hpp"
#include "vistral/ui/controls/progressIndicator.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/controls/select.hpp"
#include "vistral/ui/controls/textField.hpp"
#include "vistral/ui/image.hpp"
#include "vistral/ui/currentTheme.hpp"
#include "vistral/ui/styles/labelStyle.hpp"
#include "vistral/ui/styles/pushButtonStyle.hpp"
#include "vistral/ui/win32/tests/screenshot/demoSupport.hpp"
#include "vistral/ui/window.hpp"
#include "winport/windows.hpp"

namespace {

namespace ui = vistral::ui;
namespace fs = std::filesystem;
using namespace pelmor::casabel;

// Comes from a macro that the build must define. The button icons and the icon sheet are both read
// from this folder while the program runs.
const fs::path kAssets = PELMOR_ASSETS_DIR;

class DemoApplication : public ui::Application {
public:
    DemoApplication(int argc, char** argv) : Application(argc, argv, std::string("widgets demo")) {
        // Registered during construction, before main makes a style or a label, because widgets
        // placed by their size hint depend on the fonts for their measure.
        pelmor::casabel::test::registerFrontEndFonts(fontRegistry());
    }
};

// One icon image drawn into its rectangle.
class IconView final : public ui::Widget {
public:
    IconView(const ui::Rect& rect, ui::Image image) : Widget(rect), image_(std::move(image)) {}
    void paint(vistral::gfx::Canvas& canvas, const ui::Rect&) override {
        // The image is stretched to the widget's own size, starting at its local origin, so an
        // icon loaded at 24 by 24 fills a 48 by 48 view at twice its size.
        image_.draw(&canvas, ui::Rect(0, 0, width(), height()));
    }

private:
    ui::Image image_;
};

// Hands the child to its parent and returns a plain pointer, which stays usable as long as the
// parent keeps the child. A width or height of 0 means the child's own hint for that direction: a
// call ending in "20, 166" takes both from the hint, one ending in "100, 30" takes neither.
template <class W>
W* place(ui::Widget& parent, std::unique_ptr<W> child, int x, int y, int w = 0, int h = 0) {
    W* raw = parent.addChild(std::move(child));
    const ui::Size hint = raw->sizeHint();
    raw->setGeometry(ui::Rect(x, y, w > 0 ? w : hint.width, h > 0 ? h : hint.height));
    return raw;
}

// A label sized to its text in its own style's font.
ui::Label* text(ui::Widget& parent, const std::string& s, std::shared_ptr<ui::LabelStyle> style, int x, int y) {
    // Copied before the style is moved away: argument order is not fixed, so reading style->font
    // in the same call could go through an empty pointer.
    const ui::Font font = style->font;
    return place(parent, makeLabel(s, std::move(style), font), x, y);
}

// The icon is drawn in the button's text colour, or in its disabled text colour for a disabled one.
std::unique_ptr<ui::PushButton> button(const std::string& caption, std::shared_ptr<ui::PushButtonStyle> style,
                                       const char* icon = nullptr, bool enabled = true) {
    auto b = std::make_unique<ui::PushButton>(caption, style);
    // A disabled button takes the disabled colour only where its style sets one and otherwise
    // falls back to the normal text colour.
    const std::uint32_t colour = enabled || !ui::isSet(style->disabledText) ? style->textColor : style->disabledText;
    // The colour goes into the picture as it is loaded, which is why it is chosen first. The icon
    // is named without its extension, and a null name leaves the button with its caption alone.
    if (icon) b->setIcon(loadSvgIcon(kAssets / (std::string(icon) + ".svg"), 16, 16, colour));
    b->setEnabled(enabled);
    return b;
}

}  // namespace

// Builds the whole sheet at fixed coordinates, shows it, and then runs a message loop until the
// window closes. The order at the start matters: application and fonts, then colour mode, then
// styles and widgets.
int main(int argc, char** argv) {
    DemoApplication app(argc, argv);
    const bool dark = argc > 1 && std::string(argv[1]) == "dark";
    // Set before the palette is fetched and the styles are made, so that all of them belong to the
    // same mode.
    applyColorMode(dark ? ui::ColorMode::Dark : ui::ColorMode::Light);
    const Palette& p = currentPalette();

    constexpr int W = 1040, H = 780;
    ui::Window window(ui::Rect(0, 0, W, H), "Pelmor widgets");
    // One plain widget covers the window and carries all the rest, so the positions below count
    // from the window's top left corner.
    auto* root = window.addChild(std::make_unique<ui::Widget>(ui::Rect(0, 0, W, H)));

    // Header: a panel strip ruled along its bottom edge.
    auto* header = place(*root, std::make_unique<PanelStrip>(0), 0, 0, W, 56);
    text(*header, "Pelmor", std::make_shared<ui::LabelStyle>(p.textPrimary, uiFont(700, 15)), 20, 18);
    place(*header, button("Presets", secondaryButtonStyle(), "bookmark"), 700, 13, 110, 30);
    place(*header, button("", iconButtonStyle(), dark ? "sun" : "moon"), 820, 13, 30, 30);
    place(*header, button("Run", accentButtonStyle(), "play"), 870, 13, 150, 30);

    text(*root, "BUTTONS", miniHeaderLabelStyle(), 20, 72);
    text(*root, "Accent, secondary, outline, ghost, icon and the theme's own push buttons", hintLabelStyle(), 100, 72);
    place(*root, button("Run", accentButtonStyle(), "play"), 20, 96, 100, 30);
    // Disabled at creation rather than afterwards, so that its icon is loaded in the disabled
    // colour too.
    place(*root, button("Stop", accentButtonStyle(), "stop", false), 130, 96, 100, 30);
    place(*root, button("Browse\u2026", secondaryButtonStyle(), "folder"), 240, 96, 120, 30);
    place(*root, button("Add Step\u2026", outlineButtonStyle(), "plus"), 370, 96, 140, 30);
    place(*root, button("Clear", ghostButtonStyle()), 520, 96, 70, 30);
    place(*root, button("", iconButtonStyle(), "trash-2"), 600, 96, 30, 30);
    place(*root, button("", iconButtonStyle(), "close"), 636, 96, 30, 30);
    place(*root, std::make_unique<ui::PushButton>("Default", nullptr), 680, 96, 100, 30);
    place(*root, std::make_unique<ui::PushButton>("Disabled", nullptr), 790, 96, 100, 30)->setEnabled(false);

    text(*root, "CHOICES", miniHeaderLabelStyle(), 20, 144);
    place(*root, makeSegmented({"Skip", "Overwrite", "Rename"}, 1, {}, 30), 20, 166);
    // Index 2 is one past the last of the two segments; a third segment added here would become
    // the selected one.
    place(*root, makeSegmented({"Pixels", "Percent"}, 2, {}, 30), 260, 166);  // none selected
    // Chips are as wide as their text, so each position follows from the one before: a chip 60
    // wide at 430 puts the next at 498, after a gap of 8.
    int chipX = 430;
    for (auto [token, on] : std::vector<std::pair<const char*, bool>>{
             {"{name}", true}, {"{counter}", false}, {"{width}", true}, {"{date}", false}}) {
        chipX += place(*root, makeTokenChip(token, on, {}), chipX, 169)->width() + 8;
    }
    place(*root, makeTogglePill(true, "Keep metadata", {}), 20, 214);
    place(*root, makeTogglePill(false, "Strip EXIF", {}), 180, 214);
    place(*root, std::make_unique<ui::CheckBox>("Include subfolders", nullptr), 320, 212, 170, 20)->setChecked(true);
    place(*root, std::make_unique<ui::CheckBox>("Recursive", nullptr), 500, 212, 120, 20);
    place(*root, std::make_unique<ui::TextField>(ui::Rect(), "photo_{counter}.jpg", nullptr, 1024), 640, 206, 220, 30);
    place(*root, std::make_unique<ui::ProgressIndicator>(nullptr), 880, 216, 140, 8)->setValue(60);

    place(*root, std::make_unique<Divider>(), 20, 250, W - 40, 1);

    // A scroll pane whose content is taller than the pane shows its bar.
    text(*root, "SCROLL PANE", miniHeaderLabelStyle(), 20, 262);
    // Filled while it still stands alone, since the scroll pane takes it over below.
    auto content = std::make_unique<ui::Widget>(ui::Rect());
    // Rows are 28 apart, so the twelfth label starts at 8 + 28 * 11 = 316, inside the height of
    // 340 given to the pane, which itself shows 120 at a time.
    for (int i = 0; i < 12; ++i) {
        text(*content, "Row " + std::to_string(i + 1) + " of the scrolled content", ui::currentTheme()->labelStyle(),
             10, 8 + 28 * i);
        // Dividers stand between rows, so the last row gets none.
        if (i < 11) place(*content, std::make_unique<Divider>(), 10, 30 + 28 * i, 260, 1);
    }
    place(*root, std::make_unique<ScrollPane>(std::move(content), 340), 20, 284, 300, 120);
    text(*root, "STATUS AND HINTS", miniHeaderLabelStyle(), 360, 262);
    text(*root, "3 images \u00b7 2 steps \u00b7 output: ~/Pictures/out", statusLabelStyle(), 360, 290);
    text(*root, "Hint: drag a step card by its grip to reorder it", hintLabelStyle(), 360, 316);
    text(*root, "Default label in the theme's label style", ui::currentTheme()->labelStyle(), 360, 340);

    // A select or combo box made without a style takes the toolkit's light one: pass the theme's.
    text(*root, "SELECT AND COMBO BOX", miniHeaderLabelStyle(), 760, 262);
    auto* select =
        place(*root, std::make_unique<ui::Select>("Format", ui::currentTheme()->selectStyle()), 760, 284, 200, 32);
    for (const char* format : {"JPEG", "PNG", "WebP"}) select->addItem(format);
    // Selects PNG, the second entry; the entries have to be added first.
    select->setSelectedIndex(1);
    auto combo = std::make_unique<ui::ComboBox>("Choose a preset\u2026", nullptr, ui::currentTheme()->comboBoxStyle());
    combo->addItem("Web thumbnails");
    place(*root, std::move(combo), 760, 328, 200, 32);

    // The icon sheet: every icon, at 24 units drawn from a 48-pixel raster, alternately in the
    // secondary text colour and the accent.
    std::vector<fs::path> icons;
    for (const auto& entry : fs::directory_iterator(kAssets)) {
        if (entry.path().extension() == ".svg") icons.push_back(entry.path());
    }
    // A directory is listed in no particular order. Sorting keeps each icon in the same cell from
    // run to run, so that pictures of the two palettes can be compared.
    std::sort(icons.begin(), icons.end());
    text(*root, "ICONS", miniHeaderLabelStyle(), 20, 420);
    text(*root, std::to_string(icons.size()) + " files, recoloured, at twice their size", hintLabelStyle(), 70, 420);
    // Twelve columns of 84 from a left edge of 20 end at 1028, within the window's 1040. Four
    // rows, or 48 icons, end at 440 + 3 * 74 + 68 = 730, above the status bar at 748; a fifth row
    // would reach into it.
    constexpr int kColumns = 12, kCellW = 84, kCellH = 74, kSheetTop = 440;
    for (std::size_t i = 0; i < icons.size(); ++i) {
        // Column from the remainder, row from the quotient: icon 14 is in column 2 of row 1, at x
        // = 20 + 2 * 84 = 188 and y = 440 + 74 = 514.
        const int x = 20 + static_cast<int>(i % kColumns) * kCellW;
        const int y = kSheetTop + static_cast<int>(i / kColumns) * kCellH;
        const std::uint32_t colour = i % 2 == 0 ? p.textSecondary : p.accent;
        // An offset of 18 centres the 48-wide icon in its cell of 84.
        place(*root, std::make_unique<IconView>(ui::Rect(), loadSvgIcon(icons[i], 24, 24, colour)), x + 18, y, 48, 48);
        const auto style = hintLabelStyle();
        auto label = makeLabel(icons[i].stem().string(), style, style->font);
        // Long file names are held to 80, so that labels of neighbouring cells do not touch;
        // shorter ones keep their own width and are centred, a label 50 wide starting 17 into the
        // cell.
        const int labelWidth = std::min(label->sizeHint().width, kCellW - 4);
        place(*root, std::move(label), x + (kCellW - labelWidth) / 2, y + 52, labelWidth, 16);
    }

    // Status bar: a panel strip ruled along its top edge.
    auto* status = place(*root, std::make_unique<PanelStrip>(1), 0, H - 32, W, 32);
    text(*status, dark ? "Dark palette" : "Light palette", statusLabelStyle(), 20, 9);

    window.setVisible(true);
    // Handles the messages that showing the window brings. The update and second pump then get a
    // frame painted before the window is announced as ready.
    testsupport::pump();
    window.update();
    testsupport::pump();
    // Without a native window there is nothing to show. The return comes before the watching
    // thread is started, so no thread is left to join.
    if (testsupport::hwndOf(window) == nullptr) return 1;
    std::thread stdinWatch = vistral::ui::demo::announceReadyAndCloseAtEndOfInput(window);
    MSG msg;
    // GetMessageW gives 0 for the quit message and -1 on an error; comparing with > 0 ends the
    // loop on both.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // The thread was given the window, so it must have ended before the window is destroyed on
    // leaving main.
    stdinWatch.join();
    // The quit message carries the exit code in wParam.
    return static_cast<int>(msg.wParam);
}

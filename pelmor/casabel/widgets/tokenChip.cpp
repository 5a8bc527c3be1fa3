/*
 * Implements a chip control that measures its label once, at construction, and answers the three
 * size queries with that one result. Mouse release and Space both end in toggle, which flips the
 * state, asks for a repaint and then reports the new state. Painting reads the palette and the
 * state afresh, so a chip needs no rebuilding after a palette change, only a repaint.
 */
#include "pelmor/casabel/widgets/tokenChip.hpp"

#include "pelmor/casabel/widgets/palette.hpp"
#include "pelmor/casabel/widgets/styles.hpp"
#include "vistral/gfx/font.hpp"
#include "vistral/ui/event.hpp"
#include "vistral/ui/styles/drawBorder.hpp"
#include "vistral/ui/styles/styleShapes.hpp"
#include "vistral/ui/styles/styleText.hpp"

namespace pelmor::casabel {

namespace gfx = vistral::gfx;
namespace ui = vistral::ui;

namespace {

constexpr int kHeight = 24;
constexpr int kPadding = 18;
// The alpha of the active chip's accent tint.
constexpr std::uint32_t kActiveTintAlpha = 0x2E000000;

ui::Font chipFont() { return monoFont(11); }

class TokenChip : public ui::Control {
public:
    // The advance is cut to a whole number before the padding is added: 40.6 gives 40 + 18 = 58,
    // about 9 on either side of the text.
    TokenChip(std::string label, bool active, std::function<void(bool)> onToggle)
        : label_(std::move(label)), active_(active),
          width_(static_cast<int>(ui::styleTextLayout(label_, chipFont()).width) + kPadding),
          onToggle_(std::move(onToggle)) {}
    ~TokenChip() override = default;

    ui::Size sizeHint() const override { return {width_, kHeight}; }
    ui::Size minimumSize() const override { return sizeHint(); }
    ui::Size maximumSize() const override { return sizeHint(); }

    void paint(gfx::Canvas& canvas, const ui::Rect&) override {
        const Palette& p = currentPalette();
        const float w = static_cast<float>(width()), h = static_cast<float>(height());
        const gfx::Rect bounds = gfx::Rect::makeXYWH(0, 0, w, h);
        // The mask clears the accent's own alpha before the tint's is put in: 0xFF336699 becomes
        // 0x2E336699.
        const std::uint32_t fill = active_ ? (p.accent & 0x00FFFFFF) | kActiveTintAlpha : p.surfaceRaised;
        ui::fillStyleRRect(canvas, bounds, 6, fill, true);
        // Focus takes precedence over the plain border; an active chip without focus has no
        // outline, just its tint.
        if (hasFocus()) {
            ui::drawInsetBorder(canvas, bounds, p.accent, 1.5f, 6);
        } else if (!active_) {
            ui::drawInsetBorder(canvas, bounds, p.border, 1.0f, 6);
        }
        const ui::Font font = chipFont();
        const float advance = ui::styleTextLayout(label_, font).width;
        ui::drawStyleText(&canvas, label_, font, active_ ? p.accent : p.textSecondary, (w - advance) / 2,
                          ui::centredBaseline(font, 0, h));
    }

    // Any button: the release reaches the chip that took the press, wherever the pointer is.
    void mouseButtonReleaseDefault(ui::MouseButtonReleaseEvent&) override { toggle(); }

    // Other keys return before accept, so this chip does not claim them.
    void keyPressDefault(ui::KeyPressEvent& event) override {
        if (event.key != ui::Key::Character || event.text != " ") return;
        event.accept();
        toggle();
    }

private:
    // The callback may destroy this chip: it runs from a copy, and nothing is touched after it.
    void toggle() {
        active_ = !active_;
        update();
        if (auto callback = onToggle_) callback(active_);
    }

    // Must stay declared before width_: members are initialised in declaration order, and width_
    // is measured from label_ after the constructor's parameter has been moved away.
    std::string label_;
    bool active_;
    int width_;
    std::function<void(bool)> onToggle_;
};

}  // namespace

std::unique_ptr<ui::Control> makeTokenChip(std::string label, bool active, std::function<void(bool)> onToggle) {
    return std::make_unique<TokenChip>(std::move(label), active, std::move(onToggle));
}

}  // namespace pelmor::casabel

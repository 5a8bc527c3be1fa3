/*
 * Lays out and paints a filter box and turns its input into signals. Text edits restart a one-shot
 * timer, and when it expires the field's text goes out as the query; the four navigation keys are
 * emitted at once and bypass the timer. The box owns its field and spinner as children, keeps
 * plain pointers to them and places them by hand on a size change. The frame, the icon and the
 * placeholder are painted by the box itself, so a change that affects them has to ask for a
 * repaint.
 */
#include "pelmor/casabel/pipeline/searchBox.hpp"

#include <memory>
#include <utility>

#include "pelmor/casabel/widgets/palette.hpp"
#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/paint.hpp"
#include "vistral/gfx/rrect.hpp"
#include "vistral/ui/controls/spinner.hpp"
#include "vistral/ui/controls/textField.hpp"
#include "vistral/ui/styles/styleText.hpp"
#include "vistral/ui/styles/textFieldStyle.hpp"
#include "vistral/ui/text/font.hpp"

namespace pelmor::casabel {

namespace {

constexpr std::int32_t kIconSize = 14;
const vistral::ui::Font kUiFont{"", 400, 0, 5, 13.0f};

// Borderless and transparent: the box draws the frame around it.
std::shared_ptr<vistral::ui::TextFieldStyle> fieldStyle() {
    const Palette& palette = currentPalette();
    // Keeps the accent's lower three bytes and sets the top one to 0x50, so the selection is a
    // see-through accent: 0xFF3366CC would become 0x503366CC.
    const std::uint32_t selection = (palette.accent & 0x00FFFFFFu) | 0x50000000u;
    return std::make_shared<vistral::ui::TextFieldStyle>(0u, palette.textPrimary, selection, palette.textPrimary,
                                                         0u, 0u, 0.0f, 0.0f, 1.0f, kUiFont);
}

vistral::gfx::Rect floatRect(float left, float top, float right, float bottom) {
    return vistral::gfx::Rect::makeLTRB(left, top, right, bottom);
}

}  // namespace

SearchBox::SearchBox(const std::filesystem::path& assetsDir, std::int32_t preferredHeight,
                     std::chrono::milliseconds debounce)
    : Widget(vistral::ui::Rect()), preferredHeight_(preferredHeight), debounce_(debounce) {
    icon_ = vistral::ui::Image::fromSvgFile((assetsDir / "search.svg").string(), kIconSize, kIconSize);

    auto field = std::make_unique<vistral::ui::TextField>(std::string(), fieldStyle(), 1024);
    // The repaint is for the placeholder, which the box paints only while the field is empty.
    field->onTextChanged().connect([this](vistral::ui::TextChangedEvent&) {
        update();
        // Every change restarts the quiet time; the query waits for the timer even at 0 ms.
        timer_.stop();
        timer_.setExpirationInterval(debounce_);
    });
    field->keyPressed().connect([this](vistral::ui::KeyPressEvent& event) {
        using vistral::ui::Key;
        switch (event.key) {
            case Key::Enter: enterPressed_.emit(); break;
            case Key::Escape: escapePressed_.emit(); break;
            case Key::Up: upPressed_.emit(); break;
            case Key::Down: downPressed_.emit(); break;
            // Other keys leave the handler unaccepted, so they stay available to the field as
            // ordinary typing.
            default: return;
        }
        event.accept();
    });
    field_ = addChild(std::move(field));

    // Stopping first makes the timer fire once per pause. The text is read at expiry, not at the
    // keystroke: with a debounce of 150 ms, "b", "l" and "u" typed at 0, 100 and 200 ms give one
    // query, "blu", at 350 ms.
    timer_.onExpired().connect([this] {
        timer_.stop();
        queryChanged_.emit(field_->text());
    });

    spinner_ = addChild(std::make_unique<vistral::ui::Spinner>(std::string(), nullptr));
    spinner_->setVisible(false);

    sizeChanged().connect([this](vistral::ui::SizeChangedEvent&) { layoutChildren(); });
}

SearchBox::~SearchBox() = default;

// In a box of 200 by 32 the field spans 30 to 170 across and 5 to 27 down, and the spinner 176 to
// 190 across and 9 to 23 down. A box at most 60 wide or 10 high gives the field zero width or
// height, never a negative one.
void SearchBox::layoutChildren() {
    const std::int32_t w = width();
    const std::int32_t h = height();
    if (field_ != nullptr) {
        field_->setGeometry(vistral::ui::Rect::fromEdges(30, 5, w > 60 ? w - 30 : 30, h > 10 ? h - 5 : 5));
    }
    if (spinner_ != nullptr) {
        const std::int32_t top = (h - kIconSize) / 2;
        spinner_->setGeometry(vistral::ui::Rect::fromEdges(w - 24, top, w - 10, top + kIconSize));
    }
}

void SearchBox::paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect& clip) {
    Widget::paint(canvas, clip);
    const Palette& palette = currentPalette();
    const float w = static_cast<float>(width());
    const float h = static_cast<float>(height());

    vistral::gfx::Paint fill(palette.controlStrong);
    fill.setAntiAlias(true);
    canvas.drawRRect(vistral::gfx::RRect::MakeRectXY(floatRect(0, 0, w, h), 4, 4), fill);

    const bool focused = field_ != nullptr && field_->hasFocus();
    vistral::gfx::Paint frame(focused ? palette.accent : palette.border);
    frame.setAntiAlias(true);
    frame.setStyle(vistral::gfx::Paint::Style::Stroke);
    frame.setStrokeWidth(1);
    // The half-pixel inset puts the centre of the 1 px stroke inside the edge, so the line covers
    // the outermost pixels instead of straddling the border.
    canvas.drawRRect(vistral::gfx::RRect::MakeRectXY(floatRect(0.5f, 0.5f, w - 0.5f, h - 0.5f), 4, 4), frame);

    if (icon_.isValid()) {
        const std::int32_t top = (height() - kIconSize) / 2;
        icon_.draw(&canvas, vistral::ui::Rect::fromEdges(10, top, 10 + kIconSize, top + kIconSize));
    }
    if (field_ != nullptr && field_->text().empty()) {
        vistral::ui::drawStyleText(&canvas, "Search", kUiFont, palette.textMuted, 31.0f, (h + 13.0f) / 2.0f - 2.0f);
    }
}

void SearchBox::mouseButtonPressDefault(vistral::ui::MouseButtonPressEvent&) { focus(); }

void SearchBox::focus() {
    if (field_ != nullptr) {
        field_->setFocused(true);
    }
}

bool SearchBox::forwardKey(vistral::ui::Key key, vistral::ui::KeyModifier modifiers, const std::string& text) {
    if (field_ == nullptr) {
        return false;
    }
    // The field edits only while it holds the focus; a key forwarded from elsewhere edits it all the
    // same, so the box stands in as the focus holder for the length of the dispatch.
    const bool standIn = !field_->hasFocus() && !field_->isOwnerFocused();
    if (standIn) {
        field_->setOwnerFocused(true);
    }
    // Up, Down, Enter and Escape forwarded this way come back out as the box's own signals,
    // through the key handler connected in the constructor.
    const bool accepted = dispatchKeyPress(field_, key, modifiers, text);
    if (standIn) {
        field_->setOwnerFocused(false);
    }
    return accepted;
}

const std::string& SearchBox::text() const {
    // The result is a reference, so the fallback must outlive the call.
    static const std::string empty;
    return field_ != nullptr ? field_->text() : empty;
}

void SearchBox::setBusy(bool busy) {
    if (spinner_ == nullptr || spinner_->isVisible() == busy) {
        return;
    }
    spinner_->setVisible(busy);
    update();
}

}  // namespace pelmor::casabel

/*
 * Lays out, paints and hit-tests the bar's titles and drives one popup at a time. Mouse and key
 * requests end in openMenu, which hands the popup to the window and keeps a raw pointer to it; the
 * popup's closing callback, popupClosed, clears that pointer again. The title spans, the open
 * index and the hovered index all count positions in the bar's list, so barChanged must realign
 * them after each change of that list.
 */
#include "vistral/ui/menus/menuBarWidget.hpp"

#include <cstdint>

#include "vistral/ui/currentTheme.hpp"
#include "vistral/ui/menus/asciiCase.hpp"
#include "vistral/ui/menus/menu.hpp"
#include "vistral/ui/menus/menuBar.hpp"
#include "vistral/ui/menus/menuPopup.hpp"
#include "vistral/ui/styles/menuStyle.hpp"
#include "vistral/ui/window.hpp"

namespace vistral::ui {

namespace {

// The bar also holds empty entries, which show as untitled menus.
const std::string& titleOf(const MenuBar& bar, std::size_t index) {
    static const std::string none;
    const Menu* menu = bar.menu(index);
    return menu ? menu->title() : none;
}

}  // namespace

MenuBarWidget::MenuBarWidget(MenuBar* bar, std::shared_ptr<MenuStyle> style) : bar_(bar), style_(std::move(style)) {
    if (Theme* theme = currentTheme()) style_ = theme->menuStyle();
    if (bar_) barChanged_ = bar_->changed().connect([this] { barChanged(); });
    rebuildTitles();
}

// The window may already have destroyed the bar, so only the popup is touched here.
MenuBarWidget::~MenuBarWidget() {
    // Both callbacks are dropped before the close, which would otherwise call into a widget that
    // is being destroyed.
    if (MenuPopup* popup = std::exchange(popup_, nullptr)) {
        popup->setOnClosed(nullptr);
        popup->setOnNavigate(nullptr);
        popup->close();
    }
}

void MenuBarWidget::rebuildTitles() {
    if (!style_ || !bar_) return;
    titles_.clear();
    float x = 0;
    for (std::size_t i = 0; i < bar_->menuCount(); ++i) {
        const float width = style_->menuBarItemWidth(titleOf(*bar_, i)).item;
        // Empty entries get a span too, so a span's index equals its menu's index in the bar.
        // Widths 40 and 50 give spans starting at 0 and 40.
        titles_.push_back({x, width});
        x += width;
    }
    const Rect& r = rect();
    setGeometry(Rect::fromEdges(r.left, r.top, r.right, r.top + static_cast<std::int32_t>(style_->menuBarHeight())));
}

void MenuBarWidget::setStyle(std::shared_ptr<MenuStyle> style) {
    style_ = std::move(style);
    rebuildTitles();
    update();
}

void MenuBarWidget::barChanged() {
    rebuildTitles();
    if (popup_) {
        const Menu* open = popup_->menu();
        // The open menu is found again by pointer: open at index 2 with the menu at index 0
        // removed, it becomes 1. When the open menu itself was destroyed, the popup reports null,
        // the search is skipped and the popup closes.
        openIndex_.reset();
        for (std::size_t i = 0; open && i < bar_->menuCount(); ++i)
            if (bar_->menu(i) == open) openIndex_ = i;
        if (!openIndex_) closeMenu();
    }
    if (hoveredIndex_ && *hoveredIndex_ >= titles_.size()) hoveredIndex_.reset();
    update();
}

// Menus ---------------------------------------------------------------------------------------------

void MenuBarWidget::popupClosed() {
    popup_ = nullptr;
    openIndex_.reset();
    hoveredIndex_.reset();
    update();
}

void MenuBarWidget::closeMenu() {
    // The pointer is cleared before the close because closing calls back into popupClosed, which
    // resets the indices as well.
    if (MenuPopup* popup = std::exchange(popup_, nullptr)) popup->close();
    if (openIndex_) {
        openIndex_.reset();
        update();
    }
}

void MenuBarWidget::openMenu(std::size_t index) {
    // Closing comes before the checks, so a request that can't be met still leaves no menu open.
    closeMenu();
    Menu* menu = bar_ ? bar_->menu(index) : nullptr;
    Window* win = window();
    if (!menu || !win || index >= titles_.size()) return;
    openIndex_ = index;
    auto popup = std::make_unique<MenuPopup>(this, menu, style_);
    popup->setOnClosed([this] { popupClosed(); });
    popup->setOnNavigate([this](std::int32_t step) {
        const auto count = static_cast<std::int64_t>(bar_->menuCount());
        if (!openIndex_ || count == 0) return;
        // Adding the count keeps the sum from going negative: with 3 menus, Left from 0 gives (0 -
        // 1 + 3) % 3 = 2, and Right from 2 gives 6 % 3 = 0.
        openMenu(static_cast<std::size_t>((static_cast<std::int64_t>(*openIndex_) + step + count) % count));
    });
    popup->moveTo(absoluteOrigin() + Point{static_cast<std::int32_t>(titles_[index].x), height()});
    // The raw pointer is taken before ownership moves to the window.
    popup_ = popup.get();
    win->addPopup(std::move(popup));
    update();
}

bool MenuBarWidget::openMenuForKey(char c) {
    if (!bar_) return false;
    const char key = asciiLower(c);
    for (std::size_t i = 0; i < bar_->menuCount(); ++i) {
        const std::string& title = titleOf(*bar_, i);
        if (title.empty() || asciiLower(title.front()) != key) continue;
        openMenu(i);
        // openMenu may decline, for example without a window, so the popup pointer decides the
        // result.
        return popup_ != nullptr;
    }
    return false;
}

std::optional<std::size_t> MenuBarWidget::titleAt(float x) const {
    // Spans include their left edge but not their right one: with spans 0-40 and 40-90, x = 40
    // belongs to the second title.
    for (std::size_t i = 0; i < titles_.size(); ++i)
        if (x >= titles_[i].x && x < titles_[i].x + titles_[i].width) return i;
    return std::nullopt;
}

// Events --------------------------------------------------------------------------------------------

void MenuBarWidget::themeChanged() {
    if (Theme* theme = currentTheme()) style_ = theme->menuStyle();
}

void MenuBarWidget::paint(gfx::Canvas& canvas, const Rect&) {
    if (!style_ || !bar_) return;
    const auto h = static_cast<float>(height());
    style_->paintMenuBarBackground(&canvas, static_cast<float>(width()), h);
    for (std::size_t i = 0; i < titles_.size(); ++i)
        if (const Menu* menu = bar_->menu(i))
            style_->paintMenuBarItems(&canvas, menu->title(), hoveredIndex_ == i, openIndex_ == i, titles_[i].x,
                                      titles_[i].width, h);
}

void MenuBarWidget::mouseButtonPressDefault(MouseButtonPressEvent& event) {
    const auto title = titleAt(static_cast<float>(event.position.x));
    if (!title) return;
    // Pressing the title of the open menu closes it; with nothing open the comparison is false and
    // the menu opens.
    if (title == openIndex_)
        closeMenu();
    else
        openMenu(*title);
}

void MenuBarWidget::mouseMoveDefault(MouseMoveEvent& event) {
    const auto title = titleAt(static_cast<float>(event.position.x));
    if (title == hoveredIndex_) return;
    hoveredIndex_ = title;
    update();
    // Once a menu is open, moving onto another title switches to it without a click. Moving off
    // the titles leaves the menu open.
    if (openIndex_ && title && *title != *openIndex_) openMenu(*title);
}

void MenuBarWidget::mouseLeaveDefault(MouseLeaveEvent&) {
    // While a menu is open the hover stays, and popupClosed clears it later.
    if (!hoveredIndex_ || openIndex_) return;
    hoveredIndex_.reset();
    update();
}

}  // namespace vistral::ui

/*
 * Shows one menu's rows and turns mouse and key input into a highlight, an open submenu or a
 * triggered action. No row rectangles are stored: itemTop, itemAt and paint each add up the
 * padding and row heights, so a change to one has to be made in all three. Menu access after
 * construction goes through menu() or a check of the lifetime token, because the menu can be
 * destroyed while the popup is open. Closing runs from the innermost submenu outwards, and the
 * owner's callback may destroy the popup on the way.
 */
#include "vistral/ui/menus/menuPopup.hpp"

#include <utility>
#include <vector>

#include "vistral/ui/currentTheme.hpp"
#include "vistral/ui/menus/menu.hpp"
#include "vistral/ui/styles/menuStyle.hpp"
#include "vistral/ui/window.hpp"

namespace vistral::ui {

namespace {

bool isSelectable(const MenuItem* item) { return item->kind() != MenuItem::Kind::Separator && item->isEnabled(); }

}  // namespace

MenuPopup::MenuPopup(Widget* owner, Menu* menu, std::shared_ptr<MenuStyle> style)
    : Popup(owner, 0, 0), menu_(menu), style_(std::move(style)) {
    if (menu_) {
        // The weak token lets menu() notice that the menu is gone without touching the raw
        // pointer.
        menuLifetime_ = menu_->lifetime();
        menuChanged_ = menu_->changed().connect([this] { menuChanged(); });
    }
    if (Theme* theme = currentTheme()) style_ = theme->menuStyle();
    // Without a menu or a style the popup keeps its 0 by 0 size.
    if (!menu_ || !style_) return;
    std::vector<const MenuItem*> items;
    items.reserve(menu_->itemCount());
    for (const auto& item : menu_->items()) items.push_back(item.get());
    const auto width = static_cast<std::int32_t>(style_->popupWidth(items));
    const auto height = static_cast<std::int32_t>(style_->popupHeight(items));
    setRectOnly(Rect(0, 0, width, height));
}

MenuPopup::~MenuPopup() {
    // The child goes first, since its closing callback writes to this popup's members.
    closeSubmenu();
    // A popup destroyed without closing still tells its owner, which would otherwise keep a
    // pointer to it.
    notifyClosed();
}

void MenuPopup::moveTo(const Point& windowPoint) { moveTopLeft(windowPoint); }

void MenuPopup::notifyClosed() {
    onNavigate_ = nullptr;
    // The callback is emptied before it runs, so a close followed by destruction, or a nested
    // close, tells the owner once. No member is touched after the call, as it may have destroyed
    // this popup.
    if (auto onClosed = std::exchange(onClosed_, nullptr)) onClosed();
}

void MenuPopup::navigate(std::int32_t step) {
    // Switching menus closes this popup, which drops the callback while it runs: call a copy.
    const auto onNavigate = onNavigate_;
    // Callers check that a callback is set; calling an empty std::function throws.
    onNavigate(step);
}

void MenuPopup::close() {
    closeSubmenu();
    // From here on, changes that the owner's callback makes to the menu no longer reach this
    // popup.
    menuChanged_.disconnect();
    // The owner's callback may destroy this popup; then there is nothing left to take off the window.
    if (!invokeGuarded([this] { notifyClosed(); })) return;
    // The qualified call runs the base's step; an unqualified one would recurse into this
    // override.
    Popup::close();
}

// Submenus -----------------------------------------------------------------------------------------

void MenuPopup::openSubmenu(std::size_t row) {
    if (submenu_ && submenuIndex_ == row) return;
    // Whatever other submenu was open closes even if this row turns out to have none.
    closeSubmenu();
    Menu* shown = menu();
    MenuItem* item = shown ? shown->item(row) : nullptr;
    if (!item || item->kind() != MenuItem::Kind::Submenu || !item->submenu()) return;
    auto child = std::make_unique<MenuPopup>(this, item->submenu(), style_);
    // The child starts at this popup's right edge, level with its row: top 20, padding 4 and two
    // 22-high rows above give y = 20 + 4 + 44 = 68.
    child->moveTo(Point{rect().right, rect().top + static_cast<std::int32_t>(itemTop(row))});
    Window* win = window();
    if (!win) return;
    // A submenu that closes itself (Escape, Left) must not stay on record here.
    child->setOnClosed([this] {
        submenu_ = nullptr;
        submenuIndex_.reset();
    });
    // The child gets no navigation callback, so Left closes just the child and Right on a plain
    // row does nothing.
    submenu_ = child.get();
    submenuIndex_ = row;
    win->addPopup(std::move(child));
}

void MenuPopup::closeSubmenu() {
    submenuIndex_.reset();
    // Clearing the pointer first means that the child's callback finds nothing left to undo.
    if (MenuPopup* child = std::exchange(submenu_, nullptr)) child->close();
}

void MenuPopup::menuChanged() {
    if (submenu_) {
        // Follow the submenu's row if rows above it came or went; close it if its row is gone.
        const Menu* open = submenu_->menu();
        const Menu* shown = menu();
        // Stays empty when the submenu's menu was destroyed, which closes the child below.
        std::optional<std::size_t> row;
        for (std::size_t i = 0; open && shown && i < shown->itemCount() && !row; ++i)
            if (shown->item(i)->submenu() == open) row = i;
        if (row)
            submenuIndex_ = row;
        else
            closeSubmenu();
    }
    // The highlight keeps its index, not its item, and is dropped only when that index is past the
    // end.
    if (hoveredIndex_ && (!menu() || *hoveredIndex_ >= menu()->itemCount())) hoveredIndex_.reset();
    update();
}

bool MenuPopup::closeIfMenuGone() {
    if (menu()) return false;
    // The close may destroy this popup, so callers return at once when this function reports true.
    close();
    return true;
}

// Geometry -----------------------------------------------------------------------------------------

float MenuPopup::itemTop(std::size_t row) const {
    if (!style_) return 0;
    float top = style_->popupVerticalPadding();
    const Menu* shown = menu();
    // A row past the end gives the bottom edge of the last row.
    for (std::size_t i = 0; shown && i < row && i < shown->itemCount(); ++i)
        top += shown->item(i)->kind() == MenuItem::Kind::Separator ? style_->separatorHeight() : style_->itemHeight();
    return top;
}

std::optional<std::size_t> MenuPopup::itemAt(float y) const {
    const Menu* shown = menu();
    if (!shown || !style_) return std::nullopt;
    float top = style_->popupVerticalPadding();
    for (std::size_t i = 0; i < shown->itemCount(); ++i) {
        const float height =
            shown->item(i)->kind() == MenuItem::Kind::Separator ? style_->separatorHeight() : style_->itemHeight();
        // The top edge belongs to the row, the bottom edge to the next: with padding 4 and rows 20
        // high, y = 3 hits nothing, y = 23 row 0 and y = 24 row 1.
        if (y >= top && y < top + height) return i;
        top += height;
    }
    return std::nullopt;
}

// Highlight ----------------------------------------------------------------------------------------

void MenuPopup::setHovered(std::optional<std::size_t> row) {
    hoveredIndex_ = row;
    update();
}

void MenuPopup::selectNext() {
    const Menu* shown = menu();
    if (!shown || shown->itemCount() == 0) return;
    // Starts at the first row when nothing is highlighted. If no selectable row follows, the
    // highlight stays where it is.
    for (std::size_t i = hoveredIndex_ ? *hoveredIndex_ + 1 : 0; i < shown->itemCount(); ++i) {
        if (isSelectable(shown->item(i))) {
            setHovered(i);
            return;
        }
    }
}

void MenuPopup::selectPrevious() {
    const Menu* shown = menu();
    // An empty highlight does not equal 0, so Up without a highlight goes on and searches from the
    // bottom.
    if (!shown || shown->itemCount() == 0 || hoveredIndex_ == 0) return;
    std::size_t i = hoveredIndex_ ? std::min(*hoveredIndex_, shown->itemCount()) : shown->itemCount();
    // The test comes before the decrement: from i = 2 the loop looks at rows 1 and 0, then stops
    // without using a wrapped index.
    while (i-- > 0) {
        if (isSelectable(shown->item(i))) {
            setHovered(i);
            return;
        }
    }
}

// Activation ---------------------------------------------------------------------------------------

void MenuPopup::activate(std::size_t row) {
    Menu* shown = menu();
    MenuItem* item = shown ? shown->item(row) : nullptr;
    if (!item || !item->isEnabled()) return;
    if (item->kind() == MenuItem::Kind::Submenu) {
        openSubmenu(row);
        return;
    }
    if (item->kind() != MenuItem::Kind::Action) return;
    // The action runs with no menu open. Closing may end this popup and, through its owners'
    // callbacks, change the menu, so the item is looked up again rather than trusted.
    const std::weak_ptr<const void> lifetime = menuLifetime_;
    // From here only locals are used, since this popup may no longer exist; that is why the token
    // was copied out of the member.
    if (Window* win = window()) win->closeAllPopups();
    // The token is tested first because the menu pointer may dangle. If a row was inserted above
    // meanwhile, another item sits at this index and the action does not run.
    if (lifetime.expired() || shown->item(row) != item) return;
    item->trigger();
}

// Events -------------------------------------------------------------------------------------------

void MenuPopup::themeChanged() {
    if (Theme* theme = currentTheme()) style_ = theme->menuStyle();
}

void MenuPopup::paint(gfx::Canvas& canvas, const Rect&) {
    const Menu* shown = menu();
    if (!style_ || !shown) return;
    const auto w = static_cast<float>(width());
    style_->paintPopupBackground(&canvas, w, static_cast<float>(height()));
    float y = style_->popupVerticalPadding();
    for (std::size_t i = 0; i < shown->itemCount(); ++i) {
        const MenuItem& item = *shown->item(i);
        if (item.kind() == MenuItem::Kind::Separator) {
            style_->paintSeparator(&canvas, w, y);
            y += style_->separatorHeight();
        } else {
            style_->paintPopupItems(&canvas, item, hoveredIndex_ == i, w, y);
            y += style_->itemHeight();
        }
    }
}

void MenuPopup::mouseButtonPressDefault(MouseButtonPressEvent& event) {
    if (closeIfMenuGone()) return;
    if (const auto row = itemAt(static_cast<float>(event.position.y))) activate(*row);
}

void MenuPopup::mouseMoveDefault(MouseMoveEvent& event) {
    if (closeIfMenuGone()) return;
    std::optional<std::size_t> row = itemAt(static_cast<float>(event.position.y));
    // A separator counts as no row, so moving onto one clears the highlight and closes the
    // submenu.
    if (row && menu()->item(*row)->kind() == MenuItem::Kind::Separator) row.reset();
    // Movement within one row ends here, leaving a submenu opened from it alone.
    if (row == hoveredIndex_) return;
    setHovered(row);
    if (row && menu()->item(*row)->kind() == MenuItem::Kind::Submenu)
        openSubmenu(*row);
    else
        closeSubmenu();
}

void MenuPopup::mouseLeaveDefault(MouseLeaveEvent&) {
    // The row of an open submenu stays highlighted while the pointer crosses into the child.
    if (submenu_ || !hoveredIndex_) return;
    setHovered(std::nullopt);
}

void MenuPopup::keyPressDefault(KeyPressEvent& event) {
    // Sorts out the handled keys first, so that other keys leave the event unaccepted.
    switch (event.key) {
        case Key::Enter:
        case Key::Escape:
        case Key::Left:
        case Key::Right:
        case Key::Up:
        case Key::Down: break;
        default: return;
    }
    // Handled keys are accepted even when they change nothing, such as Enter without a highlight.
    event.accept();
    if (closeIfMenuGone()) return;
    switch (event.key) {
        case Key::Enter:
            if (hoveredIndex_) activate(*hoveredIndex_);
            break;
        case Key::Escape: close(); break;
        case Key::Left:
            // Only a popup given a navigation callback, such as one opened from the menu bar,
            // switches menus here; a submenu closes itself instead.
            if (onNavigate_)
                navigate(-1);
            else
                close();
            break;
        case Key::Right: {
            const MenuItem* item = hoveredIndex_ ? menu()->item(*hoveredIndex_) : nullptr;
            if (item && item->kind() == MenuItem::Kind::Submenu)
                openSubmenu(*hoveredIndex_);
            else if (onNavigate_)
                navigate(+1);
            break;
        }
        case Key::Up: selectPrevious(); break;
        case Key::Down: selectNext(); break;
        default: break;
    }
}

}  // namespace vistral::ui

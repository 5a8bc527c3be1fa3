#pragma once

#include <cstddef>
#include <optional>

#include "vistral/ui/popup.hpp"

namespace vistral::ui {

class ScrollView;
class Select;
class SelectDropdownItems;

// The floating list a select opens: a popup holding a scroll view over one row per item. It keeps
// no copy of the items; it draws and hit-tests its select's items as they are.
class SelectDropdown : public Popup {
public:
    SelectDropdown(Select* owner, std::int32_t height);
    ~SelectDropdown() override;

    void paint(gfx::Canvas& canvas, const Rect& clip) override;
    void keyPressDefault(KeyPressEvent& event) override;
    // The first close forgets the owner and tells it; later ones do nothing.
    void close() override;

    void setHighlighted(std::optional<std::size_t> row);
    std::optional<std::size_t> highlighted() const { return highlightedRow_; }
    void ensureRowVisible(std::size_t row);

    Select* owner() const { return owner_; }
    ScrollView* scrollView() const { return scrollView_; }
    SelectDropdownItems* list() const { return list_; }

private:
    Select* owner_;
    ScrollView* scrollView_ = nullptr;
    SelectDropdownItems* list_ = nullptr;
    std::optional<std::size_t> highlightedRow_;
};

// The rows of a select's list: the pointer highlights a row and a press chooses it.
class SelectDropdownItems : public Widget {
public:
    SelectDropdownItems(Select* select, SelectDropdown* dropdown, std::int32_t width, std::int32_t height);
    ~SelectDropdownItems() override;

    void paint(gfx::Canvas& canvas, const Rect& clip) override;
    void mouseButtonPressDefault(MouseButtonPressEvent& event) override;
    void mouseLeaveDefault(MouseLeaveEvent& event) override;
    void mouseMoveDefault(MouseMoveEvent& event) override;

private:
    // The row under a y in list coordinates; rows above the list count as row 0.
    std::size_t rowAt(std::int32_t y) const;

    Select* select_;
    SelectDropdown* dropdown_;
};

}  // namespace vistral::ui

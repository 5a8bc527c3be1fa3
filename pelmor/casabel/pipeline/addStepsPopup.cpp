/*
 * Builds a popup whose header, dividers and footer are made once, while the rows in between are
 * thrown away and made again for each query. The constructor runs build(), which ends with a first
 * rebuildRows() on an empty filter; later the search box's signal calls it with the typed text.
 * rebuildRows() filters and groups the catalogue, creates the row widgets, adds up their heights
 * and fits the popup to the sum. A click on a row comes back through selectAction(), which emits
 * the name and records it in inUseNames_. That list outlives the rows, so the marks survive a
 * change of filter.
 */
#include "pelmor/casabel/pipeline/addStepsPopup.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/casabel/pipeline/catalogueRows.hpp"
#include "pelmor/casabel/pipeline/makeFlexLayout.hpp"
#include "pelmor/casabel/pipeline/searchBox.hpp"
#include "pelmor/casabel/widgets/divider.hpp"
#include "pelmor/casabel/widgets/label.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "pelmor/casabel/widgets/popupPanel.hpp"
#include "pelmor/casabel/widgets/scrollPane.hpp"
#include "pelmor/casabel/widgets/styles.hpp"
#include "pelmor/casabel/widgets/svgIcon.hpp"
#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/paint.hpp"
#include "vistral/gfx/rrect.hpp"
#include "vistral/ui/controls/label.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/styles/labelStyle.hpp"

namespace pelmor::casabel {

namespace {

using pelmor::image::ActionMeta;
using vistral::ui::FlexLayout;
using vistral::ui::Font;
using vistral::ui::LabelStyle;
using Direction = vistral::ui::FlexLayout::Direction;

// Height of everything outside the list: header, two dividers and the footer.
constexpr std::int32_t kChromeHeight = 124 + 1 + 1 + 40;
// The rows container's padding above and below its rows.
constexpr std::int32_t kListPadding = 16;
// 506 less 166 leaves 340 for the list; beyond that the popup stops growing and the scroll pane
// takes over.
constexpr std::int32_t kMaxListHeight = AddStepsPopup::kMaxHeight - kChromeHeight;

// The actions are borrowed pointers into the catalogue passed to groupActions(), so a group must
// not outlive that vector or a change to it.
struct ActionGroup {
    std::string category;
    std::vector<const ActionMeta*> actions;
};

// The palette is read at each call, so the colour is settled when the style is made.
std::shared_ptr<LabelStyle> popupTitleStyle() {
    return std::make_shared<LabelStyle>(currentPalette().textPrimary, Font("", 700, 0, 5, 16.0f));
}
std::shared_ptr<LabelStyle> popupSubtitleStyle() {
    return std::make_shared<LabelStyle>(currentPalette().textMuted, Font("", 400, 0, 5, 12.5f));
}
std::shared_ptr<LabelStyle> popupHintStyle() {
    return std::make_shared<LabelStyle>(currentPalette().textMuted, Font("", 400, 0, 5, 12.0f));
}

std::unique_ptr<vistral::ui::Label> styledLabel(std::string text, std::shared_ptr<LabelStyle> style) {
    // The font is copied first because the next line moves the style away, and the order in which
    // arguments are evaluated is not fixed.
    const Font font = style->font;
    return makeLabel(std::move(text), std::move(style), font);
}

// Byte-wise in the classic locale: only A to Z fold.
std::string toLower(std::string text) {
    for (char& c : text) {
        // The cast to unsigned char is needed: std::tolower is undefined for negative values,
        // which bytes above 127 become where char is signed.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Only the name is searched; groups and their actions in byte order, an empty category first.
std::vector<ActionGroup> groupActions(const std::vector<ActionMeta>& catalogue, const std::string& needle) {
    std::vector<ActionGroup> groups;
    for (const ActionMeta& action : catalogue) {
        if (!needle.empty() && toLower(action.name).find(needle) == std::string::npos) {
            continue;
        }
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const ActionGroup& g) { return g.category == action.category; });
        if (group == groups.end()) {
            groups.push_back(ActionGroup{action.category, {&action}});
        } else {
            group->actions.push_back(&action);
        }
    }
    // Each category has one group by now, so no two groups compare equal and the order does not
    // depend on the catalogue's.
    std::sort(groups.begin(), groups.end(),
              [](const ActionGroup& a, const ActionGroup& b) { return a.category < b.category; });
    for (ActionGroup& group : groups) {
        std::sort(group.actions.begin(), group.actions.end(),
                  [](const ActionMeta* a, const ActionMeta* b) { return a->name < b->name; });
    }
    return groups;
}

// Nests one layout in another by way of a bare widget that carries it. The preferred size is given
// by hand, so a caller must keep it in step with what it puts inside.
vistral::ui::Widget* addPlain(FlexLayout& layout, vistral::ui::Size preferred, std::unique_ptr<FlexLayout> own,
                              vistral::ui::FlexItem item = detail::kFixedItem) {
    auto widget = std::make_unique<vistral::ui::Widget>(vistral::ui::Rect());
    widget->setPreferredSize(preferred);
    widget->setLayout(std::move(own));
    return layout.addWidget(std::move(widget), item);
}

}  // namespace

AddStepsPopup::AddStepsPopup(vistral::ui::Widget* anchor, std::vector<ActionMeta> actions,
                             std::vector<std::string> inUseNames)
    : Popup(anchor, kWidth, kMaxHeight), actions_(std::move(actions)), inUseNames_(std::move(inUseNames)) {
    build();
}

AddStepsPopup::~AddStepsPopup() = default;

// Runs once, from the constructor. searchBox_, rowsContainer_ and scrollPane_ must all be set
// before the closing rebuildRows(), which uses the last two without a null check.
void AddStepsPopup::build() {
    using detail::kFixedItem;
    using detail::makeFlexLayout;
    auto root = makeFlexLayout(Direction::Column, 0);

    auto header = makeFlexLayout(Direction::Column, 14, {16, 22, 16, 22});
    auto titleRow = makeFlexLayout(Direction::Row, 12, {}, FlexLayout::Align::Center);
    auto titleColumn = makeFlexLayout(Direction::Column, 2);
    titleColumn->addWidget(styledLabel("Add steps", popupTitleStyle()), kFixedItem);
    titleColumn->addWidget(
        styledLabel("Choose what to do next \u2014 it's added to the end of the pipeline", popupSubtitleStyle()),
        kFixedItem);
    addPlain(*titleRow, {0, 0}, std::move(titleColumn), detail::kStretchItem);

    auto closeButton = std::make_unique<vistral::ui::PushButton>(std::string(), iconButtonStyle());
    closeButton->setPreferredSize({28, 28});
    closeButton->setTooltip("Close");
    closeButton->setIcon(loadSvgIcon(MainWindow::assetsDir() / "close.svg", 14, 14, currentPalette().textMuted));
    closeButton->onClick().connect([this](vistral::ui::ButtonClickEvent&) { close(); });
    titleRow->addWidget(std::move(closeButton), kFixedItem);
    addPlain(*header, {0, 38}, std::move(titleRow));

    auto search = std::make_unique<SearchBox>(MainWindow::assetsDir(), 40, std::chrono::milliseconds(0));
    search->queryChanged().connect([this](const std::string& query) { rebuildRows(query); });
    search->escapePressed().connect([this] { close(); });
    searchBox_ = header->addWidget(std::move(search), kFixedItem);
    // 124 is the header's padding of 16 twice, the title row's 38, the gap of 14 and 40 for the
    // search box. The same 124 and the footer's 40 stand in kChromeHeight; change them together or
    // the popup's height no longer fits its parts.
    addPlain(*root, {0, 124}, std::move(header));

    root->addWidget(std::make_unique<Divider>(), kFixedItem);

    auto rows = std::make_unique<vistral::ui::Widget>(vistral::ui::Rect());
    rows->setLayout(makeFlexLayout(Direction::Column, 2, {8, 12, 8, 12}));
    // The raw pointer is taken before the widget is moved into the scroll pane.
    rowsContainer_ = rows.get();
    scrollPane_ = root->addWidget(std::make_unique<ScrollPane>(std::move(rows), 0), detail::kStretchItem);

    root->addWidget(std::make_unique<Divider>(), kFixedItem);

    auto footer = makeFlexLayout(Direction::Row, 0, {0, 22, 0, 22}, FlexLayout::Align::Center);
    footer->addWidget(
        styledLabel("Steps run top to bottom \u2014 drag to reorder anytime after adding.", popupHintStyle()),
        kFixedItem);
    addPlain(*root, {0, 40}, std::move(footer));

    setLayout(std::move(root));
    rebuildRows(std::string());
}

// Replaces the rows with those matching the filter. Layout is suspended while children are removed
// and added, so the container is not laid out for each single row.
void AddStepsPopup::rebuildRows(const std::string& filter) {
    auto& layout = static_cast<FlexLayout&>(*rowsContainer_->layout());
    rowsContainer_->setLayoutSuspended(true);
    rowsContainer_->clearChildren();
    // The map holds plain pointers to the rows just removed, so it has to be emptied along with
    // them.
    rowsByName_.clear();

    std::int32_t total = 0;
    bool first = true;
    // The height is read before the child is moved into the layout. The 2 added before every child
    // but the first repeats the spacing given to the rows' layout in build(); the two must agree.
    auto add = [&](auto child) {
        total += (first ? 0 : 2) + child->sizeHint().height;
        first = false;
        return layout.addWidget(std::move(child), detail::kFixedItem);
    };

    bool anyRow = false;
    for (const ActionGroup& group : groupActions(actions_, toLower(filter))) {
        // Actions without a category get no caption; their group sorts first, so they stand at the
        // top of the list.
        if (!group.category.empty()) {
            add(std::make_unique<detail::GroupHeaderLabel>(group.category));
        }
        for (const ActionMeta* action : group.actions) {
            // The callback captures its own copy of the name.
            const std::string name = action->name;
            auto row = std::make_unique<detail::ActionRow>(*action, isInUse(name),
                                                           [this, name] { selectAction(name); });
            rowsByName_[name] = add(std::move(row));
            anyRow = true;
        }
    }
    if (!anyRow) {
        // The hint quotes the filter as typed, not the folded text used for matching. Its
        // preferred size is set before add(), which takes the height from the size hint.
        auto hint = styledLabel(filter.empty() ? std::string("No steps available")
                                               : fmt::format("No steps match \"{}\"", filter),
                                popupHintStyle());
        hint->setPreferredSize({0, 60});
        add(std::move(hint));
    }
    rowsContainer_->setLayoutSuspended(false);

    const std::int32_t contentHeight = total + kListPadding;
    scrollPane_->setMinContentHeight(contentHeight);

    // A caption of 28 and three rows of 52 with three gaps of 2 make 190; with the padding 206, so
    // the popup is 372 high. A lone hint gives 60 + 16 + 166 = 242. At exactly 340 both branches
    // yield 506.
    const std::int32_t newHeight = contentHeight > kMaxListHeight ? kMaxHeight : contentHeight + kChromeHeight;
    // Without a change of height the popup stays where it is. Otherwise it is resized from its top
    // left corner and then centred again.
    if (newHeight != height()) {
        const vistral::ui::Rect current = rect();
        setGeometry(vistral::ui::Rect::fromEdges(current.left, current.top, current.left + kWidth,
                                                 current.top + newHeight));
        reposition(Placement::Centered);
    }
}

// The signal goes out before the check, so a step already in use is announced again at each click
// and can be added more than once. Only the first time is the name stored and the row marked,
// which keeps inUseNames_ free of repeats from here.
void AddStepsPopup::selectAction(const std::string& name) {
    actionChosen_.emit(name);
    if (isInUse(name)) {
        return;
    }
    inUseNames_.push_back(name);
    if (const auto row = rowsByName_.find(name); row != rowsByName_.end()) {
        row->second->setInUse(true);
    }
}

bool AddStepsPopup::isInUse(const std::string& name) const {
    return std::find(inUseNames_.begin(), inUseNames_.end(), name) != inUseNames_.end();
}

void AddStepsPopup::focusSearch() {
    if (searchBox_ != nullptr) {
        searchBox_->focus();
    }
}

void AddStepsPopup::keyPressDefault(vistral::ui::KeyPressEvent& event) {
    if (event.key == vistral::ui::Key::Tab || searchBox_ == nullptr || forwardingKey_) {
        return;
    }
    // A key the field does not take bubbles back here once and is dropped by the guard.
    forwardingKey_ = true;
    searchBox_->forwardKey(event.key, event.modifiers, event.text);
    forwardingKey_ = false;
    // The key counts as handled here whether or not the field made use of it.
    event.accept();
}

void AddStepsPopup::paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect& clip) {
    Popup::paint(canvas, clip);
    paintPopupPanel(canvas, static_cast<float>(width()), static_cast<float>(height()), 12);
}

}  // namespace pelmor::casabel

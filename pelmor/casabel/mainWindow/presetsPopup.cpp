/*
 * Builds the presets panel and turns each click or key into an edit of the opener's list and
 * active id. Three modes exclude each other: renaming (renamingId_), confirming a delete
 * (pendingDeleteId_) and naming a new preset (creating_); entering one clears the other two.
 * Handlers change the data first, emit a signal if the list changed, then rebuild the affected
 * widgets from scratch. rebuildRows clears activeField_, so a handler that rebuilds both parts
 * calls it before rebuildFooter, which may set the field again.
 */
#include "pelmor/casabel/mainWindow/presetsPopup.hpp"

#include <cctype>
#include <memory>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/casabel/mainWindow/presetRow.hpp"
#include "pelmor/casabel/pipeline/makeFlexLayout.hpp"
#include "pelmor/casabel/widgets/divider.hpp"
#include "pelmor/casabel/widgets/label.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "pelmor/casabel/widgets/popupPanel.hpp"
#include "pelmor/casabel/widgets/scrollPane.hpp"
#include "pelmor/casabel/widgets/styles.hpp"
#include "pelmor/casabel/widgets/svgIcon.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/controls/textField.hpp"
#include "vistral/ui/flexLayout.hpp"
#include "vistral/ui/styles/labelStyle.hpp"
#include "vistral/ui/styles/pushButtonStyle.hpp"

namespace pelmor::casabel {

namespace {

using vistral::ui::FlexItem;
using vistral::ui::FlexLayout;
using vistral::ui::PushButton;

constexpr int kHeaderHeight = 74;
constexpr int kFooterHeight = 68;
// Header, footer and the two dividers around the list.
constexpr int kChromeHeight = kHeaderHeight + kFooterHeight + 2;
// With the 144 of kChromeHeight this makes 504, the class's kMaxHeight, so the three must change
// together.
constexpr int kMaxListHeight = 360;
constexpr int kEmptyLabelHeight = 90;

constexpr FlexItem kFixed = detail::kFixedItem;
constexpr FlexItem kFilling = detail::kStretchItem;

std::string toLowerAscii(std::string text) {
    // std::tolower takes only unsigned char values and EOF; a byte of UTF-8 text can be a negative
    // char, hence the cast.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Narrows the half-open range [begin, end) from both sides: " a b " gives begin 1 and end 4, so "a
// b". Text of spaces alone ends with begin equal to end and yields an empty string, which the
// callers take as no name.
std::string trimmed(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

std::unique_ptr<vistral::ui::Label> label(const std::string& text, int weight, float size, std::uint32_t colour) {
    const vistral::ui::Font font = uiFont(weight, size);
    return makeLabel(text, std::make_shared<vistral::ui::LabelStyle>(colour, font), font);
}

std::shared_ptr<vistral::ui::PushButtonStyle> dangerButtonStyle() {
    return std::make_shared<vistral::ui::PushButtonStyle>(currentPalette().danger, 0xFFFFFFFFu, 0u, uiFont(700, 12), 0.0f,
                                                          6.0f, 12.0f, 16.0f, 6.0f);
}

std::unique_ptr<PushButton> button(const std::string& text, std::shared_ptr<vistral::ui::PushButtonStyle> style,
                                   vistral::ui::Size size, std::function<void()> onClick) {
    auto made = std::make_unique<PushButton>(text, std::move(style));
    made->setPreferredSize(size);
    // The click event is dropped and onClick called without arguments; it must not be empty, as
    // calling an empty std::function throws.
    made->onClick().connect([onClick = std::move(onClick)](vistral::ui::ButtonClickEvent&) { onClick(); });
    return made;
}

}  // namespace

std::string presetSummary(const Preset& preset, std::chrono::system_clock::time_point now) {
    std::string steps;
    for (const PresetStep& step : preset.steps) {
        if (!step.enabled) continue;
        // Testing the text so far, not the index, keeps a disabled first step from leaving a
        // leading separator.
        if (!steps.empty()) steps += " · ";
        steps += toLowerAscii(step.action);
    }
    if (steps.empty()) steps = "no steps";
    return fmt::format("{} · used {}", steps, formatRelativeAge(preset.lastUsed, now));
}

PresetsPopup::PresetsPopup(vistral::ui::Widget* anchor, Presets* presets, std::optional<boost::uuids::uuid>* activeId,
                           std::function<std::vector<PresetStep>()> currentSteps)
    : Popup(anchor, kWidth, kMaxHeight),
      presets_(presets),
      activeId_(activeId),
      currentSteps_(std::move(currentSteps)),
      creating_(false),
      activeField_(nullptr),
      forwardingKey_(false) {
    // Comes last because the first rebuildRows already reads both lists and, if a preset is
    // active, calls currentSteps_.
    build();
}

PresetsPopup::~PresetsPopup() = default;

void PresetsPopup::build() {
    const Palette& palette = currentPalette();
    auto layout = std::make_unique<FlexLayout>();
    layout->direction = FlexLayout::Direction::Column;
    // The height sum in rebuildRows counts no gaps between header, dividers, list and footer, so
    // this has to stay 0.
    layout->gap = 0;

    auto header = std::make_unique<vistral::ui::Widget>();
    header->setPreferredSize({0, kHeaderHeight});
    auto headerLayout = std::make_unique<FlexLayout>();
    headerLayout->direction = FlexLayout::Direction::Row;
    headerLayout->align = FlexLayout::Align::Center;
    headerLayout->gap = 12;
    headerLayout->padding = {20, 22, 16, 22};
    auto titles = std::make_unique<vistral::ui::Widget>();
    auto titlesLayout = std::make_unique<FlexLayout>();
    titlesLayout->direction = FlexLayout::Direction::Column;
    titlesLayout->gap = 2;
    titlesLayout->addWidget(label("Manage presets", 700, 16, palette.textPrimary), kFixed);
    titlesLayout->addWidget(label("Presets save your pipeline steps for reuse", 400, 12.5f, palette.textMuted), kFixed);
    titles->setLayout(std::move(titlesLayout));
    headerLayout->addWidget(std::move(titles), kFilling);
    auto close = button("", iconButtonStyle(), {28, 28}, [this] { Popup::close(); });
    close->setTooltip("Close");
    close->setIcon(loadSvgIcon(MainWindow::assetsDir() / "close.svg", 14, 14, palette.textMuted));
    headerLayout->addWidget(std::move(close), kFixed);
    header->setLayout(std::move(headerLayout));
    layout->addWidget(std::move(header), kFixed);

    layout->addWidget(std::make_unique<Divider>(), kFixed);
    auto rows = std::make_unique<vistral::ui::Widget>();
    auto rowsLayout = std::make_unique<FlexLayout>();
    rowsLayout->direction = FlexLayout::Direction::Column;
    rowsLayout->gap = 4;
    rowsLayout->padding = {10, 12, 10, 12};
    rows->setLayout(std::move(rowsLayout));
    // Taken before the move below; the widget itself stays where it is when its owner changes.
    rowsContainer_ = rows.get();
    scrollPane_ = layout->addWidget(std::make_unique<ScrollPane>(std::move(rows), 0), kFilling);
    layout->addWidget(std::make_unique<Divider>(), kFixed);

    auto footer = std::make_unique<vistral::ui::Widget>();
    footer->setPreferredSize({0, kFooterHeight});
    footer_ = layout->addWidget(std::move(footer), kFixed);
    setLayout(std::move(layout));

    rebuildFooter();
    rebuildRows();
}

void PresetsPopup::rebuildRows() {
    activeField_ = nullptr;
    rowsContainer_->setLayoutSuspended(true);
    rowsContainer_->clearChildren();
    // Unchecked cast: it relies on build having given the container a FlexLayout.
    auto* layout = static_cast<FlexLayout*>(rowsContainer_->layout());
    const auto now = std::chrono::system_clock::now();
    int total = 0;
    bool first = true;
    // Adds up the height of the list by hand; the 4 repeats the gap set in build. Three rows of 56
    // give 56 + 60 + 60 = 176.
    const auto grow = [&](int height) {
        if (!first) total += 4;
        total += height;
        first = false;
    };
    for (const Preset& preset : presets_->items) {
        PresetRowModel model;
        model.id = preset.id;
        model.name = preset.name;
        model.summary = presetSummary(preset, now);
        model.active = activeId_->has_value() && **activeId_ == preset.id;
        // The pipeline is fetched and compared for the active preset alone; for the others the
        // test stops at the first operand.
        model.modified = model.active && differsFromPipeline(preset);
        model.renaming = renamingId_ && *renamingId_ == preset.id;
        // The callbacks hold a copy of the id, since a reference into items could dangle once the
        // list is edited.
        const boost::uuids::uuid id = preset.id;
        auto row = std::make_unique<PresetRow>(
            model, [this, id] { applyPreset(id); }, [this, id] { saveIntoPreset(id); },
            [this, id] { beginRename(id); }, [this, id] { duplicatePreset(id); }, [this, id] { askDelete(id); });
        if (model.renaming) activeField_ = row->nameField();
        grow(row->sizeHint().height);
        layout->addWidget(std::move(row), kFixed);
    }
    if (presets_->items.empty()) {
        auto empty = label("No saved presets yet.", 400, 13, currentPalette().textMuted);
        empty->setPreferredSize({0, kEmptyLabelHeight});
        grow(kEmptyLabelHeight);
        layout->addWidget(std::move(empty), kFixed);
    }
    rowsContainer_->setLayoutSuspended(false);

    // The 20 is the container's top and bottom padding from build, 10 each.
    const int list = total + 20;
    scrollPane_->setMinContentHeight(list);
    // Three rows of 56 give 176 + 20 + 144 = 340. A list of exactly 360 gives 504 by the sum as
    // well, so the height does not jump at the limit; beyond it the popup stays at 504 and the
    // list scrolls.
    const int newHeight = list > kMaxListHeight ? kMaxHeight : total + 20 + kChromeHeight;
    if (newHeight != height()) {
        setGeometry(vistral::ui::Rect(rect().left, rect().top, kWidth, newHeight));
        reposition(Placement::Centered);
    }
    if (activeField_) activeField_->setFocused(true);
}

void PresetsPopup::rebuildFooter() {
    const Palette& palette = currentPalette();
    footer_->clearChildren();
    auto layout = std::make_unique<FlexLayout>();
    layout->direction = FlexLayout::Direction::Row;
    layout->align = FlexLayout::Align::Center;
    layout->gap = 8;
    layout->padding = {14, 22, 14, 22};
    if (pendingDeleteId_) {
        // The lookup may find nothing; the question then shows an empty name instead of reading
        // through null.
        const Preset* preset = presets_->find(*pendingDeleteId_);
        layout->addWidget(label(fmt::format("Delete \"{}\"?", preset ? preset->name : std::string()), 400, 12.5f,
                                palette.textSecondary),
                          kFilling);
        layout->addWidget(button("Delete", dangerButtonStyle(), {76, 40}, [this] { confirmDelete(*pendingDeleteId_); }),
                          kFixed);
        layout->addWidget(button("Cancel", secondaryButtonStyle(), {76, 40}, [this] { cancelDelete(); }), kFixed);
    } else if (creating_) {
        auto field = std::make_unique<vistral::ui::TextField>("New preset", nullptr, 1024);
        field->setPreferredSize({0, 40});
        activeField_ = layout->addWidget(std::move(field), kFilling);
        layout->addWidget(button("Create", accentButtonStyle(), {80, 40}, [this] { commitNewPreset(); }), kFixed);
        layout->addWidget(button("Cancel", secondaryButtonStyle(), {76, 40}, [this] { cancelNewPreset(); }), kFixed);
    } else {
        auto create = button("New preset from current settings", outlineButtonStyle(), {0, 40}, [this] { beginNewPreset(); });
        create->setIcon(loadSvgIcon(MainWindow::assetsDir() / "plus.svg", 14, 14, palette.textSecondary));
        layout->addWidget(std::move(create), kFilling);
    }
    footer_->setLayout(std::move(layout));
    // After beginRename this is the field in the row, not one in the footer, so it has the focus
    // once the footer is rebuilt.
    if (activeField_) activeField_->setFocused(true);
}

void PresetsPopup::applyPreset(const boost::uuids::uuid& id) {
    *activeId_ = id;
    presets_->markUsed(id);
    applied.emit(id);
    Popup::close();
}

void PresetsPopup::saveIntoPreset(const boost::uuids::uuid& id) {
    presets_->replaceSteps(id, currentSteps_());
    changed.emit();
    // If this preset is active, its steps now equal the pipeline's and the new row no longer shows
    // as modified. The active id itself is left alone.
    rebuildRows();
}

void PresetsPopup::beginRename(const boost::uuids::uuid& id) {
    creating_ = false;
    pendingDeleteId_.reset();
    renamingId_ = id;
    rebuildRows();
    rebuildFooter();
}

void PresetsPopup::commitRename() {
    if (renamingId_ && activeField_) {
        std::string name = trimmed(activeField_->text());
        // A blank name ends the rename with the old name kept and without a changed signal.
        if (!name.empty()) {
            presets_->rename(*renamingId_, std::move(name));
            changed.emit();
        }
    }
    renamingId_.reset();
    rebuildRows();
}

void PresetsPopup::cancelRename() {
    renamingId_.reset();
    rebuildRows();
}

void PresetsPopup::duplicatePreset(const boost::uuids::uuid& id) {
    presets_->duplicate(id);
    changed.emit();
    rebuildRows();
}

// Removes nothing yet: it only remembers the id and lets the footer ask. Rebuilding the rows takes
// away an open rename field.
void PresetsPopup::askDelete(const boost::uuids::uuid& id) {
    creating_ = false;
    renamingId_.reset();
    pendingDeleteId_ = id;
    rebuildRows();
    rebuildFooter();
}

void PresetsPopup::confirmDelete(const boost::uuids::uuid& id) {
    presets_->remove(id);
    // Cleared before the signal, so that the opener never stores an active id whose preset is
    // gone.
    if (activeId_->has_value() && **activeId_ == id) activeId_->reset();
    // From the footer's button, id is a reference into this very optional, so every use of it has
    // to come before the reset.
    pendingDeleteId_.reset();
    changed.emit();
    rebuildRows();
    rebuildFooter();
}

void PresetsPopup::cancelDelete() {
    pendingDeleteId_.reset();
    rebuildFooter();
}

void PresetsPopup::beginNewPreset() {
    renamingId_.reset();
    pendingDeleteId_.reset();
    creating_ = true;
    rebuildRows();
    rebuildFooter();
}

void PresetsPopup::commitNewPreset() {
    if (!activeField_) return;
    std::string name = trimmed(activeField_->text());
    // Unlike a rename, a blank name leaves the mode on and the field open for another try.
    if (name.empty()) return;
    const boost::uuids::uuid id = presets_->add(std::move(name), currentSteps_());
    // The pipeline already is the new preset, so nothing is applied.
    *activeId_ = id;
    creating_ = false;
    activeField_ = nullptr;
    changed.emit();
    rebuildRows();
    rebuildFooter();
}

void PresetsPopup::cancelNewPreset() {
    creating_ = false;
    // rebuildFooter does not clear the pointer itself and would otherwise focus the field it has
    // just removed.
    activeField_ = nullptr;
    rebuildFooter();
}

// Compares position by position, so the same steps in another order differ. Disabled steps count
// too: a preset with an extra switched-off step differs from the pipeline although its summary
// would read the same. The size check comes first because the loop indexes both lists with one
// counter.
bool PresetsPopup::differsFromPipeline(const Preset& preset) const {
    const std::vector<PresetStep> current = currentSteps_();
    if (current.size() != preset.steps.size()) return true;
    for (std::size_t i = 0; i < current.size(); ++i) {
        const PresetStep& a = current[i];
        const PresetStep& b = preset.steps[i];
        if (a.action != b.action || a.values != b.values || a.enabled != b.enabled) return true;
    }
    return false;
}

void PresetsPopup::keyPressDefault(vistral::ui::KeyPressEvent& event) {
    using vistral::ui::Key;
    // Without a field, Escape closes the whole popup, even while a delete awaits its answer; other
    // keys are left unaccepted.
    if (!activeField_) {
        if (event.key == Key::Escape) {
            event.accept();
            Popup::close();
        }
        return;
    }
    if (event.key == Key::Enter) {
        event.accept();
        creating_ ? commitNewPreset() : commitRename();
    } else if (event.key == Key::Escape) {
        event.accept();
        creating_ ? cancelNewPreset() : cancelRename();
    } else if (!forwardingKey_) {
        event.accept();
        // If the field passes the key back up to this handler during the dispatch, the flag stops
        // it from being sent to the field again, which would recurse without end. Enter and Escape
        // are handled above and never forwarded.
        forwardingKey_ = true;
        vistral::ui::Widget::dispatchKeyPress(activeField_, event.key, event.modifiers, event.text);
        forwardingKey_ = false;
    }
}

void PresetsPopup::paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect&) {
    paintPopupPanel(canvas, static_cast<float>(width()), static_cast<float>(height()), 16);
}

}  // namespace pelmor::casabel

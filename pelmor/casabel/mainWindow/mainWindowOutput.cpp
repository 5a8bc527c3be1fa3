// The OUTPUT section's body: the output folder, the file-name pattern with its token chips, and
// what to do when an output file exists. The pattern and the policy persist; the folder does not.
#include <chrono>
#include <string>
#include <utility>

#include "pelmor/casabel/data/settingsStore.hpp"
#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/casabel/widgets/segmented.hpp"
#include "pelmor/casabel/widgets/styles.hpp"
#include "pelmor/casabel/widgets/tokenChip.hpp"
#include "pelmor/image/conflictPolicy.hpp"
#include "trellin/common/pathText.hpp"
#include "vistral/ui/controls/label.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/controls/textField.hpp"
#include "vistral/ui/currentTheme.hpp"
#include "vistral/ui/fileDialog.hpp"
#include "vistral/ui/flexLayout.hpp"
#include "vistral/ui/theme.hpp"

namespace pelmor::casabel {

namespace {

constexpr std::size_t kFieldMaxLength = 1024;
constexpr auto kPatternSaveDelay = std::chrono::milliseconds(500);
// Each token gets a chip, in this order, and is searched for in the pattern by exactly this text.
const char* const kTokens[] = {"{name}", "{counter}", "{width}", "{date}"};

using Direction = vistral::ui::FlexLayout::Direction;
using AlignSelf = vistral::ui::FlexItem::AlignSelf;

vistral::ui::FlexItem item(float grow, float shrink, AlignSelf align = AlignSelf::Auto) {
    return vistral::ui::FlexItem{grow, shrink, std::nullopt, align};
}

// Returns the widget and its layout apart: the caller fills the layout first and then hands it
// over with setLayout, without which the children would never reach the widget.
std::unique_ptr<vistral::ui::Widget> box(Direction direction, std::int32_t gap, std::int32_t height,
                                         std::unique_ptr<vistral::ui::FlexLayout>& layout) {
    auto widget = std::make_unique<vistral::ui::Widget>(vistral::ui::Rect());
    widget->setPreferredSize({0, height});
    layout = std::make_unique<vistral::ui::FlexLayout>();
    layout->direction = direction;
    layout->gap = gap;
    return widget;
}

// Null when there is no current theme. Fields are created without a style and take this one from
// their restyle callbacks, which ask again each time so that a theme change reaches them.
std::shared_ptr<vistral::ui::TextFieldStyle> themeFieldStyle() {
    vistral::ui::Theme* theme = vistral::ui::currentTheme();
    return theme ? theme->textFieldStyle() : nullptr;
}

}  // namespace

// The height of 130 is the folder row's 30, the gap of 12 and the options row's 88; a change to
// either row must be carried over here.
std::unique_ptr<vistral::ui::Widget> MainWindow::buildOutputSection() {
    std::unique_ptr<vistral::ui::FlexLayout> layout;
    auto section = box(Direction::Column, 12, 130, layout);
    layout->addWidget(buildFolderRow(outputFolderField_, "Choose the output folder"), item(0, 0));
    layout->addWidget(buildOutputOptionsRow(), item(0, 0));
    section->setLayout(std::move(layout));
    return section;
}

// The callbacks keep a reference to the caller's pointer variable, not a copy of the pointer, so
// the variable passed as field must outlive the row. A member such as outputFolderField_ does; a
// local variable would not.
std::unique_ptr<vistral::ui::Widget> MainWindow::buildFolderRow(vistral::ui::TextField*& field, const std::string& title) {
    std::unique_ptr<vistral::ui::FlexLayout> layout;
    auto row = box(Direction::Row, 8, 30, layout);
    layout->align = vistral::ui::FlexLayout::Align::Center;

    auto input = std::make_unique<vistral::ui::TextField>("", nullptr, kFieldMaxLength);
    input->setPreferredSize({0, 30});
    input->onTextChanged().connect([this](vistral::ui::TextChangedEvent&) { refreshIdleState(); });
    field = layout->addWidget(std::move(input), item(1, 1));
    restyleCallbacks_.push_back([&field] { field->setStyle(themeFieldStyle()); });

    auto browse = std::make_unique<vistral::ui::PushButton>("Browse\u2026", secondaryButtonStyle());
    browse->setPreferredSize({88, 30});
    browse->onClick().connect([this, &field, title](vistral::ui::ButtonClickEvent&) { chooseFolderInto(field, title); });
    vistral::ui::PushButton* raw = layout->addWidget(std::move(browse), item(0, 0));
    restyleCallbacks_.push_back([raw] { raw->setStyle(secondaryButtonStyle()); });

    row->setLayout(std::move(layout));
    return row;
}

// The field keeps its text when the dialog returns no path. The path is stored as UTF-8, which
// startPreparedRun turns back into a path.
void MainWindow::chooseFolderInto(vistral::ui::TextField* field, const std::string& title) {
    vistral::ui::FileDialogOptions options;
    options.title = title;
    const auto chosen = vistral::ui::openFolderDialog(this, options);
    if (!chosen.empty() && field) {
        field->setText(trellin::pathToUtf8(chosen.front()));
    }
    refreshIdleState();
}

std::unique_ptr<vistral::ui::Widget> MainWindow::buildOutputOptionsRow() {
    std::unique_ptr<vistral::ui::FlexLayout> layout;
    // The 88 pixels hold the pattern column: a field of 30, chips of 24 and two gaps of 8 make 70,
    // which leaves 18 for the small header.
    auto row = box(Direction::Row, 20, 88, layout);
    layout->align = vistral::ui::FlexLayout::Align::Start;
    // Spare width is shared 1.4 to 1, so 480 pixels split into 280 and 200.
    layout->addWidget(buildFilenamePatternColumn(), item(1.4f, 1));
    layout->addWidget(buildOnConflictColumn(), item(1.0f, 1));
    row->setLayout(std::move(layout));
    return row;
}

std::unique_ptr<vistral::ui::Widget> MainWindow::buildFilenamePatternColumn() {
    std::unique_ptr<vistral::ui::FlexLayout> layout;
    auto column = box(Direction::Column, 8, 0, layout);
    if (auto header = makeMiniHeader("FILENAME PATTERN")) {
        layout->addWidget(std::move(header), item(0, 0));
    }

    // One read feeds both the field and the chips' first states: "{name}_{counter}" starts with
    // those two chips on. The field receives the text before its change handler is connected, so
    // building the column does not mark the pattern as dirty.
    const std::string pattern = settings_->filenamePattern();
    auto field = std::make_unique<vistral::ui::TextField>(pattern, nullptr, kFieldMaxLength);
    field->setPreferredSize({0, 30});
    field->onTextChanged().connect([this](vistral::ui::TextChangedEvent&) { onFilenamePatternChanged(); });
    patternField_ = layout->addWidget(std::move(field), item(0, 0));
    restyleCallbacks_.push_back([this] { patternField_->setStyle(themeFieldStyle()); });

    std::unique_ptr<vistral::ui::FlexLayout> chipsLayout;
    auto chips = box(Direction::Row, 6, 24, chipsLayout);
    chipsLayout->justify = vistral::ui::FlexLayout::Justify::Start;
    chipsLayout->align = vistral::ui::FlexLayout::Align::Start;
    // The handler takes its own copy of the token, since the loop variable is gone after each
    // turn.
    for (const std::string token : kTokens) {
        chipsLayout->addWidget(makeTokenChip(token, pattern.find(token) != std::string::npos,
                                             [this, token](bool on) { toggleFilenameToken(token, on); }),
                               item(0, 0));
    }
    chips->setLayout(std::move(chipsLayout));
    layout->addWidget(std::move(chips), item(0, 0));

    column->setLayout(std::move(layout));
    return column;
}

std::unique_ptr<vistral::ui::Widget> MainWindow::buildOnConflictColumn() {
    std::unique_ptr<vistral::ui::FlexLayout> layout;
    auto column = box(Direction::Column, 8, 0, layout);
    if (auto header = makeMiniHeader("IF A FILE EXISTS")) {
        layout->addWidget(std::move(header), item(0, 0));
    }
    // The options are in the order of the policies' numbers.
    layout->addWidget(makeSegmented({"Skip", "Overwrite", "Rename"}, static_cast<std::size_t>(conflictPolicy_),
                                    [this](std::size_t index) {
                                        // Set before the write, so the next run follows the choice
                                        // even when the store fails.
                                        conflictPolicy_ = static_cast<pelmor::image::ConflictPolicy>(index);
                                        storeSetting([&] { settings_->setConflictPolicy(conflictPolicy_); });
                                    },
                                    30),
                      item(0, 0, AlignSelf::Start));
    column->setLayout(std::move(layout));
    return column;
}

// Each edit drops the pending deadline and sets a full delay again: edits at 0, 200 and 400 ms
// move the save to 900 ms. Run availability is refreshed at once, because it depends on the
// pattern being valid.
void MainWindow::onFilenamePatternChanged() {
    patternDirty_ = true;
    patternSaveTimer_.stop();
    patternSaveTimer_.setExpirationInterval(kPatternSaveDelay);
    refreshIdleState();
}

// Stores the text as typed, valid or not; startRefusal does the checking. The flag clears even
// when the write fails, and runs still use the edited pattern, since they read the field and not
// the store.
void MainWindow::saveFilenamePattern() {
    if (patternField_) {
        storeSetting([this] { settings_->setFilenamePattern(patternField_->text()); });
    }
    patternDirty_ = false;
}

// Switching on appends the token at the end unless it is already there, so "{name}" becomes
// "{name}{counter}". Switching off removes every occurrence.
void MainWindow::toggleFilenameToken(const std::string& token, bool on) {
    if (!patternField_) {
        return;
    }
    std::string text = patternField_->text();
    if (on) {
        if (text.find(token) == std::string::npos) {
            text += token;
        }
    } else {
        // Searching from the start each time also catches a token formed by the removal itself:
        // "{na{name}me}" becomes "{name}" and then empty. Each turn shortens the text, so the loop
        // ends.
        for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token)) {
            text.erase(at, token.size());
        }
    }
    patternField_->setText(std::move(text));
}

}  // namespace pelmor::casabel

#include "vistral/ui/controls/messageBox.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>

#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/paint.hpp"
#include "vistral/ui/application.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/controls/textField.hpp"
#include "vistral/ui/menus/menuBarWidget.hpp"
#include "vistral/ui/styles/dialogStyle.hpp"
#include "vistral/ui/styles/elideText.hpp"
#include "vistral/ui/styles/styleText.hpp"
#include "vistral/ui/text/font.hpp"

namespace vistral::ui {

namespace {

const Font kMessageFont("", 400, 0, 5, 14);
constexpr int kTextMargin = 30;

// Splits at '\n', dropping a '\r' before each '\n' and at the very end, then wraps each line
// greedily at the last space whose preceding text fits the width. A stretch with no such space (a
// long file name) is broken after its last character that fits, so nothing runs past the margin.
std::vector<std::string> wrap(const std::string& message, const Font& font, float width) {
    std::vector<std::string> out;
    std::string_view rest(message);
    if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
    if (rest.empty()) return out;
    for (;;) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) out.emplace_back();
        const std::vector<TextCodePoint> points = textCodePoints(line, font);
        const std::size_t n = points.size();
        const auto startOf = [&](std::size_t i) { return i < n ? points[i].at : line.size(); };
        for (std::size_t first = 0; first < n;) {
            std::size_t cut = n;
            bool atSpace = false;
            float total = 0;
            for (std::size_t i = first; i < n; ++i) total += points[i].width;
            if (total > width && n - first > 1) {
                std::size_t space = 0;
                std::size_t fit = first + 1;
                float sum = 0;
                for (std::size_t i = first; i < n; ++i) {
                    if (line[points[i].at] == ' ' && i > first) {
                        if (sum > width) break;
                        space = i;
                    }
                    sum += points[i].width;
                    if (sum <= width) fit = i + 1;
                }
                cut = space > first ? space : fit;
                atSpace = space > first;
            }
            out.emplace_back(line.substr(points[first].at, startOf(cut) - points[first].at));
            first = atSpace ? cut + 1 : cut;
        }
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return out;
}

float lineAdvance(const gfx::Font& font) {
    gfx::FontMetrics metrics;
    font.getMetrics(&metrics);
    return metrics.descent - metrics.ascent + metrics.leading;
}

// Below the text: a gap, the button row and the bottom margin, as in the smallest box.
constexpr int kBelowText = 10 + 30 + 20;
constexpr int kWidthStep = 100;

int heightForLines(std::size_t lines, float advance) {
    const int text = kTextMargin + static_cast<int>(std::ceil(static_cast<float>(lines) * advance));
    return std::max(MessageBox::kHeight, text + kBelowText);
}

// The smallest box while the message fits above the buttons; else as tall as the wrapped text
// needs, and wider when that height would not fit the room. Never larger than the room.
Size boxSize(const std::string& message, const Rect& workArea) {
    const float advance = lineAdvance(kMessageFont.toSkFont());
    const auto heightFor = [&](int width) {
        return heightForLines(wrap(message, kMessageFont, static_cast<float>(width - 2 * kTextMargin)).size(), advance);
    };
    int width = MessageBox::kWidth;
    int height = heightFor(width);
    if (workArea.empty()) return Size{width, height};
    while (height > workArea.height() && width < workArea.width()) {
        width = std::min(workArea.width(), width + kWidthStep);
        height = heightFor(width);
    }
    return Size{std::max(MessageBox::kWidth, width), std::min(height, std::max(MessageBox::kHeight, workArea.height()))};
}

// Where a grown box may lie: the work area of the owner's screen (of the primary screen without an
// owner), less what lies above the bottom of the owner's menu bar, so that the box never covers the
// owner's menus; the whole work area when that would leave less than the smallest box.
Rect roomFor(Window* owner) {
    const Application* app = Application::instance();
    if (!app) return Rect();
    if (!owner) return app->primaryWorkArea();
    const Rect& r = owner->rect();
    const Rect work = app->workAreaAt(Point{r.left + r.width() / 2, r.top + r.height() / 2});
    const MenuBarWidget* bar = owner->menuBarWidget();
    if (work.empty() || !bar) return work;
    const int below = r.top + bar->rect().bottom;
    if (below <= work.top || work.bottom - below < MessageBox::kHeight) return work;
    return Rect(work.left, below, work.width(), work.bottom - below);
}

// Centred on the owner, or at (100, 100) without one. A box larger than the smallest is kept
// inside its room, so that its last line and its buttons can be seen; taller than its owner, it is
// centred on the room instead.
Rect placement(Window* owner, const Size& size, const Rect& room) {
    const bool grown = size.width > MessageBox::kWidth || size.height > MessageBox::kHeight;
    const bool keptInside = grown && !room.empty();
    Point origin{100, 100};
    if (owner) {
        const Rect& r = owner->rect();
        const Rect& around = keptInside && size.height > r.height() ? room : r;
        origin = Point{around.left + (around.width() - size.width) / 2, around.top + (around.height() - size.height) / 2};
    }
    if (keptInside) {
        origin.x = std::clamp(origin.x, room.left, std::max(room.left, room.right - size.width));
        origin.y = std::clamp(origin.y, room.top, std::max(room.top, room.bottom - size.height));
    }
    return Rect(origin, size);
}

// A list's text at one width: the entries shown, each ended by a line break, then the line for
// those not shown; and how many lines that wraps to.
struct ListText {
    std::string message;
    std::size_t shown = 0;
    std::size_t lines = 0;
};

ListText listText(const MessageBox::List& list, float width, std::size_t maxLines) {
    std::vector<std::string> texts;
    std::vector<std::size_t> lines;
    for (const MessageBox::ListEntry& entry : list.entries) {
        std::string text;
        for (const MessageBox::ListPart& part : entry)
            text += part.shortened ? elideTextMiddle(part.text, kMessageFont, width) : part.text;
        lines.push_back(wrap(text, kMessageFont, width).size());
        texts.push_back(std::move(text));
    }
    const std::uint64_t count = std::max<std::uint64_t>(list.count, list.entries.size());
    const auto hidden = [&](std::size_t shown) { return count - shown; };
    // The line after the last break is empty when every entry is shown.
    const auto tailLines = [&](std::size_t shown) -> std::size_t {
        if (hidden(shown) == 0) return shown == 0 ? 0 : 1;
        return list.more ? wrap(list.more(hidden(shown)), kMessageFont, width).size() : 0;
    };
    ListText out;
    std::size_t used = 0;
    while (out.shown < texts.size() && used + lines[out.shown] + tailLines(out.shown + 1) <= maxLines) {
        used += lines[out.shown];
        out.message += texts[out.shown] + "\n";
        ++out.shown;
    }
    if (hidden(out.shown) != 0 && list.more) out.message += list.more(hidden(out.shown));
    out.lines = used + tailLines(out.shown);
    return out;
}

}  // namespace

struct MessageBox::Layout {
    Rect rect;
    std::string message;
    std::size_t shownEntries = 0;

    static Layout of(Window* owner, const std::string& message) {
        const Rect room = roomFor(owner);
        return Layout{placement(owner, boxSize(message, room), room), message, 0};
    }

    // Wider in steps while entries are left out, up to the room's width; as many entries as its
    // height holds.
    static Layout of(Window* owner, const List& list) {
        const Rect room = roomFor(owner);
        const float advance = lineAdvance(kMessageFont.toSkFont());
        const float textHeight = static_cast<float>(room.height() - kTextMargin - kBelowText);
        const std::size_t maxLines = room.empty() ? std::numeric_limits<std::size_t>::max()
                                                  : static_cast<std::size_t>(std::max(0.0f, textHeight / advance));
        int width = MessageBox::kWidth;
        ListText text = listText(list, static_cast<float>(width - 2 * kTextMargin), maxLines);
        while (text.shown < list.entries.size() && width < room.width()) {
            width = std::min(room.width(), width + kWidthStep);
            text = listText(list, static_cast<float>(width - 2 * kTextMargin), maxLines);
        }
        const int height = heightForLines(text.lines, advance);
        const Size size{width, room.empty() ? height : std::min(height, std::max(MessageBox::kHeight, room.height()))};
        return Layout{placement(owner, size, room), std::move(text.message), text.shown};
    }
};

MessageBox::MessageBox(Window* owner, const std::string& title, const std::string& message, Buttons buttons)
    : MessageBox(owner, title, Layout::of(owner, message), buttons) {}

MessageBox::MessageBox(Window* owner, const std::string& title, const List& list, Buttons buttons)
    : MessageBox(owner, title, Layout::of(owner, list), buttons) {}

MessageBox::MessageBox(Window* owner, const std::string& title, Layout layout, Buttons buttons)
    : Dialog(owner, layout.rect, title, Modality::WindowModal),
      message_(std::move(layout.message)),
      shownEntries_(layout.shownEntries) {
    setResizable(false);
    setupButtons(buttons);
}

MessageBox::~MessageBox() = default;

const Font& MessageBox::messageFont() { return kMessageFont; }

void MessageBox::setupButtons(Buttons set) {
    std::vector<std::pair<const char*, Answer>> entries;
    switch (set) {
    case Buttons::Ok: entries = {{"OK", Answer::Ok}}; break;
    case Buttons::OkCancel: entries = {{"OK", Answer::Ok}, {"Cancel", Answer::Cancel}}; break;
    case Buttons::YesNo: entries = {{"Yes", Answer::Yes}, {"No", Answer::No}}; break;
    case Buttons::YesNoCancel: entries = {{"Yes", Answer::Yes}, {"No", Answer::No}, {"Cancel", Answer::Cancel}}; break;
    }
    for (const auto& [text, result] : entries) {
        auto button = std::make_unique<PushButton>(text, nullptr);
        button->onClick().connect([this, code = static_cast<int>(result)](ButtonClickEvent&) { done(code); });
        buttons_.push_back(addChild(std::move(button)));
    }
    const int n = static_cast<int>(buttons_.size());
    // The row is centred and keeps its distance from the bottom edge however large the box is.
    const int top = height() - kBelowText + 10;
    for (int i = 0; i < n; ++i)
        buttons_[static_cast<std::size_t>(i)]->setGeometry(Rect((width() + 10 - n * 90) / 2 + i * 90, top, 80, 30));
}

std::vector<std::string> MessageBox::wrappedLines() const {
    return wrap(message_, kMessageFont, static_cast<float>(width() - 2 * kTextMargin));
}

void MessageBox::paint(gfx::Canvas& canvas, const Rect& clip) {
    Dialog::paint(canvas, clip);
    gfx::Paint ink(dialogStyle() ? dialogStyle()->text() : 0xff000000);
    ink.setAntiAlias(true);
    const gfx::Font font = kMessageFont.toSkFont();
    gfx::FontMetrics metrics;
    font.getMetrics(&metrics);
    const float advance = lineAdvance(font);
    float y = kTextMargin - metrics.ascent;
    for (const std::string& line : wrappedLines()) {
        if (!line.empty()) canvas.drawTextBlob(styleTextBlob(line, kMessageFont), kTextMargin, y, ink);
        y += advance;
    }
}

MessageBox::Answer MessageBox::information(Window* parent, const std::string& title, const std::string& message,
                                           Buttons buttons) {
    MessageBox box(parent, title, message, buttons);
    return static_cast<Answer>(box.exec());
}

MessageBox::Answer MessageBox::warning(Window* parent, const std::string& title, const List& list, Buttons buttons) {
    MessageBox box(parent, title, list, buttons);
    return static_cast<Answer>(box.exec());
}

MessageBox::Answer MessageBox::question(Window* parent, const std::string& title, const std::string& message,
                                        Buttons buttons) {
    return information(parent, title, message, buttons);
}

MessageBox::Answer MessageBox::warning(Window* parent, const std::string& title, const std::string& message,
                                       Buttons buttons) {
    return information(parent, title, message, buttons);
}

}  // namespace vistral::ui

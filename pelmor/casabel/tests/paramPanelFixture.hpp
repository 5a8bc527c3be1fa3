/*
 * Builds a parameters panel in a shown window, feeds it input and records what it tells its owner.
 * show() creates the panel and has to come before the input helpers, which pump the message queue
 * after each event, so that a test can read the results at once. A second show() replaces the
 * panel and the lists of its controls but keeps the recorded reports and validity calls.
 */
#pragma once

#include <cctype>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "pelmor/casabel/pipeline/actionParamsPanel.hpp"
#include "pelmor/casabel/tests/uiTestSupport.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "pelmor/casabel/widgets/theme.hpp"
#include "pelmor/image/params.hpp"
#include "testing/windowInput.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/controls/textField.hpp"
#include "vistral/ui/currentTheme.hpp"
#include "vistral/ui/styles/textFieldStyle.hpp"
#include "vistral/ui/window.hpp"

namespace pelmor::casabel::test {

// One reported value, as the panel's owner hears it.
struct Report {
    std::string name;
    pelmor::image::ParamValue value;
    // Compares the kind of value as well as its content, so the number 42 and the text "42"
    // differ.
    friend bool operator==(const Report&, const Report&) = default;
};

// GoogleTest calls this for failure messages. The type is printed too, because an int 1 and a
// double 1 would otherwise look alike.
inline void PrintTo(const Report& r, std::ostream* os) {
    *os << r.name << "=";
    std::visit([os](const auto& v) { *os << v << " (#" << typeid(v).name() << ")"; }, r.value);
}

inline pelmor::image::ActionMeta oneParam(pelmor::image::ParamMeta meta) {
    return pelmor::image::ActionMeta{"Probe", {std::move(meta)}, "probe", "", "Test"};
}

// A parameters panel in a shown window, fed with window-system input; the timers stand still.
class ParamPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        installTheme(vistral::ui::ColorMode::Light);
        winport::useManualTimerClock(true);
    }
    void TearDown() override {
        // Null when the test never showed a panel or has removed it itself.
        if (panel) {
            // meta is declared after window and so destroyed before it; a panel left in the window
            // would outlive its description.
            window.removeChild(panel);
        }
        testsupport::pump();
        winport::useManualTimerClock(false);
    }

    // Builds the panel for `action` (kept by the fixture, so that it outlives the panel).
    ActionParamsPanel* show(pelmor::image::ActionMeta action, const pelmor::image::ParamMap& values,
                            bool listening = true, int width = 900) {
        // The old panel has to go before meta is replaced below, since it was built from that
        // object.
        if (panel) {
            window.removeChild(panel);
            panel = nullptr;
        }
        // These point to controls of the panel just removed.
        textFields.clear();
        buttons.clear();
        meta = std::make_unique<pelmor::image::ActionMeta>(std::move(action));
        std::function<void(std::string_view, pelmor::image::ParamValue)> onChange;
        std::function<void(bool)> onValidity;
        // Without listening both callbacks stay empty, as for a panel that has no owner.
        if (listening) {
            onChange = [this](std::string_view name, pelmor::image::ParamValue value) {
                // The name arrives as a view, so it is copied to outlast the call.
                reports.push_back({std::string(name), std::move(value)});
                // Runs after the report is stored, so the hook already finds it in the list.
                if (onReport) {
                    onReport();
                }
            };
            onValidity = [this](bool invalid) { validity.push_back(invalid); };
        }
        // The builder fills both lists with plain pointers, which are good only while the panel
        // lives.
        auto built = buildActionParamsPanel(*meta, values, std::move(onChange), &textFields, std::move(onValidity),
                                            &buttons);
        panel = window.addChild(std::move(built));
        // The width comes first: the height read from sizeHint() on the next line depends on it.
        panel->layoutForWidth(width);
        panel->setGeometry(vistral::ui::Rect(0, 0, width, panel->sizeHint().height));
        window.setVisible(true);
        testsupport::pump();
        return panel;
    }

    static vistral::ui::Point centreOf(const vistral::ui::Widget& widget) {
        const auto origin = widget.absoluteOrigin();
        return {origin.x + widget.width() / 2, origin.y + widget.height() / 2};
    }
    void clickOn(const vistral::ui::Widget& widget) {
        const auto centre = centreOf(widget);
        input.click(centre.x, centre.y);
        testsupport::pump();
    }
    void key(SDL_Keycode code) {
        input.key(code);
        testsupport::pump();
    }
    // Focuses the field and types the text, one key at a time.
    void type(vistral::ui::TextField& field, std::string_view text) {
        // A click would move the caret, so a focused field is left alone and a second call types
        // on where the first stopped.
        if (!field.hasFocus()) {
            clickOn(field);
        }
        for (const char c : text) {
            // One byte goes out per key, so the text has to be ASCII; a longer letter would be
            // sent in pieces.
            const char typed[2] = {c, 0};
            // The key that gives the character; punctuation comes from a digit key, as with Shift.
            const auto byte = static_cast<unsigned char>(c);
            // "A" and "a" use the same key and differ only in the typed text. The cast to unsigned
            // char above keeps isalnum and tolower within their allowed range.
            const SDL_Keycode code = std::isalnum(byte) ? std::tolower(byte) : c == ' ' ? SDLK_SPACE : SDLK_3;
            input.key(code, typed);
            testsupport::pump();
        }
    }
    // Focuses the field and deletes its whole text from the end, one Backspace at a time.
    void clear(vistral::ui::TextField& field) {
        if (!field.hasFocus()) {
            clickOn(field);
        }
        key(SDLK_END);
        // The field has to be enabled, as the loop ends only once the text is empty.
        while (!field.text().empty()) {
            key(SDLK_BACKSPACE);
        }
    }

    static bool showsInvalid(const vistral::ui::TextField& field) {
        const auto danger = currentPalette().danger;
        // Both borders must have the danger colour, so the answer is the same with and without
        // focus.
        return field.style() && field.style()->border() == danger && field.style()->focusBorder() == danger;
    }

    // Leaves the list empty, so the next call returns only what came in between.
    std::vector<Report> take() { return std::exchange(reports, {}); }

    // Declared first, so the application exists before the window and outlives it.
    TestApplication app;
    vistral::ui::Window window{vistral::ui::Rect(0, 0, 960, 400), "parameters"};
    testsupport::WindowInput input{window};
    std::unique_ptr<pelmor::image::ActionMeta> meta;
    ActionParamsPanel* panel = nullptr;
    std::vector<vistral::ui::TextField*> textFields;
    std::vector<vistral::ui::PushButton*> buttons;
    std::vector<Report> reports;
    std::function<void()> onReport;  // runs as each report arrives
    std::vector<bool> validity;
};

}  // namespace pelmor::casabel::test

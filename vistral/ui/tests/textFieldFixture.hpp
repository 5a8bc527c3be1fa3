#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "vistral/ui/controls/textField.hpp"
#include "vistral/ui/tests/treeFixture.hpp"

namespace vistral::ui::testing {

// A focused 200 x 30 text field in a shown window, its edit clock driven by the test.
class TextFieldFixture : public WindowFixture {
protected:
    TextField* makeField(const std::string& text = {}, std::size_t maxLength = TextField::kDefaultMaxLength) {
        if (field) window->removeChild(field);
        field = window->addChild(std::make_unique<TextField>(Rect(0, 0, 200, 30), text, nullptr, maxLength));
        field->setClock([this] { return clock; });
        field->setFocused(true);
        return field;
    }

    // Sends a key to the field's own handler, as the dispatch does; true when the field accepted it.
    bool key(Key k, KeyModifier modifiers = KeyModifier::None, const std::string& text = {}) {
        KeyPressEvent event(field, k, modifiers, text);
        field->keyPressDefault(event);
        return event.accepted;
    }
    bool type(const std::string& text, KeyModifier modifiers = KeyModifier::None) {
        return key(Key::Character, modifiers, text);
    }
    bool ctrl(const std::string& letter, KeyModifier more = KeyModifier::None) {
        return type(letter, KeyModifier::Ctrl | more);
    }

    void press(int x, MouseButton button = MouseButton::Left) {
        MouseButtonPressEvent event(field, Point{x, 15}, button, KeyModifier::None);
        field->mouseButtonPressDefault(event);
    }
    void moveTo(int x) {
        MouseMoveEvent event(field, Point{x, 15});
        field->mouseMoveDefault(event);
    }
    bool release(MouseButton button = MouseButton::Left) {
        MouseButtonReleaseEvent event(field, Point{0, 15}, button, KeyModifier::None);
        field->mouseButtonReleaseDefault(event);
        return event.accepted;
    }

    // Far from 0, where the field's "no last edit" mark lies.
    std::int64_t clock = 1'000'000;
    TextField* field = nullptr;
};

}  // namespace vistral::ui::testing

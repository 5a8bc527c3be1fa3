#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vistral/ui/controls/label.hpp"

namespace vistral::ui {
class LabelStyle;
}

namespace pelmor::casabel {

// One line of text that shows as much of itself as the label's width holds and marks where it
// stops with "…" (fittedText): a list ends at its last whole item, a path loses its middle, any
// other text ends at its last whole letter. The text stays whole; only the drawing is shortened.
class FittedLabel : public vistral::ui::Label {
public:
    enum class Shape { Letters, Items, Path };

    FittedLabel(Shape shape, const std::string& text, std::shared_ptr<vistral::ui::LabelStyle> style);
    ~FittedLabel() override;

    void paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect& clip) override;

    // The items of an Items label, which takes its text only through here: the text becomes them
    // joined by ", ".
    void setItems(std::vector<std::string> items);
    // What the label draws at its width now.
    std::string shownText() const;

private:
    Shape shape_;
    std::vector<std::string> items_;
};

}  // namespace pelmor::casabel

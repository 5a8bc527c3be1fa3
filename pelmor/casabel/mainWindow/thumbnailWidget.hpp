#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "vistral/ui/image.hpp"
#include "vistral/ui/point.hpp"
#include "vistral/ui/signal.hpp"
#include "vistral/ui/widget.hpp"

namespace vistral::gfx {
class Image;
}

namespace pelmor::casabel {

// One square preview tile of the sources strip: the picture (or a striped placeholder, or a note
// of why there is none), the file
// type in a badge, and a grip in the bottom-right corner that resizes the tile by dragging.
class ThumbnailWidget : public vistral::ui::Widget {
public:
    static constexpr std::int32_t kMinSize = 48;
    static constexpr std::int32_t kMaxSize = 160;
    static constexpr std::int32_t kDefaultSize = 72;

    explicit ThumbnailWidget(std::string caption);
    ~ThumbnailWidget() override;
    vistral::ui::Size sizeHint() const override { return {tileSize_, tileSize_}; }
    vistral::ui::Size minimumSize() const override { return {kMinSize, kMinSize}; }
    vistral::ui::Size maximumSize() const override { return {kMaxSize, kMaxSize}; }
    void paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect& clip) override;
    void mouseButtonPressDefault(vistral::ui::MouseButtonPressEvent& event) override;
    void mouseButtonReleaseDefault(vistral::ui::MouseButtonReleaseEvent& event) override;
    void mouseLeaveDefault(vistral::ui::MouseLeaveEvent& event) override;
    void mouseMoveDefault(vistral::ui::MouseMoveEvent& event) override;

    void setImage(vistral::ui::Image image);
    // Why a readable file has no picture ("too large"): the tile shows a plain card with the words
    // in place of the stripes, which stand for a picture still coming or one that cannot be read.
    void setNote(std::string note);
    void setTileSize(std::int32_t size);
    void setCaption(std::string caption);
    // The grip's resize: clamped; a change relays the parent out and is announced.
    void resizeTo(std::int32_t size);
    // In the tile's own coordinates.
    bool isOnGrip(const vistral::ui::Point& point) const;

    const std::string& caption() const { return caption_; }
    const vistral::ui::Image& image() const { return image_; }
    const std::string& note() const { return note_; }
    std::int32_t tileSize() const { return tileSize_; }
    bool isResizing() const { return resizing_; }
    bool isGripHovered() const { return gripHover_; }

    vistral::ui::Signal<int> tileSizeChanged;

    // The striped placeholder at that size in the current palette, drawn at the tile's origin.
    static std::shared_ptr<const vistral::gfx::Image> placeholder(std::int32_t width, std::int32_t height);

private:
    void setGripHover(bool hover);

    std::string caption_;
    vistral::ui::Image image_;
    std::string note_;
    std::int32_t tileSize_ = kDefaultSize;
    bool resizing_ = false;
    bool gripHover_ = false;
    vistral::ui::Point pressPoint_;
    std::int32_t startSize_ = kDefaultSize;
};

}  // namespace pelmor::casabel

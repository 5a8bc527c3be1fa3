#pragma once

#include <cstdint>

#include "vistral/ui/widget.hpp"

namespace pelmor::casabel {

// The last tile of the sources strip: how many images the tiles before it leave out.
class ThumbnailMoreWidget : public vistral::ui::Widget {
public:
    ThumbnailMoreWidget(std::uint64_t count, std::int32_t tileSize);
    ~ThumbnailMoreWidget() override;
    vistral::ui::Size sizeHint() const override { return {tileSize_, tileSize_}; }
    void paint(vistral::gfx::Canvas& canvas, const vistral::ui::Rect& clip) override;

    void setCount(std::uint64_t count);
    void setTileSize(std::int32_t size);
    std::uint64_t count() const { return count_; }
    std::int32_t tileSize() const { return tileSize_; }

private:
    std::uint64_t count_ = 0;
    std::int32_t tileSize_ = 0;
};

}  // namespace pelmor::casabel

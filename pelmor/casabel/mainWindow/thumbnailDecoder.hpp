#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include <boost/asio/any_io_executor.hpp>

#include "vistral/ui/image.hpp"

namespace pelmor::casabel {

// Longest side of a decoded preview.
inline constexpr int kThumbnailMaxSide = 320;

// libvips' reading of a file the toolkit's decoder refused, shrunk to the preview size; empty
// when libvips cannot read it either.
vistral::ui::Image decodeThumbnailWithVips(const std::filesystem::path& path);

// The preview of one file: the toolkit's decoder (which shrinks while decoding), then libvips.
vistral::ui::Image decodeThumbnailImage(const std::filesystem::path& path);

// Worker side of a preview: decodes, then hands the image (empty on failure) to onDecoded on the
// UI executor, unless the owner's liveness flag has expired by then.
void decodeThumbnail(std::weak_ptr<bool> alive, boost::asio::any_io_executor uiExecutor,
                     const std::filesystem::path& path, std::function<void(vistral::ui::Image)> onDecoded);

}  // namespace pelmor::casabel

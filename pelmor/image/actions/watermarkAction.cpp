/*
 * Stamps a text or a picture onto an image. WatermarkAction::create turns the parameter map into
 * settings and already loads the file of the chosen kind, so a bad file is reported there, before
 * perform runs. perform works out pixel offsets and calls watermarkText or watermarkImage; both
 * build an overlay with an alpha band and meet in compositeAtAnchor. They work on a second image
 * handle and assign it at the end, so a libvips error leaves the caller's image unchanged.
 */
#include "pelmor/image/actions/watermarkAction.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "pelmor/image/actions/paramBuilder.hpp"
#include "pelmor/image/actions/paramAccess.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/imageOps.hpp"
#include "trellin/common/logging.hpp"

namespace pelmor::image {

namespace {

UnitAlternative percentOffset() {
    return UnitAlternative{Unit::Percent, DoubleRange{-100.0, 100.0, std::nullopt}, 0.0};
}

// Whole pixels by default, or percent of the picture's width or height. Negative values move a
// stamp inwards from the right or bottom edge.
ParamMeta offsetParam(std::string name) {
    return param(std::move(name), 0, IntRange{-100000, 100000, std::nullopt})
        .unit(Unit::Pixels)
        .alternatives({percentOffset()})
        .group("offset");
}

ParamMeta fileParam(std::string name, std::string filter, std::vector<std::string> patterns,
                    std::string kind) {
    return param(std::move(name), std::string())
        .file(FileOptions{std::move(filter), std::move(patterns), true})
        .enabledWhen("kind", {std::move(kind)});
}

// The lambda runs once, on the first call. The keys have to match those that create looks up and
// params writes.
const std::vector<ParamMeta>& watermarkParams() {
    static const std::vector<ParamMeta> list = [] {
        std::vector<ParamMeta> params;

        params.push_back(param("kind", std::string("Text"), enumNames<WatermarkKind>()));

        params.push_back(fileParam("textFile", "Text files", {"*.txt"}, "Text"));
        params.push_back(fileParam("imageFile", "Images",
                                   {"*.png", "*.jpg", "*.jpeg", "*.webp", "*.tif", "*.tiff", "*.gif"},
                                   "Image"));
        params.push_back(offsetParam("offsetX"));
        params.push_back(offsetParam("offsetY"));

        params.push_back(param("offsetUnit", std::string("Pixels"), unitChoices(Unit::Pixels, {percentOffset()}))
                             .unitSelector()
                             .group("offset"));
        params.push_back(param("anchor", std::string("BottomRight"), enumNames<Anchor>()));
        params.push_back(param("fontSize", 24.0, DoubleRange{6.0, 400.0, std::nullopt})
                             .unit(Unit::Points)
                             .enabledWhen("kind", {"Text"}));
        params.push_back(param("imageScale", 20.0, DoubleRange{1.0, 100.0, std::nullopt})
                             .unit(Unit::Percent)
                             .label("Image scale")
                             .enabledWhen("kind", {"Image"}));
        params.push_back(param("opacity", 50.0, DoubleRange{0.0, 100.0, std::nullopt}).unit(Unit::Percent));

        return params;
    }();
    return list;
}

// Reads a small text file whole and drops its trailing line breaks. reason is filled for
// ReadFileFailed alone; the other refusals speak through their error code and leave it as it was.
std::expected<std::string, std::error_code> readTextFile(const std::string& name, std::string& reason) {
    const auto fail = [&name, &reason](const char* why, ErrorCode code) {
        // Saved first, because the logging below may change errno.
        const int cause = errno;
        TRELLIN_LOG_ERROR << "WatermarkAction::create: failed to read text file " << name << why;
        if (code == ErrorCode::ReadFileFailed) {
            reason = fmt::format("The text file \"{}\" cannot be read: {}", name,
                                 std::error_code(cause, std::system_category()).message());
        }
        return std::unexpected(make_error_code(code));
    };
    // Not blocking, and looked at before any read: a named pipe without a writer would wait for
    // one, and a device such as /dev/zero never ends.
    const int fd = ::open(std::filesystem::path(name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return fail("", ErrorCode::ReadFileFailed);
    }
    const struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    // fstat asks about the open descriptor, not the path, so the answer holds for the very file
    // that is read, even if the name is replaced meanwhile.
    if (::fstat(fd, &status) != 0) {
        return fail("", ErrorCode::ReadFileFailed);
    }
    if (!S_ISREG(status.st_mode)) {
        return fail(": not a regular file", ErrorCode::NotRegularFile);
    }
    if (status.st_size > static_cast<off_t>(kWatermarkTextBytes)) {
        return fail(": larger than 64 KiB", ErrorCode::TextFileTooLarge);
    }
    // One byte beyond the bound tells a file that grew since it was looked at.
    std::string text(kWatermarkTextBytes + 1, '\0');
    std::size_t length = 0;
    // read may return fewer bytes than asked for, so the loop goes on until end of file (0) or a
    // full buffer. A call interrupted by a signal (EINTR) is simply repeated.
    while (length < text.size()) {
        const ssize_t got = ::read(fd, text.data() + length, text.size() - length);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return fail("", ErrorCode::ReadFileFailed);
        }
        if (got == 0) {
            break;
        }
        length += static_cast<std::size_t>(got);
    }
    // A file of exactly kWatermarkTextBytes passes.
    if (length > kWatermarkTextBytes) {
        return fail(": larger than 64 KiB", ErrorCode::TextFileTooLarge);
    }
    // Cuts off the unused zero bytes, which would otherwise hide the line breaks from the loop
    // below. Breaks inside the text stay.
    text.resize(length);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

// The text renderer reads Pango markup; escaping makes "&", "<" and the rest print as written.
// Bytes that are not UTF-8 become U+FFFD first: the escaping and the renderer expect valid text.
std::string escapeMarkup(std::string_view text) {
    // The length is passed because a string_view need not end in a zero byte; the valid copy does,
    // hence the -1 in the next call. GLib allocates both strings, so they are freed once result
    // holds its own copy.
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    gchar* escaped = g_markup_escape_text(valid, -1);
    std::string result(escaped);
    g_free(escaped);
    g_free(valid);
    return result;
}

}  // namespace

WatermarkAction::WatermarkAction(Settings settings) : settings_(std::move(settings)) {}

WatermarkAction::~WatermarkAction() = default;

std::expected<std::unique_ptr<Action>, std::error_code> WatermarkAction::create(const ParamMap& params) {
    std::string reason;
    return create(params, reason);
}

// Returns an action with its file already loaded, or the error of that file. reason goes to
// readTextFile alone, so a picture that fails to load leaves it unchanged.
std::expected<std::unique_ptr<Action>, std::error_code> WatermarkAction::create(const ParamMap& params,
                                                                                std::string& reason) {
    Settings settings;
    // A name outside its table falls back to the table's first value.
    const auto text = [&params](const char* name) { return std::get<std::string>(params.at(name)); };
    settings.kind = enumFromName<WatermarkKind>(text("kind")).value_or(WatermarkKind::Text);
    settings.anchor = enumFromName<Anchor>(text("anchor")).value_or(Anchor::TopLeft);
    // An unknown unit becomes Unit::None, which perform and params treat like pixels, since they
    // test for Percent alone.
    settings.offsetUnit = unitFromName(text("offsetUnit")).value_or(Unit::None);
    settings.textFile = text("textFile");
    settings.imageFile = text("imageFile");

    // The file of the other kind is not opened; its path is kept so that params can return it.
    if (settings.kind == WatermarkKind::Image) {
        auto loaded = loadImage(std::filesystem::path(settings.imageFile));
        if (!loaded) {
            TRELLIN_LOG_ERROR << "WatermarkAction::create: failed to load image file " << settings.imageFile;
            return std::unexpected(loaded.error());
        }
        settings.image = std::move(*loaded);
    } else {
        auto content = readTextFile(settings.textFile, reason);
        if (!content) {
            return std::unexpected(content.error());
        }
        settings.text = std::move(*content);
    }

    settings.opacity = std::get<double>(params.at("opacity"));
    settings.imageScale = std::get<double>(params.at("imageScale"));
    settings.fontSize = std::get<double>(params.at("fontSize"));
    // Offsets may be integers (pixels) or doubles (percent), and a plain std::get for double would
    // throw on an integer.
    settings.offsetY = paramValueAsDouble(params.at("offsetY"));
    settings.offsetX = paramValueAsDouble(params.at("offsetX"));
    return std::make_unique<WatermarkAction>(std::move(settings));
}

ActionMeta WatermarkAction::actionMeta() {
    return ActionMeta{"Watermark", watermarkParams(), "watermark", "stamp text or an image onto the image",
                      "Overlay"};
}

ParamMap WatermarkAction::params() {
    const bool percent = settings_.offsetUnit == Unit::Percent;
    // Gives an offset back in the type its unit calls for: a double for percent, otherwise a
    // rounded integer. The return type is spelled out because the two branches differ.
    auto offset = [percent](double value) -> ParamValue {
        if (percent) {
            return value;
        }
        return static_cast<std::int32_t>(std::lround(value));
    };
    return ParamMap{{"kind", std::string(enumName(settings_.kind))},
                    {"textFile", settings_.textFile},
                    {"imageFile", settings_.imageFile},
                    {"offsetX", offset(settings_.offsetX)},
                    {"offsetY", offset(settings_.offsetY)},
                    {"offsetUnit", std::string(unitName(settings_.offsetUnit))},
                    {"anchor", std::string(enumName(settings_.anchor))},
                    {"fontSize", settings_.fontSize},
                    {"imageScale", settings_.imageScale},
                    {"opacity", settings_.opacity}};
}

std::error_code WatermarkAction::perform(vips::VImage& image) {
    const bool percent = settings_.offsetUnit == Unit::Percent;
    // Percent refers to the picture's own width here and its height below: 2.5 on a width of 2000
    // is 50 pixels.
    const double x = percent ? image.width() * settings_.offsetX / 100.0 : settings_.offsetX;
    const double y = percent ? image.height() * settings_.offsetY / 100.0 : settings_.offsetY;
    const int dx = static_cast<int>(std::lround(x));
    const int dy = static_cast<int>(std::lround(y));

    const double opacity = settings_.opacity / 100.0;

    std::error_code error;
    if (settings_.kind == WatermarkKind::Image) {
        // Settings that were not made by create may lack the picture, which is reported as an
        // error. The overlay goes by value, so resizing it for one picture does not carry over to
        // the next.
        error = settings_.image
                    ? watermarkImage(image, *settings_.image, settings_.anchor, dx, dy, settings_.imageScale, opacity)
                    : make_error_code(ErrorCode::OperationFailed);
    } else {
        // Rounded to whole points and never below 1: 24.5 becomes 25.
        const int points = std::max(1, static_cast<int>(std::lround(settings_.fontSize)));
        error = watermarkText(image, settings_.text, points, settings_.anchor, dx, dy, opacity);
    }
    if (error) {
        TRELLIN_LOG_ERROR << "WatermarkAction::perform: kind=" << enumName(settings_.kind)
                          << " anchor=" << enumName(settings_.anchor) << ": " << error.message();
    }
    return error;
}

std::error_code watermarkText(vips::VImage& image, std::string_view text, int points, Anchor anchor,
                              int dx, int dy, double opacity) {
    // Blank text draws nothing; libvips would refuse it and fail every file of the run.
    if (std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; })) {
        return {};
    }
    try {
        const std::string font = "Sans " + std::to_string(std::max(1, points));
        const std::string markup = escapeMarkup(text);
        // At 72 dpi a point is one pixel, so the font size is in pixels. The result is a one-band
        // 8-bit mask that is 255 inside the letters.
        vips::VImage mask = vips::VImage::text(
            markup.c_str(), vips::VImage::option()->set("font", font.c_str())->set("dpi", 72));
        opacity = std::clamp(opacity, 0.0, 1.0);
        if (opacity < 1.0) {
            // At opacity 0.5 a full 255 becomes 127.5; the cast returns the mask to 8 bits.
            mask = (mask * opacity).cast(VIPS_FORMAT_UCHAR);
        }
        // White fills three bands of the mask's size and the mask itself becomes the fourth as
        // alpha, so the text is drawn in white. The sRGB tag tells compositing how to read the
        // bands.
        const vips::VImage overlay =
            mask.new_from_image(std::vector<double>{255.0, 255.0, 255.0})
                .bandjoin(mask)
                .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        vips::VImage result = image;
        compositeAtAnchor(result, overlay, anchor, dx, dy);
        image = result;
        return {};
    } catch (const vips::VError&) {
        return make_error_code(ErrorCode::OperationFailed);
    }
}

std::error_code watermarkImage(vips::VImage& image, vips::VImage overlay, Anchor anchor, int dx, int dy,
                               double scale, double opacity) {
    try {
        // An empty overlay draws nothing, and its zero side would be the divisor below.
        if (overlay.width() < 1 || overlay.height() < 1) {
            return {};
        }
        // scale is the percentage of the picture's shorter side that the overlay's shorter side
        // takes. For a 4000 by 3000 picture, a 500 by 300 overlay and scale 20, the factor is 3000
        // * 20 / 100 / 300 = 2, so the overlay is drawn at 1000 by 600.
        const double factor = std::min(image.width(), image.height()) * scale / 100.0 /
                              std::min(overlay.width(), overlay.height());
        // A factor of 1 needs no resampling. Resizing with premultiplied alpha keeps the colour of
        // transparent pixels from bleeding into the edges.
        if (factor > 0.0 && std::abs(factor - 1.0) > 1e-9) {
            overlay = applyPremultiplied(overlay, [factor](const vips::VImage& in) {
                return in.resize(factor, vips::VImage::option()->set("kernel", VIPS_KERNEL_LANCZOS3));
            });
        }
        // Opaque and the opacity-scaled alpha stay on the picture's own sample scale: a 16-bit
        // picture with an 8-bit alpha would all but vanish.
        const VipsBandFormat format = overlay.format();
        // From here on the last band is alpha, which the opacity step below relies on.
        if (!overlay.has_alpha()) {
            overlay = overlay.bandjoin_const(std::vector<double>{maxValueFor(format)});
        }
        opacity = std::clamp(opacity, 0.0, 1.0);
        if (opacity < 1.0) {
            const int bands = overlay.bands();
            const vips::VImage alpha = (overlay[bands - 1] * opacity).cast(format);
            overlay = overlay.extract_band(0, vips::VImage::option()->set("n", bands - 1)).bandjoin(alpha);
        }
        vips::VImage result = image;
        compositeAtAnchor(result, overlay, anchor, dx, dy);
        image = result;
        return {};
    } catch (const vips::VError&) {
        return make_error_code(ErrorCode::OperationFailed);
    }
}

// Assigns to image step by step and may throw vips::VError in between, which is why both callers
// pass a second handle and catch the error.
void compositeAtAnchor(vips::VImage& image, const vips::VImage& overlay, Anchor anchor, int dx, int dy) {
    const auto [ax, ay] = anchorOffset(image.width(), image.height(), overlay.width(), overlay.height(), anchor);
    // Compositing takes its largest alpha from the colour space, never beyond 16 bits; ink is
    // composited in RGB, and brought back to ink would lose what RGB holds beyond it.
    image = inSixteenBits(image);
    if (image.interpretation() == VIPS_INTERPRETATION_CMYK) {
        image = inRgbSpace(image);
    }
    // Taken after the conversions above, so for ink pictures the way back at the end leads to RGB.
    const VipsInterpretation interpretation = image.interpretation();
    // Offsets add to the anchor position in the same direction for every anchor: from an anchor x
    // of 1800, dx -10 gives 1790. The output keeps the picture's size, and parts of the overlay
    // beyond it are cut off.
    vips::VOption* options = vips::VImage::option()->set("x", ax + dx)->set("y", ay + dy);
    // Float grey is composited as grey: libvips' way back from its RGB to grey is 8 bits deep.
    if (interpretation == VIPS_INTERPRETATION_B_W && vips_band_format_isfloat(image.format())) {
        options->set("compositing_space", VIPS_INTERPRETATION_B_W);
    }
    image = image.composite2(overlay, VIPS_BLEND_MODE_OVER, options);
    // Compositing may return another colour space than it was given, such as RGB for a grey
    // picture.
    if (image.interpretation() != interpretation) {
        try {
            image = image.colourspace(interpretation);
        } catch (const vips::VError&) {
            // Compositing's own colour space is an acceptable result.
        }
    }
}

}  // namespace pelmor::image

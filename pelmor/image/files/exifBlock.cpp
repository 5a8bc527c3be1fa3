/*
 * Edits an image's EXIF block through libexif and puts it back without disturbing the rest of the
 * image's metadata. A block is parsed from the image or started new, changed in memory by the
 * setters, and reaches the image only with storeIn. Setting it makes libvips derive the image's
 * fields afresh, so storeIn notes the fields first and afterwards restores or removes them, guided
 * by the tags setText recorded and by whether the block is new. The two static readers parse a
 * block of their own and change nothing.
 */
#include "pelmor/image/files/exifBlock.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace pelmor::image {
namespace {

// As libvips reads a block: as it is, without the entries the standard asks for filled in; one
// without the "Exif" header (a PNG's, a WebP's) gets it.
ExifData* loadBlock(const void* bytes, std::size_t size) {
    ExifData* data = exif_data_new();
    // Must come before the load: libexif sets this option on new data and would mend the entries
    // while loading.
    exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    const std::string_view block(static_cast<const char*>(bytes), size);
    if (block.starts_with("Exif")) {
        exif_data_load_data(data, static_cast<const unsigned char*>(bytes), static_cast<unsigned int>(size));
    } else {
        // The length is given because the literal holds two zero bytes, and without it the string
        // would end at the first.
        std::string headed("Exif\0\0", 6);
        headed.append(block);
        exif_data_load_data(data, reinterpret_cast<const unsigned char*>(headed.data()),
                            static_cast<unsigned int>(headed.size()));
    }
    return data;
}

std::string fieldName(ExifTag tag) {
    return std::string("exif-ifd0-") + exif_tag_get_name_in_ifd(tag, EXIF_IFD_0);
}

// The fields that libvips sets from a block whenever one is set on an image.
bool setFromBlock(std::string_view name) {
    return name.starts_with("exif-ifd") || name == "jpeg-thumbnail-data" || name == VIPS_META_ORIENTATION ||
           name == VIPS_META_RESOLUTION_UNIT;
}

std::vector<std::string> fieldNames(VipsImage* image) {
    gchar** fields = vips_image_get_fields(image);
    std::vector<std::string> names;
    for (gchar** field = fields; *field != nullptr; ++field) {
        names.emplace_back(*field);
    }
    // The names are copies, so storeIn can remove fields from the image while it walks the list.
    g_strfreev(fields);
    return names;
}

// Copies of some of an image's field values.
class FieldValues {
public:
    FieldValues() = default;
    FieldValues(const FieldValues&) = delete;
    FieldValues& operator=(const FieldValues&) = delete;
    ~FieldValues() {
        for (auto& [name, value] : values_) {
            g_value_unset(&value);
        }
    }

    void keep(VipsImage* image, const std::string& name) {
        GValue value = G_VALUE_INIT;
        if (vips_image_get(image, name.c_str(), &value) == 0) {
            // The entry takes over what the value holds, so the local one is not unset here; the
            // destructor does that once for each entry.
            values_.emplace_back(name, value);
        }
    }
    GValue* find(const std::string& name) {
        const auto kept = std::find_if(values_.begin(), values_.end(), [&](const auto& entry) { return entry.first == name; });
        return kept == values_.end() ? nullptr : &kept->second;
    }

private:
    std::vector<std::pair<std::string, GValue>> values_;
};

}  // namespace

ExifBlock ExifBlock::of(const vips::VImage& image) {
    if (image.get_typeof(VIPS_META_EXIF_NAME) != 0) {
        std::size_t size = 0;
        const void* bytes = image.get_blob(VIPS_META_EXIF_NAME, &size);
        return ExifBlock(loadBlock(bytes, size), false);
    }
    ExifData* data = exif_data_new();
    exif_data_set_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_set_data_type(data, EXIF_DATA_TYPE_COMPRESSED);
    exif_data_set_byte_order(data, EXIF_BYTE_ORDER_INTEL);
    return ExifBlock(data, true);
}

ExifBlock::~ExifBlock() {
    if (data_ != nullptr) {
        exif_data_unref(data_);
    }
}

ExifBlock::ExifBlock(ExifBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), fresh_(other.fresh_), texts_(std::move(other.texts_)) {}

void ExifBlock::setText(ExifTag tag, const std::string& text) {
    ExifContent* first = data_->ifd[EXIF_IFD_0];
    // The old entry is taken out rather than overwritten, as its format and size may not suit the
    // new text.
    if (ExifEntry* old = exif_content_get_entry(first, tag)) {
        exif_content_remove_entry(first, old);
    }
    // Noted for a removal too, so that storeIn drops the field instead of restoring its earlier
    // value.
    texts_.emplace_back(tag, !text.empty());
    if (text.empty()) {
        return;
    }
    ExifEntry* entry = exif_entry_new();
    entry->tag = tag;
    // Freed by the entry's own allocator, which is libexif's default one.
    ExifMem* memory = exif_mem_new_default();
    // An ASCII component is one byte and the closing zero counts: "Abc" gives a size and a
    // component count of 4, "©" gives 3, being two bytes in UTF-8.
    const auto size = static_cast<unsigned int>(text.size() + 1);
    entry->data = static_cast<unsigned char*>(exif_mem_alloc(memory, size));
    exif_mem_unref(memory);
    std::memcpy(entry->data, text.c_str(), size);
    entry->size = size;
    entry->components = size;
    entry->format = EXIF_FORMAT_ASCII;
    exif_content_add_entry(first, entry);
    // The IFD holds its own reference by now; this drops the one from exif_entry_new.
    exif_entry_unref(entry);
}

void ExifBlock::setOrientation(int orientation) {
    ExifContent* first = data_->ifd[EXIF_IFD_0];
    ExifEntry* entry = exif_content_get_entry(first, EXIF_TAG_ORIENTATION);
    // Only a single SHORT can be overwritten in place; an entry of another shape would be misread
    // by its format, or be too small for the two bytes.
    if (entry == nullptr || entry->format != EXIF_FORMAT_SHORT || entry->components != 1) {
        if (entry != nullptr) {
            exif_content_remove_entry(first, entry);
        }
        entry = exif_entry_new();
        entry->tag = EXIF_TAG_ORIENTATION;
        // Added before it is initialized, because libexif finds the byte order through the entry's
        // parents and does nothing for an entry without them.
        exif_content_add_entry(first, entry);
        // Made as the standard gives the entry: one SHORT.
        exif_entry_initialize(entry, EXIF_TAG_ORIENTATION);
        exif_entry_unref(entry);
    }
    // Written in the block's own byte order; in the other one a 6 would read as 1536.
    exif_set_short(entry->data, exif_data_get_byte_order(data_), static_cast<ExifShort>(orientation));
}

void ExifBlock::storeIn(vips::VImage& image) const {
    unsigned char* bytes = nullptr;
    unsigned int size = 0;
    exif_data_save_data(data_, &bytes, &size);
    if (bytes == nullptr || size == 0) {
        std::free(bytes);
        throw vips::VError("exif: the EXIF block could not be written");
    }
    VipsImage* raw = image.get_image();
    // Read before the block is set, since libvips may take a new resolution from it; the copy at
    // the end puts these back.
    const double xres = image.xres();
    const double yres = image.yres();
    FieldValues before;
    for (const std::string& name : fieldNames(raw)) {
        if (setFromBlock(name)) {
            before.keep(raw, name);
        }
    }
    vips_image_set_blob_copy(raw, VIPS_META_EXIF_NAME, bytes, size);
    std::free(bytes);
    // Listed again, as setting the block can add fields that the image did not have before.
    for (const std::string& name : fieldNames(raw)) {
        if (!setFromBlock(name)) {
            continue;
        }
        const auto text = std::find_if(texts_.begin(), texts_.end(),
                                       [&](const auto& entry) { return fieldName(entry.first) == name; });
        if (text != texts_.end()) {
            // A text of ours keeps the view that makes the saver write its entry untouched.
            if (!text->second) {
                vips_image_remove(raw, name.c_str());
            }
        } else if (GValue* value = before.find(name)) {
            vips_image_set(raw, name.c_str(), value);
        } else if (!fresh_ || !name.starts_with("exif-ifd")) {
            // A field that appeared only now was absent on purpose when the image had a block: an
            // orientation removed after turning the picture would otherwise come back from the old
            // entry. A new block keeps its exif-ifd fields, but not an orientation or thumbnail
            // field.
            vips_image_remove(raw, name.c_str());
        }
    }
    // The caller's handle now refers to a new image, which carries the fields set above.
    image = image.copy(vips::VImage::option()->set("xres", xres)->set("yres", yres));
}

std::optional<ExifBlock::Resolution> ExifBlock::resolutionOf(const vips::VImage& image) {
    if (image.get_typeof(VIPS_META_EXIF_NAME) == 0) {
        return std::nullopt;
    }
    const ExifBlock block = of(image);
    ExifContent* first = block.data_->ifd[EXIF_IFD_0];
    const ExifByteOrder order = exif_data_get_byte_order(block.data_);
    const auto perUnit = [&](ExifTag tag) -> std::optional<double> {
        const ExifEntry* entry = exif_content_get_entry(first, tag);
        // A rational is two 4-byte numbers, so a shorter entry would be read past its end.
        if (entry == nullptr || entry->format != EXIF_FORMAT_RATIONAL || entry->size < 8) {
            return std::nullopt;
        }
        const ExifRational value = exif_get_rational(entry->data, order);
        if (value.numerator == 0 || value.denominator == 0) {
            return std::nullopt;
        }
        return static_cast<double>(value.numerator) / value.denominator;
    };
    const std::optional<double> x = perUnit(EXIF_TAG_X_RESOLUTION);
    const std::optional<double> y = perUnit(EXIF_TAG_Y_RESOLUTION);
    if (!x || !y) {
        return std::nullopt;
    }
    // Inches unless the entry says otherwise; 1 says the numbers are no absolute resolution.
    ExifShort unit = 2;
    if (const ExifEntry* entry = exif_content_get_entry(first, EXIF_TAG_RESOLUTION_UNIT);
        entry != nullptr && entry->format == EXIF_FORMAT_SHORT && entry->size >= 2) {
        unit = exif_get_short(entry->data, order);
    }
    // Unit 2 is the inch and 3 the centimetre: 300 per inch becomes 300 / 25.4, about 11.8 pixels
    // per millimetre, and 118 per centimetre becomes 11.8. Any other unit gives 0 and so no
    // resolution.
    const double millimetres = unit == 2 ? 25.4 : unit == 3 ? 10.0 : 0.0;
    if (millimetres == 0.0) {
        return std::nullopt;
    }
    return Resolution{*x / millimetres, *y / millimetres};
}

std::optional<std::string> ExifBlock::textOf(const vips::VImage& image, ExifTag tag) {
    if (image.get_typeof(fieldName(tag).c_str()) == 0 || image.get_typeof(VIPS_META_EXIF_NAME) == 0) {
        return std::nullopt;
    }
    const ExifBlock block = of(image);
    const ExifEntry* entry = exif_content_get_entry(block.data_->ifd[EXIF_IFD_0], tag);
    if (entry == nullptr || entry->format != EXIF_FORMAT_ASCII || entry->data == nullptr) {
        return std::nullopt;
    }
    const auto* text = reinterpret_cast<const char*>(entry->data);
    // The entry's size bounds the search, since a block from elsewhere may lack the closing zero.
    // The text is copied because the entry goes when the local block does.
    return std::string(text, strnlen(text, entry->size));
}

}  // namespace pelmor::image

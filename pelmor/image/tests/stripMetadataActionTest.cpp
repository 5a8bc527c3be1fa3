/*
 * Metadata removal is tested on two levels. A table first checks the decision for single field
 * names under different switches. Then real files are written with metadata, loaded, stripped,
 * saved and loaded again, because an encoder may write out fields from what is still attached to
 * the image. The file tests first make sure that the metadata was there before stripping, as a
 * missing field would otherwise prove nothing.
 */
#include <gtest/gtest.h>

#include "pelmor/image/actions/stripMetadataAction.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/tests/testImages.hpp"

namespace pelmor::image {
namespace {

using test::solidImage;

// The order of the members matters: some constants below fill them by position, and the calls pass
// them on as six plain bools, so two swapped members would still compile. An untouched Switches
// removes the four kinds of metadata and keeps profile and orientation.
struct Switches {
    bool removeExif = true, removeIptc = true, removeXmp = true, removeGps = true;
    bool keepColorProfile = true, keepOrientation = true;
};

struct FieldCase {
    const char* field;
    Switches switches;
    bool removed;
};

// Names the case in GoogleTest's output, such as "exif-data removed"; it must share a namespace
// with FieldCase to be found.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.field << (c.removed ? " removed" : " kept"); }

class FieldRules : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldRules, DecideWhatGoes) {
    const FieldCase& c = GetParam();
    const Switches& s = c.switches;
    EXPECT_EQ(shouldRemoveField(c.field, s.removeExif, s.removeIptc, s.removeXmp, s.removeGps, s.keepColorProfile,
                                s.keepOrientation),
              c.removed);
}

constexpr Switches kDefaults{};
// Only EXIF is switched off here; removeGps keeps its default of true, so GPS fields must still
// go.
constexpr Switches kKeepExif{.removeExif = false};
constexpr Switches kKeepAll{false, false, false, false, true, true};
constexpr Switches kDropProfileAndOrientation{.keepColorProfile = false, .keepOrientation = false};
// Orientation is the one thing dropped here, not the one thing kept: the four remove switches are
// off and the profile stays.
constexpr Switches kOnlyOrientation{false, false, false, false, true, false};

// The near misses mark the limits of the name matching. A bare "exif" is no EXIF field and stays,
// and "GPS" is matched by case, so "gpslatitude" counts as ordinary EXIF. PNG comments, the image
// description and the JPEG thumbnail follow removeExif. The last two rows show that
// keepOrientation governs "orientation", while the EXIF tag of that name stays as long as EXIF
// does.
INSTANTIATE_TEST_SUITE_P(
    StripMetadata, FieldRules,
    ::testing::Values(FieldCase{"exif-ifd0-Artist", kDefaults, true},
                      FieldCase{"exif-data", kDefaults, true},
                      FieldCase{"jpeg-thumbnail-data", kDefaults, true},
                      FieldCase{"iptc-data", kDefaults, true},
                      FieldCase{"xmp-data", kDefaults, true},
                      FieldCase{"icc-profile-data", kDefaults, false},
                      FieldCase{"orientation", kDefaults, false},
                      FieldCase{"width", kDefaults, false},
                      FieldCase{"xres", kDefaults, false},
                      FieldCase{"exif", kDefaults, false},
                      FieldCase{"exif-ifd3-GPSLatitude", kKeepExif, true},
                      FieldCase{"exif-ifd0-Make", kKeepExif, false},
                      FieldCase{"jpeg-thumbnail-data", kKeepExif, false},
                      FieldCase{"exif-ifd3-gpslatitude", kKeepExif, false},
                      FieldCase{"exif-ifd3-GPSLatitude", kKeepAll, false},
                      FieldCase{"iptc-data", kKeepAll, false},
                      FieldCase{"png-comment-0-Author", kDefaults, true},
                      FieldCase{"png-comment-3-Raw profile type exif", kDefaults, true},
                      FieldCase{"png-comment-0-Author", kKeepExif, false},
                      FieldCase{"image-description", kDefaults, true},
                      FieldCase{"image-description", kKeepExif, false},
                      FieldCase{"photoshop-data", kDefaults, true},
                      FieldCase{"photoshop-data", kKeepAll, false},
                      FieldCase{"icc-profile-data", kDropProfileAndOrientation, true},
                      FieldCase{"orientation", kDropProfileAndOrientation, true},
                      FieldCase{"orientation", kOnlyOrientation, true},
                      FieldCase{"exif-ifd0-Orientation", kOnlyOrientation, false}));

class StripMetadata : public ::testing::Test {
protected:
    void SetUp() override {
        ensureVipsStarted();
        // Fields are set in place on the underlying image, so the copy gives the test a header of
        // its own to write to.
        vips::VImage image = solidImage(8, 8, {90, 120, 150}).copy();
        image.set("exif-ifd0-Artist", "Somebody");
        image.set("exif-ifd0-Make", "Camera");
        image.set("exif-ifd3-GPSLatitudeRef", "N");
        // EXIF stores a latitude as three fractions: degrees, minutes and seconds, here 52° 30'
        // 0".
        image.set("exif-ifd3-GPSLatitude", "52/1 30/1 0/1");
        image.set("orientation", 1);
        photo = folder.path() / "photo.jpg";
        // The profile option embeds an sRGB profile, without which there would be no
        // icc-profile-data to keep or drop.
        image.write_to_file(photo.c_str(), vips::VImage::option()->set("profile", "srgb"));
    }

    // Loads the photo written by SetUp, strips it with the given switches, and returns it as read
    // back from a second file, so the callers check what was saved and not the image in memory.
    vips::VImage strippedPhoto(const Switches& s) {
        vips::VImage image = *loadImage(photo);
        // get_typeof gives 0 for a field that is absent. Both fields must be there before the
        // strip, or their absence afterwards would mean nothing.
        EXPECT_NE(image.get_typeof("exif-ifd3-GPSLatitude"), 0u);
        EXPECT_NE(image.get_typeof("icc-profile-data"), 0u);
        StripMetadataAction action(s.removeExif, s.removeIptc, s.removeXmp, s.removeGps, s.keepColorProfile,
                                   s.keepOrientation);
        EXPECT_FALSE(action.perform(image));
        // What reaches a saved file is what counts.
        const std::filesystem::path out = folder.path() / "out.jpg";
        image.write_to_file(out.c_str());
        return *loadImage(out);
    }

    testsupport::TempDir folder;
    // Written afresh for each test, as GoogleTest builds a new fixture, and with it a new folder,
    // every time.
    std::filesystem::path photo;
};

TEST_F(StripMetadata, DefaultsRemoveExifAndKeepProfileAndOrientation) {
    const vips::VImage image = strippedPhoto(kDefaults);
    EXPECT_EQ(image.get_typeof("exif-ifd0-Artist"), 0u);
    EXPECT_EQ(image.get_typeof("exif-ifd0-Make"), 0u);
    EXPECT_EQ(image.get_typeof("exif-ifd3-GPSLatitude"), 0u);
    EXPECT_NE(image.get_typeof("icc-profile-data"), 0u);
    // The orientation has to outlast the EXIF block it is normally stored in.
    EXPECT_NE(image.get_typeof("orientation"), 0u);
}

TEST_F(StripMetadata, GpsGoesWhileTheOtherExifStays) {
    const vips::VImage image = strippedPhoto(kKeepExif);
    EXPECT_EQ(image.get_typeof("exif-ifd3-GPSLatitude"), 0u);
    EXPECT_EQ(image.get_typeof("exif-ifd3-GPSLatitudeRef"), 0u);
    // libvips may follow an EXIF text with a description of the tag in brackets, so only the start
    // is compared; rfind from position 0 can match nowhere else.
    EXPECT_EQ(std::string(image.get_string("exif-ifd0-Make")).rfind("Camera", 0), 0u);
}

TEST_F(StripMetadata, ColourProfileGoesWhenNotKept) {
    EXPECT_EQ(strippedPhoto(kDropProfileAndOrientation).get_typeof("icc-profile-data"), 0u);
}

TEST_F(StripMetadata, ImagesSharingTheSourceKeepTheirFields) {
    const vips::VImage source = *loadImage(photo);
    // Copying a VImage only adds a reference to the same underlying image. Stripping must
    // therefore work on a copy of its own, or the fields would vanish from source too.
    vips::VImage image = source;
    ASSERT_FALSE(stripMetadata(image, true, true, true, true, false, false));
    EXPECT_EQ(image.get_typeof("orientation"), 0u);
    EXPECT_NE(source.get_typeof("orientation"), 0u);
    EXPECT_NE(source.get_typeof("exif-ifd0-Artist"), 0u);
}

// A picture carrying a private name in every kind of metadata its format holds, written by the
// format's own encoder.
std::filesystem::path privatePicture(const std::filesystem::path& folder, const std::string& extension) {
    ensureVipsStarted();
    vips::VImage image = solidImage(8, 8, {90, 120, 150}).copy();
    image.set("exif-ifd0-Artist", "Jane Private");
    const std::string xmp =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:creator>Jane Private</dc:creator>"
        "</rdf:Description></rdf:RDF></x:xmpmeta>";
    // With no free callback libvips holds the bare pointer and takes no ownership, so xmp has to
    // live until the file below is written.
    image.set("xmp-data", nullptr, const_cast<char*>(xmp.data()), xmp.size());
    image.set("png-comment-0-Author", "Jane Private");
    image.set("png-comment-1-Comment", "Shot for Jane Private");
    image.set("image-description", "Jane Private at home");
    const std::filesystem::path path = folder / ("private" + extension);
    image.write_to_file(path.c_str(), vips::VImage::option()->set("profile", "srgb"));
    return path;
}

// The metadata fields of a saved file, as libvips reads it back, whose text or data holds the
// words; encoders compress some texts, so the file's own bytes would not show them.
std::vector<std::string> fieldsHolding(const std::filesystem::path& path, std::string_view words) {
    const vips::VImage image = *loadImage(path);
    std::vector<std::string> found;
    // The caller owns both the null-terminated array and the names in it, hence g_strfreev at the
    // end.
    gchar** fields = vips_image_get_fields(image.get_image());
    for (gchar** field = fields; *field != nullptr; ++field) {
        std::string value;
        const GType type = image.get_typeof(*field);
        char* text = nullptr;
        // Blobs are searched as raw bytes with an explicit size, since they may contain zeros. As
        // a string libvips would give them in base64, where the words could not be found.
        if (type == VIPS_TYPE_BLOB) {
            std::size_t size = 0;
            // The data still belongs to the image; assign copies it, so nothing is freed here,
            // unlike the string in the other branch.
            const auto* data = static_cast<const char*>(image.get_blob(*field, &size));
            value.assign(data, size);
        } else if (vips_image_get_as_string(image.get_image(), *field, &text) == 0) {
            value = text;
            g_free(text);
        }
        if (value.find(words) != std::string::npos) {
            found.emplace_back(*field);
        }
    }
    g_strfreev(fields);
    return found;
}

TEST(StripMetadataFormats, NothingPrivateReachesTheSavedFile) {
    testsupport::TempDir folder;
    for (const std::string extension : {".png", ".webp", ".tiff", ".jpg"}) {
        SCOPED_TRACE(extension);
        const std::filesystem::path source = privatePicture(folder.path(), extension);
        // Guards against an encoder that drops the name by itself, which would let the test pass
        // without any stripping.
        ASSERT_FALSE(fieldsHolding(source, "Jane Private").empty());
        vips::VImage image = *loadImage(source);
        ASSERT_FALSE(StripMetadataAction(true, true, true, true, true, true).perform(image));
        const std::filesystem::path out = folder.path() / ("stripped" + extension);
        // Saved through saveImage and not libvips directly, so anything that function writes is
        // checked as well.
        ASSERT_FALSE(saveImage(image, out, SaveOptions{}));
        // Comparing with an empty vector makes a failure list the fields that still hold the name.
        EXPECT_EQ(fieldsHolding(out, "Jane Private"), std::vector<std::string>{});
        // The colour profile follows its own switch.
        EXPECT_NE(loadImage(out)->get_typeof("icc-profile-data"), 0u);
    }
}

TEST(StripMetadataFormats, TextsStayWhileExifIsKept) {
    testsupport::TempDir folder;
    for (const std::string extension : {".png", ".tiff"}) {
        SCOPED_TRACE(extension);
        vips::VImage image = *loadImage(privatePicture(folder.path(), extension));
        // Only EXIF is kept while XMP is removed, so the name found afterwards cannot come from
        // the XMP packet.
        ASSERT_FALSE(StripMetadataAction(false, true, true, true, true, true).perform(image));
        const std::filesystem::path out = folder.path() / ("kept" + extension);
        ASSERT_FALSE(saveImage(image, out, SaveOptions{}));
        EXPECT_FALSE(fieldsHolding(out, "Jane Private").empty());
    }
}

TEST(StripMetadataAction, ParamsRoundTrip) {
    // Neighbouring switches have opposite values, so a mix-up of two adjacent ones on the way in
    // or out would change the map.
    const ParamMap params{{"removeExif", false},      {"removeIptc", true},     {"removeXmp", false},
                          {"removeGps", true},        {"keepColorProfile", false}, {"keepOrientation", true}};
    EXPECT_EQ((*StripMetadataAction::create(params))->params(), params);
    EXPECT_EQ(StripMetadataAction::actionMeta().params.size(), 6u);
}

}  // namespace
}  // namespace pelmor::image

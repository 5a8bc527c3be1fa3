#include <gtest/gtest.h>

#include "pelmor/image/actions/stripMetadataAction.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/tests/testImages.hpp"

namespace pelmor::image {
namespace {

using test::solidImage;

struct Switches {
    bool removeExif = true, removeIptc = true, removeXmp = true, removeGps = true;
    bool keepColorProfile = true, keepOrientation = true;
};

struct FieldCase {
    const char* field;
    Switches switches;
    bool removed;
};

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
constexpr Switches kKeepExif{.removeExif = false};
constexpr Switches kKeepAll{false, false, false, false, true, true};
constexpr Switches kDropProfileAndOrientation{.keepColorProfile = false, .keepOrientation = false};
constexpr Switches kOnlyOrientation{false, false, false, false, true, false};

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
                      FieldCase{"icc-profile-data", kDropProfileAndOrientation, true},
                      FieldCase{"orientation", kDropProfileAndOrientation, true},
                      FieldCase{"orientation", kOnlyOrientation, true},
                      FieldCase{"exif-ifd0-Orientation", kOnlyOrientation, false}));

class StripMetadata : public ::testing::Test {
protected:
    void SetUp() override {
        ensureVipsStarted();
        vips::VImage image = solidImage(8, 8, {90, 120, 150}).copy();
        image.set("exif-ifd0-Artist", "Somebody");
        image.set("exif-ifd0-Make", "Camera");
        image.set("exif-ifd3-GPSLatitudeRef", "N");
        image.set("exif-ifd3-GPSLatitude", "52/1 30/1 0/1");
        image.set("orientation", 1);
        photo = folder.path() / "photo.jpg";
        image.write_to_file(photo.c_str(), vips::VImage::option()->set("profile", "srgb"));
    }

    vips::VImage strippedPhoto(const Switches& s) {
        vips::VImage image = *loadImage(photo);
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
    std::filesystem::path photo;
};

TEST_F(StripMetadata, DefaultsRemoveExifAndKeepProfileAndOrientation) {
    const vips::VImage image = strippedPhoto(kDefaults);
    EXPECT_EQ(image.get_typeof("exif-ifd0-Artist"), 0u);
    EXPECT_EQ(image.get_typeof("exif-ifd0-Make"), 0u);
    EXPECT_EQ(image.get_typeof("exif-ifd3-GPSLatitude"), 0u);
    EXPECT_NE(image.get_typeof("icc-profile-data"), 0u);
    EXPECT_NE(image.get_typeof("orientation"), 0u);
}

TEST_F(StripMetadata, GpsGoesWhileTheOtherExifStays) {
    const vips::VImage image = strippedPhoto(kKeepExif);
    EXPECT_EQ(image.get_typeof("exif-ifd3-GPSLatitude"), 0u);
    EXPECT_EQ(image.get_typeof("exif-ifd3-GPSLatitudeRef"), 0u);
    EXPECT_EQ(std::string(image.get_string("exif-ifd0-Make")).rfind("Camera", 0), 0u);
}

TEST_F(StripMetadata, ColourProfileGoesWhenNotKept) {
    EXPECT_EQ(strippedPhoto(kDropProfileAndOrientation).get_typeof("icc-profile-data"), 0u);
}

TEST_F(StripMetadata, ImagesSharingTheSourceKeepTheirFields) {
    const vips::VImage source = *loadImage(photo);
    vips::VImage image = source;
    ASSERT_FALSE(stripMetadata(image, true, true, true, true, false, false));
    EXPECT_EQ(image.get_typeof("orientation"), 0u);
    EXPECT_NE(source.get_typeof("orientation"), 0u);
    EXPECT_NE(source.get_typeof("exif-ifd0-Artist"), 0u);
}

TEST(StripMetadataAction, ParamsRoundTrip) {
    const ParamMap params{{"removeExif", false},      {"removeIptc", true},     {"removeXmp", false},
                          {"removeGps", true},        {"keepColorProfile", false}, {"keepOrientation", true}};
    EXPECT_EQ((*StripMetadataAction::create(params))->params(), params);
    EXPECT_EQ(StripMetadataAction::actionMeta().params.size(), 6u);
}

}  // namespace
}  // namespace pelmor::image

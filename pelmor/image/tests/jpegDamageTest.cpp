#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pelmor/image/jpegDamage.hpp"

namespace pelmor::image {
namespace {

// The decoder's messages as libvips passes them on, judged by libjpeg's own texts.
TEST(JpegDamage, MessagesAreJudgedByWhatTheyLose) {
    const std::vector<std::pair<std::string, JpegMessage>> cases{
        {"Corrupt JPEG data: 3 extraneous bytes before marker 0xda", JpegMessage::Harmless},
        {"Warning: unknown JFIF revision number 3.01", JpegMessage::Harmless},
        {"Invalid SOS parameters for sequential JPEG", JpegMessage::Harmless},
        {"Unknown Adobe color transform code 7", JpegMessage::Harmless},
        {"Corrupt JPEG data: bad ICC marker", JpegMessage::Harmless},
        {"Corrupt JPEG data: bad Huffman code", JpegMessage::Lost},
        {"Corrupt JPEG data: bad arithmetic code", JpegMessage::Lost},
        {"Corrupt JPEG data: premature end of data segment", JpegMessage::Lost},
        {"Corrupt JPEG data: found marker 0xd5 instead of RST0", JpegMessage::Lost},
        {"Premature end of JPEG file", JpegMessage::Lost},
        {"Premature end of input file", JpegMessage::Lost},
        {"Maximum supported image dimension is 65500 pixels", JpegMessage::Other},
        {"Corrupt JPEG data: 3 extraneous bytes before marker 0xda and more", JpegMessage::Other},
        {"", JpegMessage::Other},
    };
    for (const auto& [message, judged] : cases) {
        EXPECT_EQ(judgeJpegMessage(message), judged) << message;
    }
}

}  // namespace
}  // namespace pelmor::image

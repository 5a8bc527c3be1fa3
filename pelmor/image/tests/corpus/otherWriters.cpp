/*
 * Makes JPEGs with encoders other than a direct call to libjpeg: libvips in this process, or a
 * child program run in a folder of its own. runWriter() writes the input file, fills in the file
 * names, runs the program and hands back the output's bytes. netpbmOf() gives a picture in a form
 * that can serve as its input.
 */
#include "pelmor/image/tests/corpus/otherWriters.hpp"

#include <atomic>
#include <stdexcept>

#include <vips/vips8>

#include "testing/childProcess.hpp"
#include "testing/tempDir.hpp"

namespace pelmor::image::corpus {

std::string encodeWithVips(const Picture& picture, const VipsJpegOptions& options) {
    VipsBlob* blob = imageFromPicture(picture).jpegsave_buffer(vips::VImage::option()
                                               ->set("Q", options.quality)
                                               ->set("subsample_mode", options.subsampleMode)
                                               ->set("interlace", options.interlace)
                                               ->set("optimize_coding", options.optimizeCoding)
                                               ->set("restart_interval", options.restartInterval));
    return bytesOfBlob(blob);
}

std::string bytesOfBlob(VipsBlob* blob) {
    std::size_t size = 0;
    const auto* data = static_cast<const char*>(vips_blob_get(blob, &size));
    // Copied before the unref, which may free the memory that data points into.
    std::string bytes(data, size);
    vips_area_unref(VIPS_AREA(blob));
    return bytes;
}

std::string runWriter(std::vector<std::string> argv, const std::string& input, const std::string& suffix,
                      const std::filesystem::path& scratch, bool warningsPass) {
    // Atomic, so that calls from several threads get different folders.
    static std::atomic<unsigned> counter{0};
    // A folder of each call's own, in which the writer sees the same names in every run: some
    // writers keep the name they were given in the file (GraphicsMagick's TIFF DocumentName).
    const std::filesystem::path folder = scratch / ("writer-" + std::to_string(counter++));
    std::filesystem::create_directories(folder);
    // Bare names are enough because the program runs with the folder as its working directory.
    const std::string in = "in" + suffix;
    const std::string out = "out.jpg";
    testsupport::writeFile(folder / in, input);
    // A word may name a file inside it, as "png:{out}" does.
    for (std::string& word : argv) {
        // Replaces the first {in} and the first {out} in a word: "png:{out}" becomes
        // "png:out.jpg".
        for (const auto& [name, path] : {std::pair{std::string("{in}"), in}, std::pair{std::string("{out}"), out}}) {
            if (const std::size_t at = word.find(name); at != std::string::npos) word.replace(at, name.size(), path);
        }
    }
    const testsupport::ChildOutcome outcome =
        testsupport::runToEnd({.argv = argv, .workingDir = folder.string()}, folder, "writer");
    std::string bytes = testsupport::readFile(folder / out);
    // A failed clean-up is let by, so it cannot hide the writer's own result.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    // An empty output fails even with exit code 0; code 2 passes only with warningsPass and some
    // output.
    if ((outcome.exitCode != 0 && !(warningsPass && outcome.exitCode == 2)) || bytes.empty()) {
        throw std::runtime_error(argv.front() + " wrote nothing: " + outcome.err);
    }
    return bytes;
}

std::string netpbmOf(const Picture& picture) {
    // One band gives P5, anything else P6, so other pictures must have three. A 4 by 3 RGB picture
    // gets "P6\n4 3\n255\n" and 36 bytes.
    std::string bytes = (picture.bands == 1 ? "P5\n" : "P6\n") + std::to_string(picture.width) + " " +
                        std::to_string(picture.height) + "\n255\n";
    bytes.append(reinterpret_cast<const char*>(picture.samples.data()), picture.samples.size());
    return bytes;
}

}  // namespace pelmor::image::corpus

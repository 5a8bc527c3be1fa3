// Whether libvips reports through the program is tried, not read off the dynamic linker: a libvips
// linked to call its own functions directly (-Bsymbolic-functions, as some distributions link it)
// still hands out the program's definitions to whoever asks for them, while its own calls pass
// them by.

#include <algorithm>
#include <atomic>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <vips/vips.h>

#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/libvips/vipsErrorLines.hpp"

namespace pelmor::image {
namespace {

// In every message of the trial, as the domain of the one from the worker and in the name of the
// format asked for in the others, whatever the language of libvips' texts.
constexpr std::string_view kMark = "pelmorCaptureTrial";

struct Trial {
    std::thread::id starter;
    std::atomic<bool> raised = false;
};

// libvips raises the message itself, on the first of its workers, from inside its own code.
int raiseOnAWorker(VipsRegion* out, void* /*sequence*/, void* trial, void* /*unused*/, gboolean* /*stop*/) {
    auto& state = *static_cast<Trial*>(trial);
    if (std::this_thread::get_id() != state.starter && !state.raised.exchange(true)) {
        vips_check_vector_length(std::string(kMark).c_str(), 1, 2);
    }
    vips_region_black(out);
    return 0;
}

// A small image computed by several workers, as every picture is.
void computeOnWorkers() {
    Trial trial{std::this_thread::get_id()};
    VipsImage* image = vips_image_new();
    vips_image_init_fields(image, 64, 512, 1, VIPS_FORMAT_UCHAR, VIPS_CODING_NONE, VIPS_INTERPRETATION_B_W, 1.0,
                           1.0);
    vips_image_set_int(image, VIPS_META_CONCURRENCY, 4);
    if (vips_image_pipelinev(image, VIPS_DEMAND_STYLE_THINSTRIP, nullptr) == 0 &&
        vips_image_generate(image, nullptr, raiseOnAWorker, nullptr, &trial, nullptr) == 0) {
        std::size_t size = 0;
        g_free(vips_image_write_to_memory(image, &size));
    }
    g_object_unref(image);
}

// libvips looks for a saver to a target first with its messages silenced, then for one to a
// buffer, whose failure it reports: one line it silences, one it reports.
void saveToAnUnknownFormat() {
    VipsImage* image = vips_image_new_matrix(1, 1);
    void* buffer = nullptr;
    std::size_t size = 0;
    const std::string format = "." + std::string(kMark);
    if (vips_image_write_to_buffer(image, format.c_str(), &buffer, &size, nullptr) == 0) {
        g_free(buffer);
    }
    g_object_unref(image);
}

std::vector<std::string> marked(std::vector<std::string> lines) {
    std::erase_if(lines, [](const std::string& line) { return line.find(kMark) == std::string::npos; });
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

}  // namespace

// The trial's messages reach the text as libvips reports them: the worker's, and of the save's
// two only the one libvips does not silence. Judged by the text alone: libvips' shared one is
// every thread's, which another thread may empty (a decoder's failure clears it) or silence (a
// format probe freezes it) in the midst of the trial.
bool captureWorks() {
    if (!libvipsEntriesFound()) {
        return false;
    }
    ensureVipsStarted();
    auto lines = std::make_shared<VipsErrorText::Lines>();
    {
        const ReportingInto into(lines);
        computeOnWorkers();
        saveToAnUnknownFormat();
    }
    // The trial's lines in libvips' shared text would read as another file's reason.
    vips_error_clear();
    const std::vector<std::string> captured = marked(lines->copy());
    const std::string fromWorker = std::string(kMark) + ": ";
    const auto workers = std::count_if(captured.begin(), captured.end(),
                                       [&](const std::string& line) { return line.starts_with(fromWorker); });
    return workers == 1 && captured.size() == 2;
}

}  // namespace pelmor::image

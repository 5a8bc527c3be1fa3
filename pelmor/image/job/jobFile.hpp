#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>
#include <vector>

#include <vips/vips8>

#include "pelmor/image/decodeBudget.hpp"
#include "pelmor/image/files/inputFile.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/job.hpp"
#include "pelmor/image/job/pageCount.hpp"
#include "pelmor/image/jpeg/jpegCheck.hpp"
#include "pelmor/image/libvips/vipsErrorText.hpp"
#include "pelmor/image/temporaryFile.hpp"

namespace pelmor::image {

// One input's way through a job, made and run on the worker thread that processes it. In order:
// the output name claimed (after the actions instead, for a name with the processed width); the
// file opened, once; a JPEG judged from its header; the file read strictly: its header, the decode that the header and the
// actions plan, the decode, the actions, the save into a temporary file beside the output; the
// JPEG verdict on that read; when it lost nothing but warned, the file read again tolerantly;
// the move into place, the file and its folder flushed to the disk. Where libvips' messages are
// not captured, a file whose failure has libvips' reason is done once more alone, for a reason of
// its own. A stop of the run ends the file's waits; such a file is not reported.
class JobFile {
public:
    JobFile(Job::Impl& job, const std::filesystem::path& input, std::uint64_t index);
    JobFile(const JobFile&) = delete;
    JobFile& operator=(const JobFile&) = delete;
    ~JobFile();

    JobFileResult run();

private:
    // The pixels as the plan reads them, with the memory budgeted for them.
    struct Decoded {
        vips::VImage image;
        DecodeBudget::Reservation memory;
        // What its loader holds beside them (loaderHeldBytes).
        DecodeBudget::Reservation loaderMemory;
    };

    std::error_code claim(std::int32_t width);
    std::error_code readAndSave(VipsErrorText& text);
    std::error_code holdPlanesMemory(const DecodeBudget::Aside& aside);
    std::expected<TemporaryFile, std::error_code> read(bool strictJpeg, VipsErrorText& text);
    std::expected<TemporaryFile, std::error_code> pass(bool mayStream, bool strictJpeg, VipsErrorText& text);
    std::expected<TemporaryFile, std::error_code> passOnce(bool mayStream, bool strictJpeg);
    void startOver(VipsErrorText& text);
    bool toldByRace(bool failed, std::size_t since, const VipsErrorText& text) const;
    LoadOptions planLoad(const vips::VImage& header, bool mayStream, bool strictJpeg) const;
    std::expected<Decoded, std::error_code> decode(bool mayStream, bool strictJpeg);
    std::expected<TemporaryFile, std::error_code> save(const vips::VImage& image);
    void failInWords(const std::string& lost, bool pictureBegan = true);
    // Whether the opened input is a TIFF, whose JPEG tiles libvips' JPEG reader decodes.
    bool tiffInput() const;
    // Whether computing the pixels of the current pass's input failed.
    bool pixelsFailed() const;
    std::optional<std::error_code> judgeStrictRead(std::error_code error, const VipsErrorText& text);
    std::vector<std::string> explain(const IoFailure& failure, std::size_t since);
    std::error_code stepFailed(std::error_code error, std::size_t since);
    std::error_code place(TemporaryFile& temporary);
    bool landed(const TemporaryFile& temporary) const;
    std::filesystem::path whereWritten(const TemporaryFile& temporary) const;
    std::string saverSuffix() const;
    std::filesystem::path failedOutput() const;

    Job::Impl& job_;
    const std::filesystem::path input_;
    const std::uint64_t index_;
    // The run's stop, which ends every wait of the file's way.
    const std::stop_token stop_;
    // libvips threads that compute this file's pixels; one where a TIFF's damage is told.
    int threads_ = 1;
    bool oneThread_ = false;
    // Whether the current pass began computing the pixels.
    bool computed_ = false;
    // The input, opened once before its first read.
    std::optional<InputFile> file_;
    // A JPEG input's verdicts, and its decoder's memory held for the file's way.
    std::optional<JpegCheck> jpeg_;
    // A wait for memory, with the file's turn at libvips' text set aside meanwhile.
    DecodeBudget::Aside aside_;
    // What a TIFF in separate planes holds while it decodes, held for the file's way.
    DecodeBudget::Reservation planesMemory_;
    // The claimed output, and its name as the pattern gave it, relative to the output folder.
    std::optional<std::filesystem::path> candidate_;
    std::filesystem::path patternName_;
    // The claimed name holds this file's output, even when the file failed after the move.
    bool written_ = false;
    // How the current pass reads the file.
    LoadOptions plan_;
    // Set where a computation of the current pass's input failed, on whichever thread.
    std::shared_ptr<std::atomic<bool>> pixelsFailed_;
    // The file's pages, as its header tells them.
    PageCount pages_;
    // This file's libvips messages, while it is read and saved.
    const VipsErrorText* text_ = nullptr;
    // What the result reports: the output written or refused, and the failure's reason in the
    // user's words and in the details that the log keeps.
    std::filesystem::path output_;
    std::string reason_;
    std::vector<std::string> details_;
    // The reason is libvips' text, which without capture holds other files' lines too.
    bool reasonFromLibvips_ = false;
    // Of the last save that succeeded: what its format could not keep.
    std::string note_;
};

}  // namespace pelmor::image

/*
 * Runs image jobs that must fail, one for each row of a table, and checks the error code, the
 * reason shown to the user and the details kept for the log. A row writes its input into a fresh
 * folder and the job then runs either in this process or, where the fault needs another user or a
 * disk of its own, in a child process. The child is this same program started on a disabled test;
 * it finds its row by name, sets up the place, runs the job and prints the result as text, which
 * the parent parses back. Both ways end in the same checks, so a row states its expectations once.
 * The order matters: the input is made first, then the place, then the job runs.
 */
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "pelmor/image/actions/convertAction.hpp"
#include "pelmor/image/actions/toneActions.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/job.hpp"
#include "pelmor/image/libvips/vipsErrorText.hpp"
#include "pelmor/image/tests/testImages.hpp"
#include "pelmor/image/tests/testJpegs.hpp"
#include "testing/childProcess.hpp"
#include "testing/childTest.hpp"
#include "testing/fileSizeLimit.hpp"
#include "trellin/async/threadPool.hpp"

namespace pelmor::image {
namespace {

namespace fs = std::filesystem;

// Where a row's run meets its fault: in this process, or in a child that gives up root or has a
// disk of its own, made in a mount namespace of its own.
enum class Place { Here, SizeLimit, AsOrdinaryUser, ReadOnlyDisk, FullDisk };

// One failure to provoke and what must be said about it. Rows are copied out of the braced list
// that builds the table, so every member must be copyable; that is why the actions are a function
// that makes them and not a vector of unique_ptr, which cannot be copied.
struct Row {
    // Also the key by which the child finds its row, so it must be unique: rowNamed takes the
    // first match.
    std::string name;
    Place place;
    // The input, in the folder's "in", made by the test.
    std::string input;
    // Gets the full path of the input, whose folder already exists. Makers that need something
    // beside "in" climb two levels, from folder/in/a.png to folder.
    std::function<void(const fs::path&)> make;
    std::function<std::vector<std::unique_ptr<Action>>()> actions;
    // The output folder, relative to the test's folder.
    std::string outputFolder;
    ErrorCode error;
    // Words the reason holds and must not hold; every reason is also without the test folder's path
    // (no input or output path) and without libvips' internals.
    std::vector<std::string> holds;
    // For example, the SVG named drawing.jpg must be called an SVG with no mention of JPEG, which
    // shows that the content was judged and not the extension.
    std::vector<std::string> holdsNot;
    // Words that only the details keep, for the log.
    std::vector<std::string> logged;
};

const std::string kSvg =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"48\"><rect width=\"64\" height=\"48\" "
    "fill=\"#c33\"/></svg>\n";

std::string pngBytes(int width, int height) {
    const vips::VImage picture = test::makeImage(width, height);
    void* buffer = nullptr;
    std::size_t size = 0;
    // The closing nullptr ends libvips' variable list of options. The buffer is allocated by
    // libvips and belongs to the caller, so it is copied into the string and then released with
    // g_free.
    vips_pngsave_buffer(picture.get_image(), &buffer, &size, nullptr);
    std::string bytes(static_cast<const char*>(buffer), size);
    g_free(buffer);
    return bytes;
}

// Noise, which does not compress: its PNG is about as large as its pixels.
void writeNoisePng(const fs::path& path, int side) {
    ensureVipsStarted();
    // Three separate noise images, one per band, so the bands do not repeat each other. At side
    // 300 that is 300 * 300 * 3 = 270000 bytes of pixels, far over both the 65536 byte file limit
    // and the 131072 byte disk of the rows that use it. The last copy changes only the header, to
    // mark the bands as sRGB.
    const vips::VImage noise = vips::VImage::gaussnoise(side, side)
                                   .bandjoin({vips::VImage::gaussnoise(side, side), vips::VImage::gaussnoise(side, side)})
                                   .cast(VIPS_FORMAT_UCHAR)
                                   .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    noise.pngsave(path.c_str());
}

// A JPEG of the test's own, changed by `change`.
std::function<void(const fs::path&)> jpegWith(std::function<std::string(std::string)> change) {
    // Captures `change` by value, as the returned function lives on in the table after this call
    // has ended. The JPEG is made only when the row runs.
    return [change](const fs::path& path) {
        ensureVipsStarted();
        testsupport::writeFile(path, change(test::jpegOf(test::photoImage(64, 48), false)));
    };
}

// Cuts out the first segment with this two-byte marker. The two bytes after the marker are a
// big-endian length that counts itself but not the marker: ff db 00 43 gives 0x43 = 67, so 69
// bytes go. The casts to unsigned char keep bytes from 0x80 up from turning negative. The marker
// must be present, which the calling loop checks first.
std::string withoutSegment(std::string jpeg, const std::string& marker) {
    const std::size_t at = jpeg.find(marker);
    const auto length = static_cast<std::size_t>(static_cast<unsigned char>(jpeg[at + 2]) << 8 |
                                                 static_cast<unsigned char>(jpeg[at + 3]));
    return jpeg.erase(at, 2 + length);
}

std::vector<std::unique_ptr<Action>> noActions() { return {}; }

std::vector<std::unique_ptr<Action>> toWebp() {
    std::vector<std::unique_ptr<Action>> list;
    // Added with push_back because a braced list would have to copy the unique_ptr.
    list.push_back(test::makeAction<ConvertAction>({{"format", std::string("WEBP")}}));
    return list;
}

std::vector<std::unique_ptr<Action>> autoLevels() {
    std::vector<std::unique_ptr<Action>> list;
    list.push_back(test::makeAction<AutoLevelsAction>());
    return list;
}

const std::vector<Row>& rows() {
    // Built on the first call and kept until the program ends, so references to rows stay valid.
    // The child builds the same table for itself, which is why a name is enough to hand a row
    // over.
    static const std::vector<Row> table{
        {"svg", Place::Here, "drawing.svg", [](const fs::path& p) { testsupport::writeFile(p, kSvg); }, noActions,
         "out", ErrorCode::LoadFailed, {"SVG", "does not read"}, {}, {}},
        {"svg named jpg", Place::Here, "drawing.jpg",
         [](const fs::path& p) { testsupport::writeFile(p, "<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n"); },
         noActions, "out", ErrorCode::LoadFailed, {"SVG", "does not read"}, {"JPEG"}, {}},
        // Each JPEG reason in the user's words, libjpeg's line in the details.
        {"lossless jpeg", Place::Here, "lossless.jpg",
         jpegWith([](std::string jpeg) { return jpeg.replace(jpeg.find("\xff\xc0") + 1, 1, "\xc3"); }), noActions,
         "out", ErrorCode::LoadFailed, {"This kind of JPEG (lossless) is not supported"}, {},
         {"Unsupported JPEG process: SOF type 0xc3"}},
        {"jpeg without its quantization tables", Place::Here, "tables.jpg",
         jpegWith([](std::string jpeg) {
             while (jpeg.find("\xff\xdb") != std::string::npos) jpeg = withoutSegment(jpeg, "\xff\xdb");
             // The loop has removed every such segment, since a JPEG may spread its tables over
             // several. Compressed picture data cannot be mistaken for one: there an ff byte is
             // followed by 00 or a restart marker.
             return jpeg;
         }),
         noActions, "out", ErrorCode::LoadFailed, {"The file is damaged: its header is broken"}, {},
         {"Quantization table 0x00 was not defined"}},
        {"jpeg header alone", Place::Here, "header.jpg",
         jpegWith([](const std::string& jpeg) { return jpeg.substr(0, jpeg.find("\xff\xda")); }), noActions, "out",
         ErrorCode::LoadFailed, {"The file holds no picture"}, {"rows"}, {"Premature end of"}},
        {"empty file", Place::Here, "empty.jpg", [](const fs::path& p) { testsupport::writeFile(p, ""); }, noActions,
         "out", ErrorCode::LoadFailed, {"The file is empty"}, {"known"}, {}},
        {"truncated png", Place::Here, "cut.png",
         [](const fs::path& p) {
             const std::string png = pngBytes(300, 200);
             // Half the file still holds the PNG signature and header, so the format is recognised
             // and the failure comes while the pixels are read.
             testsupport::writeFile(p, png.substr(0, png.size() / 2));
         },
         noActions, "out", ErrorCode::LoadFailed, {"The file ends before the picture does"}, {"save"},
         {"libpng read error", "target_custom", "not enough data"}},
        {"too wide for webp", Place::Here, "wide.png",
         [](const fs::path& p) { test::makeImage(21000, 100).pngsave(p.c_str()); }, toWebp, "out",
         ErrorCode::SaveFailed, {"16383", "21000", "100"}, {}, {}},
        {"damaged png behind auto levels", Place::Here, "damaged.png",
         [](const fs::path& p) {
             std::string png = pngBytes(300, 200);
             const std::size_t data = png.find("IDAT");
             // `data` points at the chunk's type, whose content starts 4 bytes later, so 64 bytes
             // are overwritten from byte 36 of the content on. The chunk's length and type stay
             // whole: the PNG still opens, and the damage shows only when its pixels are decoded.
             std::fill_n(png.begin() + static_cast<std::ptrdiff_t>(data + 40), 64, '\x55');
             testsupport::writeFile(p, png);
         },
         autoLevels, "out", ErrorCode::LoadFailed, {"The picture data is damaged"}, {}, {"libpng read error", "IDAT"}},
        {"output folder under a file", Place::Here, "a.png",
         [](const fs::path& p) {
             test::writeImage(p);
             // The output folder is blocker/out, and no folder can be created below a plain file.
             testsupport::writeFile(p.parent_path().parent_path() / "blocker", "a file where a folder should be");
         },
         noActions, "blocker/out", ErrorCode::OutputDirectoryFailed, {"Not a directory"}, {}, {}},
        {"file too large", Place::SizeLimit, "noise.png", [](const fs::path& p) { writeNoisePng(p, 300); },
         noActions, "out", ErrorCode::SaveFailed, {"File too large"}, {}, {"unix error: File too large"}},
        {"output folder in a folder of another user", Place::AsOrdinaryUser, "a.png",
         [](const fs::path& p) {
             test::writeImage(p);
             const fs::path locked = p.parent_path().parent_path() / "locked";
             fs::create_directories(locked);
             fs::permissions(locked, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
         },
         noActions, "locked/out", ErrorCode::OutputDirectoryFailed, {"Permission denied"}, {}, {}},
        {"output folder on a read-only disk", Place::ReadOnlyDisk, "a.png",
         [](const fs::path& p) {
             test::writeImage(p);
             // The mount point must exist before the child mounts its disk there. The input stays
             // outside it, in "in", and is written before the disk is made.
             fs::create_directories(p.parent_path().parent_path() / "disk");
         },
         noActions, "disk/out", ErrorCode::OutputDirectoryFailed, {"Read-only file system"}, {}, {}},
        {"full disk", Place::FullDisk, "noise.png",
         [](const fs::path& p) {
             writeNoisePng(p, 300);
             // Only the output goes to the small disk. The noise input lies outside it and takes
             // none of its space.
             fs::create_directories(p.parent_path().parent_path() / "disk");
         },
         noActions, "disk/out", ErrorCode::SaveFailed, {"No space left on device"}, {},
         {"unix error: No space left on device"}},
    };
    return table;
}

const Row& rowNamed(const std::string& name) {
    for (const Row& row : rows()) {
        if (row.name == name) {
            return row;
        }
    }
    // In the child the exception fails the test, so the parent sees a non-zero exit code and not a
    // missing row.
    throw std::runtime_error("no row " + name);
}

// Turns the job's two callbacks into a plain return value. The promises stand outside the block so
// that they outlive the pool and the job, whose callbacks refer to them.
JobFileResult runRow(const Row& row, const fs::path& folder) {
    std::promise<JobFileResult> result;
    std::promise<void> finished;
    {
        trellin::ThreadPool pool{2};
        Job job({folder / "in" / row.input}, row.actions(), folder / row.outputFolder, "{name}", ConflictPolicy::Skip,
                pool.poolExecutor());
        job.start([&](JobFileResult file) { result.set_value(std::move(file)); },
                  [&](JobSummary) { finished.set_value(); });
        // Leaving the block destroys the job and then the pool, so the summary is awaited first.
        // The file's own result must have been delivered too, or the last get would wait for ever.
        finished.get_future().wait();
    }
    return result.get_future().get();
}

// A result as the child prints it, one part a line, between marks.
constexpr std::string_view kBegin = "--- result ---\n";
// The marks separate the result from what GoogleTest itself prints to the same output.
constexpr std::string_view kEnd = "--- end ---\n";
// Printed in place of a result when the system refuses the namespace, the mount or the change of
// user. The child then still passes, and the parent passes over the row.
constexpr std::string_view kUnmade = "--- place not made here ---\n";

// Order and line count are shared with parsed: error number, reason, output path, then the
// details. The reason must be a single line, or the fields after it would shift. A detail with a
// line break comes back as two, which does no harm, as the parent joins them by line breaks
// anyway.
std::string printed(const JobFileResult& result) {
    std::string text(kBegin);
    text += std::to_string(result.error.value()) + "\n" + result.reason + "\n" + result.output.string() + "\n";
    for (const std::string& line : result.details) {
        text += line + "\n";
    }
    return text + std::string(kEnd);
}

std::optional<JobFileResult> parsed(const std::string& out) {
    const std::size_t begin = out.find(kBegin);
    // If the first mark is missing, this search starts at npos and finds nothing either, so the
    // check below covers both cases.
    const std::size_t end = out.find(kEnd, begin);
    if (begin == std::string::npos || end == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream in(out.substr(begin + kBegin.size(), end - begin - kBegin.size()));
    JobFileResult result{};
    std::string line;
    std::getline(in, line);
    // Only the number crosses over, without its category, and it is read back as an ErrorCode.
    // Text that is no number makes stoi throw.
    result.error = make_error_code(static_cast<ErrorCode>(std::stoi(line)));
    std::getline(in, result.reason);
    std::getline(in, line);
    result.output = line;
    // Each detail ends with a line break, so the loop stops after the last one without adding an
    // empty entry.
    while (std::getline(in, line)) {
        result.details.push_back(line);
    }
    return result;
}

// A mount namespace of this process's own, with a small disk of its own at the path; as an
// ordinary user inside a user namespace of its own, where it stays itself.
bool ownDisk(const fs::path& at, unsigned long flags, const char* options) {
    // Read before unshare: inside a new user namespace the process has no mapped ids until the
    // maps below are written, and would see the overflow id.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    // Root may make a mount namespace directly; others gain that right only inside a new user
    // namespace. The kernel refuses CLONE_NEWUSER to a process with several threads, so this must
    // come before runRow starts its pool.
    if (::unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        return false;
    }
    if (uid != 0) {
        // Must come before gid_map: without it the kernel refuses a group map written by an
        // unprivileged process.
        testsupport::writeFile("/proc/self/setgroups", "deny");
        // Inside id, outside id, count: "1000 1000 1" maps user 1000 to itself and nobody else.
        testsupport::writeFile("/proc/self/uid_map", fmt::format("{} {} 1", uid, uid));
        testsupport::writeFile("/proc/self/gid_map", fmt::format("{} {} 1", gid, gid));
    }
    // Making all mounts private first keeps the new disk from spreading to the namespace the
    // process came from. Nothing is unmounted here: the disk goes away with the namespace when the
    // process ends.
    return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("tmpfs", at.c_str(), "tmpfs", flags, options) == 0;
}

// Run by the test below in a process of its own: one row whose place needs one.
TEST(JobReasonChild, DISABLED_RunsOneRow) {
    const char* folderText = std::getenv("PELMOR_TEST_FOLDER");
    const char* rowName = std::getenv("PELMOR_TEST_ROW");
    ASSERT_NE(folderText, nullptr);
    ASSERT_NE(rowName, nullptr);
    const fs::path folder = folderText;
    const Row& row = rowNamed(rowName);
    bool made = true;
    // The place is made before the job starts, so the whole run meets it. Rows for Here and
    // SizeLimit are run by the parent itself and are not sent to this test.
    switch (row.place) {
    case Place::AsOrdinaryUser: made = ::geteuid() != 0 || testsupport::giveUpRoot(); break;
    case Place::ReadOnlyDisk: made = ownDisk(folder / "disk", MS_RDONLY, "size=64k"); break;
    case Place::FullDisk: made = ownDisk(folder / "disk", 0, "size=128k"); break;
    default: break;
    }
    if (!made) {
        std::cout << kUnmade << std::flush;
        return;
    }
    std::cout << printed(runRow(row, folder)) << std::flush;
}

// Every failure says why in the user's words: what the file is, what is wrong with it, the
// system's cause; never a path, nor libvips' internals, which the details keep for the log.
TEST(JobFailureReasons, EachReasonSaysWhyInTheUsersWords) {
    // Looked for in the reason alone. The details may hold these words, and some rows demand them
    // there, such as "target_custom" and "unix error".
    const std::vector<std::string> internals{"target_custom", "wbuffer_write", "vips2", "vips_", "VipsForeign",
                                             "TIFF",          "matload",       "unix error", "Unknown error",
                                             "source input",  "pngload",       "webpsave"};
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        // A new folder for each row, so that one row's "blocker", "locked" or "disk" cannot affect
        // the next.
        testsupport::TempDir dir;
        fs::create_directories(dir / "in");
        row.make(dir / "in" / row.input);
        std::optional<JobFileResult> result;
        if (row.place == Place::Here) {
            result = runRow(row, dir.path());
        } else if (row.place == Place::SizeLimit) {
            // 64 << 10 is 65536 bytes. The limit is set only after row.make, as the noise input is
            // itself larger than that and could not be written under it.
            const testsupport::FileSizeLimit limit(64u << 10);
            result = runRow(row, dir.path());
        } else {
            // The folder and its input are already made; the child gets only the folder's path and
            // the row's name, through its environment.
            const auto child = testsupport::runChildTest(testsupport::currentProgram(), "JobReasonChild.DISABLED_RunsOneRow",
                                                         dir.path(),
                                                         {"PELMOR_TEST_FOLDER=" + dir.path().string(),
                                                          "PELMOR_TEST_ROW=" + row.name});
            if (child.out.find(kUnmade) != std::string::npos) {
                std::cout << "[ note ] " << row.name << ": its place cannot be made here\n";
                // A system that does not allow the place is no failure of the job: the row is
                // noted and left out.
                continue;
            }
            // A child that broke leaves nothing to compare, so this ends the whole test, later
            // rows included. The EXPECT checks below let the other rows go on.
            ASSERT_EQ(child.exitCode, 0) << child.out << child.err;
            result = parsed(child.out);
            ASSERT_TRUE(result) << child.out;
        }
        std::string details;
        for (const std::string& line : result->details) {
            details += line + "\n";
        }
        SCOPED_TRACE(result->error.message() + ": " + result->reason + "\n" + details);
        EXPECT_EQ(result->error, make_error_code(row.error)) << result->error.message();
        EXPECT_FALSE(result->reason.empty());
        EXPECT_EQ(result->reason.find(dir.path().string()), std::string::npos) << result->reason;
        EXPECT_EQ(result->reason.find(';'), std::string::npos) << result->reason;
        for (const std::string& word : row.holds) {
            EXPECT_NE(result->reason.find(word), std::string::npos) << word << " in " << result->reason;
        }
        for (const std::string& word : row.holdsNot) {
            EXPECT_EQ(result->reason.find(word), std::string::npos) << word << " in " << result->reason;
        }
        for (const std::string& word : internals) {
            EXPECT_EQ(result->reason.find(word), std::string::npos) << word << " in " << result->reason;
        }
        for (const std::string& word : row.logged) {
            // libvips' words for the system's cause: without capture only a file done again alone
            // learns them, and a failure with the system's cause is not done again.
            if (!VipsErrorText::capturing() && word.starts_with("unix error: ")) {
                // Only the words for the system's cause are passed over: "unix error: File too
                // large" is, while "libpng read error" is still required.
                continue;
            }
            EXPECT_NE(details.find(word), std::string::npos) << word << " in " << details;
        }
    }
}

}  // namespace
}  // namespace pelmor::image

#pragma once

#include <vips/vips8>

namespace pelmor::image {

// A libvips target that writes, reads and seeks through an open file it does not own, and keeps
// the system's error of the first call that failed. libvips reports a failed write on its
// background writer, whose messages are not the file's, and the file's own text only has the
// error number lost ("Unknown error -1"): a full disk could not say why.
//
// A target that keeps its write failures tells libvips of none while the pixels are written: from
// the first, every write "succeeds" with nothing written, and the target's end fails the save.
// libvips' disc sink that reaches libvips' own thread pool stops the pool on a failed write in a
// way the pool can take for a success, now and then on a busy machine, and then waits for ever
// for the write of a buffer that was never started.
class DescriptorTarget {
public:
    explicit DescriptorTarget(int descriptor, bool keepsWriteFailures = false);
    DescriptorTarget(const DescriptorTarget&) = delete;
    DescriptorTarget& operator=(const DescriptorTarget&) = delete;

    vips::VTarget& target() { return target_; }
    // The errno of the first failed call, 0 when none failed.
    int failure() const { return failure_; }

private:
    static gint64 write(VipsTargetCustom*, const void* data, gint64 length, DescriptorTarget* self);
    static gint64 read(VipsTargetCustom*, void* buffer, gint64 length, DescriptorTarget* self);
    static gint64 seek(VipsTargetCustom*, gint64 offset, int whence, DescriptorTarget* self);
    static int end(VipsTargetCustom*, DescriptorTarget* self);
    void keep(int error);

    int descriptor_;
    bool keepsWriteFailures_;
    int failure_ = 0;
    vips::VTarget target_;
};

}  // namespace pelmor::image

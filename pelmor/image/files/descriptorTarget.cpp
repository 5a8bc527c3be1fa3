#include "pelmor/image/files/descriptorTarget.hpp"

#include <unistd.h>

#include <cerrno>

namespace pelmor::image {

DescriptorTarget::DescriptorTarget(int descriptor, bool keepsWriteFailures)
    : descriptor_(descriptor), keepsWriteFailures_(keepsWriteFailures), target_(VIPS_TARGET(vips_target_custom_new())) {
    GObject* object = G_OBJECT(target_.get_target());
    g_signal_connect(object, "write", G_CALLBACK(&DescriptorTarget::write), this);
    g_signal_connect(object, "read", G_CALLBACK(&DescriptorTarget::read), this);
    g_signal_connect(object, "seek", G_CALLBACK(&DescriptorTarget::seek), this);
    g_signal_connect(object, "end", G_CALLBACK(&DescriptorTarget::end), this);
}

void DescriptorTarget::keep(int error) {
    if (failure_ == 0) {
        failure_ = error;
    }
    // libvips reports the failure with errno after the call returns.
    errno = error;
}

gint64 DescriptorTarget::write(VipsTargetCustom*, const void* data, gint64 length, DescriptorTarget* self) {
    // The file is lost already: the rest of it is not written either.
    if (self->keepsWriteFailures_ && self->failure_ != 0) {
        return length;
    }
    ssize_t written = 0;
    do {
        written = ::write(self->descriptor_, data, static_cast<std::size_t>(length));
    } while (written < 0 && errno == EINTR);
    if (written < 0) {
        self->keep(errno);
        if (self->keepsWriteFailures_) {
            return length;
        }
    }
    return written;
}

gint64 DescriptorTarget::read(VipsTargetCustom*, void* buffer, gint64 length, DescriptorTarget* self) {
    ssize_t got = 0;
    do {
        got = ::read(self->descriptor_, buffer, static_cast<std::size_t>(length));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        self->keep(errno);
    }
    return got;
}

gint64 DescriptorTarget::seek(VipsTargetCustom*, gint64 offset, int whence, DescriptorTarget* self) {
    const off_t at = ::lseek(self->descriptor_, offset, whence);
    if (at < 0) {
        self->keep(errno);
    }
    return at;
}

// The file stays open for its owner, who moves it into place. A write failure kept until now
// fails the save here, past the disc sink, with the line libvips gives a failed write.
int DescriptorTarget::end(VipsTargetCustom* target, DescriptorTarget* self) {
    if (!self->keepsWriteFailures_ || self->failure_ == 0) {
        return 0;
    }
    vips_error_system(self->failure_, vips_connection_nick(VIPS_CONNECTION(target)), "%s", "write error");
    errno = self->failure_;
    return -1;
}

}  // namespace pelmor::image

/*
 * Puts a handler in front of libvips' own that passes each message on, then holds the decoder's
 * warning count at one.
 */
#include "pelmor/image/jpeg/warningCount.hpp"

#include <atomic>

namespace pelmor::image {
namespace {

using EmitMessage = void (*)(j_common_ptr, int);

// libvips' handler, the same for every decoder it makes.
std::atomic<EmitMessage> libvipsEmit = nullptr;

void emitCountedAsOne(j_common_ptr info, int level) {
    libvipsEmit.load()(info, level);
    if (level < 0 && info->err->num_warnings > 1) {
        info->err->num_warnings = 1;
    }
}

}  // namespace

void countWarningsAsOne(j_decompress_ptr info) {
    // A second call on one decoder must not store this handler as libvips', or it would call
    // itself forever.
    if (info->err->emit_message != emitCountedAsOne) {
        libvipsEmit = info->err->emit_message;
        info->err->emit_message = emitCountedAsOne;
    }
}

}  // namespace pelmor::image

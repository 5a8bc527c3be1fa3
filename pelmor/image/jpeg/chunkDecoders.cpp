#include "pelmor/image/jpeg/chunkDecoders.hpp"

#include <atomic>
#include <utility>

#include "pelmor/image/jpeg/engineDecoders.hpp"
#include "pelmor/image/jpeg/jpegBlocks.hpp"
#include "pelmor/image/jpeg/jpegDetail.hpp"
#include "pelmor/image/jpeg/jpegJudgement.hpp"
#include "pelmor/image/jpeg/jpegReadToEnd.hpp"

namespace pelmor::image {
namespace {

using EmitMessage = void (*)(j_common_ptr, int);
using ErrorExit = void (*)(j_common_ptr);

// The calling thread's stream: expected once its bytes are read, then decoded by one decoder.
struct Chunk {
    const JOCTET* data = nullptr;
    std::size_t size = 0;
    ChunkJudge judge = nullptr;
    j_decompress_ptr info = nullptr;
    bool warned = false;
};

Chunk& threadChunk() {
    thread_local Chunk chunk;
    return chunk;
}

// libvips' handlers of its tile decoders' messages and failures, the same for every one it makes.
std::atomic<EmitMessage> callerEmit = nullptr;
std::atomic<ErrorExit> callerErrorExit = nullptr;

// The stream's judge, once: told whether its decoder warned (or could not vouch for the bytes).
void judged(Chunk& chunk, bool warned) {
    const Chunk ended = std::exchange(chunk, Chunk{});
    if (ended.judge != nullptr) {
        ended.judge(warned);
    }
}

// A stream's decoder keeps its warnings to itself: the stream's judge decides what they mean.
void emitForChunk(j_common_ptr info, int level) {
    Chunk& chunk = threadChunk();
    if (info->is_decompressor != FALSE && reinterpret_cast<j_decompress_ptr>(info) == chunk.info) {
        chunk.warned = chunk.warned || level < 0;
        return;
    }
    if (const EmitMessage emit = callerEmit.load()) {
        emit(info, level);
    }
}

// A decoder that fails on the stream has it judged first: the judge's words of what the data
// lost come before the decoder's.
void errorForChunk(j_common_ptr info) {
    if (Chunk& chunk = threadChunk(); info->is_decompressor != FALSE && reinterpret_cast<j_decompress_ptr>(info) == chunk.info) {
        judged(chunk, true);
    }
    if (const ErrorExit exit = callerErrorExit.load()) {
        exit(info);
    }
}

bool readsChunk(j_decompress_ptr info, const Chunk& chunk) {
    if (info->src == nullptr || chunk.data == nullptr) {
        return false;
    }
    const JOCTET* at = info->src->next_input_byte;
    return at >= chunk.data && at <= chunk.data + chunk.size;
}

}  // namespace

bool expectChunkDecoder(const void* data, std::size_t size, ChunkJudge judge) {
    if (!judgesJpegDecoders()) {
        return false;
    }
    threadChunk() = Chunk{static_cast<const JOCTET*>(data), size, judge};
    return true;
}

bool takeChunkDecoder(j_decompress_ptr info) {
    Chunk& chunk = threadChunk();
    if (chunk.judge == nullptr || chunk.info != nullptr || info->err == nullptr) {
        return false;
    }
    chunk.info = info;
    {
        const EngineJpegRead engine;
        watchJpegBlocks(info);
    }
    if (info->err->emit_message != emitForChunk) {
        callerEmit = info->err->emit_message;
        info->err->emit_message = emitForChunk;
    }
    if (info->err->error_exit != errorForChunk) {
        callerErrorExit = info->err->error_exit;
        info->err->error_exit = errorForChunk;
    }
    return true;
}

bool isChunkDecoder(j_decompress_ptr info) { return info != nullptr && threadChunk().info == info; }

void endChunkDecode(j_decompress_ptr info) {
    Chunk& chunk = threadChunk();
    if (chunk.info != info) {
        return;
    }
    // Only a decoder that reads the stream's own bytes, to its end, vouches for them; the judge
    // reads any other. An error on the way to the end leaves through the caller's handler,
    // failing the decode. A progressive stream's scans must also finish its detail, of which
    // libjpeg says nothing.
    const bool readOn = readsChunk(info, chunk) && info->buffered_image == FALSE;
    if (readOn) {
        readOnToEnd(info);
    }
    judged(chunk, chunk.warned || !readOn || !detailComplete(*info));
}

void forgetChunkDecoder(j_decompress_ptr info) {
    // A decode that ended before its last line vouches for nothing.
    if (Chunk& chunk = threadChunk(); chunk.info == info) {
        judged(chunk, true);
    }
}

}  // namespace pelmor::image

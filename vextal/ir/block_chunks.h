//===- block_chunks.h - The ops of a large block on several threads -*- C++ -*-===//
//
// Passes whose work per op is independent (verifying, printing) cut a large
// block into chunks of consecutive ops and hand them to a thread pool.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_BLOCK_CHUNKS_H
#define VEXTAL_IR_BLOCK_CHUNKS_H

#include "vextal/support/imports.h"

#include <cstddef>

namespace vextal {
class Block;
class Operation;

/// The number of chunks of `opsPerChunk` ops that hold the ops of `block`.
size_t getNumBlockChunks(Block &block, size_t opsPerChunk);

/// Calls `body(chunk, first, count)` for each chunk of `opsPerChunk`
/// consecutive ops of `block`, on the threads of `pool`: chunk `c` holds
/// the `count` ops from `first`, the ops from index `c * opsPerChunk` on.
/// Chunks start in increasing order, and the call returns when all have
/// finished. The block must not change meanwhile. `atChunkStart(chunk,
/// first)`, when given, is called for each chunk in order, on one thread,
/// before the chunk's body.
void forEachBlockChunk(ThreadPool &pool, Block &block, size_t opsPerChunk,
                       function_ref<void(size_t chunk, Operation *first, size_t count)> body,
                       function_ref<void(size_t chunk, Operation *first)> atChunkStart = nullptr);

} // namespace vextal

#endif // VEXTAL_IR_BLOCK_CHUNKS_H

//===- verifier.cpp - Structural and SSA verification ---------------------===//
//
// The ops of a large block are verified in chunks on the context's threads.
// Each chunk keeps its diagnostics, and they are reported chunk after chunk
// once all are done, so that handlers see exactly what a sequential run
// reports, in the same order and on the calling thread.
//
//===----------------------------------------------------------------------===//

#include "vextal/ir/verifier.h"

#include "vextal/ir/block.h"
#include "vextal/ir/block_chunks.h"
#include "vextal/ir/context.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/ir/dialect.h"
#include "vextal/ir/op_traits.h"
#include "vextal/ir/operation.h"
#include "vextal/support/thread_pool.h"

#include <vector>

using namespace vextal;

namespace {

/// A block with fewer ops is verified on the calling thread; a chunk holds
/// this many ops, enough that taking one costs nothing next to its checks.
// verify 1e6 / 1e5 ops, 4 threads: 48 / 4.8 -> 19-27 / 3.0 ms (bench_text BM_VerifyArith)
constexpr size_t kOpsPerChunk = 2048;
constexpr size_t kMinOpsForThreads = 4 * kOpsPerChunk;

/// Where the verifier running on this thread keeps the diagnostics of its
/// chunk: set for the chunks of a parallel block, which verify their nested
/// blocks on their own thread.
struct ChunkCapture {
  DiagnosticEngine *engine;
  std::vector<Diagnostic> *diagnostics;
};
thread_local ChunkCapture *activeCapture = nullptr;

/// Whether `value` is defined inside a region of `root`.
bool isDefinedInside(Value value, Operation *root) {
  Block *block = value.getParentBlock();
  for (Operation *op = block ? block->getParentOp() : nullptr; op; op = op->getParentOp())
    if (op == root)
      return true;
  return false;
}

/// Checks that each operand of `op` is visible at `op`: defined earlier in
/// the same block, or (for an op nested in regions) earlier in an enclosing
/// block, or a block argument of an enclosing block. Values from outside an
/// op isolated from above are not visible inside it. Values defined above
/// `root` are outside what is being verified and accepted. The root's own
/// operands are only checked for null.
LogicalResult verifyOperandDominance(Operation *op, Operation *root) {
  bool ok = true;
  for (OpOperand &operand : op->getOpOperands()) {
    Value value = operand.get();
    unsigned number = operand.getOperandNumber();
    if (!value) {
      op->emitOpError() << "operand #" << number << " is null";
      ok = false;
      continue;
    }
    if (op == root)
      continue;
    Block *defBlock = value.getParentBlock();
    Operation *defOp = value.getDefiningOp();
    // Walk up from the user to its ancestor in the defining block.
    Operation *user = op;
    bool crossedIsolation = false;
    bool visible = true;
    while (user->getBlock() != defBlock) {
      if (user == root) {
        visible = !isDefinedInside(value, root);
        user = nullptr;
        break;
      }
      Operation *parent = user->getParentOp();
      if (!parent) {
        visible = false;
        user = nullptr;
        break;
      }
      if (parent->hasTrait<OpTrait::IsIsolatedFromAbove>())
        crossedIsolation = true;
      user = parent;
    }
    if (crossedIsolation)
      visible = false;
    if (visible && user && defOp)
      visible = defOp != user && defOp->isBeforeInBlock(user);
    if (visible)
      continue;
    ok = false;
    InFlightDiagnostic diag = op->emitOpError();
    if (crossedIsolation)
      diag << "using value defined outside the region (operand #" << number << ")";
    else
      diag << "operand #" << number << " does not dominate this use";
    if (defOp)
      diag.attachNote(defOp->getLoc()) << "operand defined here";
  }
  return success(ok);
}

class Verifier {
public:
  explicit Verifier(Operation *root) : root(root) {}

  LogicalResult verifyOp(Operation *op, bool recursive) {
    bool ok = true;
    if (op->isRegistered()) {
      if (failed(op->getName().verifyInvariants(op)))
        ok = false;
    } else if (!op->getContext()->allowsUnregisteredDialects()) {
      Dialect *dialect = op->getDialect();
      if (!dialect || !dialect->allowsUnknownOperations()) {
        op->emitOpError() << "unregistered operation found in a context that does not allow "
                             "unregistered dialects";
        ok = false;
      }
    }
    if (failed(verifyOperandDominance(op, root)))
      ok = false;
    if (!recursive)
      return success(ok);

    // Nested ops are checked even when this op failed, so every failure is
    // reported; the second phase needs everything below to be valid.
    bool nestedOk = true;
    for (Region &region : op->getRegions())
      for (Block &block : region)
        if (!verifyBlock(block))
          nestedOk = false;
    if (ok && nestedOk && op->isRegistered() && failed(op->getName().verifyRegionInvariants(op)))
      ok = false;
    return success(ok && nestedOk);
  }

private:
  /// Verifies the ops of `block` and what they hold; false when any failed.
  bool verifyBlock(Block &block) {
    if (block.getOperations().size() >= kMinOpsForThreads && !activeCapture) {
      VextalContext *context = block.front().getContext();
      if (context->isMultithreadingEnabled())
        return verifyBlockInChunks(block, context);
    }
    bool ok = true;
    for (Operation &op : block)
      if (failed(verifyOp(&op, /*recursive=*/true)))
        ok = false;
    return ok;
  }

  bool verifyBlockInChunks(Block &block, VextalContext *context);

  Operation *root;
};

bool Verifier::verifyBlockInChunks(Block &block, VextalContext *context) {
  // The dominance checks compare order indices in this block and the blocks
  // around it; a stale block renumbers itself on first use, so that happens
  // here, before the threads read them. Blocks nested in an op are only
  // read by the thread verifying that op.
  for (Block *around = &block; around;) {
    if (!around->isOpOrderValid())
      around->recomputeOpOrder();
    Operation *parent = around->getParentOp();
    around = parent && parent != root ? parent->getBlock() : nullptr;
  }

  struct ChunkResult {
    std::vector<Diagnostic> diagnostics;
    bool ok = true;
  };
  std::vector<ChunkResult> results(getNumBlockChunks(block, kOpsPerChunk));
  DiagnosticEngine *engine = &context->getDiagEngine();
  auto verifyChunk = [&](size_t chunk, Operation *first, size_t count) {
    ChunkCapture capture{engine, &results[chunk].diagnostics};
    activeCapture = &capture;
    Block::iterator it(first);
    for (size_t i = 0; i != count; ++i, ++it)
      if (failed(verifyOp(&*it, /*recursive=*/true)))
        results[chunk].ok = false;
    activeCapture = nullptr;
  };
  {
    // Newest handler: it takes what the chunks report and passes on the
    // rest (other threads' work on this context).
    ScopedDiagnosticHandler keep(context, [engine](Diagnostic &diag) -> LogicalResult {
      if (!activeCapture || activeCapture->engine != engine)
        return failure();
      activeCapture->diagnostics->push_back(std::move(diag));
      return success();
    });
    forEachBlockChunk(context->getThreadPool(), block, kOpsPerChunk, verifyChunk);
  }
  bool ok = true;
  for (ChunkResult &result : results) {
    for (Diagnostic &diag : result.diagnostics)
      engine->emit(std::move(diag));
    ok &= result.ok;
  }
  return ok;
}

} // namespace

LogicalResult vextal::verify(Operation *op, bool verifyRecursively) {
  return Verifier(op).verifyOp(op, verifyRecursively);
}

//===- context_impl.h - Internal state of VextalContext ---------*- C++ -*-===//
//
// Not part of the public interface: included by the sources that build the
// builtin types and attributes.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_CONTEXT_IMPL_H
#define VEXTAL_IR_CONTEXT_IMPL_H

#include "vextal/ir/asm_hooks.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/builtin_types.h"
#include "vextal/ir/context.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/ir/location.h"
#include "vextal/ir/operation_allocator.h"
#include "vextal/ir/storage_uniquer.h"
#include "vextal/support/thread_pool.h"

#include <atomic>
#include <mutex>

namespace vextal::detail {

/// Uniques FileLineColLoc by file, then line, then column (location.cpp):
/// the parser asks for one location per op, in line order, and a table
/// indexed by line keeps those lookups in cache where hashing would not.
class FileLocationTable;
struct FileLocationTableDeleter {
  void operator()(FileLocationTable *table) const;
};
std::unique_ptr<FileLocationTable, FileLocationTableDeleter> createFileLocationTable();
FileLineColLocStorage *lookupOrCreateFileLoc(FileLocationTable &table, StorageUniquer &uniquer,
                                             StringAttr filename, unsigned line, unsigned column);
/// Bytes of the table itself (the locations are in the attribute uniquer).
size_t getFileLocationTableBytes(FileLocationTable &table);

struct VextalContextImpl {
  explicit VextalContextImpl(VextalContext *ctx)
      : typeUniquer(ctx), attributeUniquer(ctx), fileLocations(createFileLocationTable()) {}

  StorageUniquer typeUniquer;
  StorageUniquer attributeUniquer;
  DiagnosticEngine diagEngine;
  AsmHooks asmHooks;
  std::unique_ptr<FileLocationTable, FileLocationTableDeleter> fileLocations;
  OperationAllocator operationAllocator;
  std::atomic<bool> multithreading{true};
  std::once_flag threadPoolOnce;
  std::unique_ptr<ThreadPool> threadPool;

  // Types and attributes cached so that their `get` does no lookup.
  IndexType indexType;
  IntegerType int1Type, int8Type, int16Type, int32Type, int64Type;
  Float16Type f16Type;
  BFloat16Type bf16Type;
  Float32Type f32Type;
  Float64Type f64Type;
  NoneType noneType;
  TokenType tokenType;

  UnitAttr unitAttr;
  BoolAttr trueAttr, falseAttr;
  DictionaryAttr emptyDictionary;
  UnknownLoc unknownLoc;
};

/// What a context's allocators hold, read from their counters.
struct ContextMemoryUse {
  size_t operations = 0;
  size_t attributes = 0;
  size_t types = 0;
  size_t fileLocationTable = 0;
  size_t total() const { return operations + attributes + types + fileLocationTable; }
};
ContextMemoryUse getContextMemoryUse(VextalContext *context);

} // namespace vextal::detail

#endif // VEXTAL_IR_CONTEXT_IMPL_H

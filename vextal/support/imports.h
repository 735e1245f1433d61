//===- imports.h - Support names in the vextal namespace --------*- C++ -*-===//
//
// Framework code names the support types unqualified (SmallVector, StringRef,
// isa, ...); this brings them into namespace vextal.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_SUPPORT_IMPORTS_H
#define VEXTAL_SUPPORT_IMPORTS_H

#include "vextal/support/support.h"

namespace rimbor {
// thread_pool.h, included where a pool is used: it brings in <thread>.
class ThreadPool;
} // namespace rimbor

namespace vextal {
// Containers and views.
using rimbor::ArrayRef;
using rimbor::ChunkedVector;
using rimbor::DenseMap;
using rimbor::DenseMapInfo;
using rimbor::DenseSet;
using rimbor::MutableArrayRef;
using rimbor::SmallDenseSet;
using rimbor::SmallVector;
using rimbor::SmallVectorImpl;
using rimbor::StringRef;
using rimbor::to_vector;

// Input files.
using rimbor::FileBuffer;
using rimbor::PassedPageReleaser;

// Callables.
using rimbor::function_ref;
using rimbor::unique_function;

// Streams.
using rimbor::errs;
using rimbor::nulls;
using rimbor::outs;
using rimbor::raw_fd_ostream;
using rimbor::raw_null_ostream;
using rimbor::raw_ostream;
using rimbor::raw_string_ostream;
using rimbor::raw_svector_ostream;

// Casting.
using rimbor::cast;
using rimbor::cast_if_present;
using rimbor::cast_or_null;
using rimbor::CastInfo;
using rimbor::dyn_cast;
using rimbor::dyn_cast_if_present;
using rimbor::dyn_cast_or_null;
using rimbor::isa;
using rimbor::isa_and_nonnull;
using rimbor::isa_and_present;

// Hashing and identity.
using rimbor::hash_code;
using rimbor::hash_combine;
using rimbor::hash_combine_range;
using rimbor::hash_value;
using rimbor::TypeID;

// Results and errors.
using rimbor::failed;
using rimbor::failure;
using rimbor::FailureOr;
using rimbor::LogicalResult;
using rimbor::ParseResult;
using rimbor::report_fatal_error;
using rimbor::succeeded;
using rimbor::success;

// Memory.
using rimbor::allocateChunk;
using rimbor::BumpPtrAllocator;
using rimbor::freeChunk;
using rimbor::ScopeExit;

// Threads.
using rimbor::ThreadPool;

// Range helpers.
using rimbor::all_of;
using rimbor::any_of;
using rimbor::append_range;
using rimbor::count_if;
using rimbor::drop_begin;
using rimbor::drop_end;
using rimbor::enumerate;
using rimbor::erase_if;
using rimbor::find_if;
using rimbor::find_if_not;
using rimbor::hasNItems;
using rimbor::interleave;
using rimbor::interleaveComma;
using rimbor::is_contained;
using rimbor::iterator_range;
using rimbor::make_range;
using rimbor::none_of;
using rimbor::reverse;
using rimbor::seq;
using rimbor::zip;
using rimbor::zip_equal;

// Numerics.
#if __has_include("vextal/support/small_bit_vector.h")
using rimbor::SmallBitVector;
#endif
#if __has_include("vextal/support/ap_int.h")
using rimbor::APInt;
#endif
#if __has_include("vextal/support/ap_float.h")
using rimbor::APFloat;
#endif
} // namespace vextal

#endif // VEXTAL_SUPPORT_IMPORTS_H

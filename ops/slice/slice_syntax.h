//===- slice_syntax.h - Custom syntax of the slice ops ----------*- C++ -*-===//
//
//   tensor.extract_slice %t[offsets] [sizes] [strides] {attrs} : T to R
//   tensor.insert_slice %s into %d[offsets] [sizes] [strides] {attrs} : S into D
//   tensor.parallel_insert_slice (the same as insert_slice, without a result)
//
//===----------------------------------------------------------------------===//

#ifndef TENSOR_OPS_SLICE_SLICE_SYNTAX_H
#define TENSOR_OPS_SLICE_SLICE_SYNTAX_H

#include "vextal/asm/op_asm_parser.h"
#include "vextal/asm/op_asm_printer.h"
#include "vextal/ir/operation_state.h"

namespace vextal::tensor::detail {

/// What the insert-like parsers differ in.
struct InsertLikeSyntax {
  /// The op-name prefix of an inherent-attribute failure.
  StringRef opName;
  /// "tensor.insert_slice": refuses a token destination and adds the result.
  bool hasResult;
};

ParseResult parseInsertLikeSlice(OpAsmParser &parser, OperationState &result,
                                 const InsertLikeSyntax &syntax);
void printInsertLikeSlice(OpAsmPrinter &p, Operation *op, ValueRange offsets, ValueRange sizes,
                          ValueRange strides, ArrayRef<int64_t> staticOffsets,
                          ArrayRef<int64_t> staticSizes, ArrayRef<int64_t> staticStrides);

/// The inherent names that the printed attribute dictionaries leave out.
ArrayRef<StringRef> getElidedSliceAttrNames();

} // namespace vextal::tensor::detail

#endif // TENSOR_OPS_SLICE_SLICE_SYNTAX_H

//===- fold_tensor_cast_producer.h - The dialect-wide cast fold -*- C++ -*-===//

#ifndef TENSOR_DIALECT_FOLD_TENSOR_CAST_PRODUCER_H
#define TENSOR_DIALECT_FOLD_TENSOR_CAST_PRODUCER_H

#include "vextal/interfaces/destination_style_op_interface.h"
#include "vextal/rewrite/pattern.h"

/// dps_op(cast(%x : tensor<4x8xf32> to tensor<?x8xf32>)) : tensor<?x8xf32>
///   => cast(dps_op(%x) : tensor<4x8xf32>) : tensor<?x8xf32>
/// For any destination-style op of any dialect, except "tensor.insert_slice"
/// (which folds its casts itself), loop-like and relayout ops.
class FoldTensorCastProducerOp
    : public vextal::OpInterfaceRewritePattern<vextal::DestinationStyleOpInterface> {
public:
  using OpInterfaceRewritePattern::OpInterfaceRewritePattern;

  vextal::LogicalResult matchAndRewrite(vextal::DestinationStyleOpInterface op,
                                        vextal::PatternRewriter &rewriter) const override;
};

#endif // TENSOR_DIALECT_FOLD_TENSOR_CAST_PRODUCER_H

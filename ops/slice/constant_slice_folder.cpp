//===- constant_slice_folder.cpp - Slicing constant tensors ---------------===//
//
// A slice of a non-splat dense constant becomes a constant of its own, when
// the client's control function agrees. Unverified IR reaches this pattern
// too (clients run it on what they like), so the box is checked against the
// constant before a single element is read.
//
//===----------------------------------------------------------------------===//

#include "tensor/slice_ops.h"
#include "vextal/dialects/arith/arith_ops.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/dense_elements.h"
#include "vextal/rewrite/matchers.h"
#include "vextal/rewrite/pattern_set.h"
#include "vextal/rewrite/rewriter.h"
#include "vextal/utils/slice_utils.h"

#include <vector>

namespace vextal::tensor {

namespace {

/// Appends the elements of the box, in row-major order of the box.
void sliceElements(DenseElementsAttr values, ArrayRef<int64_t> counts, ArrayRef<int64_t> offsets,
                   ArrayRef<int64_t> sizes, ArrayRef<int64_t> strides, int64_t position,
                   std::vector<Attribute> &out) {
  // Guards the front() calls below against empty lists. The recursion itself ends one level
  // earlier, at a single remaining dimension.
  if (offsets.empty())
    return;
  int64_t offset = offsets.front();
  // In the innermost dimension neighbouring elements are one apart, so the offset is added to the
  // position without a factor.
  if (offsets.size() == 1) {
    for (int64_t i = 0, index = position + offset; i < sizes.front(); ++i, index += strides.front())
      out.push_back(values.getAttrAt(static_cast<uint64_t>(index)));
    return;
  }
  // Each step fixes one index of this dimension and moves position to the start of that sub-block.
  // For a 3x4 constant with offsets [1, 0], sizes [2, 2] and strides [1, 2], counts is [4, 1]; the
  // rows start at 4 and 8, and elements 4, 6, 8 and 10 are read.
  for (int64_t i = 0; i < sizes.front(); ++i, offset += strides.front())
    sliceElements(values, counts.drop_front(), offsets.drop_front(), sizes.drop_front(),
                  strides.drop_front(), position + offset * counts.front(), out);
}

struct ConstantOpExtractSliceFolder final : public OpRewritePattern<ExtractSliceOp> {
  ConstantOpExtractSliceFolder(VextalContext *context, ControlConstantExtractSliceFusionFn control)
      : OpRewritePattern<ExtractSliceOp>(context), controlFn(std::move(control)) {}

  LogicalResult matchAndRewrite(ExtractSliceOp op, PatternRewriter &rewriter) const override {
    DenseElementsAttr attr;
    // Splats are left to ExtractSliceOp::fold, which needs no element-by-element copy.
    if (!matchPattern(op.getSource(), m_Constant(&attr)) || attr.isSplat())
      return failure();
    auto sourceType = cast<ShapedType>(op.getSource().getType());
    auto resultType = cast<ShapedType>(op.getResult().getType());
    if (!sourceType.hasStaticShape() || !resultType.hasStaticShape())
      return failure();
    // The client is asked before the box is checked, so its agreement does not guarantee a fold.
    // It may also see slices that are out of bounds.
    if (!controlFn(op))
      return failure();
    int64_t count = sourceType.getNumElements();
    // An empty constant has a zero extent, and the count /= extent loop below would divide by it.
    if (count == 0)
      return failure();
    ArrayRef<int64_t> offsets = op.getStaticOffsets();
    ArrayRef<int64_t> sizes = op.getStaticSizes();
    ArrayRef<int64_t> strides = op.getStaticStrides();
    // A dynamic entry is stored as a marker value, which the arithmetic below would take for a
    // real offset, size or stride.
    for (ArrayRef<int64_t> list : {offsets, sizes, strides})
      for (int64_t entry : list)
        if (ShapedType::isDynamic(entry))
          return failure();

    // The box must lie inside the constant and fill the result exactly.
    ArrayRef<int64_t> shape = sourceType.getShape();
    size_t rank = shape.size();
    // The list lengths are compared first, so the bounds check gets one entry per dimension. The
    // element count is compared as well because getAttrAt() indexes the attribute, whose own type
    // need not agree with the operand's.
    if (offsets.size() != rank || sizes.size() != rank || strides.size() != rank ||
        attr.getNumElements() != count ||
        !verifyInBoundsSlice(shape, offsets, sizes, strides).isValid)
      return failure();
    int64_t boxCount = 1;
    // An overflowing product ends the match; a wrapped one could equal the result's element count
    // by accident.
    for (int64_t size : sizes)
      if (__builtin_mul_overflow(boxCount, size, &boxCount))
        return failure();
    // Only the counts are compared, which lets rank-reduced results through: a 1x4 box fills a
    // tensor of shape 4.
    if (boxCount != resultType.getNumElements())
      return failure();
    if (boxCount == 0) {
      rewriter.replaceOpWithNewOp<arith::ConstantOp>(
          op, resultType, DenseElementsAttr::get(resultType, ArrayRef<Attribute>()));
      return success();
    }

    SmallVector<int64_t> counts;
    counts.reserve(rank);
    // Turns the element count into row-major step widths. For shape 2x3x4, count goes from 24 to
    // 12, 4 and 1, and those three values are stored.
    for (int64_t extent : shape) {
      count /= extent;
      counts.push_back(count);
    }
    std::vector<Attribute> elements;
    elements.reserve(static_cast<size_t>(boxCount));
    // Dropping unit dimensions does not change row-major order, so the elements fit the result
    // type even when its rank is lower.
    sliceElements(attr, counts, offsets, sizes, strides, 0, elements);
    auto newAttr = DenseElementsAttr::get(resultType, ArrayRef<Attribute>(elements));
    rewriter.replaceOpWithNewOp<arith::ConstantOp>(op, resultType, newAttr);
    return success();
  }

  // The pattern holds its own copy of the function, so whatever the function captured by reference
  // has to outlive the pattern. It is called without a test for emptiness.
  ControlConstantExtractSliceFusionFn controlFn;
};

} // namespace

void populateFoldConstantExtractSlicePatterns(
    RewritePatternSet &patterns, const ControlConstantExtractSliceFusionFn &controlFn) {
  patterns.add<ConstantOpExtractSliceFolder>(patterns.getContext(), controlFn);
}

} // namespace vextal::tensor

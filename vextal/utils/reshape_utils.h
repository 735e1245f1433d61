//===- reshape_utils.h - Reassociation of reshaped dimensions ---*- C++ -*-===//
//
// A reassociation groups the dimensions of an expanded shape: group i lists,
// in increasing order, the consecutive expanded dimensions that make up
// dimension i of the collapsed shape. These helpers store, check, compose and
// infer reassociations and reshape constants.
//
// The forms built on affine expressions and maps (conversion to and from
// expressions, symbol-less maps, validity of maps) belong with AffineExpr in
// the affine dialect; the index-level checks here are what those forms reduce
// to.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_UTILS_RESHAPE_UTILS_H
#define VEXTAL_UTILS_RESHAPE_UTILS_H

#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/builtin_types.h"
#include "vextal/ir/dense_elements.h"
#include "vextal/ir/location.h"
#include "vextal/ir/op_fold_result.h"
#include "vextal/support/imports.h"

#include <cstdint>
#include <optional>

namespace vextal {

class Builder;
class OpBuilder;

using ReassociationIndices = SmallVector<int64_t, 2>;
using ReassociationIndicesRef = ArrayRef<int64_t>;

/// Which way a reassociative reshape goes: from the collapsed type to the
/// expanded one, or back.
enum class ReshapeOpKind { kExpand = 0, kCollapse = 1 };

/// An array of arrays of signless i64 IntegerAttrs, one inner array per
/// group (an empty group gives an empty inner array).
ArrayAttr getReassociationIndicesAttribute(Builder &builder,
                                           ArrayRef<ReassociationIndices> reassociation);

/// The groups stored in `attr` in the form above; no value when an element
/// is not an array of integer attributes holding int64_t values.
std::optional<SmallVector<ReassociationIndices, 4>>
getReassociationIndicesFromAttribute(ArrayAttr attr);

/// Whether the groups, read in order, list 0, 1, ..., expandedRank - 1 (empty
/// groups allowed). An empty list is valid whatever the rank. On failure,
/// `invalidIndex` (when given) receives the position of the first group that
/// breaks the sequence, or of the last group when the groups stop short.
bool isContiguousReassociation(ArrayRef<ReassociationIndices> reassociation, int64_t expandedRank,
                               int *invalidIndex = nullptr);

/// Receives an error message and returns failure; may be empty.
using ReshapeErrorFn = function_ref<LogicalResult(StringRef)>;

/// Checks that `collapsedShape` and `expandedShape` agree group by group: a
/// static collapsed extent whose group holds only static extents must equal
/// their product (1 for an empty group). Any dynamic extent on either side is
/// left to an exact type comparison by the caller. The group count must match
/// the collapsed rank, and a non-empty list of groups must be a contiguous
/// partition of the expanded dimensions. Products are checked for overflow.
/// Reports through `emitError` and fails on the first mismatch.
/// `isExpansion` says which side the op produces; the rules are the same.
LogicalResult reshapeLikeShapesAreCompatible(ReshapeErrorFn emitError,
                                             ArrayRef<int64_t> collapsedShape,
                                             ArrayRef<int64_t> expandedShape,
                                             ArrayRef<ReassociationIndices> reassociation,
                                             bool isExpansion);

/// The reassociation of two reshapes of one kind applied in turn, `producer`
/// first. Two collapses (the producer has more groups) concatenate the
/// producer groups that each consumer group names; two expansions (and equal
/// counts) concatenate the consumer groups that each producer group names.
/// No value when a group names a group that does not exist.
std::optional<SmallVector<ReassociationIndices, 4>>
composeReassociationIndices(ArrayRef<ReassociationIndices> producerReassociation,
                            ArrayRef<ReassociationIndices> consumerReassociation,
                            VextalContext *context);

/// A reassociation that collapses `sourceShape` into `targetShape`, found
/// greedily from the left. Conservative: no value whenever the grouping is
/// not certain (a static target needs static extents multiplying to it; a
/// dynamic target takes the source extents up to and including the next
/// dynamic one; the last target takes what is left).
std::optional<SmallVector<ReassociationIndices>>
getReassociationIndicesForCollapse(ArrayRef<int64_t> sourceShape, ArrayRef<int64_t> targetShape);

/// Builds `dividend floordiv divisor` for a non-constant dividend (divisor
/// > 0), at the builder's insertion point.
using BuildFloorDivFn = function_ref<OpFoldResult(OpBuilder &, Location, Value, int64_t)>;

/// The extents of `expandedType`, one per dimension, given the extents of the
/// collapsed source (one per group). A static extent is an index attribute.
/// The only dynamic extent of a group is the source extent divided by the
/// product of the group's static extents: an attribute when the source
/// extent is a constant (failure when it does not divide), else the value
/// `buildFloorDiv` makes. Fails for a group with more than one dynamic
/// extent, for groups that do not fit the type, and when the source extents
/// do not match the groups.
FailureOr<SmallVector<OpFoldResult>>
inferExpandShapeOutputShape(OpBuilder &builder, Location loc, ShapedType expandedType,
                            ArrayRef<ReassociationIndices> reassociation,
                            ArrayRef<OpFoldResult> sourceExtents, BuildFloorDivFn buildFloorDiv);

/// A constant reshaped to `resultType`, which must be ranked with a static
/// shape and the source's element type (else null). A splat gives the splat
/// of the result type, holding `replacement` when given, else the source's
/// element; any other constant keeps its elements in row-major order, which
/// needs the same element count and no replacement.
DenseElementsAttr reshapeConstantSource(DenseElementsAttr source, TensorType resultType,
                                        std::optional<Attribute> replacement = std::nullopt);

} // namespace vextal

#endif // VEXTAL_UTILS_RESHAPE_UTILS_H

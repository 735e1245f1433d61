//===- reshape_utils.cpp - Reassociation of reshaped dimensions -----------===//

#include "vextal/utils/reshape_utils.h"

#include "vextal/ir/builder.h"
#include "vextal/ir/op_builder.h"
#include "vextal/support/raw_ostream.h"
#include "vextal/utils/static_value_utils.h"

#include <string>

using namespace vextal;

// Converts dimension groups to and from nested array attributes, checks them against shapes,
// composes and infers them, derives the extents of an expanded shape, and reshapes splat
// constants. Reading groups back from an attribute checks their form but not their order or range;
// that is the job of the contiguity check. The compatibility check and the extent inference both
// run it first, so their loops can index the expanded shape with group entries without a bounds
// test. Composition tests its indices itself as it concatenates. Input that does not fit gives
// failure, no value or a null attribute, and the functions share no state.
ArrayAttr vextal::getReassociationIndicesAttribute(Builder &builder,
                                                   ArrayRef<ReassociationIndices> reassociation) {
  SmallVector<Attribute, 4> groups;
  groups.reserve(reassociation.size());
  // The groups [[0, 1], [2]] become an outer array of two inner arrays, the first holding 0 and 1.
  // Indices are stored as given, unchecked.
  for (const ReassociationIndices &group : reassociation) {
    SmallVector<Attribute, 4> indices;
    indices.reserve(group.size());
    for (int64_t index : group)
      indices.push_back(builder.getI64IntegerAttr(index));
    groups.push_back(builder.getArrayAttr(indices));
  }
  return builder.getArrayAttr(groups);
}

std::optional<SmallVector<ReassociationIndices, 4>>
vextal::getReassociationIndicesFromAttribute(ArrayAttr attr) {
  // A null attribute gives no value, whereas an empty array gives an empty list, so the two stay
  // distinguishable.
  if (!attr)
    return std::nullopt;
  SmallVector<ReassociationIndices, 4> result;
  result.reserve(attr.size());
  for (Attribute element : attr) {
    auto groupAttr = dyn_cast_or_null<ArrayAttr>(element);
    if (!groupAttr)
      return std::nullopt;
    ReassociationIndices &group = result.emplace_back();
    for (Attribute index : groupAttr) {
      auto intAttr = dyn_cast_or_null<IntegerAttr>(index);
      if (!intAttr)
        return std::nullopt;
      std::optional<int64_t> value = getConstantIntValue(intAttr);
      if (!value)
        return std::nullopt;
      group.push_back(*value);
    }
  }
  return result;
}

bool vextal::isContiguousReassociation(ArrayRef<ReassociationIndices> reassociation,
                                       int64_t expandedRank, int *invalidIndex) {
  if (reassociation.empty())
    return true;
  auto fail = [&](size_t position) {
    if (invalidIndex)
      *invalidIndex = static_cast<int>(position);
    return false;
  };
  // One counter runs across all groups, so a single pass rules out gaps, duplicates and wrong
  // order. For rank 3, [[0, 1], [2]] ends with next == 3, while [[0, 2], [1]] fails at group 0
  // because 2 arrives when 1 is due.
  int64_t next = 0;
  for (size_t i = 0, e = reassociation.size(); i != e; ++i) {
    for (int64_t index : reassociation[i]) {
      // The rank test is needed as well as the sequence test: [[0, 1, 2]] is in sequence but its
      // last index does not exist for rank 2.
      if (index != next || next >= expandedRank)
        return fail(i);
      ++next;
    }
  }
  // The groups were in order but too short, as [[0], [1]] is for rank 3. The early return for an
  // empty list keeps size() - 1 from wrapping.
  if (next != expandedRank)
    return fail(reassociation.size() - 1);
  return true;
}

template <typename... Parts>
static LogicalResult reportReshapeError(ReshapeErrorFn emitError, const Parts &...parts) {
  // The message is formatted only when there is a callback to receive it. The callback's own
  // result is ignored, so callers get failure either way.
  if (!emitError)
    return failure();
  std::string message;
  raw_string_ostream os(message);
  (os << ... << parts);
  os.flush();
  (void)emitError(message);
  return failure();
}

LogicalResult vextal::reshapeLikeShapesAreCompatible(ReshapeErrorFn emitError,
                                                     ArrayRef<int64_t> collapsedShape,
                                                     ArrayRef<int64_t> expandedShape,
                                                     ArrayRef<ReassociationIndices> reassociation,
                                                     bool isExpansion) {
  (void)isExpansion;
  // Must come before the loop below, which uses one index i for both collapsedShape and
  // reassociation.
  if (collapsedShape.size() != reassociation.size())
    return reportReshapeError(emitError, "reassociation has ", reassociation.size(),
                              " groups but the collapsed type has rank ", collapsedShape.size());
  // Zero groups (a rank-0 collapsed type) leave the element count to the
  // caller.
  if (!reassociation.empty() &&
      !isContiguousReassociation(reassociation, static_cast<int64_t>(expandedShape.size())))
    return reportReshapeError(
        emitError, "reassociation is not a contiguous partition of the expanded dimensions");

  for (size_t i = 0, e = reassociation.size(); i != e; ++i) {
    int64_t collapsed = collapsedShape[i];
    if (ShapedType::isDynamic(collapsed))
      continue;
    int64_t product = 1;
    bool allStatic = true;
    for (int64_t index : reassociation[i]) {
      int64_t extent = expandedShape[static_cast<size_t>(index)];
      // One dynamic extent makes the product unknown, so the group is left unchecked and its
      // remaining extents are not multiplied.
      if (ShapedType::isDynamic(extent)) {
        allStatic = false;
        break;
      }
      if (__builtin_mul_overflow(product, extent, &product))
        return reportReshapeError(emitError, "collapsed dimension #", i,
                                  ": product of expanded extents overflows");
    }
    // With expanded shape [4, 2, 3] and group [1, 2], the product is 2 * 3 = 6, so the collapsed
    // extent must be 6.
    if (allStatic && product != collapsed)
      return reportReshapeError(emitError, "collapsed dimension #", i, " has extent ", collapsed,
                                ", but its expanded dimensions multiply to ", product);
  }
  return success();
}

/// Concatenates the `parts` groups that `selector` names; false when it
/// names one that does not exist.
static bool concatenateGroups(ReassociationIndicesRef selector,
                              ArrayRef<ReassociationIndices> parts, ReassociationIndices &out) {
  // Groups are appended as they are found, so `out` may be partly filled when this returns false;
  // the caller then discards the whole result.
  for (int64_t index : selector) {
    if (index < 0 || static_cast<uint64_t>(index) >= parts.size())
      return false;
    const ReassociationIndices &part = parts[static_cast<size_t>(index)];
    out.append(part.begin(), part.end());
  }
  return true;
}

std::optional<SmallVector<ReassociationIndices, 4>>
vextal::composeReassociationIndices(ArrayRef<ReassociationIndices> producerReassociation,
                                    ArrayRef<ReassociationIndices> consumerReassociation,
                                    VextalContext *context) {
  (void)context;
  // A collapse has fewer groups than the dimensions it reads, so a producer
  // with more groups than its consumer means two collapses. With equal
  // counts one side is the identity: an identity consumer leaves the
  // producer as it is (for either kind), otherwise the expansion rule
  // applies.
  bool collapses = producerReassociation.size() > consumerReassociation.size();
  // The consumer is the identity when group i is exactly [i]. Two empty lists also count as such
  // and compose to an empty list.
  if (producerReassociation.size() == consumerReassociation.size()) {
    bool identityConsumer = true;
    for (size_t i = 0, e = consumerReassociation.size(); i != e && identityConsumer; ++i)
      identityConsumer = consumerReassociation[i].size() == 1 &&
                         consumerReassociation[i][0] == static_cast<int64_t>(i);
    collapses = identityConsumer;
  }
  // `outer` fixes the number of result groups and its entries are positions in `inner`. Collapses
  // [[0, 1], [2], [3]] then [[0, 1], [2]] give [[0, 1, 2], [3]]. Expansions [[0, 1]] then [[0],
  // [1, 2]] give [[0, 1, 2]].
  ArrayRef<ReassociationIndices> outer = collapses ? consumerReassociation : producerReassociation;
  ArrayRef<ReassociationIndices> inner = collapses ? producerReassociation : consumerReassociation;
  SmallVector<ReassociationIndices, 4> composed;
  composed.reserve(outer.size());
  for (const ReassociationIndices &group : outer)
    if (!concatenateGroups(group, inner, composed.emplace_back()))
      return std::nullopt;
  return composed;
}

std::optional<SmallVector<ReassociationIndices>>
vextal::getReassociationIndicesForCollapse(ArrayRef<int64_t> sourceShape,
                                           ArrayRef<int64_t> targetShape) {
  if (targetShape.size() > sourceShape.size())
    return std::nullopt;
  // A rank-0 target holds one element, so the source extents must all be 1. No target dimension
  // exists to own them, hence the empty list of groups.
  if (targetShape.empty()) {
    if (!all_of(sourceShape, [](int64_t extent) { return extent == 1; }))
      return std::nullopt;
    return SmallVector<ReassociationIndices>();
  }

  SmallVector<ReassociationIndices> groups;
  const size_t numSource = sourceShape.size();
  // Carries over from one target to the next and never moves back, so the groups come out
  // contiguous. Source [2, 3, 4] and target [6, 4] give [[0, 1], [2]].
  size_t next = 0;
  for (size_t j = 0, e = targetShape.size(); j != e; ++j) {
    int64_t target = targetShape[j];
    ReassociationIndices &group = groups.emplace_back();
    if (j + 1 == e) {
      // The last target takes every remaining source dimension.
      if (next == numSource)
        return std::nullopt;
      int64_t product = 1;
      bool anyDynamic = false;
      for (; next != numSource; ++next) {
        group.push_back(static_cast<int64_t>(next));
        int64_t extent = sourceShape[next];
        if (ShapedType::isDynamic(extent))
          anyDynamic = true;
        else if (!anyDynamic && __builtin_mul_overflow(product, extent, &product))
          return std::nullopt;
      }
      // A dynamic target needs at least one dynamic extent among the remaining ones; a static
      // target needs none, and an exact product.
      if (ShapedType::isDynamic(target) ? !anyDynamic : (anyDynamic || product != target))
        return std::nullopt;
      break;
    }
    if (ShapedType::isDynamic(target)) {
      // Up to and including the next dynamic source extent.
      while (true) {
        if (next == numSource)
          return std::nullopt;
        group.push_back(static_cast<int64_t>(next));
        // The increment happens even when the loop ends, so the next group starts after the
        // dynamic extent. Source [2, ?, 3] and target [?, 3] give [[0, 1], [2]].
        if (ShapedType::isDynamic(sourceShape[next++]))
          break;
      }
      continue;
    }
    if (target < 0)
      return std::nullopt;
    int64_t product = 1;
    while (true) {
      if (next == numSource)
        return std::nullopt;
      int64_t extent = sourceShape[next];
      if (ShapedType::isDynamic(extent) || __builtin_mul_overflow(product, extent, &product))
        return std::nullopt;
      group.push_back(static_cast<int64_t>(next++));
      // The group closes at the first match, so unit extents after it go to the next group: [2, 1,
      // 3] to [2, 3] gives [[0], [1, 2]]. A zero target closes at the first zero extent.
      if (target == 0 ? extent == 0 : product == target)
        break;
      // Further positive extents cannot bring the product back down: for [4, 3] to [6, 2] it goes
      // from 4 to 12, past 6.
      if (target > 0 && product > target)
        return std::nullopt;
    }
  }
  return groups;
}

FailureOr<SmallVector<OpFoldResult>>
vextal::inferExpandShapeOutputShape(OpBuilder &builder, Location loc, ShapedType expandedType,
                                    ArrayRef<ReassociationIndices> reassociation,
                                    ArrayRef<OpFoldResult> sourceExtents,
                                    BuildFloorDivFn buildFloorDiv) {
  if (!expandedType || !expandedType.hasRank() || sourceExtents.size() != reassociation.size())
    return failure();
  ArrayRef<int64_t> shape = expandedType.getShape();
  if (!reassociation.empty() &&
      !isContiguousReassociation(reassociation, static_cast<int64_t>(shape.size())))
    return failure();

  VextalContext *ctx = expandedType.getContext();
  // Entries start out null. Static extents are filled first, then one dynamic extent per group,
  // and the final scan rejects entries still null.
  SmallVector<OpFoldResult> extents(shape.size());
  for (size_t d = 0, e = shape.size(); d != e; ++d)
    if (!ShapedType::isDynamic(shape[d]))
      extents[d] = getAsIndexOpFoldResult(ctx, shape[d]);

  for (size_t i = 0, e = reassociation.size(); i != e; ++i) {
    std::optional<size_t> dynamicDim;
    int64_t staticProduct = 1;
    for (int64_t index : reassociation[i]) {
      auto d = static_cast<size_t>(index);
      if (ShapedType::isDynamic(shape[d])) {
        // One source extent cannot determine two unknown factors, so a second dynamic extent in
        // the group is a failure.
        if (dynamicDim)
          return failure();
        dynamicDim = d;
      } else if (__builtin_mul_overflow(staticProduct, shape[d], &staticProduct)) {
        return failure();
      }
    }
    if (!dynamicDim)
      continue;
    // Guards the remainder and divisions below: a zero static extent would otherwise make the
    // divisor zero.
    if (staticProduct <= 0)
      return failure();
    OpFoldResult source = sourceExtents[i];
    // For a group [?, 3], a source extent of 12 gives 12 / 3 = 4, while 13 leaves a remainder and
    // fails.
    if (std::optional<int64_t> constant = getConstantIntValue(source)) {
      if (*constant < 0 || *constant % staticProduct != 0)
        return failure();
      extents[*dynamicDim] = getAsIndexOpFoldResult(ctx, *constant / staticProduct);
      continue;
    }
    if (!source.isValue())
      return failure();
    // Dividing by 1 changes nothing, so the source value is reused and no operation is built. This
    // case therefore works even without `buildFloorDiv`.
    if (staticProduct == 1) {
      extents[*dynamicDim] = source;
      continue;
    }
    if (!buildFloorDiv)
      return failure();
    OpFoldResult quotient = buildFloorDiv(builder, loc, source.getValue(), staticProduct);
    if (!quotient)
      return failure();
    extents[*dynamicDim] = quotient;
  }
  // A dynamic extent outside every group has nothing to come from.
  if (any_of(extents, [](OpFoldResult ofr) { return !ofr; }))
    return failure();
  return extents;
}

DenseElementsAttr vextal::reshapeConstantSource(DenseElementsAttr source, TensorType resultType,
                                                std::optional<Attribute> replacement) {
  if (!source)
    return {};
  auto ranked = dyn_cast_or_null<RankedTensorType>(resultType);
  if (!ranked || !ranked.hasStaticShape())
    return {};
  std::optional<int64_t> numElements = ranked.tryGetNumElements();
  if (!numElements || ranked.getElementType() != source.getElementType())
    return {};
  if (!source.isSplat()) {
    // The same elements in row-major order under the new shape.
    if (replacement || *numElements != source.getNumElements())
      return {};
    return source.reshape(ranked);
  }
  if (replacement) {
    Attribute value = *replacement;
    if (!value)
      return {};
    return DenseElementsAttr::getChecked(EmitErrorFn(), ranked, ArrayRef<Attribute>(&value, 1));
  }
  return source.resizeSplat(ranked);
}

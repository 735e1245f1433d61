//===- reassociation.cpp - What expand_shape and collapse_shape share -----===//

#include "ops/reshape/reassociation.h"

#include "ops/reshape/reshape_constraints.h"

#include "tensor/tensor_utils.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/dense_elements.h"
#include "vextal/utils/static_value_utils.h"

namespace vextal::tensor {

namespace detail {

/// The element count of a static type, reporting an overflow on `op`.
static FailureOr<int64_t> getCheckedNumElements(Operation *op, RankedTensorType type) {
  return type.getNumElementsChecked([op]() { return op->emitOpError(); });
}

LogicalResult verifyReshapeLikeTypes(Operation *op, ArrayAttr reassociation,
                                     RankedTensorType expandedType, RankedTensorType collapsedType,
                                     bool isExpansion) {
  int64_t expandedRank = expandedType.getRank();
  int64_t collapsedRank = collapsedType.getRank();
  if (expandedRank < collapsedRank)
    return op->emitOpError("expected the expanded type, ")
           << expandedType << " to have a higher (or same) rank "
           << "than the collapsed type, " << collapsedType << ".";
  if (collapsedRank != static_cast<int64_t>(reassociation.size()))
    return op->emitOpError("expected collapsed rank (")
           << collapsedRank << ") to equal the number of reassociation maps ("
           << reassociation.size() << ").";

  // An index that cannot be a dimension position makes no map.
  SmallVector<ReassociationIndices, 4> groups =
      getReassociationIndicesFromAttribute(reassociation)
          .value_or(SmallVector<ReassociationIndices, 4>());
  for (size_t i = 0, e = groups.size(); i != e; ++i)
    if (!all_of(groups[i], isValidReassociationDimPosition))
      return op->emitOpError("expected reassociation map #") << i << " to be valid and contiguous.";

  SmallVector<AffineMap, 4> maps =
      getSymbolLessAffineMaps(convertReassociationIndicesToExprs(op->getContext(), groups));
  for (size_t i = 0, e = maps.size(); i != e; ++i)
    if (static_cast<int64_t>(maps[i].getNumDims()) != expandedRank)
      return op->emitOpError("expected reassociation map #")
             << i << " to have size equal to the expanded rank (" << expandedRank
             << "), but it is  " << maps[i].getNumDims() << ".";
  int invalidIndex = 0;
  if (!isReassociationValid(maps, &invalidIndex))
    return op->emitOpError("expected reassociation map #")
           << invalidIndex << " to be valid and contiguous.";

  auto emitError = [op](StringRef message) -> LogicalResult { return op->emitOpError(message); };
  if (failed(reshapeLikeShapesAreCompatible(emitError, collapsedType.getShape(),
                                            expandedType.getShape(), groups, isExpansion)))
    return failure();

  if (expandedType.hasStaticShape() && collapsedType.hasStaticShape()) {
    FailureOr<int64_t> expandedCount = getCheckedNumElements(op, expandedType);
    if (failed(expandedCount))
      return failure();
    FailureOr<int64_t> collapsedCount = getCheckedNumElements(op, collapsedType);
    if (failed(collapsedCount))
      return failure();
    if (*expandedCount != *collapsedCount)
      return op->emitOpError("number of elements must be preserved: ")
             << *expandedCount << " != " << *collapsedCount;
  }

  RankedTensorType expectedType = CollapseShapeOp::inferCollapsedType(expandedType, maps);
  if (!isSameTypeWithoutEncoding(collapsedType, expectedType))
    return op->emitOpError("expected collapsed type to be ")
           << expectedType << ", but got " << collapsedType;
  return success();
}

/// The expanded and collapsed types of a reshape, when both are ranked.
static std::pair<RankedTensorType, RankedTensorType> getReshapeTypes(Operation *op) {
  auto src = dyn_cast<RankedTensorType>(op->getOperand(0).getType());
  auto result = dyn_cast<RankedTensorType>(op->getResult(0).getType());
  if (isa<ExpandShapeOp>(op))
    return {result, src};
  return {src, result};
}

/// Whether the output shape of `op` has one entry per result dimension and
/// one operand per dynamic entry.
static bool hasConsistentOutputShape(ExpandShapeOp op) {
  DenseI64ArrayAttr staticShape = op.getStaticOutputShapeAttr();
  if (!staticShape || static_cast<int64_t>(staticShape.size()) != op.getResultType().getRank())
    return false;
  return count_if(staticShape.asArrayRef(), ShapedType::isDynamic) ==
         static_cast<int64_t>(op.getOutputShape().size());
}

std::optional<SmallVector<ReassociationIndices, 4>> getCheckedReassociation(Operation *op) {
  auto [expandedType, collapsedType] = getReshapeTypes(op);
  if (!expandedType || !collapsedType)
    return std::nullopt;
  auto attr = dyn_cast_or_null<ArrayAttr>(op->getInherentAttr("reassociation").value_or(nullptr));
  if (!attr || !isReassociationAttr(attr) ||
      static_cast<int64_t>(attr.size()) != collapsedType.getRank())
    return std::nullopt;
  if (auto expand = dyn_cast<ExpandShapeOp>(op); expand && !hasConsistentOutputShape(expand))
    return std::nullopt;
  std::optional<SmallVector<ReassociationIndices, 4>> groups =
      getReassociationIndicesFromAttribute(attr);
  if (!groups || !isContiguousReassociation(*groups, expandedType.getRank()))
    return std::nullopt;
  return groups;
}

/// Whether the extents of `shape` in the windows of `groups` (from each
/// group's first index, as many as it has) hold fewer than two dynamic
/// extents each.
static bool eachGroupHasAtMostOneDynamicExtent(ArrayRef<int64_t> shape,
                                               ArrayRef<ReassociationIndices> groups) {
  for (const ReassociationIndices &group : groups) {
    if (group.empty())
      continue;
    size_t start = static_cast<size_t>(group.front());
    if (start + group.size() > shape.size())
      return false;
    if (count_if(shape.slice(start, group.size()), ShapedType::isDynamic) > 1)
      return false;
  }
  return true;
}

OpFoldResult foldReshapeOp(Operation *op, Attribute srcConstant) {
  Value src = op->getOperand(0);
  Type resultType = op->getResult(0).getType();
  if (src.getType() == resultType)
    return src;

  if (auto dense = dyn_cast_or_null<DenseElementsAttr>(srcConstant)) {
    auto shaped = dyn_cast<ShapedType>(resultType);
    if (shaped && shaped.hasRank() && shaped.hasStaticShape() &&
        shaped.getElementType() == dense.getElementType() &&
        shaped.tryGetNumElements() == std::optional<int64_t>(dense.getNumElements()))
      return dense.reshape(shaped);
  }

  // The inverse kind: a collapse undone by an expand, or the reverse.
  Operation *producer = src.getDefiningOp();
  if (!producer || producer->getName() == op->getName() ||
      !isa<ExpandShapeOp, CollapseShapeOp>(producer))
    return {};
  Value producerSrc = producer->getOperand(0);
  auto restoredType = dyn_cast<RankedTensorType>(producerSrc.getType());
  if (!restoredType || restoredType != resultType)
    return {};
  if (restoredType.getNumDynamicDims() < 2)
    return producerSrc;

  std::optional<SmallVector<ReassociationIndices, 4>> groups = getCheckedReassociation(op);
  std::optional<SmallVector<ReassociationIndices, 4>> producerGroups =
      getCheckedReassociation(producer);
  if (!groups || !producerGroups || *groups != *producerGroups)
    return {};
  auto producerResultType = cast<RankedTensorType>(producer->getResult(0).getType());
  if (restoredType.getRank() < producerResultType.getRank())
    return producerSrc;
  if (eachGroupHasAtMostOneDynamicExtent(restoredType.getShape(), *groups))
    return producerSrc;
  return {};
}

} // namespace detail

//===----------------------------------------------------------------------===//
// Collapsed type inference
//===----------------------------------------------------------------------===//

RankedTensorType CollapseShapeOp::inferCollapsedType(RankedTensorType type,
                                                     ArrayRef<AffineMap> reassociation) {
  ArrayRef<int64_t> shape = type.getShape();
  SmallVector<int64_t, 4> collapsed;
  collapsed.reserve(reassociation.size());
  size_t position = 0;
  for (const AffineMap &map : reassociation) {
    size_t count = map.getNumResults();
    if (position + count > shape.size()) {
      // More results than extents: nothing to multiply.
      collapsed.push_back(ShapedType::kDynamic);
      position = shape.size();
      continue;
    }
    int64_t product = 1;
    for (int64_t extent : shape.slice(position, count)) {
      if (ShapedType::isDynamic(extent) || __builtin_mul_overflow(product, extent, &product)) {
        product = ShapedType::kDynamic;
        break;
      }
    }
    collapsed.push_back(product);
    position += count;
  }
  return RankedTensorType::get(collapsed, type.getElementType());
}

RankedTensorType CollapseShapeOp::inferCollapsedType(RankedTensorType type,
                                                     ArrayRef<ReassociationIndices> reassociation) {
  return inferCollapsedType(type, getSymbolLessAffineMaps(convertReassociationIndicesToExprs(
                                      type.getContext(), reassociation)));
}

} // namespace vextal::tensor

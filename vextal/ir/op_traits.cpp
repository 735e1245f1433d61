//===- op_traits.cpp - Verifiers of the structural traits -----------------===//

#include "vextal/ir/op_traits.h"

#include "vextal/ir/op_builder.h"

using namespace vextal;

// Checks the structural promises an op makes through its traits: how many regions, results and
// operands it has, and how its blocks are shaped. The trait templates call these plain functions
// with the op and their template arguments, so the logic is not repeated for every op class. A
// check stops at the first broken rule, reports it through emitOpError() and returns that
// diagnostic as the failure. ensureRegionTerminator() differs in that it edits a region, so that
// verifyImplicitTerminator() can accept it later.
LogicalResult OpTrait::impl::verifyZeroRegions(Operation *op) {
  if (op->getNumRegions() != 0)
    return op->emitOpError() << "requires zero regions";
  return success();
}

LogicalResult OpTrait::impl::verifyOneRegion(Operation *op) {
  if (op->getNumRegions() != 1)
    return op->emitOpError() << "requires one region";
  return success();
}

LogicalResult OpTrait::impl::verifyNRegions(Operation *op, unsigned numRegions) {
  if (op->getNumRegions() != numRegions)
    return op->emitOpError() << "expected " << numRegions << " regions, but found "
                             << op->getNumRegions();
  return success();
}

LogicalResult OpTrait::impl::verifyZeroResults(Operation *op) {
  if (op->getNumResults() != 0)
    return op->emitOpError() << "requires zero results";
  return success();
}

LogicalResult OpTrait::impl::verifyOneResult(Operation *op) {
  if (op->getNumResults() != 1)
    return op->emitOpError() << "requires one result";
  return success();
}

LogicalResult OpTrait::impl::verifyNResults(Operation *op, unsigned numResults) {
  if (op->getNumResults() != numResults)
    return op->emitOpError() << "expected " << numResults << " results, but found "
                             << op->getNumResults();
  return success();
}

LogicalResult OpTrait::impl::verifyZeroOperands(Operation *op) {
  if (op->getNumOperands() != 0)
    return op->emitOpError() << "requires zero operands";
  return success();
}

LogicalResult OpTrait::impl::verifyOneOperand(Operation *op) {
  if (op->getNumOperands() != 1)
    return op->emitOpError() << "requires a single operand";
  return success();
}

LogicalResult OpTrait::impl::verifyNOperands(Operation *op, unsigned numOperands) {
  if (op->getNumOperands() != numOperands)
    return op->emitOpError() << "expected " << numOperands << " operands, but found "
                             << op->getNumOperands();
  return success();
}

LogicalResult OpTrait::impl::verifyAtLeastNOperands(Operation *op, unsigned numOperands) {
  if (op->getNumOperands() < numOperands)
    return op->emitOpError() << "expected " << numOperands << " or more operands, but found "
                             << op->getNumOperands();
  return success();
}

LogicalResult OpTrait::impl::verifyOperandSizeAttr(Operation *op, StringRef sizeAttrName) {
  Attribute attr;
  // An engaged optional settles the lookup even if the attribute inside it is null. The check
  // below then fails instead of falling back to the dictionary.
  if (std::optional<Attribute> inherent = op->getInherentAttr(sizeAttrName))
    attr = *inherent;
  else
    attr = op->getDiscardableAttrDictionary().get(sizeAttrName);
  auto sizes = dyn_cast_or_null<DenseI32ArrayAttr>(attr);
  if (!sizes)
    return op->emitOpError() << "requires dense i32 array attribute '" << sizeAttrName << "'";
  // Summed in 64 bits so that large i32 sizes cannot wrap. Sizes {1, 0, 2} total 3 and need
  // exactly three operands; the 0 is an empty segment.
  int64_t total = 0;
  for (int32_t size : sizes.asArrayRef()) {
    if (size < 0)
      return op->emitOpError() << "'" << sizeAttrName
                               << "' attribute cannot have negative elements";
    total += size;
  }
  if (total != static_cast<int64_t>(op->getNumOperands()))
    return op->emitOpError() << "operand count (" << op->getNumOperands()
                             << ") does not match with the total size (" << total
                             << ") specified in attribute '" << sizeAttrName << "'";
  return success();
}

LogicalResult OpTrait::impl::verifySingleBlock(Operation *op, bool requireNonEmptyBlock) {
  for (Region &region : op->getRegions()) {
    if (region.empty())
      continue;
    if (region.getNumBlocks() > 1)
      return op->emitOpError() << "expects region #" << region.getRegionNumber()
                               << " to have 0 or 1 blocks";
    if (requireNonEmptyBlock && region.front().empty())
      return op->emitOpError() << "expects a non-empty block";
  }
  return success();
}

LogicalResult OpTrait::impl::verifyIsTerminator(Operation *op) {
  Block *block = op->getBlock();
  // An op outside any block fails here. Once the block is known, back() is valid because the block
  // holds at least this op.
  if (!block || &block->back() != op)
    return op->emitOpError() << "must be the last operation in the parent block";
  return success();
}

LogicalResult OpTrait::impl::verifyParentOneOf(Operation *op, ArrayRef<TypeID> parentIDs,
                                               ArrayRef<StringRef> parentNames) {
  Operation *parent = op->getParentOp();
  // Just the immediate parent counts, not ancestors further up. A missing or unregistered parent
  // goes straight to the error.
  if (parent && parent->isRegistered())
    for (TypeID id : parentIDs)
      if (parent->getName().getTypeID() == id)
        return success();
  InFlightDiagnostic diag = op->emitOpError();
  if (parentNames.size() == 1) {
    diag << "expects parent op '" << parentNames[0] << "'";
  } else {
    // One quoted list: "to be one of 'a, b'".
    diag << "expects parent op to be one of '";
    for (size_t i = 0; i != parentNames.size(); ++i)
      diag << (i ? ", " : "") << parentNames[i];
    diag << "'";
  }
  return diag;
}

LogicalResult OpTrait::impl::verifyImplicitTerminator(Operation *op, TypeID terminatorID,
                                                      StringRef terminatorName) {
  for (Region &region : op->getRegions()) {
    if (region.empty())
      continue;
    // Looks at the first block and no further. Regions with more than one block are rejected by
    // verifySingleBlock(), not here.
    Block &block = region.front();
    if (block.empty())
      return op->emitOpError() << "expects a non-empty block";
    Operation &last = block.back();
    // Identity is compared by type id, so an unregistered op fails before its id is read, whatever
    // its name is.
    if (!last.isRegistered() || last.getName().getTypeID() != terminatorID) {
      InFlightDiagnostic diag = op->emitOpError()
                                << "expects regions to end with '" << terminatorName
                                << "', found '" << last.getName().getStringRef() << "'";
      diag.attachNote() << "in custom textual format, the absence of terminator implies '"
                        << terminatorName << "'";
      return diag;
    }
  }
  return success();
}

void OpTrait::impl::ensureRegionTerminator(
    Region &region, OpBuilder &builder, Location loc,
    function_ref<Operation *(OpBuilder &, Location)> buildTerminator) {
  if (region.empty())
    region.push_back(new Block());
  Block &block = region.back();
  // A block that already ends with another kind of terminator is left alone. Adding a second one
  // would leave the first in mid-block, which verifyIsTerminator() rejects.
  if (!block.empty() && block.back().mightHaveTrait<IsTerminator>())
    return;
  // Puts the caller's insertion point back on return, since the next line moves it into this
  // block.
  OpBuilder::InsertionGuard guard(builder);
  builder.setInsertionPointToEnd(&block);
  // The callback creates the op without linking it; insert() is what places it at the end of the
  // block.
  builder.insert(buildTerminator(builder, loc));
}

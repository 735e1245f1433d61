//===- value.cpp - SSA values and their use lists -------------------------===//

#include "vextal/ir/value.h"

#include "vextal/ir/block.h"
#include "vextal/ir/op_fold_result.h"
#include "vextal/ir/operation.h"
#include "vextal/ir/region.h"

using namespace vextal;

// Finds where a value comes from and redirects or clears its uses. The origin queries ask
// getDefiningOp first and, when it returns null, treat the value as a block argument. The
// replacing and dropping methods walk the use list headed in the value's storage, which changes
// under them as OpOperand::set and drop unlink slots.
Operation *Value::getDefiningOp() const {
  if (impl->isBlockArgument())
    return nullptr;
  return detail::getResultOwner(impl);
}

Location Value::getLoc() const {
  if (Operation *op = getDefiningOp())
    return op->getLoc();
  return BlockArgument(*this).getLoc();
}

Block *Value::getParentBlock() const {
  if (Operation *op = getDefiningOp())
    return op->getBlock();
  return BlockArgument(*this).getOwner();
}

Region *Value::getParentRegion() const {
  if (Operation *op = getDefiningOp())
    return op->getParentRegion();
  return BlockArgument(*this).getOwner()->getParent();
}

void Value::replaceAllUsesWith(Value newValue) const {
  // Needed for termination: set returns early when the value is unchanged, so the head would never
  // leave the list and the loop below would spin.
  if (newValue == *this)
    return;
  while (OpOperand *use = impl->getFirstUse())
    use->set(newValue);
}

void Value::replaceUsesWithIf(Value newValue, function_ref<bool(OpOperand &)> shouldReplace) const {
  if (newValue == *this)
    return;
  for (OpOperand *use = impl->getFirstUse(); use;) {
    // Read before set, which relinks the slot into newValue's list; following its link afterwards
    // would walk the wrong list.
    OpOperand *next = use->getNextOperandUsingThisValue();
    if (shouldReplace(*use))
      use->set(newValue);
    use = next;
  }
}

void Value::replaceAllUsesExcept(Value newValue, Operation *exceptedUser) const {
  replaceUsesWithIf(newValue, [&](OpOperand &use) { return use.getOwner() != exceptedUser; });
}

void Value::dropAllUses() const {
  while (OpOperand *use = impl->getFirstUse())
    use->drop();
}

void Value::print(raw_ostream &os) const {
  if (!impl) {
    os << "<<null value>>";
    return;
  }
  if (Operation *op = getDefiningOp())
    os << "<result #" << OpResult(*this).getResultNumber() << " of '"
       << op->getName().getStringRef() << "'";
  else
    os << "<block argument #" << BlockArgument(*this).getArgNumber();
  os << " : " << getType() << ">";
}

void OpFoldResult::print(raw_ostream &os) const {
  if (Attribute attr = getAttribute())
    os << attr;
  else if (Value value = getValue())
    os << value;
  else
    os << "<<null>>";
}

//===- test_ops.cpp - The hand-written test dialect -----------------------===//

#include "test_ops.h"

using namespace vextal;

namespace tops {

// Backs the hand-written ops of the test dialect: registers them, folds the add, and moves the
// segmented op's attributes in and out of its properties. By dictionary or by name, the same tag
// and segment sizes are read and written, and the operand groups are then found by adding up those
// sizes. The log returned here is shared by whatever runs on the calling thread and keeps growing,
// so a test clears it before the run it wants to look at.
std::vector<std::string> &verifyLog() {
  // Per thread: the ops of a large block are verified on several threads.
  thread_local std::vector<std::string> log;
  return log;
}

TestOpsDialect::TestOpsDialect(VextalContext *ctx)
    : Dialect(getDialectNamespace(), ctx, TypeID::get<TestOpsDialect>()) {
  addOperations<ConstOp, AddOp, InPlaceOp, NoFoldOp, SegOp, RegionOp, IsolatedOp, YieldOp,
                OrderedOp>();
  declarePromisedInterfaces<CountOpInterface, AddOp, SegOp>();
}

Operation *TestOpsDialect::materializeConstant(OpBuilder &builder, Attribute value, Type,
                                               Location loc) {
  // The requested type goes unused: the constant is built from the attribute alone. An attribute
  // that is not an integer gives null, so no op is made.
  if (auto intAttr = dyn_cast<IntegerAttr>(value))
    return ConstOp::create(builder, loc, intAttr);
  return nullptr;
}

OpFoldResult AddOp::fold(FoldAdaptor adaptor) {
  auto lhs = dyn_cast_or_null<IntegerAttr>(adaptor.getOperands()[0]);
  auto rhs = dyn_cast_or_null<IntegerAttr>(adaptor.getOperands()[1]);
  if (lhs && rhs)
    return IntegerAttr::get(getType(), lhs.getInt() + rhs.getInt());
  // Folds x + 0 to x itself, but 0 + x stays as it is unless x is constant too. Two constants were
  // handled above, so 3 + 0 gives the attribute 3.
  if (rhs && rhs.getInt() == 0)
    return getOperation()->getOperand(0);
  return {};
}

LogicalResult SegOp::setPropertiesFromAttr(Properties &props, Attribute attr,
                                           EmitErrorFn emitError) {
  auto dict = dyn_cast_or_null<DictionaryAttr>(attr);
  if (!dict) {
    if (emitError)
      emitError() << "expected DictionaryAttr to set properties";
    return failure();
  }
  if (Attribute tag = dict.get("tag"))
    props.tag = tag;
  if (Attribute sizes = dict.get("operandSegmentSizes")) {
    // The length is checked before the first element is copied, so a rejected array leaves the
    // sizes as they were.
    auto array = dyn_cast<DenseI32ArrayAttr>(sizes);
    if (!array || array.size() != props.operandSegmentSizes.size()) {
      if (emitError)
        emitError() << "bad operandSegmentSizes " << sizes;
      return failure();
    }
    for (size_t i = 0; i != array.size(); ++i)
      props.operandSegmentSizes[i] = array[i];
  }
  return success();
}

Attribute SegOp::getPropertiesAsAttr(VextalContext *ctx, const Properties &props) {
  NamedAttrList attrs;
  populateInherentAttrs(ctx, props, attrs);
  return attrs.getDictionary(ctx);
}

hash_code SegOp::computePropertiesHash(const Properties &props) {
  return hash_combine(props.tag, hash_combine_range(props.operandSegmentSizes.begin(),
                                                    props.operandSegmentSizes.end()));
}

std::optional<Attribute> SegOp::getInherentAttr(VextalContext *ctx, const Properties &props,
                                                StringRef name) {
  // A known name gives a filled optional even when no tag is set; it then holds a null attribute.
  // An empty optional means the name is not inherent.
  if (name == "tag")
    return props.tag;
  if (name == "operandSegmentSizes")
    return DenseI32ArrayAttr::get(ctx, props.operandSegmentSizes);
  return std::nullopt;
}

void SegOp::setInherentAttr(Properties &props, StringRef name, Attribute value) {
  if (name == "tag") {
    props.tag = value;
    return;
  }
  if (name == "operandSegmentSizes")
    if (auto array = dyn_cast_or_null<DenseI32ArrayAttr>(value))
      if (array.size() == props.operandSegmentSizes.size())
        for (size_t i = 0; i != array.size(); ++i)
          props.operandSegmentSizes[i] = array[i];
}

void SegOp::populateInherentAttrs(VextalContext *ctx, const Properties &props,
                                  NamedAttrList &attrs) {
  if (props.tag)
    attrs.append("tag", props.tag);
  attrs.append("operandSegmentSizes", DenseI32ArrayAttr::get(ctx, props.operandSegmentSizes));
}

std::pair<unsigned, unsigned> SegOp::getODSOperandIndexAndLength(unsigned group) {
  // With sizes {1, 2, 0, 3}, group 3 starts at 1 + 2 + 0 = 3 and has length 3. The group number
  // must be below the number of sizes.
  auto &sizes = getProperties().operandSegmentSizes;
  unsigned start = 0;
  for (unsigned i = 0; i != group; ++i)
    start += static_cast<unsigned>(sizes[i]);
  return {start, static_cast<unsigned>(sizes[group])};
}

MutableOperandRange SegOp::getGroupMutable(unsigned group) {
  auto [start, length] = getODSOperandIndexAndLength(group);
  auto sizes = DenseI32ArrayAttr::get(getContext(), getProperties().operandSegmentSizes);
  NamedAttribute segments(StringAttr::get(getContext(), "operandSegmentSizes"), sizes);
  return MutableOperandRange(getOperation(), start, length, {{group, segments}});
}

} // namespace tops

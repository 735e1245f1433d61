//===- utils_test_support.h - Context, ops and printers for utils tests ---===//
//
// A small "utest" dialect with the three kinds of op the constant helpers
// must tell apart: a constant-like op with a folder, a constant-like op
// without one (read through its "value" attribute), and a plain op that
// merely carries a "value" attribute.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_UNITTESTS_UTILS_UTILS_TEST_SUPPORT_H
#define VEXTAL_UNITTESTS_UTILS_UTILS_TEST_SUPPORT_H

#include "vextal/ir/block.h"
#include "vextal/ir/builder.h"
#include "vextal/ir/context.h"
#include "vextal/ir/dialect.h"
#include "vextal/ir/op_builder.h"
#include "vextal/ir/op_definition.h"
#include "vextal/ir/op_traits.h"
#include "vextal/ir/operation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vextal::utils_test {

constexpr int64_t kDyn = ShapedType::kDynamic;

/// Folds to its "payload" attribute, so a test can tell folding from
/// reading "value".
class FoldingConstantOp : public Op<FoldingConstantOp, OpTrait::ZeroRegions, OpTrait::OneResult,
                                    OpTrait::ZeroOperands, OpTrait::ConstantLike> {
public:
  using Op::Op;
  static StringRef getOperationName() { return "utest.folding_constant"; }
  struct FoldAdaptor {
    FoldAdaptor(ArrayRef<Attribute>, FoldingConstantOp) {}
  };
  OpFoldResult fold(FoldAdaptor) { return getOperation()->getAttr("payload"); }
};

/// Constant-like without a folder.
class PlainConstantOp : public Op<PlainConstantOp, OpTrait::ZeroRegions, OpTrait::OneResult,
                                  OpTrait::ZeroOperands, OpTrait::ConstantLike> {
public:
  using Op::Op;
  static StringRef getOperationName() { return "utest.plain_constant"; }
};

/// Not constant-like, although it has a "value" attribute.
class OpaqueOp : public Op<OpaqueOp, OpTrait::ZeroRegions, OpTrait::OneResult> {
public:
  using Op::Op;
  static StringRef getOperationName() { return "utest.opaque"; }
};

class UtestDialect : public Dialect {
public:
  explicit UtestDialect(VextalContext *ctx) : Dialect("utest", ctx, TypeID::get<UtestDialect>()) {
    addOperations<FoldingConstantOp, PlainConstantOp, OpaqueOp>();
  }
  static StringRef getDialectNamespace() { return "utest"; }
};

/// A context with the utest dialect and a block to put ops in.
class UtilsTest : public ::testing::Test {
protected:
  UtilsTest() : builder(&ctx) {
    ctx.getOrLoadDialect<UtestDialect>();
    builder.setInsertionPointToEnd(&block);
  }

  Type index() { return builder.getIndexType(); }
  IntegerAttr indexAttr(int64_t v) { return builder.getIndexAttr(v); }
  Location loc() { return builder.getUnknownLoc(); }

  /// A value that is not a constant.
  Value arg() { return block.addArgument(index(), loc()); }

  Value makeOp(StringRef name, ArrayRef<NamedAttribute> attrs) {
    Operation *op = builder.create(loc(), name, {}, {index()}, attrs);
    return op->getResult(0);
  }
  Value foldingConstant(Attribute payload, Attribute value = {}) {
    SmallVector<NamedAttribute> attrs;
    if (payload)
      attrs.push_back(builder.getNamedAttr("payload", payload));
    if (value)
      attrs.push_back(builder.getNamedAttr("value", value));
    return makeOp("utest.folding_constant", attrs);
  }
  Value plainConstant(Attribute value) {
    return makeOp("utest.plain_constant", {builder.getNamedAttr("value", value)});
  }
  Value opaque(Attribute value) {
    return makeOp("utest.opaque", {builder.getNamedAttr("value", value)});
  }
  /// An index constant value.
  Value constant(int64_t v) { return plainConstant(indexAttr(v)); }

  VextalContext ctx;
  OpBuilder builder;
  // Declared after the context, so its ops die first.
  Block block;
};

/// Renders a mixed list: an integer attribute as its value, a value as
/// "%<position in `values`>" (or "%?" when not listed), null as "null",
/// anything else as "attr".
inline std::string describe(ArrayRef<OpFoldResult> ofrs, ArrayRef<Value> values = {}) {
  std::string out;
  for (size_t i = 0; i < ofrs.size(); ++i) {
    if (i)
      out += ",";
    OpFoldResult ofr = ofrs[i];
    if (ofr.isNull()) {
      out += "null";
    } else if (ofr.isValue()) {
      auto it = std::find(values.begin(), values.end(), ofr.getValue());
      out += it == values.end() ? "%?" : "%" + std::to_string(it - values.begin());
    } else if (auto intAttr = dyn_cast<IntegerAttr>(ofr.getAttribute())) {
      out += std::to_string(intAttr.getInt());
    } else {
      out += "attr";
    }
  }
  return out;
}

/// Sorted positions of a set, for comparisons.
template <typename SetT> std::vector<unsigned> sorted(const SetT &set) {
  std::vector<unsigned> out(set.begin(), set.end());
  std::sort(out.begin(), out.end());
  return out;
}

} // namespace vextal::utils_test

#endif // VEXTAL_UNITTESTS_UTILS_UTILS_TEST_SUPPORT_H

//===- value_bounds_test.cpp - The constraint set through its C++ API -----===//

#include "vextal/analysis/value_bounds_constraint_set.h"
#include "vextal/analysis/value_bounds_models.h"
#include "vextal/asm/parser.h"
#include "vextal/dialects/affine/affine_dialect.h"
#include "vextal/dialects/affine/affine_map.h"
#include "vextal/dialects/arith/arith_dialect.h"
#include "vextal/dialects/builtin/builtin_dialect.h"
#include "vextal/dialects/func/func_dialect.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/context.h"
#include "vextal/ir/dialect_registry.h"
#include "vextal/ir/walk.h"

#include <gtest/gtest.h>

#include <string>

using namespace vextal;

namespace {

using BoundType = ValueBoundsConstraintSet::BoundType;

// Parses small functions, asks ValueBoundsConstraintSet for bounds on one index value, and
// compares the answer with a known number or affine map. Tests call parse() first, since
// argument() and tagged() walk the module it leaves in the fixture. Constraints come either from a
// test's own calls to bound(), or from the interface models the constructor registers for the
// arith and affine ops.
class ValueBoundsTest : public ::testing::Test {
protected:
  // The models join the dialects in the registry before the context receives it, so both are in
  // place when the dialects load.
  ValueBoundsTest() {
    DialectRegistry registry;
    registry
        .insert<BuiltinDialect, func::FuncDialect, arith::ArithDialect, affine::AffineDialect>();
    registerArithValueBoundsOpInterfaceExternalModels(registry);
    registerAffineValueBoundsOpInterfaceExternalModels(registry);
    context.appendDialectRegistry(registry);
    context.loadAllAvailableDialects();
  }
  // ASSERT_TRUE can only return from a void function, so the module goes into a member instead of
  // being returned. It ends parse() alone, not the calling test.
  void parse(StringRef text) {
    module = parseSourceString(text, ParserConfig(&context));
    ASSERT_TRUE(module);
  }
  /// The result of the op carrying attribute `tag`.
  Value tagged(StringRef tag) {
    // The walk does not stop at a match, so with duplicate tags the last one visited wins. Ops
    // with no result or several are passed over.
    Value found;
    module->walk([&](Operation *op) {
      if (op->hasAttr(tag) && op->getNumResults() == 1)
        found = op->getResult(0);
    });
    EXPECT_TRUE(found) << tag.str();
    return found;
  }
  // Takes argument `i` of the entry block of a func.func that has a body; the enclosing module op
  // has a region too, hence the name check. Yields a null Value when no function matches.
  Value argument(unsigned i) {
    Value found;
    module->walk([&](Operation *op) {
      if (op->getNumRegions() && !op->getRegion(0).empty() &&
          op->getName().getStringRef() == "func.func")
        found = op->getRegion(0).front().getArgument(i);
    });
    return found;
  }

  // Declared before `module` so that it is destroyed after it: the operations live in this
  // context.
  VextalContext context;
  OwningOpRef<Operation *> module;
};

// States one constraint by hand per row and reads back both constant bounds. Over integers a
// strict comparison moves by one: `> 3` gives a lower bound of 4, `< 3` an upper bound of 2.
TEST_F(ValueBoundsTest, BuilderComparisonsAreInclusive) {
  parse(R"(
    func.func @f(%a: index) {
      func.return
    }
  )");
  Value a = argument(0);
  struct Case {
    const char *name;
    void (*add)(ValueBoundsConstraintSet &, Value);
    // An empty optional means the query for that side must fail, so a bound that appears on the
    // unconstrained side is an error too.
    std::optional<int64_t> lb, ub;
  };
  const Case cases[] = {
      {">= 3", [](ValueBoundsConstraintSet &c, Value v) { c.bound(v) >= int64_t(3); }, 3, {}},
      {"> 3", [](ValueBoundsConstraintSet &c, Value v) { c.bound(v) > int64_t(3); }, 4, {}},
      {"<= 3", [](ValueBoundsConstraintSet &c, Value v) { c.bound(v) <= int64_t(3); }, {}, 3},
      {"< 3", [](ValueBoundsConstraintSet &c, Value v) { c.bound(v) < int64_t(3); }, {}, 2},
      {"== 3", [](ValueBoundsConstraintSet &c, Value v) { c.bound(v) == int64_t(3); }, 3, 3},
      // An i64 attribute is as good as an index one.
      {"== i64 attr",
       [](ValueBoundsConstraintSet &c, Value v) {
         c.bound(v) == OpFoldResult(IntegerAttr::get(IntegerType::get(c.getContext(), 64), 5));
       },
       5, 5},
      {"== expr",
       [](ValueBoundsConstraintSet &c, Value v) {
         // The constant 2 becomes an expression and is scaled by 3, so both bounds are 6.
         c.bound(v) ==
             c.getExpr(OpFoldResult(IntegerAttr::get(IndexType::get(c.getContext()), 2))) * 3;
       },
       6, 6},
  };
  for (const Case &c : cases) {
    // A new set for each row keeps one row's constraint from tightening the next.
    ValueBoundsConstraintSet cstr(&context);
    c.add(cstr, a);
    ASSERT_TRUE(cstr.populate(a, std::nullopt)) << c.name;
    FailureOr<int64_t> lb = cstr.getConstantBound(BoundType::LB, a);
    FailureOr<int64_t> ub = cstr.getConstantBound(BoundType::UB, a);
    // A failed query maps to nullopt, which lets one comparison cover both a missing bound and a
    // wrong number.
    EXPECT_EQ(succeeded(lb) ? std::optional<int64_t>(*lb) : std::nullopt, c.lb) << c.name;
    EXPECT_EQ(succeeded(ub) ? std::optional<int64_t>(*ub) : std::nullopt, c.ub) << c.name;
  }
  // Queries build their own set: an argument alone has no bound.
  EXPECT_TRUE(failed(ValueBoundsConstraintSet::computeConstantBound(BoundType::LB, a)));
}

// Builds 40 additions of 1 on top of %a, then a tagged one. %s0 is %a + 1, %s39 is %a + 40, and %r
// is %a + 41.
TEST_F(ValueBoundsTest, ChainLongerThanTheLimitFails) {
  std::string text = "func.func @f(%a: index) {\n  %c1 = arith.constant 1 : index\n";
  std::string last = "%a";
  for (int i = 0; i < 40; ++i) {
    text += "  %s" + std::to_string(i) + " = arith.addi " + last + ", %c1 : index\n";
    last = "%s" + std::to_string(i);
  }
  text += "  %r = arith.addi " + last + ", %c1 {result} : index\n  func.return\n}\n";
  parse(text);
  Value r = tagged("result");
  ValueBoundsConstraintSet::Limits small;
  // Eight columns cannot hold the 41 chained sums, so the first query must fail. The second
  // differs only in using the default limits.
  small.maxColumns = 8;
  // Block arguments have no defining op, so the traversal goes through the additions and constants
  // and ends at %a.
  auto stopAtArgs = [](Value v, std::optional<int64_t>, ValueBoundsConstraintSet &) {
    return !v.getDefiningOp();
  };
  AffineMap map;
  ValueBoundsConstraintSet::ValueDimList operands;
  EXPECT_TRUE(failed(ValueBoundsConstraintSet::computeBound(map, operands, BoundType::EQ, r,
                                                            std::nullopt, stopAtArgs, small)));
  ASSERT_TRUE(succeeded(ValueBoundsConstraintSet::computeBound(map, operands, BoundType::EQ, r,
                                                               std::nullopt, stopAtArgs)));
  ASSERT_EQ(operands.size(), 1u);
  EXPECT_EQ(operands[0].first, argument(0));
  std::string printed;
  raw_string_ostream os(printed);
  map.print(os);
  os.flush();
  // One symbol and no dimensions: the steps of 1 have folded into 41, and %c1 is not left as an
  // operand.
  EXPECT_EQ(printed, "()[s0] -> (s0 + 41)");
}

// The condition accepts any value, so if it were asked about %s, the bound would be %s in terms of
// itself. The expected operand is %a, one step further back.
TEST_F(ValueBoundsTest, StopConditionIsNotAskedAboutTheTarget) {
  parse(R"(
    func.func @f(%a: index) {
      %c2 = arith.constant 2 : index
      %s = arith.addi %a, %c2 {result} : index
      func.return
    }
  )");
  auto stopEverything = [](Value, std::optional<int64_t>, ValueBoundsConstraintSet &) {
    return true;
  };
  AffineMap map;
  ValueBoundsConstraintSet::ValueDimList operands;
  ASSERT_TRUE(succeeded(ValueBoundsConstraintSet::computeBound(
      map, operands, BoundType::UB, tagged("result"), std::nullopt, stopEverything)));
  // %c2 also meets the stop condition, yet it must not show up as a second operand.
  ASSERT_EQ(operands.size(), 1u);
  EXPECT_EQ(operands[0].first, argument(0));
  // No value at all, and a dimension on an index value, fail.
  EXPECT_TRUE(failed(ValueBoundsConstraintSet::computeConstantBound(BoundType::EQ, Value())));
  EXPECT_TRUE(
      failed(ValueBoundsConstraintSet::computeConstantBound(BoundType::EQ, tagged("result"), 0)));
  FailureOr<bool> same = ValueBoundsConstraintSet::areEqual(OpFoldResult(tagged("result")),
                                                            OpFoldResult(tagged("result")));
  // Success only says that the comparison was decided; the answer itself is the bool inside, read
  // once success is established.
  ASSERT_TRUE(succeeded(same));
  EXPECT_TRUE(*same);
}

} // namespace

//===- pad_test.cpp - tensor.pad: inference, accessors, fold, builders ----===//

#include "tensor/tensor_ops.h"
#include "unittests/tensor/tensor_test_fixture.h"
#include "vextal/dialects/arith/arith_ops.h"
#include "vextal/ir/block.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/verifier.h"
#include "vextal/support/raw_ostream.h"
#include "vextal/utils/static_value_utils.h"

#include <limits>

#include <string>
#include <vector>

namespace vextal::tensor {
namespace {

// Checks tensor.pad method by method: type inference, amount accessors, padding value, fold,
// builders, shape reification and property hooks. Most tests parse a module into the fixture's
// `module` member, which owns the IR, and then fetch pads by position with pad(nth). Four tests
// share this text, so adding, removing or reordering its pads shifts the numbers they use. The
// pads differ in where their data comes from: %a has an unknown operand, %b has constant operands
// and a constant in its body, %c pads by nothing, and %d computes its value from the position.
constexpr StringRef kPads = R"(
func.func @f(%t: tensor<4x?xf32>, %x: index, %v: f32, %w: tensor<4xi32>) {
  %c0 = arith.constant 0 : index
  %c3 = arith.constant 3 : index
  %a = tensor.pad %t low[2, %x] high[0, 0] {
  ^bb0(%i: index, %j: index):
    tensor.yield %v : f32
  } : tensor<4x?xf32> to tensor<6x?xf32>
  %b = tensor.pad %t low[0, %c0] high[%c3, 0] {
  ^bb0(%i: index, %j: index):
    %k = arith.constant 1.0 : f32
    tensor.yield %k : f32
  } : tensor<4x?xf32> to tensor<?x?xf32>
  %c = tensor.pad %t low[0, 0] high[0, 0] {
  ^bb0(%i: index, %j: index):
    tensor.yield %v : f32
  } : tensor<4x?xf32> to tensor<4x?xf32>
  %d = tensor.pad %w low[1] high[0] {
  ^bb0(%i: index):
    %s = arith.index_cast %i : index to i32
    tensor.yield %s : i32
  } : tensor<4xi32> to tensor<5xi32>
  func.return
}
)";

class PadTest : public TensorTest {
protected:
  // Counts from 0 in walk order. The short circuit stops the countdown once a pad is found, so the
  // unsigned counter's wrap past 0 cannot select a second one. With too few pads the result is a
  // null op.
  PadOp pad(unsigned nth) {
    PadOp found;
    module->walk([&](PadOp op) {
      if (!found && nth-- == 0)
        found = op;
    });
    return found;
  }
  // The same number as i64 and as index gives two unequal attributes. MixedAmounts relies on this
  // to tell a static entry from a constant operand.
  Attribute i64(int64_t value) { return IntegerAttr::get(IntegerType::get(&context, 64), value); }
  Attribute idx(int64_t value) { return IntegerAttr::get(index(), value); }

  // Must be set before pad() is called; the ops pad() returns live only as long as this module
  // does.
  OwningOpRef<Operation *> module;
  OpBuilder builder{&context};
};

// One call of inferResultType: kDyn marks an unknown extent or amount, and an empty resultShape
// means that no shape is given.
struct PadInferCase {
  std::vector<int64_t> source, low, high, resultShape;
  std::vector<int64_t> expected; // empty: no type
};

// The first case adds 1 + 4 + 2 = 7 and leaves the dynamic extent open. In the case with a result
// shape of {9, 5}, the computed 7 wins over 9, and only the open extent takes its 5. The last case
// has a dynamic source, yet its two amounts alone overflow, so it too gives no type.
TEST_F(PadTest, InferResultType) {
  const int64_t max = std::numeric_limits<int64_t>::max();
  const PadInferCase cases[] = {
      {{4, kDyn}, {1, 0}, {2, 0}, {}, {7, kDyn}},
      // A negative amount counts with its sign.
      {{4}, {-1}, {0}, {}, {3}},
      {{4}, {kDyn}, {1}, {}, {kDyn}},
      // A given result shape fills what the static data leaves open.
      {{4, kDyn}, {1, 0}, {2, 0}, {9, 5}, {7, 5}},
      {{}, {}, {}, {}, {}},
      // Wrong lengths, a negative extent, a sum beyond 64 bits: no type.
      {{4, 4}, {0}, {0, 0}, {}, {}},
      {{4}, {0}, {0}, {1, 1}, {}},
      {{4}, {-10}, {0}, {}, {}},
      {{4}, {max}, {1}, {}, {}},
      {{kDyn}, {max}, {1}, {}, {}},
  };
  for (const PadInferCase &c : cases) {
    // The source carries an encoding in every case, so the comparison below also shows that the
    // inferred type drops it.
    RankedTensorType type = PadOp::inferResultType(
        ranked(c.source, StringAttr::get(&context, "enc")), c.low, c.high, c.resultShape);
    // An empty expected list is ambiguous: it stands for no type, but it is also the correct shape
    // at rank 0. The source's rank decides which is meant.
    bool rankZero = c.source.empty();
    if (c.expected.empty() && !rankZero) {
      EXPECT_FALSE(type);
      continue;
    }
    ASSERT_TRUE(type);
    EXPECT_EQ(type, ranked(c.expected)); // no encoding
  }
}

TEST_F(PadTest, MixedAmounts) {
  module = parse(kPads);
  ASSERT_TRUE(module);
  PadOp a = pad(0), b = pad(1);
  // The low operands hold only the dynamic amounts, so operand 0 belongs to dimension 1 here;
  // dimension 0 has the static 2.
  Value x = a.getLow()[0];
  // Static entries are i64 attributes; a constant operand gives its own
  // (index) attribute; any other operand stays a value.
  EXPECT_EQ(a.getMixedLowPad(), (SmallVector<OpFoldResult>{i64(2), x}));
  EXPECT_EQ(a.getMixedHighPad(), (SmallVector<OpFoldResult>{i64(0), i64(0)}));
  EXPECT_EQ(b.getMixedLowPad(), (SmallVector<OpFoldResult>{i64(0), idx(0)}));
  EXPECT_EQ(b.getMixedHighPad(), (SmallVector<OpFoldResult>{idx(3), i64(0)}));

  // A dimension counts as padded unless both its amounts are known to be zero. The unknown %x
  // therefore marks dimension 1 of %a, while the constant operand %c0 leaves dimension 1 of %b
  // unmarked.
  SmallBitVector paddedA = a.getPaddedDims();
  ASSERT_EQ(paddedA.size(), 2u);
  EXPECT_TRUE(paddedA.test(0));
  EXPECT_TRUE(paddedA.test(1));
  SmallBitVector paddedB = b.getPaddedDims();
  EXPECT_TRUE(paddedB.test(0));
  EXPECT_FALSE(paddedB.test(1));
  EXPECT_FALSE(pad(2).getPaddedDims().any());

  EXPECT_FALSE(a.hasZeroLowPad());
  EXPECT_TRUE(a.hasZeroHighPad());
  EXPECT_TRUE(b.hasZeroLowPad()); // through the constant operand
  EXPECT_FALSE(b.hasZeroHighPad());
}

TEST_F(PadTest, ConstantPaddingValue) {
  module = parse(kPads);
  ASSERT_TRUE(module);
  Value v = find(module.get(), "func.func")->getRegion(0).front().getArgument(2);
  // Defined outside, or a constant inside; computed in the body: none.
  EXPECT_EQ(pad(0).getConstantPaddingValue(), v);
  Value inside = pad(1).getConstantPaddingValue();
  ASSERT_TRUE(inside);
  EXPECT_TRUE(inside.getDefiningOp<arith::ConstantOp>());
  // This body yields an index_cast of its block argument, so the value differs from one position
  // to the next.
  EXPECT_FALSE(pad(3).getConstantPaddingValue());

  // A block argument of the body is no constant either.
  OwningOpRef<Operation *> other = parse(R"(
func.func @g(%t: tensor<4xindex>) {
  %p = tensor.pad %t low[1] high[1] {
  ^bb0(%i: index):
    tensor.yield %i : index
  } : tensor<4xindex> to tensor<6xindex>
  func.return
}
)");
  ASSERT_TRUE(other);
  PadOp position;
  other->walk([&](PadOp op) { position = op; });
  EXPECT_FALSE(position.getConstantPaddingValue());
}

// The last pad shows why equal types are not enough to fold: -1 + 4 + 1 = 4 keeps the extent, but
// drops the first element and appends a padding value.
TEST_F(PadTest, FoldOnlyPadsByNothing) {
  module = parse(R"(
func.func @f(%t: tensor<4xf32>, %d: tensor<?xf32>, %e: tensor<4xf32, "enc">, %v: f32) {
  %a = tensor.pad %t low[0] high[0] {
  ^bb0(%i: index):
    tensor.yield %v : f32
  } : tensor<4xf32> to tensor<4xf32>
  %b = tensor.pad %t nofold low[0] high[0] {
  ^bb0(%i: index):
    tensor.yield %v : f32
  } : tensor<4xf32> to tensor<4xf32>
  %c = tensor.pad %d low[0] high[0] {
  ^bb0(%i: index):
    tensor.yield %v : f32
  } : tensor<?xf32> to tensor<?xf32>
  %e2 = tensor.pad %e low[0] high[0] {
  ^bb0(%i: index):
    tensor.yield %v : f32
  } : tensor<4xf32, "enc"> to tensor<4xf32>
  %n = tensor.pad %t low[-1] high[1] {
  ^bb0(%i: index):
    tensor.yield %v : f32
  } : tensor<4xf32> to tensor<4xf32>
  func.return
}
)");
  ASSERT_TRUE(module);
  // Calls the hook directly with no constant operand attributes, so the result depends on the op
  // alone. A null result means that it did not fold.
  auto fold = [](PadOp op) { return op.fold(PadOp::FoldAdaptor(ArrayRef<Attribute>{}, op)); };
  EXPECT_EQ(fold(pad(0)), OpFoldResult(pad(0).getSource()));
  // "nofold", a dynamic result, another encoding, a pad by -1 and 1.
  for (unsigned keep : {1u, 2u, 3u, 4u})
    EXPECT_FALSE(fold(pad(keep))) << "pad " << keep;
}

TEST_F(PadTest, Builders) {
  module = parse("func.func @f(%t: tensor<4x?xf32, \"enc\">, %x: index, %v: f32) { func.return }");
  ASSERT_TRUE(module);
  Block *body = &find(module.get(), "func.func")->getRegion(0).front();
  // The body holds only its terminator, so this point is before it, and whatever the builder
  // creates lines up in front of it in order.
  builder.setInsertionPointToStart(body);
  Value t = body->getArgument(0), x = body->getArgument(1), v = body->getArgument(2);
  Operation *terminator = &body->back();

  // 1: static lists and operands; a null type is inferred without encoding.
  NamedAttribute keep = builder.getNamedAttr("keep", builder.getUnitAttr());
  // The single kDyn in the low list is matched by the single low operand x; the high list is fully
  // static and takes none. Dimension 0 becomes 1 + 4 + 2 = 7.
  PadOp one =
      PadOp::create(builder, loc(), Type(), t, ArrayRef<int64_t>{1, kDyn}, ArrayRef<int64_t>{2, 0},
                    ValueRange{x}, ValueRange{}, true, ArrayRef<NamedAttribute>{keep});
  EXPECT_EQ(one.getType(), ranked({7, kDyn}));
  EXPECT_TRUE(one.getNofold());
  EXPECT_TRUE(one->getAttr("keep"));
  // The segments count the source, the low operands and the high operands, in that order.
  EXPECT_EQ(ArrayRef<int32_t>(one.getProperties().operandSegmentSizes),
            ArrayRef<int32_t>({1, 1, 0}));
  EXPECT_EQ(one->getNumRegions(), 1u);
  // This builder makes the region but no block, so the caller has to add the body that yields the
  // padding value.
  EXPECT_TRUE(one.getRegion().empty());

  // 2: every amount an operand.
  PadOp two = PadOp::create(builder, loc(), Type(), t, ValueRange{x, x}, ValueRange{x, x});
  EXPECT_EQ(two.getStaticLow(), ArrayRef<int64_t>({kDyn, kDyn}));
  EXPECT_EQ(two.getType(), ranked({kDyn, kDyn}));
  EXPECT_FALSE(two.getNofold());

  // 3: mixed amounts; i64 and index attributes both give static entries, a
  // value stays dynamic even when it is a constant.
  Value c2 = arith::ConstantIndexOp::create(builder, loc(), 2).getResult();
  SmallVector<OpFoldResult> low = {i64(1), c2}, high = {idx(2), i64(0)};
  PadOp three = PadOp::create(builder, loc(), Type(), t, low, high);
  EXPECT_EQ(three.getStaticLow(), ArrayRef<int64_t>({1, kDyn}));
  EXPECT_EQ(three.getStaticHigh(), ArrayRef<int64_t>({2, 0}));
  EXPECT_EQ(three.getType(), ranked({7, kDyn}));

  // 4: with a body yielding the padding value; the insertion point is kept.
  PadOp four = PadOp::create(builder, loc(), Type(ranked({7, 9})), t, low, high, v);
  ASSERT_EQ(four.getRegion().getNumBlocks(), 1u);
  Block &padBody = four.getRegion().front();
  EXPECT_EQ(padBody.getNumArguments(), 2u);
  EXPECT_TRUE(isa<IndexType>(padBody.getArgument(1).getType()));
  EXPECT_EQ(four.getConstantPaddingValue(), v);
  EXPECT_EQ(builder.getInsertionBlock(), body);
  // Had the builder been left inside the pad's body, later ops would land there instead of before
  // the terminator.
  EXPECT_EQ(nextOp(four.getOperation()), terminator);
  // The given type may say more than the amounts prove: dimension 1 is dynamic in the source, so 9
  // contradicts nothing, while dimension 0 has to be 1 + 4 + 2 = 7.
  EXPECT_TRUE(succeeded(verify(four.getOperation())));

  // 7: the generated builder with lists and a flag.
  PadOp seven = PadOp::create(builder, loc(), Type(ranked({4, kDyn})), t, ValueRange{},
                              ValueRange{}, ArrayRef<int64_t>{0, 0}, ArrayRef<int64_t>{0, 0});
  EXPECT_FALSE(seven.getNofoldAttr());
  seven.setNofold(true);
  EXPECT_TRUE(seven.getNofold());
  // Clearing the flag removes the attribute instead of storing a false one.
  seven.setNofold(false);
  EXPECT_FALSE(seven.getNofoldAttr());
}

TEST_F(PadTest, ReifyResultShapes) {
  module = parse(kPads);
  ASSERT_TRUE(module);
  PadOp b = pad(1);
  // Reification may create ops for the dynamic extent. In front of the pad they can still use its
  // source and amounts, which are defined earlier.
  builder.setInsertionPoint(b.getOperation());
  // Lists already there, the first too short for the result, are replaced.
  ReifiedRankedShapedTypeDims shapes(3, SmallVector<OpFoldResult>{idx(9)});
  ASSERT_TRUE(succeeded(b.reifyResultShapes(builder, shapes)));
  // One list for each result: the pad has one result, so the three lists passed in shrink to one.
  ASSERT_EQ(shapes.size(), 1u);
  ASSERT_EQ(shapes[0].size(), 2u);
  // 0 + 4 + 3 folds; the dynamic source extent gives a value.
  EXPECT_EQ(getConstantIntValue(shapes[0][0]), 7);
  EXPECT_TRUE(shapes[0][1].getValue());

  DiagnosticCapture diagnostics(&context);
  auto reify = cast<ReifyRankedShapedTypeOpInterface>(b.getOperation());
  // The result has rank 2, so 2 is the first dimension out of range; likewise 1 is the first bad
  // result index below. Both report an error as well as failing.
  EXPECT_TRUE(failed(reify.reifyDimOfResult(builder, 0, 2)));
  EXPECT_TRUE(failed(reify.reifyShapeOfResult(builder, 1)));
  EXPECT_EQ(diagnostics.getMessages(),
            (std::vector<std::string>{"'tensor.pad' op invalid dimension",
                                      "'tensor.pad' op invalid result index"}));
}

TEST_F(PadTest, PropertiesHooks) {
  module = parse(kPads);
  ASSERT_TRUE(module);
  PadOp::Properties &props = pad(0).getProperties();
  // An unset nofold is left out of the dictionary, and the dynamic low amount appears as the raw
  // kDyn value, the smallest 64-bit integer.
  Attribute dict = PadOp::getPropertiesAsAttr(&context, props);
  std::string text;
  raw_string_ostream os(text);
  dict.print(os);
  os.flush();
  EXPECT_EQ(text, "{operandSegmentSizes = array<i32: 1, 1, 0>, static_high = array<i64: 0, 0>, "
                  "static_low = array<i64: 2, -9223372036854775808>}");

  // The older segment name is answered and set; other kinds are ignored.
  std::optional<Attribute> legacy =
      PadOp::getInherentAttr(&context, props, "operand_segment_sizes");
  ASSERT_TRUE(legacy);
  EXPECT_EQ(*legacy, DenseI32ArrayAttr::get(&context, ArrayRef<int32_t>{1, 1, 0}));
  // The edits below go to a copy because props belongs to the parsed op and is compared with the
  // converted properties later.
  PadOp::Properties copy = props;
  PadOp::setInherentAttr(copy, "operand_segment_sizes",
                         DenseI32ArrayAttr::get(&context, ArrayRef<int32_t>{1, 0, 1}));
  EXPECT_EQ(ArrayRef<int32_t>(copy.operandSegmentSizes), ArrayRef<int32_t>({1, 0, 1}));
  // An array of two entries does not fit the three segments, so the sizes set just before must
  // survive.
  PadOp::setInherentAttr(copy, "operandSegmentSizes",
                         DenseI32ArrayAttr::get(&context, ArrayRef<int32_t>{1, 0}));
  EXPECT_EQ(ArrayRef<int32_t>(copy.operandSegmentSizes), ArrayRef<int32_t>({1, 0, 1}));
  PadOp::setInherentAttr(copy, "nofold", i64(1));
  EXPECT_FALSE(copy.nofold);
  PadOp::setInherentAttr(copy, "static_low", i64(1));
  // The copy began with a list in static_low, so a null here means that an attribute of another
  // kind clears the field.
  EXPECT_FALSE(copy.static_low);

  DiagnosticCapture diagnostics(&context);
  // The qualified name is needed: within its own initializer, a plain emitError would name this
  // variable.
  auto emitError = [&]() { return vextal::emitError(loc()); };
  PadOp::Properties converted;
  EXPECT_TRUE(failed(PadOp::setPropertiesFromAttr(converted, i64(0), emitError)));
  EXPECT_TRUE(succeeded(PadOp::setPropertiesFromAttr(converted, dict, emitError)));
  // The trip through the dictionary must lose nothing, and equal properties must hash alike.
  EXPECT_TRUE(converted == props);
  EXPECT_EQ(PadOp::computePropertiesHash(converted), PadOp::computePropertiesHash(props));

  PadOp::Properties empty;
  // With both lists missing, static_high is reported first; once it is set, the next call gets as
  // far as static_low. The expected messages depend on that order.
  EXPECT_TRUE(failed(PadOpAdaptor(ValueRange{}, DictionaryAttr(), empty).verify(loc())));
  empty.static_high = DenseI64ArrayAttr::get(&context, ArrayRef<int64_t>{0});
  EXPECT_TRUE(failed(PadOpAdaptor(ValueRange{}, DictionaryAttr(), empty).verify(loc())));
  EXPECT_EQ(diagnostics.getMessages(),
            (std::vector<std::string>{"expected DictionaryAttr to set properties",
                                      "'tensor.pad' op requires attribute 'static_high'",
                                      "'tensor.pad' op requires attribute 'static_low'"}));
}

} // namespace
} // namespace vextal::tensor

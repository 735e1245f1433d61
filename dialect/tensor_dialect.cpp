//===- tensor_dialect.cpp - The tensor dialect ----------------------------===//

#include "tensor/tensor_dialect.h"

#include "dialect/fold_tensor_cast_producer.h"
#include "tensor/tensor_ops.h"
#include "vextal/dialects/affine/affine_dialect.h"
#include "vextal/dialects/arith/arith_dialect.h"
#include "vextal/dialects/arith/arith_ops.h"
#include "vextal/dialects/complex/complex_dialect.h"
#include "vextal/dialects/complex/complex_ops.h"
#include "vextal/interfaces/identity_only_interfaces.h"
#include "vextal/interfaces/reify_shape_interface.h"
#include "vextal/interfaces/value_bounds_op_interface.h"
#include "vextal/ir/dialect_interface.h"
#include "vextal/rewrite/pattern_set.h"

#include <memory>

namespace vextal::tensor {

namespace {
/// Every tensor op and every region may be inlined; the call-site question
/// keeps the conservative default.
class TensorInlinerInterface : public DialectInlinerInterface {
public:
  using DialectInlinerInterface::DialectInlinerInterface;

  // Declaring these two overloads hides the base class's others of the same name; the using
  // declaration at the end brings the call-site one back.
  bool isLegalToInline(Region * /*dest*/, Region * /*src*/, bool /*wouldBeCloned*/,
                       IRMapping & /*valueMapping*/) const override {
    return true;
  }
  bool isLegalToInline(Operation * /*op*/, Region * /*dest*/, bool /*wouldBeCloned*/,
                       IRMapping & /*valueMapping*/) const override {
    return true;
  }
  using DialectInlinerInterface::isLegalToInline;
};
} // namespace

// The dialects this one depends on are loaded first and initialize runs last, so operations and
// interfaces are registered after those loads.
TensorDialect::TensorDialect(VextalContext *context)
    : Dialect(getDialectNamespace(), context, TypeID::get<TensorDialect>()) {
  // A dialect that depends on "tensor" and is loading it from its own
  // constructor must not be constructed a second time.
  if (!context->isDialectLoading(affine::AffineDialect::getDialectNamespace()))
    context->getOrLoadDialect<affine::AffineDialect>();
  // materializeConstant creates arith constants, so this dialect has to be loaded by the time it
  // is called.
  if (!context->isDialectLoading(arith::ArithDialect::getDialectNamespace()))
    context->getOrLoadDialect<arith::ArithDialect>();
  // Needed for the same reason: complex constants are the fallback in materializeConstant.
  if (!context->isDialectLoading(complex::ComplexDialect::getDialectNamespace()))
    context->getOrLoadDialect<complex::ComplexDialect>();
  initialize();
}

TensorDialect::~TensorDialect() = default;

// registerOperations is generated with the ops (dialect/tensor_ops.cpp).

void TensorDialect::initialize() {
  registerOperations();
  // The dialect takes ownership of the inliner interface, which is constructed with a pointer back
  // to it.
  addInterface(std::make_unique<TensorInlinerInterface>(this));

  // Interfaces that other libraries implement for these ops.
  declarePromisedInterfaces<bufferization::BufferizableOpInterface, CastOp, CollapseShapeOp,
                            ConcatOp, DimOp, EmptyOp, ExpandShapeOp, ExtractSliceOp, ExtractOp,
                            FromElementsOp, GenerateOp, InsertOp, InsertSliceOp, PadOp,
                            ParallelInsertSliceOp, RankOp, ReshapeOp, SplatOp>();
  // In each of these calls the first template argument is the interface and the rest are the ops
  // it is promised for.
  declarePromisedInterfaces<transform::FindPayloadReplacementOpInterface, CollapseShapeOp,
                            ExpandShapeOp, ExtractSliceOp, InsertSliceOp, ReshapeOp>();
  // EmptyOp is absent because it defines reifyResultShapes itself, in empty_op.cpp; its value
  // bounds, in contrast, are promised below.
  declarePromisedInterfaces<ReifyRankedShapedTypeOpInterface, ExpandShapeOp, CollapseShapeOp,
                            PadOp>();
  declarePromisedInterfaces<RuntimeVerifiableOpInterface, CastOp, DimOp, ExtractOp, InsertOp,
                            ExtractSliceOp>();
  // These three ops are the ones that the insertion and extraction lists below name between them,
  // so keep the three lists in step.
  declarePromisedInterfaces<SubsetOpInterface, ExtractSliceOp, InsertSliceOp,
                            ParallelInsertSliceOp>();
  declarePromisedInterfaces<SubsetInsertionOpInterface, InsertSliceOp, ParallelInsertSliceOp>();
  declarePromisedInterfaces<SubsetExtractionOpInterface, ExtractSliceOp>();
  declarePromisedInterfaces<TilingInterface, PadOp>();
  declarePromisedInterfaces<ValueBoundsOpInterface, CastOp, DimOp, EmptyOp, ExtractSliceOp, PadOp,
                            RankOp>();
}

// The cast fold matches an interface rather than one op, so it is added for the dialect as a
// whole. Patterns tied to a single op come from that op's own hook, as in EmptyOp.
void TensorDialect::getCanonicalizationPatterns(RewritePatternSet &results) const {
  results.add<FoldTensorCastProducerOp>(getContext());
}

Operation *TensorDialect::materializeConstant(OpBuilder &builder, Attribute value, Type type,
                                              Location loc) {
  // Arith gets the first try, and a null result only means that it cannot express this value and
  // type.
  if (Operation *op = arith::ConstantOp::materialize(builder, value, type, loc))
    return op;
  // This test has to precede the cast to ArrayAttr, which requires the value to be an array
  // attribute, such as a pair of real and imaginary parts.
  if (complex::ConstantOp::isBuildableWith(value, type))
    return complex::ConstantOp::create(builder, loc, type, cast<ArrayAttr>(value));
  // Null tells the caller that neither dialect has a constant for this value and type.
  return nullptr;
}

} // namespace vextal::tensor

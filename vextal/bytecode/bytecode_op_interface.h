//===- bytecode_op_interface.h - Op properties in bytecode ------*- C++ -*-===//
//
// An op with a properties record implements BytecodeOpInterface to store the
// record field by field:
//   void writeProperties(DialectBytecodeWriter &writer);
//   static LogicalResult readProperties(DialectBytecodeReader &reader,
//                                       OperationState &state);
// tools/opgen generates both for every op with properties. The bytecode
// writer stores the record of an op without the interface as a dictionary
// attribute, and nothing for an op without properties.
//
// The helpers below are what the generated functions call for the operand
// segment sizes of segmented ops.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_BYTECODE_BYTECODE_OP_INTERFACE_H
#define VEXTAL_BYTECODE_BYTECODE_OP_INTERFACE_H

#include "vextal/bytecode/dialect_bytecode_reader.h"
#include "vextal/bytecode/dialect_bytecode_writer.h"
#include "vextal/bytecode/format.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/interface_support.h"
#include "vextal/ir/operation_state.h"
#include "vextal/support/imports.h"

#include <algorithm>

namespace vextal {

namespace detail {
struct BytecodeOpInterfaceTraits {
  struct Concept {
    void (*writeProperties)(const Concept *impl, Operation *op, DialectBytecodeWriter &writer);
    LogicalResult (*readProperties)(const Concept *impl, DialectBytecodeReader &reader,
                                    OperationState &state);
  };

  template <typename ConcreteOp> struct Model : Concept {
    Model() : Concept{writeProperties, readProperties} {}
    static void writeProperties(const Concept *, Operation *op, DialectBytecodeWriter &writer) {
      cast<ConcreteOp>(op).writeProperties(writer);
    }
    static LogicalResult readProperties(const Concept *, DialectBytecodeReader &reader,
                                        OperationState &state) {
      return ConcreteOp::readProperties(reader, state);
    }
  };

  /// External models define the same two functions, writeProperties taking
  /// the op first.
  template <typename ModelT, typename ConcreteOp> struct ExternalModel : Concept {
    ExternalModel() : Concept{writeProperties, readProperties} {}
    static void writeProperties(const Concept *impl, Operation *op, DialectBytecodeWriter &writer) {
      static_cast<const ModelT *>(impl)->writeProperties(op, writer);
    }
    static LogicalResult readProperties(const Concept *impl, DialectBytecodeReader &reader,
                                        OperationState &state) {
      return static_cast<const ModelT *>(impl)->readProperties(reader, state);
    }
  };
};
} // namespace detail

class BytecodeOpInterface
    : public OpInterface<BytecodeOpInterface, detail::BytecodeOpInterfaceTraits> {
public:
  using OpInterface::OpInterface;
  static StringRef getInterfaceName() { return "vextal::BytecodeOpInterface"; }

  void writeProperties(DialectBytecodeWriter &writer) {
    getImpl()->writeProperties(getImpl(), getOperation(), writer);
  }
  /// Reads properties into `state` through `model`, the op's model of this
  /// interface (OperationName::getInterface<BytecodeOpInterface>()).
  static LogicalResult readProperties(const Concept *model, DialectBytecodeReader &reader,
                                      OperationState &state) {
    return model->readProperties(model, reader, state);
  }
};

namespace detail {
/// Segment sizes before the sparse form: a dense i32 array attribute.
inline void writeLegacySegmentSizes(DialectBytecodeWriter &writer, VextalContext *ctx,
                                    ArrayRef<int32_t> sizes) {
  writer.writeAttribute(DenseI32ArrayAttr::get(ctx, sizes));
}

/// Reads the dense array form into the first entries of `sizes`; one longer
/// than `sizes` is refused, a shorter one leaves the rest unchanged.
inline LogicalResult readLegacySegmentSizes(DialectBytecodeReader &reader,
                                            MutableArrayRef<int32_t> sizes) {
  DenseI32ArrayAttr attr;
  if (failed(reader.readAttribute(attr)))
    return failure();
  ArrayRef<int32_t> values = attr.asArrayRef();
  if (values.size() > sizes.size())
    return reader.emitError("size mismatch for operand/result_segment_size");
  std::copy(values.begin(), values.end(), sizes.begin());
  return success();
}
} // namespace detail

} // namespace vextal

#endif // VEXTAL_BYTECODE_BYTECODE_OP_INTERFACE_H

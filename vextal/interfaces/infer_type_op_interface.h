//===- infer_type_op_interface.h - Ops that infer result types --*- C++ -*-===//
//
// An op with this interface computes its result types from its operands,
// attributes, properties and regions (`inferReturnTypes`, a static function
// of the op class). The generated inferring builders call it; the second
// verification phase checks that the op's actual result types are the ones
// it would infer.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_INTERFACES_INFER_TYPE_OP_INTERFACE_H
#define VEXTAL_INTERFACES_INFER_TYPE_OP_INTERFACE_H

#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/interface_support.h"
#include "vextal/ir/location.h"
#include "vextal/ir/operation_state.h"
#include "vextal/ir/value_range.h"
#include "vextal/support/imports.h"

#include <optional>

namespace vextal {

namespace detail {
/// Equal length and pairwise identical types.
bool areSameTypeLists(TypeRange lhs, TypeRange rhs);

/// Reports, at `location` when one is given, that the `inferred` types of
/// op `opName` differ from its `actual` ones, and fails.
LogicalResult reportIncompatibleReturnTypes(std::optional<Location> location, StringRef opName,
                                            TypeRange inferred, TypeRange actual);

/// Asks `op` to refine its own result types: fails (with the op's message)
/// when they are not the ones it infers.
LogicalResult verifyInferredResultTypes(Operation *op);

/// Ends the process: the op being built in `state` could not infer its
/// result types.
[[noreturn]] void reportFatalInferReturnTypesError(OperationState &state);

struct InferTypeOpInterfaceTraits {
  struct Concept {
    LogicalResult (*inferReturnTypes)(VextalContext *context, std::optional<Location> location,
                                      ValueRange operands, DictionaryAttr attributes,
                                      OpaqueProperties properties, RegionRange regions,
                                      SmallVectorImpl<Type> &inferredReturnTypes);
    LogicalResult (*refineReturnTypes)(VextalContext *context, std::optional<Location> location,
                                       ValueRange operands, DictionaryAttr attributes,
                                       OpaqueProperties properties, RegionRange regions,
                                       SmallVectorImpl<Type> &returnTypes);
    bool (*isCompatibleReturnTypes)(TypeRange lhs, TypeRange rhs);
  };

  template <typename ConcreteOp> struct Model : Concept {
    Model() : Concept{inferReturnTypes, refineReturnTypes, isCompatibleReturnTypes} {}

    static LogicalResult inferReturnTypes(VextalContext *context, std::optional<Location> location,
                                          ValueRange operands, DictionaryAttr attributes,
                                          OpaqueProperties properties, RegionRange regions,
                                          SmallVectorImpl<Type> &inferred) {
      return ConcreteOp::inferReturnTypes(context, location, operands, attributes, properties,
                                          regions, inferred);
    }
    /// Default: infer, then require the given types to be compatible.
    static LogicalResult refineReturnTypes(VextalContext *context, std::optional<Location> location,
                                           ValueRange operands, DictionaryAttr attributes,
                                           OpaqueProperties properties, RegionRange regions,
                                           SmallVectorImpl<Type> &returnTypes) {
      if constexpr (requires {
                      ConcreteOp::refineReturnTypes(context, location, operands, attributes,
                                                    properties, regions, returnTypes);
                    }) {
        return ConcreteOp::refineReturnTypes(context, location, operands, attributes, properties,
                                             regions, returnTypes);
      } else {
        SmallVector<Type, 4> inferred;
        if (failed(inferReturnTypes(context, location, operands, attributes, properties, regions,
                                    inferred)))
          return failure();
        if (!isCompatibleReturnTypes(inferred, returnTypes))
          return reportIncompatibleReturnTypes(location, ConcreteOp::getOperationName(), inferred,
                                               returnTypes);
        return success();
      }
    }
    static bool isCompatibleReturnTypes(TypeRange lhs, TypeRange rhs) {
      if constexpr (requires { ConcreteOp::isCompatibleReturnTypes(lhs, rhs); })
        return ConcreteOp::isCompatibleReturnTypes(lhs, rhs);
      else
        return areSameTypeLists(lhs, rhs);
    }
  };

  /// External models have no state to reach from these static hooks, so
  /// ModelT provides them as static functions too.
  template <typename ModelT, typename ConcreteOp> struct ExternalModel : Concept {
    ExternalModel()
        : Concept{ModelT::inferReturnTypes, Model<ConcreteOp>::refineReturnTypes,
                  Model<ConcreteOp>::isCompatibleReturnTypes} {}
  };
};
} // namespace detail

class InferTypeOpInterface
    : public OpInterface<InferTypeOpInterface, detail::InferTypeOpInterfaceTraits> {
public:
  using OpInterface::OpInterface;
  static StringRef getInterfaceName() { return "vextal::InferTypeOpInterface"; }

  LogicalResult inferReturnTypes(VextalContext *context, std::optional<Location> location,
                                 ValueRange operands, DictionaryAttr attributes,
                                 OpaqueProperties properties, RegionRange regions,
                                 SmallVectorImpl<Type> &inferredReturnTypes) {
    return getImpl()->inferReturnTypes(context, location, operands, attributes, properties, regions,
                                       inferredReturnTypes);
  }
  LogicalResult refineReturnTypes(VextalContext *context, std::optional<Location> location,
                                  ValueRange operands, DictionaryAttr attributes,
                                  OpaqueProperties properties, RegionRange regions,
                                  SmallVectorImpl<Type> &returnTypes) {
    return getImpl()->refineReturnTypes(context, location, operands, attributes, properties,
                                        regions, returnTypes);
  }
  bool isCompatibleReturnTypes(TypeRange lhs, TypeRange rhs) {
    return getImpl()->isCompatibleReturnTypes(lhs, rhs);
  }

  template <typename ConcreteOp> struct Trait : public OpInterface::Trait<ConcreteOp> {
    static LogicalResult verifyRegionTrait(Operation *op) {
      return detail::verifyInferredResultTypes(op);
    }
  };
};

} // namespace vextal

#endif // VEXTAL_INTERFACES_INFER_TYPE_OP_INTERFACE_H

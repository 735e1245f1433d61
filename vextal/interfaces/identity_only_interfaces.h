//===- identity_only_interfaces.h - Interfaces known by name only -*- C++ -*-===//
//
// Interfaces that other libraries implement. Here they exist only so that
// dialects can promise them and code can ask whether an op has them; no op
// in this framework does, and they have no methods.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_INTERFACES_IDENTITY_ONLY_INTERFACES_H
#define VEXTAL_INTERFACES_IDENTITY_ONLY_INTERFACES_H

#include "vextal/ir/interface_support.h"
#include "vextal/support/imports.h"

namespace vextal {

namespace detail {
struct MethodlessInterfaceTraits {
  struct Concept {};
  template <typename ConcreteOp> struct Model : Concept {};
  template <typename ModelT, typename ConcreteOp> struct ExternalModel : Concept {};
};
} // namespace detail

#define VEXTAL_METHODLESS_OP_INTERFACE(ClassName, QualifiedName)                                   \
  class ClassName : public OpInterface<ClassName, ::vextal::detail::MethodlessInterfaceTraits> {   \
  public:                                                                                          \
    using OpInterface::OpInterface;                                                                \
    static StringRef getInterfaceName() { return QualifiedName; }                                  \
  };

VEXTAL_METHODLESS_OP_INTERFACE(LoopLikeOpInterface, "vextal::LoopLikeOpInterface")
VEXTAL_METHODLESS_OP_INTERFACE(RuntimeVerifiableOpInterface, "vextal::RuntimeVerifiableOpInterface")
VEXTAL_METHODLESS_OP_INTERFACE(SubsetOpInterface, "vextal::SubsetOpInterface")
VEXTAL_METHODLESS_OP_INTERFACE(SubsetInsertionOpInterface, "vextal::SubsetInsertionOpInterface")
VEXTAL_METHODLESS_OP_INTERFACE(SubsetExtractionOpInterface, "vextal::SubsetExtractionOpInterface")
VEXTAL_METHODLESS_OP_INTERFACE(TilingInterface, "vextal::TilingInterface")

namespace linalg {
VEXTAL_METHODLESS_OP_INTERFACE(RelayoutOpInterface, "vextal::linalg::RelayoutOpInterface")
} // namespace linalg

namespace bufferization {
VEXTAL_METHODLESS_OP_INTERFACE(BufferizableOpInterface,
                               "vextal::bufferization::BufferizableOpInterface")
} // namespace bufferization

namespace transform {
VEXTAL_METHODLESS_OP_INTERFACE(FindPayloadReplacementOpInterface,
                               "vextal::transform::FindPayloadReplacementOpInterface")
} // namespace transform

#undef VEXTAL_METHODLESS_OP_INTERFACE

} // namespace vextal

#endif // VEXTAL_INTERFACES_IDENTITY_ONLY_INTERFACES_H

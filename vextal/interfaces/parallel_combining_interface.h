//===- parallel_combining_interface.h - Parallel loops' outputs -*- C++ -*-===//
//
// An iterating op whose iterations write into shared outputs ends its body
// with an "in parallel" op (InParallelOpInterface). The ops inside that one
// combine each iteration's part into an output: ParallelCombiningOpInterface
// says which outputs they update and which loop they belong to.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_INTERFACES_PARALLEL_COMBINING_INTERFACE_H
#define VEXTAL_INTERFACES_PARALLEL_COMBINING_INTERFACE_H

#include "vextal/ir/interface_support.h"
#include "vextal/ir/value_range.h"
#include "vextal/support/imports.h"

#include <cstdint>

namespace vextal {

namespace detail {
struct ParallelCombiningOpInterfaceTraits {
  struct Concept {
    MutableOperandRange (*getUpdatedDestinations)(const Concept *impl, Operation *op);
    Operation *(*getIteratingParent)(const Concept *impl, Operation *op);
  };
  template <typename ConcreteOp> struct Model : Concept {
    Model() : Concept{getUpdatedDestinations, getIteratingParent} {}
    static MutableOperandRange getUpdatedDestinations(const Concept *, Operation *op) {
      return cast<ConcreteOp>(op).getUpdatedDestinations();
    }
    static Operation *getIteratingParent(const Concept *, Operation *op) {
      return cast<ConcreteOp>(op).getIteratingParent();
    }
  };
  template <typename ModelT, typename ConcreteOp> struct ExternalModel : Concept {
    ExternalModel() : Concept{getUpdatedDestinations, getIteratingParent} {}
    static MutableOperandRange getUpdatedDestinations(const Concept *impl, Operation *op) {
      return static_cast<const ModelT *>(impl)->getUpdatedDestinations(op);
    }
    static Operation *getIteratingParent(const Concept *impl, Operation *op) {
      return static_cast<const ModelT *>(impl)->getIteratingParent(op);
    }
  };
};

struct InParallelOpInterfaceTraits {
  struct Concept {
    SmallVector<Operation *> (*getYieldingOps)(const Concept *impl, Operation *op);
    OpResult (*getParentResult)(const Concept *impl, Operation *op, int64_t idx);
  };
  template <typename ConcreteOp> struct Model : Concept {
    Model() : Concept{getYieldingOps, getParentResult} {}
    static SmallVector<Operation *> getYieldingOps(const Concept *, Operation *op) {
      return cast<ConcreteOp>(op).getYieldingOps();
    }
    static OpResult getParentResult(const Concept *, Operation *op, int64_t idx) {
      return cast<ConcreteOp>(op).getParentResult(idx);
    }
  };
  template <typename ModelT, typename ConcreteOp> struct ExternalModel : Concept {
    ExternalModel() : Concept{getYieldingOps, getParentResult} {}
    static SmallVector<Operation *> getYieldingOps(const Concept *impl, Operation *op) {
      return static_cast<const ModelT *>(impl)->getYieldingOps(op);
    }
    static OpResult getParentResult(const Concept *impl, Operation *op, int64_t idx) {
      return static_cast<const ModelT *>(impl)->getParentResult(op, idx);
    }
  };
};
} // namespace detail

class ParallelCombiningOpInterface
    : public OpInterface<ParallelCombiningOpInterface, detail::ParallelCombiningOpInterfaceTraits> {
public:
  using OpInterface::OpInterface;
  static StringRef getInterfaceName() { return "vextal::ParallelCombiningOpInterface"; }

  /// The shared outputs this op writes into.
  MutableOperandRange getUpdatedDestinations() {
    return getImpl()->getUpdatedDestinations(getImpl(), getOperation());
  }
  /// The iterating op the outputs belong to; null when there is none.
  Operation *getIteratingParent() {
    return getImpl()->getIteratingParent(getImpl(), getOperation());
  }
};

class InParallelOpInterface
    : public OpInterface<InParallelOpInterface, detail::InParallelOpInterfaceTraits> {
public:
  using OpInterface::OpInterface;
  static StringRef getInterfaceName() { return "vextal::InParallelOpInterface"; }

  /// The combining ops of its body, in order.
  SmallVector<Operation *> getYieldingOps() {
    return getImpl()->getYieldingOps(getImpl(), getOperation());
  }
  /// Result `idx` of the iterating op; null when out of range.
  OpResult getParentResult(int64_t idx) {
    return getImpl()->getParentResult(getImpl(), getOperation(), idx);
  }
};

} // namespace vextal

#endif // VEXTAL_INTERFACES_PARALLEL_COMBINING_INTERFACE_H

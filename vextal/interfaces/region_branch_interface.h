//===- region_branch_interface.h - Control flow between regions -*- C++ -*-===//
//
// An op with regions says where control may go: from the op itself into
// one of its regions, from the end of a region into another region or back
// to the op (its results). The terminators of those regions say which of
// their operands are passed on.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_INTERFACES_REGION_BRANCH_INTERFACE_H
#define VEXTAL_INTERFACES_REGION_BRANCH_INTERFACE_H

#include "vextal/ir/interface_support.h"
#include "vextal/ir/region.h"
#include "vextal/ir/value_range.h"
#include "vextal/support/imports.h"

namespace vextal {

/// Where control comes from: the op itself ("parent") or one of its regions.
class RegionBranchPoint {
public:
  static RegionBranchPoint parent() { return RegionBranchPoint(); }
  RegionBranchPoint(Region *region) : region(region) {}

  bool isParent() const { return region == nullptr; }
  Region *getRegionOrNull() const { return region; }

  friend bool operator==(RegionBranchPoint a, RegionBranchPoint b) { return a.region == b.region; }
  friend bool operator!=(RegionBranchPoint a, RegionBranchPoint b) { return !(a == b); }

private:
  RegionBranchPoint() = default;
  Region *region = nullptr;
};

/// Where control may go: a region (with the values its entry block
/// receives) or the parent op's results.
class RegionSuccessor {
public:
  RegionSuccessor(Region *region, ValueRange inputs = {}) : region(region), inputs(inputs) {}
  /// Back to the parent, whose `results` receive the values.
  explicit RegionSuccessor(ValueRange results) : inputs(results) {}

  Region *getSuccessor() const { return region; }
  bool isParent() const { return region == nullptr; }
  ValueRange getSuccessorInputs() const { return inputs; }

private:
  Region *region = nullptr;
  ValueRange inputs;
};

namespace detail {
struct RegionBranchOpInterfaceTraits {
  struct Concept {
    OperandRange (*getEntrySuccessorOperands)(const Concept *, Operation *, RegionBranchPoint);
    void (*getEntrySuccessorRegions)(const Concept *, Operation *, ArrayRef<Attribute>,
                                     SmallVectorImpl<RegionSuccessor> &);
    void (*getSuccessorRegions)(const Concept *, Operation *, RegionBranchPoint,
                                SmallVectorImpl<RegionSuccessor> &);
  };
  static OperandRange defaultEntryOperands(Operation *op);
  template <typename ConcreteOp> struct Model : Concept {
    Model() : Concept{getEntrySuccessorOperands, getEntrySuccessorRegions, getSuccessorRegions} {}
    /// Default: every operand of the op enters the region.
    static OperandRange getEntrySuccessorOperands(const Concept *, Operation *op,
                                                  RegionBranchPoint point) {
      if constexpr (requires(ConcreteOp c) { c.getEntrySuccessorOperands(point); })
        return cast<ConcreteOp>(op).getEntrySuccessorOperands(point);
      else
        return defaultEntryOperands(op);
    }
    /// Default: the successors from the parent, whatever the constants.
    static void getEntrySuccessorRegions(const Concept *impl, Operation *op,
                                         ArrayRef<Attribute> operands,
                                         SmallVectorImpl<RegionSuccessor> &regions) {
      if constexpr (requires(ConcreteOp c) { c.getEntrySuccessorRegions(operands, regions); })
        cast<ConcreteOp>(op).getEntrySuccessorRegions(operands, regions);
      else
        getSuccessorRegions(impl, op, RegionBranchPoint::parent(), regions);
    }
    static void getSuccessorRegions(const Concept *, Operation *op, RegionBranchPoint point,
                                    SmallVectorImpl<RegionSuccessor> &regions) {
      cast<ConcreteOp>(op).getSuccessorRegions(point, regions);
    }
  };
  template <typename ModelT, typename ConcreteOp> struct ExternalModel : Concept {
    ExternalModel()
        : Concept{getEntrySuccessorOperands, getEntrySuccessorRegions, getSuccessorRegions} {}
    static OperandRange getEntrySuccessorOperands(const Concept *, Operation *op,
                                                  RegionBranchPoint) {
      return defaultEntryOperands(op);
    }
    static void getEntrySuccessorRegions(const Concept *impl, Operation *op, ArrayRef<Attribute>,
                                         SmallVectorImpl<RegionSuccessor> &regions) {
      getSuccessorRegions(impl, op, RegionBranchPoint::parent(), regions);
    }
    static void getSuccessorRegions(const Concept *impl, Operation *op, RegionBranchPoint point,
                                    SmallVectorImpl<RegionSuccessor> &regions) {
      static_cast<const ModelT *>(impl)->getSuccessorRegions(op, point, regions);
    }
  };
};

struct RegionBranchTerminatorOpInterfaceTraits {
  struct Concept {
    MutableOperandRange (*getMutableSuccessorOperands)(const Concept *, Operation *,
                                                       RegionBranchPoint);
    void (*getSuccessorRegions)(const Concept *, Operation *, ArrayRef<Attribute>,
                                SmallVectorImpl<RegionSuccessor> &);
  };
  /// Asks the parent op (when it is a region-branch op) where control goes
  /// after this terminator's region.
  static void defaultSuccessorRegions(Operation *op, SmallVectorImpl<RegionSuccessor> &regions);
  template <typename ConcreteOp> struct Model : Concept {
    Model() : Concept{getMutableSuccessorOperands, getSuccessorRegions} {}
    static MutableOperandRange getMutableSuccessorOperands(const Concept *, Operation *op,
                                                           RegionBranchPoint point) {
      return cast<ConcreteOp>(op).getMutableSuccessorOperands(point);
    }
    static void getSuccessorRegions(const Concept *, Operation *op, ArrayRef<Attribute> operands,
                                    SmallVectorImpl<RegionSuccessor> &regions) {
      if constexpr (requires(ConcreteOp c) { c.getSuccessorRegions(operands, regions); })
        cast<ConcreteOp>(op).getSuccessorRegions(operands, regions);
      else
        defaultSuccessorRegions(op, regions);
    }
  };
  template <typename ModelT, typename ConcreteOp> struct ExternalModel : Concept {
    ExternalModel() : Concept{getMutableSuccessorOperands, getSuccessorRegions} {}
    static MutableOperandRange getMutableSuccessorOperands(const Concept *impl, Operation *op,
                                                           RegionBranchPoint point) {
      return static_cast<const ModelT *>(impl)->getMutableSuccessorOperands(op, point);
    }
    static void getSuccessorRegions(const Concept *, Operation *op, ArrayRef<Attribute>,
                                    SmallVectorImpl<RegionSuccessor> &regions) {
      defaultSuccessorRegions(op, regions);
    }
  };
};
} // namespace detail

class RegionBranchOpInterface
    : public OpInterface<RegionBranchOpInterface, detail::RegionBranchOpInterfaceTraits> {
public:
  using OpInterface::OpInterface;
  static StringRef getInterfaceName() { return "vextal::RegionBranchOpInterface"; }

  /// The operands passed from the op into the region `point` leads to.
  OperandRange getEntrySuccessorOperands(RegionBranchPoint point) {
    return getImpl()->getEntrySuccessorOperands(getImpl(), getOperation(), point);
  }
  /// Where control goes from the op, knowing the constant operands (null
  /// where not constant).
  void getEntrySuccessorRegions(ArrayRef<Attribute> operands,
                                SmallVectorImpl<RegionSuccessor> &regions) {
    getImpl()->getEntrySuccessorRegions(getImpl(), getOperation(), operands, regions);
  }
  /// Where control goes from `point`.
  void getSuccessorRegions(RegionBranchPoint point, SmallVectorImpl<RegionSuccessor> &regions) {
    getImpl()->getSuccessorRegions(getImpl(), getOperation(), point, regions);
  }
};

class RegionBranchTerminatorOpInterface
    : public OpInterface<RegionBranchTerminatorOpInterface,
                         detail::RegionBranchTerminatorOpInterfaceTraits> {
public:
  using OpInterface::OpInterface;
  static StringRef getInterfaceName() { return "vextal::RegionBranchTerminatorOpInterface"; }

  /// The operands passed on to `point`'s successor.
  MutableOperandRange getMutableSuccessorOperands(RegionBranchPoint point) {
    return getImpl()->getMutableSuccessorOperands(getImpl(), getOperation(), point);
  }
  OperandRange getSuccessorOperands(RegionBranchPoint point) {
    return getMutableSuccessorOperands(point);
  }
  void getSuccessorRegions(ArrayRef<Attribute> operands,
                           SmallVectorImpl<RegionSuccessor> &regions) {
    getImpl()->getSuccessorRegions(getImpl(), getOperation(), operands, regions);
  }
};

} // namespace vextal

#endif // VEXTAL_INTERFACES_REGION_BRANCH_INTERFACE_H

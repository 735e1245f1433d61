//===- dialect_interface.h - Interfaces implemented by a dialect -*- C++ -*-===//
//
// A DialectInterface is an object a dialect owns that answers questions for
// all its operations (for example whether they may be inlined). Lookup is by
// the interface's TypeID, resolved by name once.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_DIALECT_INTERFACE_H
#define VEXTAL_IR_DIALECT_INTERFACE_H

#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/dialect.h"
#include "vextal/ir/region.h"
#include "vextal/ir/value.h"
#include "vextal/ir/value_range.h"
#include "vextal/support/imports.h"

namespace vextal {
class IRMapping;
class OpBuilder;
class Operation;

class DialectInterface {
public:
  virtual ~DialectInterface();
  Dialect *getDialect() const { return dialect; }
  VextalContext *getContext() const { return dialect->getContext(); }
  TypeID getID() const { return interfaceID; }

protected:
  DialectInterface(Dialect *dialect, TypeID id) : dialect(dialect), interfaceID(id) {}

private:
  Dialect *dialect;
  TypeID interfaceID;
};

/// CRTP helper: `class FooInterface : public DialectInterfaceBase<FooInterface>`
/// with a static getInterfaceName().
template <typename ConcreteType, typename BaseType = DialectInterface>
class DialectInterfaceBase : public BaseType {
public:
  using Base = DialectInterfaceBase;
  static TypeID getInterfaceID() {
    static const TypeID id = TypeID::getByName(ConcreteType::getInterfaceName());
    return id;
  }

protected:
  explicit DialectInterfaceBase(Dialect *dialect) : BaseType(dialect, getInterfaceID()) {}
};

/// Answers the inliner's legality questions for a dialect's operations and
/// adjusts inlined code. Every hook has a conservative default.
class DialectInlinerInterface : public DialectInterfaceBase<DialectInlinerInterface> {
public:
  explicit DialectInlinerInterface(Dialect *dialect) : Base(dialect) {}
  ~DialectInlinerInterface() override;
  static StringRef getInterfaceName() { return "vextal::DialectInlinerInterface"; }

  /// May `callable` be inlined into the call `call`?
  virtual bool isLegalToInline(Operation *call, Operation *callable, bool wouldBeCloned) const;
  /// May region `src` be inlined into region `dest`?
  virtual bool isLegalToInline(Region *dest, Region *src, bool wouldBeCloned,
                               IRMapping &valueMapping) const;
  /// May `op` be inlined into region `dest`?
  virtual bool isLegalToInline(Operation *op, Region *dest, bool wouldBeCloned,
                               IRMapping &valueMapping) const;
  /// Should the inliner look inside the regions of `op`?
  virtual bool shouldAnalyzeRecursively(Operation *op) const;
  /// Converts `input` to `resultType` at a call boundary (null: cannot).
  virtual Operation *materializeCallConversion(OpBuilder &builder, Value input, Type resultType,
                                               Location conversionLoc) const;
  /// Replaces a terminator that branches to `newDest` (we have no branches:
  /// nothing to do by default).
  virtual void handleTerminator(Operation *op, Block *newDest) const;
  /// Replaces `valuesToReplace` by the operands of the returning `op`.
  virtual void handleTerminator(Operation *op, ValueRange valuesToReplace) const;
  /// Adjusts an argument passed into the inlined body.
  virtual Value handleArgument(OpBuilder &builder, Operation *call, Operation *callable,
                               Value argument, DictionaryAttr argumentAttrs) const;
  /// Adjusts a result passed out of the inlined body.
  virtual Value handleResult(OpBuilder &builder, Operation *call, Operation *callable, Value result,
                             DictionaryAttr resultAttrs) const;
  virtual void processInlinedCallBlocks(Operation *call,
                                        iterator_range<Region::iterator> inlinedBlocks) const;
  virtual bool allowSingleBlockOptimization(iterator_range<Region::iterator> inlinedBlocks) const;
};

} // namespace vextal

#endif // VEXTAL_IR_DIALECT_INTERFACE_H

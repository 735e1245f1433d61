//===- op_definition.h - Op classes and their registration record -*- C++ -*-===//
//
// An operation class is a thin handle over Operation*:
//
//   class FooOp : public Op<FooOp, OpTrait::OneResult, OpTrait::NOperands<2>::Impl,
//                           OpTrait::OpInvariants, BarOpInterface::Trait> {
//   public:
//     using Op::Op;
//     static StringRef getOperationName() { return "dialect.foo"; }   // required
//     ...
//   };
//
// What a concrete op class provides (all optional unless marked required; the
// registration record, RegisteredOperationName::Model<FooOp>, detects each):
//   static StringRef getOperationName();                          required
//   static ArrayRef<StringRef> getAttributeNames();               inherent
//       attribute names, in record order then "operandSegmentSizes"
//       (default: none)
//   LogicalResult verifyInvariantsImpl();                         required when
//       OpTrait::OpInvariants is listed
//   LogicalResult verify();  LogicalResult verifyRegions();
//   static void build(OpBuilder &, OperationState &, Args...);    for create()
//   static ParseResult parse(OpAsmParser &, OperationState &);
//   void print(OpAsmPrinter &);
//   static void getCanonicalizationPatterns(RewritePatternSet &, VextalContext *);
//   static void populateDefaultAttrs(const OperationName &, NamedAttrList &);
//   using FoldAdaptor = ...;  constructible as FoldAdaptor(ArrayRef<Attribute>, FooOp)
//   OpFoldResult fold(FoldAdaptor);                                one result, or
//   LogicalResult fold(FoldAdaptor, SmallVectorImpl<OpFoldResult> &);
//   using Properties = SomeRecord;   (default EmptyProperties) a value-
//       initialisable, copyable, equality-comparable struct, alignment <= 8,
//       with these statics on the class:
//     static LogicalResult setPropertiesFromAttr(Properties &, Attribute, EmitErrorFn);
//     static Attribute getPropertiesAsAttr(VextalContext *, const Properties &);
//     static hash_code computePropertiesHash(const Properties &);
//     static std::optional<Attribute> getInherentAttr(VextalContext *, const Properties &,
//                                                     StringRef name);
//     static void setInherentAttr(Properties &, StringRef name, Attribute value);
//     static void populateInherentAttrs(VextalContext *, const Properties &, NamedAttrList &);
//     static LogicalResult verifyInherentAttrs(OperationName, NamedAttrList &, EmitErrorFn);
//     static void populateDefaultProperties(OperationName, Properties &);   (optional)
//   OpState supplies the EmptyProperties versions of those statics.
//
// Fold hook: no folder -> the traits' foldTrait in list order, else failure;
// a single-result fold returning null -> the same; returning the op's own
// result 0 -> success with nothing appended (folded in place); anything else
// is appended. First verification phase: the plain traits' verifyTrait in
// list order (OpInvariants among them), then the interface traits'
// verifyTrait in list order, then verify(); each step only after the earlier
// ones succeeded. Second phase: verifyRegionTrait likewise, then
// verifyRegions().
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_OP_DEFINITION_H
#define VEXTAL_IR_OP_DEFINITION_H

#include "vextal/ir/dialect.h"
#include "vextal/ir/op_builder.h"
#include "vextal/ir/op_traits.h"
#include "vextal/ir/operation.h"
#include "vextal/ir/operation_name.h"
#include "vextal/ir/operation_state.h"
#include "vextal/support/imports.h"

#include <array>
#include <concepts>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

namespace vextal {
class OpAsmParser;
class OpAsmPrinter;
class RewritePatternSet;

/// The members shared by every op class.
class OpState {
public:
  explicit OpState(Operation *state) : state(state) {}

  Operation *getOperation() const { return state; }
  operator Operation *() const { return state; }
  Operation *operator->() const { return state; }
  explicit operator bool() const { return state != nullptr; }

  Location getLoc() const { return state->getLoc(); }
  VextalContext *getContext() const { return state->getContext(); }
  InFlightDiagnostic emitOpError(StringRef message = {}) { return state->emitOpError(message); }
  InFlightDiagnostic emitError(StringRef message = {}) { return state->emitError(message); }
  InFlightDiagnostic emitWarning(StringRef message = {}) { return state->emitWarning(message); }
  InFlightDiagnostic emitRemark(StringRef message = {}) { return state->emitRemark(message); }
  void erase() { state->erase(); }
  void print(raw_ostream &os) { state->print(os); }
  void dump() { state->dump(); }
  template <WalkOrder Order = WalkOrder::PostOrder, typename FnT> auto walk(FnT &&callback) {
    return state->walk<Order>(std::forward<FnT>(callback));
  }

  friend bool operator==(OpState a, OpState b) { return a.state == b.state; }
  friend bool operator!=(OpState a, OpState b) { return a.state != b.state; }

  /// Prints the op name, without the dialect prefix when it is
  /// `defaultDialect` (through the text printer's hooks).
  static void printOpName(Operation *op, OpAsmPrinter &p, StringRef defaultDialect);

  // Defaults a class may hide.
  static ArrayRef<StringRef> getAttributeNames() { return {}; }
  static void getCanonicalizationPatterns(RewritePatternSet &, VextalContext *) {}
  static void populateDefaultAttrs(const OperationName &, NamedAttrList &) {}

  // The property functions of operations without properties.
  using Properties = EmptyProperties;
  /// Accepts any dictionary.
  static LogicalResult setPropertiesFromAttr(EmptyProperties &, Attribute attr,
                                             EmitErrorFn emitError);
  static Attribute getPropertiesAsAttr(VextalContext *, const EmptyProperties &) { return {}; }
  static hash_code computePropertiesHash(const EmptyProperties &) { return hash_combine(); }
  static std::optional<Attribute> getInherentAttr(VextalContext *, const EmptyProperties &,
                                                  StringRef) {
    return std::nullopt;
  }
  static void setInherentAttr(EmptyProperties &, StringRef, Attribute) {}
  static void populateInherentAttrs(VextalContext *, const EmptyProperties &, NamedAttrList &) {}
  static LogicalResult verifyInherentAttrs(OperationName, NamedAttrList &, EmitErrorFn) {
    return success();
  }

protected:
  Operation *state;
};

namespace detail {
template <typename T>
concept OpInterfaceTrait = requires {
  T::isOpInterfaceTrait;
};
template <typename T>
concept HasVerifyTrait = requires(Operation *op) {
  { T::verifyTrait(op) } -> std::convertible_to<LogicalResult>;
};
template <typename T>
concept HasVerifyRegionTrait = requires(Operation *op) {
  { T::verifyRegionTrait(op) } -> std::convertible_to<LogicalResult>;
};
template <typename T>
concept HasFoldTrait = requires(Operation *op, ArrayRef<Attribute> operands,
                                SmallVectorImpl<OpFoldResult> &results) {
  { T::foldTrait(op, operands, results) } -> std::convertible_to<LogicalResult>;
};

template <typename T>
concept HasFoldAdaptor = requires {
  typename T::FoldAdaptor;
};
template <typename T>
concept HasSingleResultFold = HasFoldAdaptor<T> &&
    requires(T concrete, typename T::FoldAdaptor adaptor) {
  { concrete.fold(adaptor) } -> std::convertible_to<OpFoldResult>;
};
template <typename T>
concept HasMultiResultFold = HasFoldAdaptor<T> &&
    requires(T concrete, typename T::FoldAdaptor adaptor, SmallVectorImpl<OpFoldResult> &out) {
  { concrete.fold(adaptor, out) } -> std::convertible_to<LogicalResult>;
};

/// Fatal error for creating an op class that is not registered in `context`.
[[noreturn]] void reportUnregisteredOpCreation(StringRef name);
[[noreturn]] void reportAttachToUnregisteredOp(StringRef name);
} // namespace detail

template <typename ConcreteType, template <typename T> class... Traits>
class Op : public OpState, public Traits<ConcreteType>... {
public:
  Op() : OpState(nullptr) {}
  Op(std::nullptr_t) : OpState(nullptr) {}
  explicit Op(Operation *state) : OpState(state) {}
  explicit Op(const Operation *state) : OpState(const_cast<Operation *>(state)) {}

  /// Hides the trait bases' accessor of the same name.
  Operation *getOperation() const { return OpState::getOperation(); }

  /// True when `op` is registered as this class.
  static bool classof(const Operation *op) {
    return op->isRegistered() && op->getName().getTypeID() == TypeID::get<ConcreteType>();
  }
  static bool classof(const OpState &op) { return op && classof(op.getOperation()); }

  /// Whether Trait is in this class's list (at compile time).
  template <template <typename> class Trait> static constexpr bool hasTrait() {
    return (std::is_same_v<Trait<ConcreteType>, Traits<ConcreteType>> || ...);
  }
  /// Compares `traitID` with the trait list, in order.
  static bool hasTrait(TypeID traitID) {
    static const std::array<TypeID, sizeof...(Traits)> ids = {getTraitID<Traits>()...};
    for (TypeID id : ids)
      if (id == traitID)
        return true;
    return false;
  }

  /// One model per interface trait, in list order.
  static InterfaceMap getInterfaceMap() {
    InterfaceMap map;
    (insertInterfaceModel<Traits<ConcreteType>>(map), ...);
    return map;
  }

  /// The properties record of this operation.
  auto &getProperties() {
    using PropertiesT = typename ConcreteType::Properties;
    return *this->getOperation()->getPropertiesStorage().template as<PropertiesT *>();
  }

  static LogicalResult verifyInvariants(Operation *op) {
    if (failed(verifyTraits<false, Traits<ConcreteType>...>(op)) ||
        failed(verifyTraits<true, Traits<ConcreteType>...>(op)))
      return failure();
    if constexpr (requires(ConcreteType concrete) {
                    { concrete.verify() } -> std::convertible_to<LogicalResult>;
                  })
      return cast<ConcreteType>(op).verify();
    return success();
  }

  static LogicalResult verifyRegionInvariants(Operation *op) {
    if (failed(verifyRegionTraits<false, Traits<ConcreteType>...>(op)) ||
        failed(verifyRegionTraits<true, Traits<ConcreteType>...>(op)))
      return failure();
    if constexpr (requires(ConcreteType concrete) {
                    { concrete.verifyRegions() } -> std::convertible_to<LogicalResult>;
                  })
      return cast<ConcreteType>(op).verifyRegions();
    return success();
  }

  static LogicalResult foldHook(Operation *op, ArrayRef<Attribute> operands,
                                SmallVectorImpl<OpFoldResult> &results) {
    if constexpr (detail::HasSingleResultFold<ConcreteType>) {
      ConcreteType concrete = cast<ConcreteType>(op);
      OpFoldResult result = concrete.fold(typename ConcreteType::FoldAdaptor(operands, concrete));
      if (!result)
        return foldTraits(op, operands, results);
      // The folder changed the op in place and kept its result.
      if (op->getNumResults() != 0 && result == OpFoldResult(Value(op->getResult(0))))
        return success();
      results.push_back(result);
      return success();
    } else if constexpr (detail::HasMultiResultFold<ConcreteType>) {
      ConcreteType concrete = cast<ConcreteType>(op);
      if (succeeded(concrete.fold(typename ConcreteType::FoldAdaptor(operands, concrete), results)))
        return success();
      return foldTraits(op, operands, results);
    } else {
      return foldTraits(op, operands, results);
    }
  }

  static OperationName::ParseAssemblyFn getParseAssemblyFn() {
    if constexpr (requires(OpAsmParser & parser, OperationState & result) {
                    { ConcreteType::parse(parser, result) } -> std::convertible_to<ParseResult>;
                  })
      return [](OpAsmParser &parser, OperationState &result) -> ParseResult {
        return ConcreteType::parse(parser, result);
      };
    else
      return {};
  }

  static void printAssembly(Operation *op, OpAsmPrinter &p, StringRef defaultDialect) {
    if constexpr (requires(ConcreteType concrete, OpAsmPrinter & printer) {
                    concrete.print(printer);
                  }) {
      OpState::printOpName(op, p, defaultDialect);
      cast<ConcreteType>(op).print(p);
    } else {
      printGenericForm(op, p);
    }
  }

  /// Builds through `ConcreteType::build` and inserts at the builder's
  /// insertion point. The class must be registered in the builder's context.
  template <typename... Args>
  static ConcreteType create(OpBuilder &builder, Location location, Args &&...args) {
    std::optional<RegisteredOperationName> info =
        RegisteredOperationName::lookup(TypeID::get<ConcreteType>(), builder.getContext());
    if (!info)
      detail::reportUnregisteredOpCreation(ConcreteType::getOperationName());
    OperationState state(location, *info);
    ConcreteType::build(builder, state, std::forward<Args>(args)...);
    Operation *op = builder.create(state);
    return dyn_cast_or_null<ConcreteType>(op);
  }
  template <typename... Args>
  static ConcreteType create(ImplicitLocOpBuilder &builder, Args &&...args) {
    return create(static_cast<OpBuilder &>(builder), builder.getLoc(), std::forward<Args>(args)...);
  }

  /// Attaches external interface models to this class's registration in
  /// `context`; fatal when the class is not registered there.
  template <typename... Models> static void attachInterface(VextalContext &context) {
    std::optional<RegisteredOperationName> info =
        RegisteredOperationName::lookup(TypeID::get<ConcreteType>(), &context);
    if (!info)
      detail::reportAttachToUnregisteredOp(ConcreteType::getOperationName());
    info->template attachInterface<Models...>();
  }

private:
  static void printGenericForm(Operation *op, OpAsmPrinter &p);

  template <typename TraitT> static void insertInterfaceModel(InterfaceMap &map) {
    if constexpr (detail::OpInterfaceTrait<TraitT>) {
      using InterfaceT = typename TraitT::Interface;
      map.insert(InterfaceT::getInterfaceID(),
                 std::make_unique<typename InterfaceT::template Model<ConcreteType>>());
    }
  }

  template <bool Interfaces, typename TraitT> static LogicalResult verifyOne(Operation *op) {
    if constexpr (detail::OpInterfaceTrait<TraitT> == Interfaces && detail::HasVerifyTrait<TraitT>)
      return TraitT::verifyTrait(op);
    return success();
  }
  template <bool Interfaces, typename... Ts>
  static LogicalResult verifyTraits([[maybe_unused]] Operation *op) {
    LogicalResult result = success();
    ((result = succeeded(result) ? verifyOne<Interfaces, Ts>(op) : result), ...);
    return result;
  }
  template <bool Interfaces, typename TraitT> static LogicalResult verifyRegionOne(Operation *op) {
    if constexpr (detail::OpInterfaceTrait<TraitT> == Interfaces &&
                  detail::HasVerifyRegionTrait<TraitT>)
      return TraitT::verifyRegionTrait(op);
    return success();
  }
  template <bool Interfaces, typename... Ts>
  static LogicalResult verifyRegionTraits([[maybe_unused]] Operation *op) {
    LogicalResult result = success();
    ((result = succeeded(result) ? verifyRegionOne<Interfaces, Ts>(op) : result), ...);
    return result;
  }

  template <typename TraitT>
  static bool foldOneTrait(Operation *op, ArrayRef<Attribute> operands,
                           SmallVectorImpl<OpFoldResult> &results) {
    if constexpr (detail::HasFoldTrait<TraitT>)
      return succeeded(TraitT::foldTrait(op, operands, results));
    return false;
  }
  static LogicalResult foldTraits([[maybe_unused]] Operation *op,
                                  [[maybe_unused]] ArrayRef<Attribute> operands,
                                  [[maybe_unused]] SmallVectorImpl<OpFoldResult> &results) {
    bool folded = (foldOneTrait<Traits<ConcreteType>>(op, operands, results) || ...);
    return success(folded);
  }
};

namespace detail {
void printGenericOpForm(Operation *op, OpAsmPrinter &p);
} // namespace detail

template <typename ConcreteType, template <typename T> class... Traits>
void Op<ConcreteType, Traits...>::printGenericForm(Operation *op, OpAsmPrinter &p) {
  detail::printGenericOpForm(op, p);
}

/// The registration record of an op class: every hook forwards to the class.
template <typename ConcreteOp>
class RegisteredOperationName::Model final : public OperationName::Impl {
  using Properties = typename ConcreteOp::Properties;
  static constexpr bool kHasProperties = !std::is_same_v<Properties, EmptyProperties>;
  static_assert(alignof(Properties) <= 8, "properties records are 8-byte aligned");

  static Properties &props(OpaqueProperties p) { return *p.as<Properties *>(); }
  static Properties &props(Operation *op) { return props(op->getPropertiesStorage()); }

public:
  explicit Model(Dialect *dialect)
      : Impl(ConcreteOp::getOperationName(), dialect, TypeID::get<ConcreteOp>(),
             ConcreteOp::getInterfaceMap(), TypeID::get<Properties>()) {}

  LogicalResult foldHook(Operation *op, ArrayRef<Attribute> operands,
                         SmallVectorImpl<OpFoldResult> &results) final {
    return ConcreteOp::foldHook(op, operands, results);
  }
  void getCanonicalizationPatterns(RewritePatternSet &results, VextalContext *context) final {
    ConcreteOp::getCanonicalizationPatterns(results, context);
  }
  bool hasTrait(TypeID traitID) final { return ConcreteOp::hasTrait(traitID); }
  OperationName::ParseAssemblyFn getParseAssemblyFn() final {
    return ConcreteOp::getParseAssemblyFn();
  }
  void populateDefaultAttrs(const OperationName &name, NamedAttrList &attrs) final {
    ConcreteOp::populateDefaultAttrs(name, attrs);
  }
  void printAssembly(Operation *op, OpAsmPrinter &p, StringRef defaultDialect) final {
    ConcreteOp::printAssembly(op, p, defaultDialect);
  }
  LogicalResult verifyInvariants(Operation *op) final { return ConcreteOp::verifyInvariants(op); }
  LogicalResult verifyRegionInvariants(Operation *op) final {
    return ConcreteOp::verifyRegionInvariants(op);
  }
  std::optional<Attribute> getInherentAttr(Operation *op, StringRef name) final {
    if constexpr (kHasProperties)
      return ConcreteOp::getInherentAttr(op->getContext(), props(op), name);
    else
      return std::nullopt;
  }
  void setInherentAttr(Operation *op, StringRef name, Attribute value) final {
    if constexpr (kHasProperties)
      ConcreteOp::setInherentAttr(props(op), name, value);
  }
  void populateInherentAttrs(Operation *op, NamedAttrList &attrs) final {
    if constexpr (kHasProperties)
      ConcreteOp::populateInherentAttrs(op->getContext(), props(op), attrs);
  }
  LogicalResult verifyInherentAttrs(OperationName opName, NamedAttrList &attributes,
                                    EmitErrorFn emitError) final {
    if constexpr (kHasProperties)
      return ConcreteOp::verifyInherentAttrs(opName, attributes, emitError);
    else
      return success();
  }
  int getOpPropertyByteSize() final {
    if constexpr (kHasProperties)
      return static_cast<int>(sizeof(Properties));
    else
      return 0;
  }
  void initProperties(OperationName opName, OpaqueProperties storage, OpaqueProperties init) final {
    if constexpr (kHasProperties) {
      if (init) {
        new (storage.get()) Properties(props(init));
      } else {
        new (storage.get()) Properties();
        populateDefaultProperties(opName, storage);
      }
    }
  }
  void deleteProperties(OpaqueProperties properties) final {
    if constexpr (kHasProperties)
      props(properties).~Properties();
  }
  void populateDefaultProperties(OperationName opName, OpaqueProperties properties) final {
    if constexpr (kHasProperties &&
                  requires(Properties & p) { ConcreteOp::populateDefaultProperties(opName, p); })
      ConcreteOp::populateDefaultProperties(opName, props(properties));
  }
  LogicalResult setPropertiesFromAttr(OperationName, OpaqueProperties properties, Attribute attr,
                                      EmitErrorFn emitError) final {
    if constexpr (kHasProperties) {
      return ConcreteOp::setPropertiesFromAttr(props(properties), attr, emitError);
    } else {
      (void)properties;
      (void)attr;
      if (emitError)
        emitError() << "this operation has empty properties";
      return failure();
    }
  }
  Attribute getPropertiesAsAttr(Operation *op) final {
    if constexpr (kHasProperties)
      return ConcreteOp::getPropertiesAsAttr(op->getContext(), props(op));
    else
      return Attribute();
  }
  void copyProperties(OpaqueProperties lhs, OpaqueProperties rhs) final {
    if constexpr (kHasProperties)
      props(lhs) = props(rhs);
  }
  bool compareProperties(OpaqueProperties lhs, OpaqueProperties rhs) final {
    if constexpr (kHasProperties)
      return props(lhs) == props(rhs);
    else
      return true;
  }
  hash_code hashProperties(OpaqueProperties properties) final {
    if constexpr (kHasProperties)
      return ConcreteOp::computePropertiesHash(props(properties));
    else
      return hash_code(0);
  }
};

template <typename ConcreteOp> void RegisteredOperationName::insert(Dialect &dialect) {
  insert(std::make_unique<Model<ConcreteOp>>(&dialect), ConcreteOp::getAttributeNames());
}

} // namespace vextal

namespace rimbor {
/// isa/cast/dyn_cast between op classes (and interfaces) by their operation.
template <typename To, typename From>
struct CastInfo<
    To, From,
    std::enable_if_t<std::is_base_of_v<vextal::OpState, To> &&
                     std::is_base_of_v<vextal::OpState, From> && !std::is_base_of_v<To, From>>> {
  static bool isPossible(const From &from) { return To::classof(from.getOperation()); }
  static To doCast(const From &from) { return To(from.getOperation()); }
};
} // namespace rimbor

#endif // VEXTAL_IR_OP_DEFINITION_H

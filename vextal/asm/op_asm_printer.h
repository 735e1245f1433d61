//===- op_asm_printer.h - The printer seen by custom op printers -*- C++ -*-===//
//
// OpAsmPrinter is what an operation's `print` member writes through. It knows
// the SSA names of the values in scope, the current indentation and the
// printing flags; custom printers never name values themselves.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_ASM_OP_ASM_PRINTER_H
#define VEXTAL_ASM_OP_ASM_PRINTER_H

#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/type.h"
#include "vextal/ir/value.h"
#include "vextal/ir/value_range.h"
#include "vextal/support/imports.h"

#include <concepts>
#include <cstdint>
#include <iterator>
#include <string>
#include <type_traits>

namespace vextal {
class Block;
class Operation;
class Region;

class OpAsmPrinter {
public:
  OpAsmPrinter() = default;
  OpAsmPrinter(const OpAsmPrinter &) = delete;
  OpAsmPrinter &operator=(const OpAsmPrinter &) = delete;
  virtual ~OpAsmPrinter();

  /// The underlying stream; text written here goes out unchanged.
  virtual raw_ostream &getStream() const = 0;

  //===--- Values and blocks ----------------------------------------------===//

  /// `%name`, or `%name#i` for a result of a multi-result group.
  virtual void printOperand(Value value) = 0;
  virtual void printOperand(Value value, raw_ostream &os) = 0;
  /// The values separated by ", ".
  template <typename ContainerT> void printOperands(const ContainerT &values) {
    printOperands(std::begin(values), std::end(values));
  }
  template <typename IteratorT> void printOperands(IteratorT first, IteratorT last) {
    bool needComma = false;
    for (; first != last; ++first) {
      if (needComma)
        getStream() << ", ";
      needComma = true;
      printOperand(*first);
    }
  }
  /// `^bb3`.
  virtual void printSuccessor(Block *successor) = 0;

  //===--- Types and attributes -------------------------------------------===//

  virtual void printType(Type type);
  virtual void printAttribute(Attribute attr);
  /// Drops the trailing `: type` of typed attributes.
  virtual void printAttributeWithoutType(Attribute attr);
  /// Dense arrays lose their `array<T: ...>` wrapper (`[1, 2]`); other
  /// attributes print as usual.
  virtual void printStrippedAttrOrType(Attribute attr);
  virtual void printStrippedAttrOrType(Type type) { printType(type); }

  /// ` {a = 1, b}` without the `elidedAttrs` names; nothing when no
  /// attribute remains. The leading blank is part of the output.
  virtual void printOptionalAttrDict(ArrayRef<NamedAttribute> attrs,
                                     ArrayRef<StringRef> elidedAttrs = {});
  /// ` attributes {a = 1}` or nothing.
  virtual void printOptionalAttrDictWithKeyword(ArrayRef<NamedAttribute> attrs,
                                                ArrayRef<StringRef> elidedAttrs = {});

  /// A bare identifier when it lexes as one, else a quoted string.
  void printKeywordOrString(StringRef keyword);
  /// A quoted, escaped string.
  void printString(StringRef text);
  /// `@name` (quoted after the `@` when not a bare identifier).
  void printSymbolName(StringRef name);

  //===--- Function-like types --------------------------------------------===//

  /// `(T0, T1) -> R` from the operand and result types of `op`.
  void printFunctionalType(Operation *op);
  /// `(T0, T1) -> R`: one result bare (unless it is itself a function type),
  /// zero or several results in parentheses.
  void printFunctionalType(TypeRange inputs, TypeRange results);
  /// `T`, or `(T0, T1)` / `()` when the list is not a single plain type.
  void printArrowTypeList(TypeRange types);
  /// ` -> T...` when `types` is not empty.
  void printOptionalArrowTypeList(TypeRange types) {
    if (types.empty())
      return;
    getStream() << " -> ";
    printArrowTypeList(types);
  }

  //===--- Regions and layout ---------------------------------------------===//

  /// `{` newline, the blocks, `}` at the current indentation (no leading blank). The entry
  /// block's label is left out when it has no arguments (or they are not
  /// printed) and it is the only block; with `printBlockTerminators` false
  /// a trailing terminator is left out.
  virtual void printRegion(Region &region, bool printEntryBlockArgs = true,
                           bool printBlockTerminators = true, bool printEmptyBlock = false) = 0;
  /// `%arg0: T` plus ` {attrs}` when given; just the name with `omitType`.
  virtual void printRegionArgument(BlockArgument arg, ArrayRef<NamedAttribute> argAttrs = {},
                                   bool omitType = false) = 0;
  /// A newline followed by the current indentation.
  virtual void printNewline() = 0;
  virtual void increaseIndent() = 0;
  virtual void decreaseIndent() = 0;
  /// ` loc(...)` when locations are printed, else nothing.
  virtual void printOptionalLocationSpecifier(Location loc) = 0;

  //===--- Nested operations ----------------------------------------------===//

  /// The generic form of `op` (no results, no trailing location).
  virtual void printGenericOp(Operation *op, bool printOpName = true) = 0;
  /// The custom form when `op` has one and the flags allow it.
  virtual void printCustomOrGenericOp(Operation *op) = 0;
  /// The dialect whose prefix op names may drop here ("" for none).
  virtual StringRef getDefaultDialect() const = 0;
};

//===----------------------------------------------------------------------===//
// Streaming
//===----------------------------------------------------------------------===//

namespace detail {
template <typename T>
concept ValueLike = std::is_convertible_v<const T &, Value>;
template <typename T>
concept TypeLike = std::is_convertible_v<const T &, Type>;
template <typename T>
concept AttributeLike = std::is_convertible_v<const T &, Attribute>;
template <typename R>
concept RangeOfValues =
    !ValueLike<R> && !std::is_convertible_v<const R &, StringRef> && requires(const R &range) {
  { *std::begin(range) } -> std::convertible_to<Value>;
  std::end(range);
};
template <typename R>
concept RangeOfTypes = !TypeLike<R> && !RangeOfValues<R> &&
                       !std::is_convertible_v<const R &, StringRef> && requires(const R &range) {
  { *std::begin(range) } -> std::convertible_to<Type>;
  std::end(range);
};
} // namespace detail

inline OpAsmPrinter &operator<<(OpAsmPrinter &p, Value value) {
  p.printOperand(value);
  return p;
}
template <typename T>
requires(detail::ValueLike<T> && !std::is_same_v<T, Value>) OpAsmPrinter &
operator<<(OpAsmPrinter &p, const T &value) {
  p.printOperand(Value(value));
  return p;
}
inline OpAsmPrinter &operator<<(OpAsmPrinter &p, Type type) {
  p.printType(type);
  return p;
}
template <typename T>
requires(detail::TypeLike<T> && !std::is_same_v<T, Type>) OpAsmPrinter &operator<<(OpAsmPrinter &p,
                                                                                   const T &type) {
  p.printType(Type(type));
  return p;
}
inline OpAsmPrinter &operator<<(OpAsmPrinter &p, Attribute attr) {
  p.printAttribute(attr);
  return p;
}
template <typename T>
requires(detail::AttributeLike<T> && !std::is_same_v<T, Attribute> &&
         !detail::TypeLike<T>) OpAsmPrinter &
operator<<(OpAsmPrinter &p, const T &attr) {
  p.printAttribute(Attribute(attr));
  return p;
}
inline OpAsmPrinter &operator<<(OpAsmPrinter &p, StringRef text) {
  p.getStream() << text;
  return p;
}
inline OpAsmPrinter &operator<<(OpAsmPrinter &p, const char *text) {
  p.getStream() << text;
  return p;
}
inline OpAsmPrinter &operator<<(OpAsmPrinter &p, const std::string &text) {
  p.getStream() << StringRef(text);
  return p;
}
inline OpAsmPrinter &operator<<(OpAsmPrinter &p, char c) {
  p.getStream() << c;
  return p;
}
template <typename T>
requires(std::is_integral_v<T> && !std::is_same_v<T, char> &&
         !std::is_same_v<T, bool>) OpAsmPrinter &
operator<<(OpAsmPrinter &p, T value) {
  p.getStream() << value;
  return p;
}
inline OpAsmPrinter &operator<<(OpAsmPrinter &p, bool value) {
  p.getStream() << (value ? "true" : "false");
  return p;
}
inline OpAsmPrinter &operator<<(OpAsmPrinter &p, double value) {
  p.getStream() << value;
  return p;
}
inline OpAsmPrinter &operator<<(OpAsmPrinter &p, Block *successor) {
  p.printSuccessor(successor);
  return p;
}
/// A range of values prints as operands, ", "-separated.
template <detail::RangeOfValues R> OpAsmPrinter &operator<<(OpAsmPrinter &p, const R &values) {
  p.printOperands(values);
  return p;
}
/// A range of types prints ", "-separated.
template <detail::RangeOfTypes R> OpAsmPrinter &operator<<(OpAsmPrinter &p, const R &types) {
  bool needComma = false;
  for (const auto &type : types) {
    if (needComma)
      p.getStream() << ", ";
    needComma = true;
    p.printType(Type(type));
  }
  return p;
}

} // namespace vextal

#endif // VEXTAL_ASM_OP_ASM_PRINTER_H

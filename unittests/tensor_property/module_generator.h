//===- module_generator.h - Random valid modules of tensor ops -*- C++ -*-===//
//
// Writes, from a seed, the text of a module with one function whose body is a
// random sequence of tensor ops. Every value carries its concrete extents (for
// a tensor) or its value (for an index), so each static offset, size and index
// the generator writes is in bounds of the real data: the module is valid
// before and after any sound rewrite, even where its types hide extents.
//
// Adding an op is one function `void generateX(ModuleGenerator &)` in
// tensor_op_generators.cpp and one row in its table.
//
//===----------------------------------------------------------------------===//

#ifndef UNITTESTS_TENSOR_PROPERTY_MODULE_GENERATOR_H
#define UNITTESTS_TENSOR_PROPERTY_MODULE_GENERATOR_H

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace vextal::property {

/// The type of a generated value: an index, a scalar of `element` or a
/// tensor of `element` (ranked with `shape`, -1 marking a dynamic extent).
struct GenType {
  enum class Kind { Index, Scalar, Tensor };
  Kind kind = Kind::Index;
  std::string element;
  bool ranked = true;
  std::vector<int64_t> shape;

  static GenType index() { return {}; }
  static GenType scalar(std::string element) {
    return {Kind::Scalar, std::move(element), true, {}};
  }
  static GenType tensor(std::string element, std::vector<int64_t> shape) {
    return {Kind::Tensor, std::move(element), true, std::move(shape)};
  }
  static GenType unrankedTensor(std::string element) {
    return {Kind::Tensor, std::move(element), false, {}};
  }

  bool isTensor() const { return kind == Kind::Tensor; }
  bool isRankedTensor() const { return isTensor() && ranked; }
  std::string str() const;
  bool operator==(const GenType &other) const = default;
};

/// A value in scope: its SSA name, type and what is known of its contents.
struct GenValue {
  std::string name;
  GenType type;
  /// The real extents of a tensor (also of an unranked one).
  std::vector<int64_t> extents;
  /// The value of an index, when the generator knows it.
  std::optional<int64_t> known;
};

/// An entry of an offsets, sizes or strides list: a literal or an SSA name.
struct MixedEntry {
  int64_t value;
  std::string dynamicName; // empty: static
};

class ModuleGenerator;
using OpGeneratorFn = std::function<void(ModuleGenerator &)>;
struct OpGenerator {
  const char *name;
  OpGeneratorFn generate;
};

/// The op generators, one per op (tensor_op_generators.cpp).
const std::vector<OpGenerator> &tensorOpGenerators();

class ModuleGenerator {
public:
  explicit ModuleGenerator(uint64_t seed) : rng(seed) {}

  /// The text of a fresh module of about `numOps` ops.
  std::string generate(unsigned numOps);

  // Random choices.
  int64_t uniform(int64_t lo, int64_t hi); // inclusive
  bool chance(unsigned percent);
  template <typename T> const T &pick(const std::vector<T> &items) {
    return items[static_cast<size_t>(uniform(0, static_cast<int64_t>(items.size()) - 1))];
  }
  std::string pickElementType();
  /// Random extents for a tensor of rank `rank` (each 0 to 4, rarely 0).
  std::vector<int64_t> randomExtents(int64_t rank);
  /// A type showing `extents`, each extent dynamic with some chance.
  GenType typeOf(const std::string &element, const std::vector<int64_t> &extents);

  // Values in scope.
  /// Ranked (or any) tensor values in scope matching `filter`; may be empty.
  std::vector<GenValue> tensors(const std::function<bool(const GenValue &)> &filter = {});
  /// A scalar of `element`: one in scope or a new constant.
  GenValue scalar(const std::string &element);
  /// An index holding `value`: one in scope that is known to, or a constant.
  GenValue indexOf(int64_t value);
  /// `value` as a mixed entry: a literal or, with some chance, an index SSA.
  MixedEntry mixed(int64_t value);
  /// A tensor of exactly `type` holding `extents`: one in scope, or a new one
  /// (a cast of a value with those extents, a splat or a constant).
  GenValue tensorOfType(const GenType &type, const std::vector<int64_t> &extents);
  /// The dynamic extents of `type` holding `extents`, as index SSA names.
  std::vector<std::string> dynamicExtentOperands(const GenType &type,
                                                 const std::vector<int64_t> &extents);

  // Writing.
  std::string freshName(const char *stem);
  void emit(const std::string &line);
  /// Adds a value to the innermost scope.
  const GenValue &define(GenValue value);
  /// Opens a region scope (indented, its values dropped at `closeScope`).
  void openScope();
  void closeScope();
  unsigned scopeDepth() const { return static_cast<unsigned>(scopes.size()); }

private:
  void generateFunction(unsigned numOps);
  GenValue newConstantTensor(const GenType &type, const std::vector<int64_t> &extents);

  std::mt19937_64 rng;
  std::vector<std::vector<GenValue>> scopes;
  std::vector<std::string> lines;
  unsigned nextName = 0;
};

/// "[a, %b, c]": a mixed list in the custom syntax.
std::string printMixedList(const std::vector<MixedEntry> &entries);

} // namespace vextal::property

#endif // UNITTESTS_TENSOR_PROPERTY_MODULE_GENERATOR_H

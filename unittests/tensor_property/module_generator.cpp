//===- module_generator.cpp - Random valid modules of tensor ops ----------===//

#include "unittests/tensor_property/module_generator.h"

#include <cassert>

namespace vextal::property {

// Writes the text of a random module holding one function, @f, for a given number of op generator
// picks. Every value is recorded with its printed type and its real extents, so a type may hide an
// extent as "?" while later ops still get operands that agree with it. generateFunction defines
// the arguments, lets randomly picked generators emit ops, and returns some results. The
// generators share the open scopes, the output lines, the name counter and the engine, so the
// order of draws decides which module a seed gives.
std::string GenType::str() const {
  switch (kind) {
  case Kind::Index:
    return "index";
  case Kind::Scalar:
    return element;
  case Kind::Tensor:
    break;
  }
  if (!ranked)
    return "tensor<*x" + element + ">";
  // Each extent brings its own "x", so rank 0 gives "tensor<f32>" and {4, -1} gives
  // "tensor<4x?xf32>".
  std::string text = "tensor<";
  for (int64_t extent : shape)
    text += (extent < 0 ? std::string("?") : std::to_string(extent)) + "x";
  return text + element + ">";
}

// An empty name marks a static entry: {2, ""} and {3, "%c1"} print as "[2, %c1]".
std::string printMixedList(const std::vector<MixedEntry> &entries) {
  std::string text = "[";
  for (size_t i = 0; i != entries.size(); ++i) {
    if (i)
      text += ", ";
    text +=
        entries[i].dynamicName.empty() ? std::to_string(entries[i].value) : entries[i].dynamicName;
  }
  return text + "]";
}

// The engine's raw output is fixed by the standard; the distributions are
// not, so the draws are made here to keep a seed's module the same
// everywhere.
int64_t ModuleGenerator::uniform(int64_t lo, int64_t hi) {
  assert(lo <= hi);
  // Both ends are included: uniform(-2, 5) takes the remainder by 8, which is 0 to 7, and shifts
  // it to -2 to 5. The span must fit in int64_t.
  return lo + static_cast<int64_t>(rng() % static_cast<uint64_t>(hi - lo + 1));
}

// Takes one draw from the engine on each call, so adding or skipping a call changes everything
// generated after it.
bool ModuleGenerator::chance(unsigned percent) { return uniform(0, 99) < percent; }

std::string ModuleGenerator::pickElementType() { return chance(60) ? "f32" : "i32"; }

std::vector<int64_t> ModuleGenerator::randomExtents(int64_t rank) {
  std::vector<int64_t> extents;
  // Now and then an extent of 0: shapes without elements take other paths.
  for (int64_t i = 0; i < rank; ++i)
    extents.push_back(chance(4) ? 0 : uniform(1, 4));
  return extents;
}

// The result can hide extents, so {2, 3} may become tensor<?x3xf32>; callers must keep the real
// extents beside the type.
GenType ModuleGenerator::typeOf(const std::string &element, const std::vector<int64_t> &extents) {
  std::vector<int64_t> shape;
  for (int64_t extent : extents)
    shape.push_back(chance(30) ? -1 : extent);
  return GenType::tensor(element, shape);
}

std::vector<GenValue>
ModuleGenerator::tensors(const std::function<bool(const GenValue &)> &filter) {
  // Holds copies, which stay valid when a later define() makes a scope's vector grow. A null
  // filter accepts every tensor.
  std::vector<GenValue> found;
  for (const auto &scope : scopes)
    for (const GenValue &value : scope)
      if (value.type.isTensor() && (!filter || filter(value)))
        found.push_back(value);
  return found;
}

// One counter serves all stems and keeps running when a scope closes, so a number is not reused
// within a module.
std::string ModuleGenerator::freshName(const char *stem) {
  return "%" + std::string(stem) + std::to_string(nextName++);
}

void ModuleGenerator::emit(const std::string &line) {
  lines.push_back(std::string(2 * scopes.size(), ' ') + line);
}

// Needs an open scope. The reference lasts only until that scope grows or closes, so callers that
// keep the value should copy it.
const GenValue &ModuleGenerator::define(GenValue value) {
  scopes.back().push_back(std::move(value));
  return scopes.back().back();
}

void ModuleGenerator::openScope() { scopes.emplace_back(); }
// Dropping the values keeps later ops from using names defined in a region that has ended.
void ModuleGenerator::closeScope() { scopes.pop_back(); }

GenValue ModuleGenerator::scalar(const std::string &element) {
  std::vector<GenValue> found;
  for (const auto &scope : scopes)
    for (const GenValue &value : scope)
      if (value.type.kind == GenType::Kind::Scalar && value.type.element == element)
        found.push_back(value);
  if (!found.empty() && chance(60))
    return pick(found);
  GenValue value{freshName("s"), GenType::scalar(element), {}, {}};
  int64_t literal = uniform(-2, 5);
  // The suffix makes an f32 literal a decimal number: -2 becomes -2.5 for f32 and stays -2 for
  // i32.
  emit(value.name + " = arith.constant " + std::to_string(literal) +
       (element == "f32" ? ".5" : "") + " : " + element);
  return define(value);
}

// Reuses only an index whose recorded number equals the wanted one; otherwise it emits a constant.
GenValue ModuleGenerator::indexOf(int64_t known) {
  std::vector<GenValue> found;
  for (const auto &scope : scopes)
    for (const GenValue &value : scope)
      if (value.type.kind == GenType::Kind::Index && value.known == known)
        found.push_back(value);
  if (!found.empty() && chance(70))
    return pick(found);
  GenValue value{freshName("c"), GenType::index(), {}, known};
  emit(value.name + " = arith.constant " + std::to_string(known) + " : index");
  return define(value);
}

// May emit a constant, so callers must call it before they emit the op that uses the entry.
MixedEntry ModuleGenerator::mixed(int64_t value) {
  if (chance(70))
    return {value, ""};
  return {value, indexOf(value).name};
}

std::vector<std::string>
ModuleGenerator::dynamicExtentOperands(const GenType &type, const std::vector<int64_t> &extents) {
  // A shape of {-1, 3} with extents {2, 3} needs one operand, an index known to be 2.
  std::vector<std::string> names;
  for (size_t i = 0; i != type.shape.size(); ++i)
    if (type.shape[i] < 0)
      names.push_back(indexOf(extents[i]).name);
  return names;
}

GenValue ModuleGenerator::newConstantTensor(const GenType &type,
                                            const std::vector<int64_t> &extents) {
  GenValue value{freshName("k"), type, extents, {}};
  std::string literal;
  int64_t count = 1;
  for (int64_t extent : extents)
    count *= extent;
  // A single value fills the tensor when a list would be long, and also when there are no elements
  // to list.
  if (chance(50) || count > 8 || count == 0) {
    literal = std::to_string(uniform(-1, 3)) + (type.element == "f32" ? ".0" : "");
  } else {
    // A flat list read as the nested form the shape asks for.
    std::vector<std::string> elements;
    for (int64_t i = 0; i < count; ++i)
      elements.push_back(std::to_string(uniform(-1, 3)) + (type.element == "f32" ? ".0" : ""));
    // Extents {2, 2} with elements 1, 2, 3, 4 give [[1, 2], [3, 4]]. The shared counter carries
    // the position across the recursion; at rank 0 the lone element comes out without brackets.
    std::function<std::string(size_t, size_t &)> nest = [&](size_t dim, size_t &next) {
      if (dim == extents.size())
        return elements[next++];
      std::string text = "[";
      for (int64_t i = 0; i < extents[dim]; ++i)
        text += (i ? ", " : "") + nest(dim + 1, next);
      return text + "]";
    };
    size_t next = 0;
    literal = nest(0, next);
  }
  emit(value.name + " = arith.constant dense<" + literal + "> : " + type.str());
  return define(value);
}

// Tries the cheapest source first: an exact match, a cast of a value with the same element type
// and extents, a constant, then a splat.
GenValue ModuleGenerator::tensorOfType(const GenType &type, const std::vector<int64_t> &extents) {
  std::vector<GenValue> exact = tensors(
      [&](const GenValue &value) { return value.type == type && value.extents == extents; });
  if (!exact.empty() && chance(70))
    return pick(exact);
  std::vector<GenValue> sameData = tensors([&](const GenValue &value) {
    return value.type.element == type.element && value.extents == extents;
  });
  if (!sameData.empty() && chance(60)) {
    const GenValue &source = pick(sameData);
    // The looser filter also lets exact matches through, and those need no cast.
    if (source.type == type)
      return source;
    GenValue value{freshName("cast"), type, extents, {}};
    emit(value.name + " = tensor.cast " + source.name + " : " + source.type.str() + " to " +
         type.str());
    return define(value);
  }
  bool isStatic = type.ranked;
  for (int64_t extent : type.shape)
    isStatic = isStatic && extent >= 0;
  if (isStatic && chance(50))
    return newConstantTensor(type, extents);
  // An unranked type has no dimensions to take extent operands for, so the splat gets a ranked
  // type and is cast afterwards.
  GenType rankedType = type.ranked ? type : typeOf(type.element, extents);
  std::vector<std::string> dynamic = dynamicExtentOperands(rankedType, extents);
  std::string operands;
  for (size_t i = 0; i != dynamic.size(); ++i)
    operands += (i ? ", " : "") + dynamic[i];
  GenValue splat{freshName("splat"), rankedType, extents, {}};
  // scalar() may emit a constant of its own. It runs while the argument is being built, so that
  // line lands before the splat that uses it.
  emit(splat.name + " = tensor.splat " + scalar(type.element).name +
       (dynamic.empty() ? "" : "[" + operands + "]") + " : " + rankedType.str());
  define(splat);
  if (type.ranked)
    return splat;
  GenValue value{freshName("cast"), type, extents, {}};
  emit(value.name + " = tensor.cast " + splat.name + " : " + rankedType.str() + " to " +
       type.str());
  return define(value);
}

void ModuleGenerator::generateFunction(unsigned numOps) {
  openScope();
  std::vector<GenValue> arguments;
  int64_t numTensors = uniform(1, 3);
  for (int64_t i = 0; i < numTensors; ++i) {
    std::vector<int64_t> extents = randomExtents(uniform(0, 3));
    arguments.push_back(
        {"%arg" + std::to_string(i), typeOf(pickElementType(), extents), extents, {}});
  }
  // With a scalar of both element types among the arguments, scalar() can reuse one from the
  // start.
  arguments.push_back({"%f", GenType::scalar("f32"), {}, {}});
  arguments.push_back({"%i", GenType::scalar("i32"), {}, {}});
  std::string signature;
  for (const GenValue &argument : arguments) {
    signature += (signature.empty() ? "" : ", ") + argument.name + ": " + argument.type.str();
    define(argument);
  }
  // The result types are known only after the body is made, so an empty line holds the header's
  // place. An index is kept because the vector may reallocate.
  size_t header = lines.size();
  lines.emplace_back();

  const std::vector<OpGenerator> &generators = tensorOpGenerators();
  for (unsigned i = 0; i < numOps; ++i)
    pick(generators).generate(*this);

  // Return a few of the values made, so that some of the body stays alive.
  std::vector<GenValue> made(scopes.back().begin() + static_cast<long>(arguments.size()),
                             scopes.back().end());
  std::vector<GenValue> returned;
  // The same value may be picked more than once; if nothing was made, the function returns
  // nothing.
  for (int64_t n = made.empty() ? 0 : uniform(1, 3); n > 0; --n)
    returned.push_back(pick(made));
  std::string names, types;
  for (const GenValue &value : returned) {
    names += (names.empty() ? " " : ", ") + value.name;
    types += (types.empty() ? "" : ", ") + value.type.str();
  }
  emit("func.return" + names + (returned.empty() ? "" : " : " + types));
  closeScope();
  lines[header] = "  func.func @f(" + signature + ") -> (" + types + ") {";
  lines.push_back("  }");
}

// Resets the text, scopes and names but not the engine, so a second call continues the random
// sequence.
std::string ModuleGenerator::generate(unsigned numOps) {
  lines.clear();
  scopes.clear();
  nextName = 0;
  lines.push_back("module {");
  generateFunction(numOps);
  lines.push_back("}");
  std::string text;
  for (const std::string &line : lines)
    text += line + "\n";
  return text;
}

} // namespace vextal::property

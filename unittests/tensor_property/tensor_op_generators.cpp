//===- tensor_op_generators.cpp - One random valid op per function --------===//
//
// Each generator picks its operands among the values in scope (or makes
// them), writes one op whose static offsets, sizes and indices stay inside
// the operands' real extents, and defines its results. A generator that finds
// no operand it can use writes nothing.

#include "unittests/tensor_property/module_generator.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace vextal::property {
namespace {

using Gen = ModuleGenerator;

// An empty list gives an empty string, which the printers of `tensor.empty()` and of rank-0
// accesses `[]` rely on.
std::string joined(const std::vector<std::string> &items) {
  std::string text;
  for (size_t i = 0; i != items.size(); ++i)
    text += (i ? ", " : "") + items[i];
  return text;
}

bool isRanked(const GenValue &value) { return value.type.isRankedTensor(); }

// Looks at the real extents, not at the type, so it also answers for a dynamic or unranked tensor.
// A rank-0 tensor has no extents and counts as having elements: it holds one.
bool hasElements(const GenValue &value) {
  return std::find(value.extents.begin(), value.extents.end(), 0) == value.extents.end();
}

/// A ranked tensor in scope, or a new one when none is; with elements when
/// `needElements` (an element position is needed).
GenValue someRankedTensor(Gen &g, bool needElements = false) {
  std::vector<GenValue> ranked = g.tensors([&](const GenValue &value) {
    return isRanked(value) && (!needElements || hasElements(value));
  });
  // The filter can leave nothing, and `pick` needs a non-empty list, so the emptiness test comes
  // first. Some of the time a new tensor is asked for even though one is in scope, which keeps new
  // shapes coming in.
  if (!ranked.empty() && g.chance(85))
    return g.pick(ranked);
  // With `needElements`, extents of 0 are raised to 1, so [0, 3] becomes [1, 3]; otherwise empty
  // tensors are kept as they are.
  std::vector<int64_t> extents = g.randomExtents(g.uniform(0, 3));
  for (int64_t &extent : extents)
    extent = needElements ? std::max<int64_t>(extent, 1) : extent;
  // The type may hide some extents, so the real ones are passed beside it.
  return g.tensorOfType(g.typeOf(g.pickElementType(), extents), extents);
}

/// A ranked tensor of rank 1 or more in scope (with elements when
/// `needElements`), if there is one.
std::optional<GenValue> rankedTensorWithDims(Gen &g, bool needElements = false) {
  std::vector<GenValue> found = g.tensors([&](const GenValue &value) {
    return isRanked(value) && !value.extents.empty() && (!needElements || hasElements(value));
  });
  // Unlike `someRankedTensor`, this makes no new tensor; callers must handle nullopt, and they do
  // so by writing no op.
  if (found.empty())
    return std::nullopt;
  return g.pick(found);
}

/// Index SSA names holding an in-bounds position of each extent.
std::vector<std::string> inBoundsIndices(Gen &g, const std::vector<int64_t> &extents) {
  std::vector<std::string> names;
  // Each extent must be at least 1, since an extent of 0 would ask for a number from the empty
  // range 0 to -1. Callers therefore pick their tensor with `needElements`. Rank 0 gives no names.
  for (int64_t extent : extents)
    names.push_back(g.indexOf(g.uniform(0, extent - 1)).name);
  return names;
}

/// An in-bounds box of `extents`: offsets, sizes, strides and the result
/// shape (sizes, dynamic where the size is an SSA value).
struct Box {
  std::vector<MixedEntry> offsets, sizes, strides;
  std::vector<int64_t> extents, shape;
};

// Chooses, per dimension, an offset, size and stride whose last position still lies inside the
// real extent. The `offsets`, `sizes` and `strides` keep one entry per source dimension; `extents`
// and `shape` describe the result and can lose entries in `maybeRankReduce`.
Box randomBox(Gen &g, const std::vector<int64_t> &extents) {
  Box box;
  for (int64_t extent : extents) {
    if (extent == 0) {
      // The only box of an empty dimension.
      box.offsets.push_back(g.mixed(0));
      box.sizes.push_back(g.mixed(0));
      box.strides.push_back(g.mixed(1));
      box.extents.push_back(0);
      // The shape follows what `mixed` chose: a literal size shows as a static extent, an SSA size
      // as -1. The printed type would otherwise disagree with the size list.
      box.shape.push_back(box.sizes.back().dynamicName.empty() ? 0 : -1);
      continue;
    }
    // The size is at least 1 and fits after the offset, so with extent 4 and offset 1 it is 1 to
    // 3.
    int64_t offset = g.uniform(0, extent - 1);
    int64_t size = g.uniform(1, extent - offset);
    // The last position read is offset + (size - 1) * stride, which must stay at or below extent -
    // 1. With extent 4, offset 1 and size 2 the stride can be up to (4 - 1 - 1) / 1 = 2, which
    // reads positions 1 and 3. A size of 1 reads only the offset, so its stride is free, and
    // testing for it also avoids dividing by zero. As size is at most extent - offset, the
    // quotient is never below 1.
    int64_t maxStride = size == 1 ? 3 : (extent - 1 - offset) / (size - 1);
    int64_t stride = g.uniform(1, std::min<int64_t>(maxStride, 3));
    box.offsets.push_back(g.mixed(offset));
    box.sizes.push_back(g.mixed(size));
    box.strides.push_back(g.mixed(stride));
    // The real size is recorded even when the shape shows -1, so later ops that use the slice
    // still know its bounds.
    box.extents.push_back(size);
    box.shape.push_back(box.sizes.back().dynamicName.empty() ? size : -1);
  }
  return box;
}

/// Drops some static unit dimensions of a slice shape (rank reduction).
void maybeRankReduce(Gen &g, Box &box) {
  if (!g.chance(30))
    return;
  std::vector<int64_t> shape, extents;
  // Only dimensions whose type shows 1 may go; a dynamic size that happens to be 1 shows as -1 and
  // stays. Shape and extents are filtered together to keep them aligned: shape [1, -1, 3] with
  // extents [1, 1, 3] can become [-1, 3] with [1, 3].
  for (size_t i = 0; i != box.shape.size(); ++i) {
    if (box.shape[i] == 1 && g.chance(60))
      continue;
    shape.push_back(box.shape[i]);
    extents.push_back(box.extents[i]);
  }
  box.shape = shape;
  box.extents = extents;
}

// The three lists have the rank of the full tensor, even after a rank reduction of the result or
// source type.
std::string boxSyntax(const Box &box) {
  return printMixedList(box.offsets) + " " + printMixedList(box.sizes) + " " +
         printMixedList(box.strides);
}

void generateCast(Gen &g) {
  std::vector<GenValue> all = g.tensors();
  if (all.empty())
    return;
  GenValue source = g.pick(all);
  // An unranked source takes the second branch, so it is cast back to a type built from its
  // recorded extents. A cast may reveal an extent the source type hides, which holds because both
  // types describe the same real extents.
  GenType target = source.type.ranked && g.chance(15)
                       ? GenType::unrankedTensor(source.type.element)
                       : g.typeOf(source.type.element, source.extents);
  // The extents are kept even when the target is unranked; `generateDim`, `generateRank` and
  // `generateReshape` read them from such values.
  GenValue result{g.freshName("cast"), target, source.extents, {}};
  g.emit(result.name + " = tensor.cast " + source.name + " : " + source.type.str() + " to " +
         target.str());
  g.define(result);
}

void generateBitcast(Gen &g) {
  // Index elements have no bit width to reinterpret.
  std::vector<GenValue> ranked = g.tensors(
      [](const GenValue &value) { return isRanked(value) && value.type.element != "index"; });
  if (ranked.empty())
    return;
  GenValue source = g.pick(ranked);
  // An f32 source usually becomes i32 and another element type f32; the rest of the time the type
  // stays, which gives a bitcast that changes no element type. The extents carry over unchanged,
  // as fits element types of equal width such as f32 and i32.
  std::string element =
      g.chance(70) ? (source.type.element == "f32" ? "i32" : "f32") : source.type.element;
  GenType target = g.typeOf(element, source.extents);
  GenValue result{g.freshName("bitcast"), target, source.extents, {}};
  g.emit(result.name + " = tensor.bitcast " + source.name + " : " + source.type.str() + " to " +
         target.str());
  g.define(result);
}

void generateDim(Gen &g) {
  // The filter reads real extents, so unranked tensors qualify too; only rank 0 is left out,
  // having no dimension to ask for.
  std::vector<GenValue> shaped =
      g.tensors([](const GenValue &value) { return !value.extents.empty(); });
  if (shaped.empty())
    return;
  GenValue source = g.pick(shaped);
  int64_t dim = g.uniform(0, static_cast<int64_t>(source.extents.size()) - 1);
  // The result is recorded as known, even where the type shows -1. `indexOf` can then use this SSA
  // value wherever that number is needed, which ties later sizes and offsets to a `tensor.dim`.
  GenValue result{g.freshName("dim"), GenType::index(), {}, source.extents[dim]};
  // `indexOf` may have to make a constant. As part of the argument it runs before `emit` is
  // entered, so the constant's line comes above the line that uses it.
  g.emit(result.name + " = tensor.dim " + source.name + ", " + g.indexOf(dim).name + " : " +
         source.type.str());
  g.define(result);
}

void generateRank(Gen &g) {
  std::vector<GenValue> all = g.tensors();
  if (all.empty())
    return;
  GenValue source = g.pick(all);
  // The rank is the number of real extents, so it is known for an unranked source as well.
  GenValue result{
      g.freshName("rank"), GenType::index(), {}, static_cast<int64_t>(source.extents.size())};
  g.emit(result.name + " = tensor.rank " + source.name + " : " + source.type.str());
  g.define(result);
}

void generateEmpty(Gen &g) {
  std::vector<int64_t> extents = g.randomExtents(g.uniform(0, 3));
  GenType type = g.typeOf(g.pickElementType(), extents);
  // One operand per dynamic extent, in order: shape [-1, 3, -1] with extents [2, 3, 4] needs two
  // names, holding 2 and 4. They are asked for before the op is written, because making them can
  // write lines of its own.
  std::vector<std::string> dynamic = g.dynamicExtentOperands(type, extents);
  GenValue result{g.freshName("empty"), type, extents, {}};
  g.emit(result.name + " = tensor.empty(" + joined(dynamic) + ") : " + type.str());
  g.define(result);
}

void generateExtractSlice(Gen &g) {
  GenValue source = someRankedTensor(g);
  Box box = randomBox(g, source.extents);
  maybeRankReduce(g, box);
  // The type is built straight from the box and not by `typeOf`, which would pick dynamic extents
  // afresh and could contradict the static and SSA sizes in the list.
  GenType type = GenType::tensor(source.type.element, box.shape);
  GenValue result{g.freshName("slice"), type, box.extents, {}};
  g.emit(result.name + " = tensor.extract_slice " + source.name + boxSyntax(box) + " : " +
         source.type.str() + " to " + type.str());
  g.define(result);
}

/// Writes `tensor.insert_slice` or, inside a parallel loop's terminator,
/// `tensor.parallel_insert_slice` of a new source into `dest`.
std::string insertSliceSyntax(Gen &g, const char *opName, const GenValue &dest) {
  // Only returns the op's text; the caller writes it. Index values and the source tensor needed by
  // the op may be written now, at the current position, so the call must come where those
  // definitions are visible to the op.
  Box box = randomBox(g, dest.extents);
  maybeRankReduce(g, box);
  GenType sourceType = GenType::tensor(dest.type.element, box.shape);
  GenValue source = g.tensorOfType(sourceType, box.extents);
  return std::string(opName) + " " + source.name + " into " + dest.name + boxSyntax(box) + " : " +
         sourceType.str() + " into " + dest.type.str();
}

void generateInsertSlice(Gen &g) {
  GenValue dest = someRankedTensor(g);
  std::string op = insertSliceSyntax(g, "tensor.insert_slice", dest);
  // The result has exactly the type and extents of the destination, as an insertion replaces
  // elements and never changes the shape.
  GenValue result{g.freshName("inserted"), dest.type, dest.extents, {}};
  g.emit(result.name + " = " + op);
  g.define(result);
}

void generateParallelInsertSlice(Gen &g) {
  std::vector<GenValue> dests;
  // The same tensor can be picked for both destinations; each still gets its own block argument
  // and loop result.
  for (int64_t n = g.uniform(1, 2); n > 0; --n)
    dests.push_back(someRankedTensor(g));
  // The sources are made before the loop, so that they are in scope inside.
  std::vector<std::vector<std::string>> combining(dests.size());
  std::vector<GenValue> outs;
  std::string operands, types, arguments;
  for (size_t i = 0; i != dests.size(); ++i) {
    // The block argument is not passed to `define`: it exists only inside the loop, and a later
    // generator picking it from the enclosing scope would write a use outside its region.
    GenValue out{g.freshName("out"), dests[i].type, dests[i].extents, {}};
    // Zero insertions is a valid choice, in which case this argument is not written to at all.
    for (int64_t n = g.uniform(0, 2); n > 0; --n)
      combining[i].push_back(insertSliceSyntax(g, "tensor.parallel_insert_slice", out));
    operands += (i ? ", " : "") + dests[i].name;
    types += (i ? ", " : "") + dests[i].type.str();
    arguments += (i ? ", " : "") + out.name + ": " + out.type.str();
  }
  std::string results;
  std::vector<GenValue> loopResults;
  for (const GenValue &dest : dests) {
    // The results are only named here. They enter the scope after both regions are closed; defined
    // earlier, they could be dropped by `closeScope` or be used inside the loop that produces
    // them.
    loopResults.push_back({g.freshName("loop"), dest.type, dest.extents, {}});
    results += (results.empty() ? "" : ", ") + loopResults.back().name;
  }
  g.emit(results + " = \"test.parallel_loop\"(" + operands + ") ({");
  g.emit("^bb0(" + arguments + "):");
  g.openScope();
  g.emit("\"test.in_parallel\"() ({");
  g.openScope();
  // An empty region has no block; the terminator's body needs one.
  if (combining.empty() ||
      std::all_of(combining.begin(), combining.end(), [](const auto &ops) { return ops.empty(); }))
    g.emit("^bb0:");
  // These ops have no results, so their text is emitted as it is and nothing is defined.
  for (const auto &ops : combining)
    for (const std::string &op : ops)
      g.emit(op);
  g.closeScope();
  g.emit("}) : () -> ()");
  g.closeScope();
  // Each destination yields one result of its own type, so one type list serves for operands and
  // results.
  g.emit("}) : (" + types + ") -> (" + types + ")");
  for (const GenValue &result : loopResults)
    g.define(result);
}

void generateExtract(Gen &g) {
  // A rank-0 source is allowed and is read with an empty index list.
  GenValue source = someRankedTensor(g, /*needElements=*/true);
  std::vector<std::string> indices = inBoundsIndices(g, source.extents);
  GenValue result{g.freshName("elem"), GenType::scalar(source.type.element), {}, {}};
  g.emit(result.name + " = tensor.extract " + source.name + "[" + joined(indices) +
         "] : " + source.type.str());
  g.define(result);
}

void generateInsert(Gen &g) {
  GenValue dest = someRankedTensor(g, /*needElements=*/true);
  GenValue element = g.scalar(dest.type.element);
  std::vector<std::string> indices = inBoundsIndices(g, dest.extents);
  GenValue result{g.freshName("ins"), dest.type, dest.extents, {}};
  g.emit(result.name + " = tensor.insert " + element.name + " into " + dest.name + "[" +
         joined(indices) + "] : " + dest.type.str());
  g.define(result);
}

void generateFromElements(Gen &g) {
  std::vector<int64_t> extents;
  // At most two dimensions of up to 3 keeps the operand list to nine elements. No extent is 0, so
  // there is at least one element to list.
  for (int64_t rank = g.uniform(0, 2); rank > 0; --rank)
    extents.push_back(g.uniform(1, 3));
  std::string element = g.pickElementType();
  // Starting from 1 makes rank 0 come out as one element, the right count for a tensor without
  // dimensions.
  int64_t count = 1;
  for (int64_t extent : extents)
    count *= extent;
  std::vector<std::string> elements;
  for (int64_t i = 0; i < count; ++i)
    elements.push_back(g.scalar(element).name);
  // The shape stays fully static: the op takes no extent operands that could supply a dynamic one.
  GenType type = GenType::tensor(element, extents);
  GenValue result{g.freshName("from"), type, extents, {}};
  g.emit(result.name + " = tensor.from_elements " + joined(elements) + " : " + type.str());
  g.define(result);
}

void generateSplat(Gen &g) {
  std::vector<int64_t> extents = g.randomExtents(g.uniform(0, 3));
  GenType type = g.typeOf(g.pickElementType(), extents);
  GenValue element = g.scalar(type.element);
  std::vector<std::string> dynamic = g.dynamicExtentOperands(type, extents);
  GenValue result{g.freshName("splat"), type, extents, {}};
  // The brackets can be left out only when there is no dynamic extent to list. Without one, both
  // spellings, none and `[]`, are written at random so that the parser meets each.
  g.emit(result.name + " = tensor.splat " + element.name +
         (dynamic.empty() && g.chance(50) ? "" : "[" + joined(dynamic) + "]") + " : " + type.str());
  g.define(result);
}

/// The body of a region that yields one element: a few ops, then the yield.
/// The block arguments are written by the caller.
void writeElementBody(Gen &g, const std::string &element) {
  // Values of the enclosing scopes stay available in the body, while those made in it are dropped
  // at the end. The ops are drawn from the whole table, so this can recurse into
  // `generateGenerate` and `generatePad`; their check of `scopeDepth` bounds the nesting.
  g.openScope();
  for (int64_t n = g.uniform(0, 2); n > 0; --n)
    g.pick(tensorOpGenerators()).generate(g);
  // Asked for while the body's scope is open, so a new constant lands inside the region, above the
  // yield.
  GenValue yielded = g.scalar(element);
  g.emit("tensor.yield " + yielded.name + " : " + element);
  g.closeScope();
}

/// "^bb0(%iv: index, ...):" for `rank` index arguments; nothing for rank 0.
void writeIndexArguments(Gen &g, size_t rank) {
  // The arguments are only named and never defined as values in scope, so the generated bodies do
  // not use them.
  std::vector<std::string> arguments;
  for (size_t i = 0; i != rank; ++i)
    arguments.push_back(g.freshName("iv") + ": index");
  if (!arguments.empty())
    g.emit("^bb0(" + joined(arguments) + "):");
}

void generateGenerate(Gen &g) {
  // Stops regions from nesting without limit through `writeElementBody`.
  if (g.scopeDepth() > 2)
    return;
  std::vector<int64_t> extents = g.randomExtents(g.uniform(0, 3));
  GenType type = g.typeOf(g.pickElementType(), extents);
  // Must come before the line that opens the region, as constants made for the operands have to
  // stand outside it.
  std::vector<std::string> dynamic = g.dynamicExtentOperands(type, extents);
  GenValue result{g.freshName("gen"), type, extents, {}};
  g.emit(result.name + " = tensor.generate " + joined(dynamic) + " {");
  writeIndexArguments(g, extents.size());
  writeElementBody(g, type.element);
  g.emit("} : " + type.str());
  // Defined after the body is closed, so the body cannot refer to its own op's result and the
  // value lands in the enclosing scope.
  g.define(result);
}

/// Strictly increasing dimensions of a rank-`rank` tensor, at least one.
std::vector<int64_t> someDims(Gen &g, int64_t rank) {
  // `rank` must be at least 1, or the fallback would have no dimension to choose. Visiting the
  // dimensions in order makes the list increasing and free of duplicates: rank 3 with hits on 0
  // and 2 gives [0, 2].
  std::vector<int64_t> dims;
  for (int64_t d = 0; d < rank; ++d)
    if (g.chance(50))
      dims.push_back(d);
  if (dims.empty())
    dims.push_back(g.uniform(0, rank - 1));
  return dims;
}

std::string dimsSyntax(const std::vector<int64_t> &dims) {
  std::vector<std::string> items;
  for (int64_t d : dims)
    items.push_back(std::to_string(d));
  return "([" + joined(items) + "])";
}

/// Gathered shape: the batch, then `source` with the dimensions `dims` kept
/// as 1 or dropped.
std::vector<int64_t> gatheredShape(const std::vector<int64_t> &batch,
                                   const std::vector<int64_t> &source,
                                   const std::vector<int64_t> &dims, bool rankReduced) {
  // With batch [2], source [-1, 4, 3] and dims [1], the result is [2, -1, 1, 3], or [2, -1, 3]
  // when rank-reduced. The -1 of a dimension that is not gathered passes through.
  std::vector<int64_t> shape = batch;
  for (size_t d = 0; d != source.size(); ++d) {
    bool gathered = std::find(dims.begin(), dims.end(), static_cast<int64_t>(d)) != dims.end();
    if (!gathered)
      shape.push_back(source[d]);
    else if (!rankReduced)
      shape.push_back(1);
  }
  return shape;
}

/// An indices tensor: a batch of 0 to 2 dimensions, then one coordinate per
/// dimension of `dims` (each 0, which is in bounds).
GenValue someIndices(Gen &g, const std::vector<int64_t> &dims) {
  std::vector<int64_t> extents = g.randomExtents(g.uniform(0, 2));
  // The last extent is the number of coordinates per index, so it must equal the length of `dims`.
  // The batch before it may be empty or contain a 0.
  extents.push_back(static_cast<int64_t>(dims.size()));
  // Fully static, because the value is written as a dense constant.
  GenType type = GenType::tensor(g.chance(50) ? "index" : "i32", extents);
  GenValue value{g.freshName("idx"), type, extents, {}};
  g.emit(value.name + " = arith.constant dense<0> : " + type.str());
  // Once defined, the indices are an ordinary tensor in scope that later ops may pick. The return
  // copies the value, so it does not depend on the scope's storage, which can move as it grows.
  return g.define(value);
}

/// The slices of `tensor` a gather takes (or a scatter writes): the
/// dimensions, the indices and the type and extents of the gathered value.
struct Gathering {
  std::vector<int64_t> dims;
  GenValue indices;
  GenType type;
  std::vector<int64_t> extents;
};

/// A tensor of rank 1 or more in scope and a random gathering of it.
std::optional<std::pair<GenValue, Gathering>> randomGathering(Gen &g) {
  std::optional<GenValue> tensorInScope = rankedTensorWithDims(g);
  if (!tensorInScope)
    return std::nullopt;
  GenValue tensor = *tensorInScope;
  Gathering gathering;
  gathering.dims = someDims(g, static_cast<int64_t>(tensor.extents.size()));
  gathering.indices = someIndices(g, gathering.dims);
  // The batch is all but the trailing coordinate extent. It is static, so the same numbers serve
  // for both the type and the real extents.
  std::vector<int64_t> batch(gathering.indices.extents.begin(),
                             gathering.indices.extents.end() - 1);
  bool rankReduced = g.chance(50);
  // The shape is computed twice with the same dimensions and the same `rankReduced`, once from the
  // type's shape and once from the real extents. The two results must line up entry by entry, with
  // -1 in the first where the source hides an extent.
  gathering.type = GenType::tensor(
      tensor.type.element, gatheredShape(batch, tensor.type.shape, gathering.dims, rankReduced));
  gathering.extents = gatheredShape(batch, tensor.extents, gathering.dims, rankReduced);
  return std::make_pair(tensor, gathering);
}

void generateGather(Gen &g) {
  auto found = randomGathering(g);
  if (!found)
    return;
  auto &[source, gathering] = *found;
  GenValue result{g.freshName("gather"), gathering.type, gathering.extents, {}};
  g.emit(result.name + " = tensor.gather " + source.name + "[" + gathering.indices.name +
         "] gather_dims" + dimsSyntax(gathering.dims) + (g.chance(30) ? " unique" : "") + " : (" +
         source.type.str() + ", " + gathering.indices.type.str() + ") -> " + gathering.type.str());
  g.define(result);
}

void generateScatter(Gen &g) {
  auto found = randomGathering(g);
  if (!found)
    return;
  auto &[dest, gathering] = *found;
  // The source must have exactly the gathered type, including which extents are dynamic, as that
  // type is printed for it below.
  GenValue source = g.tensorOfType(gathering.type, gathering.extents);
  GenValue result{g.freshName("scatter"), dest.type, dest.extents, {}};
  g.emit(result.name + " = tensor.scatter " + source.name + " into " + dest.name + "[" +
         gathering.indices.name + "] scatter_dims" + dimsSyntax(gathering.dims) + " unique : (" +
         gathering.type.str() + ", " + dest.type.str() + ", " + gathering.indices.type.str() +
         ") -> " + dest.type.str());
  g.define(result);
}

void generateConcat(Gen &g) {
  std::optional<GenValue> firstInScope = rankedTensorWithDims(g);
  if (!firstInScope)
    return;
  GenValue first = *firstInScope;
  size_t dim = static_cast<size_t>(g.uniform(0, static_cast<int64_t>(first.extents.size()) - 1));
  std::vector<GenValue> inputs = {first};
  // Adds up the extents along `dim`: a first input of [2, 3] joined on dimension 1 with inputs of
  // 2 and 0 there gives [2, 5].
  std::vector<int64_t> extents = first.extents;
  for (int64_t n = g.uniform(0, 2); n > 0; --n) {
    // Every other dimension copies the first input's real extent. The types may still differ
    // between inputs, since `typeOf` decides anew which extents to hide.
    std::vector<int64_t> inputExtents = first.extents;
    inputExtents[dim] = g.uniform(0, 3);
    extents[dim] += inputExtents[dim];
    inputs.push_back(g.tensorOfType(g.typeOf(first.type.element, inputExtents), inputExtents));
  }
  std::vector<std::string> names, types;
  for (const GenValue &input : inputs) {
    names.push_back(input.name);
    types.push_back(input.type.str());
  }
  // Whether a result extent is static is chosen independently of the inputs; a static one is still
  // true, because it is the real sum.
  GenType type = g.typeOf(first.type.element, extents);
  GenValue result{g.freshName("concat"), type, extents, {}};
  g.emit(result.name + " = tensor.concat dim(" + std::to_string(dim) + ") " + joined(names) +
         " : (" + joined(types) + ") -> " + type.str());
  g.define(result);
}

void generatePad(Gen &g) {
  // The body can contain further region ops, so the same depth limit applies as for
  // `tensor.generate`.
  if (g.scopeDepth() > 2)
    return;
  GenValue source = someRankedTensor(g);
  std::vector<MixedEntry> low, high;
  std::vector<int64_t> extents, shape;
  for (size_t d = 0; d != source.extents.size(); ++d) {
    low.push_back(g.mixed(g.uniform(0, 2)));
    high.push_back(g.mixed(g.uniform(0, 2)));
    // `value` holds the amount even when the entry is printed as an SSA name, so the sum is right
    // in both cases.
    extents.push_back(low.back().value + source.extents[d] + high.back().value);
    // The result extent is static where the source extent and both amounts
    // are; elsewhere it may be either.
    bool inferredStatic = source.type.shape[d] >= 0 && low.back().dynamicName.empty() &&
                          high.back().dynamicName.empty();
    // For a source shape of -1 with real extent 3, low 1 and high 2, the result shows either 6 or
    // -1. With everything static it must show 6.
    shape.push_back(inferredStatic || g.chance(50) ? extents.back() : -1);
  }
  GenType type = GenType::tensor(source.type.element, shape);
  GenValue result{g.freshName("pad"), type, extents, {}};
  g.emit(result.name + " = tensor.pad " + source.name + (g.chance(20) ? " nofold" : "") + " low" +
         printMixedList(low) + " high" + printMixedList(high) + " {");
  writeIndexArguments(g, extents.size());
  writeElementBody(g, type.element);
  g.emit("} : " + source.type.str() + " to " + type.str());
  g.define(result);
}

/// `value` (at least 1) as a product of 1 to `maxParts` random factors.
std::vector<int64_t> randomFactors(Gen &g, int64_t value, int64_t maxParts) {
  std::vector<int64_t> factors;
  // Each round splits off one divisor and leaves the rest in `value`, so the product never
  // changes: 12 in three parts may give 2, then 3, then the remaining 2. A factor can be 1. For a
  // `value` of 0 the divisor list would be empty and `pick` would have nothing to choose.
  for (int64_t parts = g.uniform(1, maxParts); parts > 1; --parts) {
    std::vector<int64_t> divisors;
    for (int64_t d = 1; d <= value; ++d)
      if (value % d == 0)
        divisors.push_back(d);
    int64_t factor = g.pick(divisors);
    factors.push_back(factor);
    value /= factor;
  }
  factors.push_back(value);
  return factors;
}

std::string groupsSyntax(const std::vector<std::vector<int64_t>> &groups) {
  std::vector<std::string> items;
  for (const auto &group : groups) {
    std::vector<std::string> indices;
    for (int64_t index : group)
      indices.push_back(std::to_string(index));
    items.push_back("[" + joined(indices) + "]");
  }
  return "[" + joined(items) + "]";
}

void generateExpandShape(Gen &g) {
  // Elements are required because every extent goes through `randomFactors`, which needs at least
  // 1.
  std::optional<GenValue> sourceInScope = rankedTensorWithDims(g, /*needElements=*/true);
  if (!sourceInScope)
    return;
  GenValue source = *sourceInScope;
  // Each source extent splits into a group of factors; a dynamic source
  // extent needs a dynamic extent in its group, a static one none.
  std::vector<std::vector<int64_t>> groups;
  std::vector<int64_t> extents, shape;
  std::vector<MixedEntry> outputShape;
  for (size_t d = 0; d != source.extents.size(); ++d) {
    std::vector<int64_t> factors = randomFactors(g, source.extents[d], 3);
    bool dynamic = source.type.shape[d] < 0;
    // This one position is dynamic for certain when the source extent is; the others in the group
    // are so only by chance.
    size_t forced = static_cast<size_t>(g.uniform(0, static_cast<int64_t>(factors.size()) - 1));
    groups.emplace_back();
    for (size_t i = 0; i != factors.size(); ++i) {
      // The size of `extents` before the push is the number of the next result dimension, so
      // numbering runs on across groups: extents [4, 3] split as [2, 2] and [3] give [[0, 1],
      // [2]].
      groups.back().push_back(static_cast<int64_t>(extents.size()));
      extents.push_back(factors[i]);
      bool dynamicHere = dynamic && (i == forced || g.chance(30));
      shape.push_back(dynamicHere ? -1 : factors[i]);
      // `indexOf` is called directly rather than `mixed`, as the choice is already made: a -1 in
      // the shape must go with an SSA name and a static extent with a literal.
      outputShape.push_back(dynamicHere ? MixedEntry{factors[i], g.indexOf(factors[i]).name}
                                        : MixedEntry{factors[i], ""});
    }
  }
  GenType type = GenType::tensor(source.type.element, shape);
  GenValue result{g.freshName("expanded"), type, extents, {}};
  g.emit(result.name + " = tensor.expand_shape " + source.name + " " + groupsSyntax(groups) +
         " output_shape " + printMixedList(outputShape) + " : " + source.type.str() + " into " +
         type.str());
  g.define(result);
}

void generateCollapseShape(Gen &g) {
  std::optional<GenValue> sourceInScope = rankedTensorWithDims(g);
  if (!sourceInScope)
    return;
  GenValue source = *sourceInScope;
  // Consecutive non-empty groups; a group collapses to the product of its
  // extents, dynamic when any of them is.
  std::vector<std::vector<int64_t>> groups(1);
  std::vector<int64_t> extents, shape;
  for (size_t d = 0; d != source.extents.size(); ++d) {
    // A new group opens only once the last one has a member, so no group stays empty. Opening one
    // before dimension 2 of a rank-3 tensor gives [[0, 1], [2]], and extents [2, 3, 4] collapse to
    // [6, 4].
    if (!groups.back().empty() && g.chance(50))
      groups.emplace_back();
    groups.back().push_back(static_cast<int64_t>(d));
  }
  for (const auto &group : groups) {
    int64_t extent = 1;
    bool dynamic = false;
    for (int64_t d : group) {
      // The product uses the real extents even for a dynamic group, so the result's bounds stay
      // known. An extent of 0 is fine here and makes the product 0.
      extent *= source.extents[d];
      dynamic = dynamic || source.type.shape[d] < 0;
    }
    extents.push_back(extent);
    shape.push_back(dynamic ? -1 : extent);
  }
  GenType type = GenType::tensor(source.type.element, shape);
  GenValue result{g.freshName("collapsed"), type, extents, {}};
  g.emit(result.name + " = tensor.collapse_shape " + source.name + " " + groupsSyntax(groups) +
         " : " + source.type.str() + " into " + type.str());
  g.define(result);
}

void generateReshape(Gen &g) {
  // Unranked tensors qualify, as only the real element count matters. Empty ones do not, because a
  // count of 0 cannot be factored by `randomFactors`.
  std::vector<GenValue> sources =
      g.tensors([](const GenValue &value) { return value.type.isTensor() && hasElements(value); });
  if (sources.empty())
    return;
  GenValue source = g.pick(sources);
  int64_t count = 1;
  for (int64_t extent : source.extents)
    count *= extent;
  // Factoring the count keeps the number of elements the same, as a reshape needs. The result has
  // rank 1 to 3, also for a rank-0 source, whose count is 1.
  std::vector<int64_t> extents = randomFactors(g, count, 3);
  GenType type = g.typeOf(source.type.element, extents);
  // The shape: a constant, or a tensor of index values known to hold it.
  std::vector<std::string> literals;
  for (int64_t extent : extents)
    literals.push_back(std::to_string(extent));
  GenType shapeType =
      GenType::tensor(g.chance(50) ? "index" : "i32", {static_cast<int64_t>(extents.size())});
  GenValue shapeValue{g.freshName("shape"), shapeType, {static_cast<int64_t>(extents.size())}, {}};
  // The names from `indexOf` are of index type, so this form is possible only when the shape
  // tensor has index elements; an i32 shape is always a constant.
  if (shapeType.element == "index" && g.chance(50)) {
    std::vector<std::string> names;
    for (int64_t extent : extents)
      names.push_back(g.indexOf(extent).name);
    g.emit(shapeValue.name + " = tensor.from_elements " + joined(names) + " : " + shapeType.str());
  } else {
    g.emit(shapeValue.name + " = arith.constant dense<[" + joined(literals) +
           "]> : " + shapeType.str());
  }
  g.define(shapeValue);
  GenValue result{g.freshName("reshape"), type, extents, {}};
  g.emit(result.name + " = tensor.reshape " + source.name + "(" + shapeValue.name + ") : (" +
         source.type.str() + ", " + shapeType.str() + ") -> " + type.str());
  g.define(result);
}

/// Constants: an index, a scalar or a dense tensor.
void generateConstant(Gen &g) {
  switch (g.uniform(0, 2)) {
  case 0:
    // The returned value is not needed: a new constant is for later ops to find in scope. If a
    // fitting value is in scope already, it may be reused and no line written.
    g.indexOf(g.uniform(0, 4));
    return;
  case 1:
    g.scalar(g.pickElementType());
    return;
  default: {
    std::vector<int64_t> extents = g.randomExtents(g.uniform(0, 2));
    // The type is built without `typeOf`, so all extents are static.
    g.tensorOfType(GenType::tensor(g.pickElementType(), extents), extents);
  }
  }
}

} // namespace

// The table is built on the first call and then shared, so the returned reference stays valid.
// Each name must match the op name its generator prints, because the coverage test searches the
// generated text for it. A row's position decides which draw selects it, so adding or moving rows
// changes the module that a given seed produces.
const std::vector<OpGenerator> &tensorOpGenerators() {
  static const std::vector<OpGenerator> generators = {
      {"tensor.cast", generateCast},
      {"tensor.bitcast", generateBitcast},
      {"tensor.dim", generateDim},
      {"tensor.rank", generateRank},
      {"tensor.empty", generateEmpty},
      {"tensor.extract_slice", generateExtractSlice},
      {"tensor.insert_slice", generateInsertSlice},
      {"tensor.parallel_insert_slice", generateParallelInsertSlice},
      {"tensor.extract", generateExtract},
      {"tensor.insert", generateInsert},
      {"tensor.from_elements", generateFromElements},
      {"tensor.splat", generateSplat},
      {"tensor.generate", generateGenerate},
      {"tensor.gather", generateGather},
      {"tensor.scatter", generateScatter},
      {"tensor.concat", generateConcat},
      {"tensor.pad", generatePad},
      {"tensor.expand_shape", generateExpandShape},
      {"tensor.collapse_shape", generateCollapseShape},
      {"tensor.reshape", generateReshape},
      {"arith.constant", generateConstant},
  };
  return generators;
}

} // namespace vextal::property

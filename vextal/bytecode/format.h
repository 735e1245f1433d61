//===- format.h - The bytecode format: layout and constants -----*- C++ -*-===//
//
// The binary form of a tree of operations.
//
// Numbers
//   varint   unsigned LEB128: 7 bits per byte, least significant group first,
//            the high bit set on every byte but the last. At most 10 bytes;
//            the 10th may hold only the top bit of a 64-bit value. Longer or
//            wider forms are malformed ("varint overflows 64 bits").
//   svarint  a signed value as the varint of its zigzag form
//            ((v << 1) ^ (v >> 63)), so small negatives stay short.
//   blob     varint byte count, then the bytes.
//   ref      an index into a table, as a varint. An optional ref is 0 for
//            "none", else index + 1.
//
// File
//   magic     4 bytes: 'V' 'X' 'B' 0xC7 (0xC7 followed by a byte below 0x80
//             is never UTF-8, so no text file starts like this)
//   version   varint: kMinVersion .. kCurrentVersion
//   producer  blob (free text naming the writer)
//   strings   varint count, then one blob per string
//   op names  varint count, then a string ref per name ("dialect.op")
//   types     varint count, then one blob per entry (below)
//   attrs     varint count, then one blob per entry (below)
//   body      the top-level ops (a block body, below)
//   nothing may follow the body.
//
// Every string, type and attribute is stored once and referenced by index.
// An entry may reference entries of any table; entries are decoded on first
// use, so their order is free, but a reference cycle is malformed.
//
// Type entry: varint TypeCode, then
//   Integer        varint width, varint signedness (0 signless, 1 si, 2 ui)
//   Index F16 BF16 F32 F64 None Token: nothing
//   Complex        type ref (element)
//   Function       varint n, n type refs (inputs), varint m, m type refs
//   RankedTensor   varint rank, rank svarints (dynamic = INT64_MIN),
//                  type ref (element), optional attr ref (encoding)
//   UnrankedTensor type ref (element)
//   MemRef         varint rank, rank svarints, type ref (element)
//   Text           string ref: the textual form, parsed on read (every
//                  other kind: its dialect's parser and printer carry it)
//
// Attribute entry: varint AttrCode, then
//   Integer        type ref, then for widths up to 64 a svarint of the
//                  sign-extended value, else varint n and n varints (words)
//   Float          type ref, varint of the bit pattern
//   String         string ref
//   Unit           nothing
//   Type           type ref
//   Array          varint n, n attr refs
//   Dictionary     varint n, n pairs (string ref name, attr ref value),
//                  names strictly increasing
//   DenseArray     type ref (element), varint count, blob (count elements,
//                  little-endian, i1 as one byte 0 or 1)
//   DenseElements  type ref (a static shaped type), blob: one element for a
//                  splat (however many elements the type has), else every
//                  element, in the element storage layout
//   DenseResource  type ref, string ref (resource name)
//   SymbolRef      string ref (root), varint n, n string refs (nested)
//   FileLineColLoc string ref (file), varint line, varint column
//   UnknownLoc     nothing
//   Text           as for types
//
// Block body: varint number of ops, then each op.
// Op:
//   varint    op name index
//   attr ref  location
//   varint    flags (OpFlag bits)
//   [attr ref     discardable attributes: a dictionary]      kHasAttrs
//   [varint n, n type refs: result types]                     kHasResults
//   [varint n, n value ids: operands]                         kHasOperands
//   [blob: properties]                                        kHasProperties
//   [varint n, n regions]                                     kHasRegions
// Properties: through the op's BytecodeOpInterface when it has one (the
// interface must consume the blob exactly), else one attr ref of the record
// as a dictionary. Ops without properties write nothing.
// Region: varint number of blocks, then each block.
// Block: varint (number of arguments << 1 | has-ops), the arguments (type
//   ref, attr ref location), then, when it has ops, a block body.
//
// Values are numbered in definition order over the whole file: a block's
// arguments when the block starts, an op's results when the op is read
// (before its regions). A use may precede its definition (graph regions,
// blocks later in a region); every id used must be defined by the end.
//
// Versions
//   6  current. Segment sizes of segmented ops: a sparse array after the
//      last property attribute.
//   5  the same, but segment sizes travel as a dense i32 array attribute at
//      the alphabetical place of "operandSegmentSizes" among the property
//      attribute names.
//
// Sparse array of a length N known to both sides: varint header h. h & 1 == 0:
// dense, h >> 1 must be N, then N svarints. h & 1 == 1: h >> 1 entries that
// are not zero follow, each a varint index (strictly increasing, below N)
// and a svarint value; the others are 0.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_BYTECODE_FORMAT_H
#define VEXTAL_BYTECODE_FORMAT_H

#include "vextal/ir/nesting.h"

#include <cstdint>

namespace vextal::bytecode {

inline constexpr char kMagic[4] = {'V', 'X', 'B', static_cast<char>(0xC7)};

inline constexpr int64_t kMinVersion = 5;
inline constexpr int64_t kCurrentVersion = 6;
/// The first version that stores operand segment sizes as a sparse array
/// after the attributes.
inline constexpr int64_t kVersionSparseSegments = 6;

/// How deep IR may nest, for the reader as for the text parser
/// (vextal/ir/nesting.h).
using vextal::kMaxNestingDepth;
/// How deep the decoding of one type or attribute may recurse: entries that
/// open no level (a type attribute, an integer's type) sit between those
/// that do, at most one each.
inline constexpr unsigned kMaxDecodingDepth = 2 * kMaxNestingDepth + 2;

enum class TypeCode : uint64_t {
  Integer = 0,
  Index = 1,
  F16 = 2,
  BF16 = 3,
  F32 = 4,
  F64 = 5,
  None = 6,
  Token = 7,
  Complex = 8,
  Function = 9,
  RankedTensor = 10,
  UnrankedTensor = 11,
  MemRef = 12,
  // 13 is unassigned.
  Text = 14,
};

enum class AttrCode : uint64_t {
  Integer = 0,
  Float = 1,
  String = 2,
  Unit = 3,
  Type = 4,
  Array = 5,
  Dictionary = 6,
  DenseArray = 7,
  DenseElements = 8,
  DenseResource = 9,
  SymbolRef = 10,
  FileLineColLoc = 11,
  UnknownLoc = 12,
  // 13 is unassigned.
  Text = 14,
};

namespace OpFlag {
inline constexpr uint64_t kHasAttrs = 1 << 0;
inline constexpr uint64_t kHasResults = 1 << 1;
inline constexpr uint64_t kHasOperands = 1 << 2;
inline constexpr uint64_t kHasProperties = 1 << 3;
inline constexpr uint64_t kHasRegions = 1 << 4;
inline constexpr uint64_t kAll = (1 << 5) - 1;
} // namespace OpFlag

} // namespace vextal::bytecode

#endif // VEXTAL_BYTECODE_FORMAT_H

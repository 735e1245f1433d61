//===- malformed_input_test.cpp - Refusals of bad bytecode ----------------===//
//
// Hand-built files, each wrong in one way. Every one must fail with a
// diagnostic naming the byte offset and leave the destination block as it
// was.

#include "unittests/bytecode/bytecode_test_utils.h"
#include "vextal/bytecode/bytecode_reader.h"
#include "vextal/bytecode/encoding_writer.h"
#include "vextal/bytecode/format.h"
#include "vextal/ir/block.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/ir/operation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
using namespace vextal;
using namespace vextal::bytecode;

/// The parts of a file, each filled in directly (format.h).
struct FileBuilder {
  // Written to the file unchecked, so a case can ask for a version the reader does not know.
  uint64_t version = kCurrentVersion;
  std::vector<std::string> strings = {"x.op", "f.vx"};
  // Entries are indices into `strings`: op name #0 is "x.op" because string #0 is. A case that
  // replaces the strings changes the op's name with them.
  std::vector<uint64_t> opNames = {0};
  std::vector<EncodingWriter> types;
  std::vector<EncodingWriter> attrs;
  // Goes last in the file with no length before it. It starts with the number of top-level ops,
  // which the caller must write, either through oneOp() or by hand.
  EncodingWriter body;

  FileBuilder() {
    // attr #0: loc(unknown).
    addAttr().writeVarInt(uint64_t(AttrCode::UnknownLoc));
  }
  // The reference points into a vector, so adding another type may leave it dangling. Finish one
  // entry before starting the next; the same holds for addAttr().
  EncodingWriter &addType() { return types.emplace_back(); }
  EncodingWriter &addAttr() { return attrs.emplace_back(); }
  /// One op "x.op" at loc #0 with `flags`; the caller appends the rest.
  EncodingWriter &oneOp(uint64_t flags = 0) {
    // The op count, the name index and the location index, in the order the reader takes them.
    // Call this at most once per file, as a second call would write another count in the middle of
    // the body.
    body.writeVarInt(1);
    body.writeVarInt(0);
    body.writeVarInt(0);
    body.writeVarInt(flags);
    return body;
  }

  // Puts the parts in file order without checking any index or count, which is what lets a case
  // plant a single defect. Types and attributes are written as blobs, each with its length in
  // front.
  std::string build() const {
    EncodingWriter out;
    out.writeBytes(kMagic, sizeof(kMagic));
    out.writeVarInt(version);
    out.writeBlob("test", 4);
    out.writeVarInt(strings.size());
    for (const std::string &s : strings)
      out.writeBlob(s.data(), s.size());
    out.writeVarInt(opNames.size());
    for (uint64_t index : opNames)
      out.writeVarInt(index);
    out.writeVarInt(types.size());
    for (const EncodingWriter &entry : types)
      out.writeBlob(entry);
    out.writeVarInt(attrs.size());
    for (const EncodingWriter &entry : attrs)
      out.writeBlob(entry);
    out.writeBytes(body.data(), body.size());
    // Built from a pointer and a size because the bytes contain zeros, which would cut a C string
    // short.
    return std::string(reinterpret_cast<const char *>(out.data()), out.size());
  }
};

// Type code, then width, then a zero that gives the plain integer type printed as i64. It becomes
// type #0 if the caller has added no type before.
void writeI64Type(FileBuilder &file) {
  EncodingWriter &t = file.addType();
  t.writeVarInt(uint64_t(TypeCode::Integer));
  t.writeVarInt(64);
  t.writeVarInt(0);
}

// `message` needs to be only a part of the diagnostic. `name` becomes part of the test's name, so
// it must be unique in its table and made of letters, digits and underscores. `make` runs inside
// the test, not while the table is set up.
struct Case {
  const char *name;
  std::function<std::string()> make;
  const char *message;
  // On by default because "x.op" belongs to no registered dialect; without it that op would be
  // refused before a later defect could be reached.
  bool allowUnregistered = true;
};

// Without this overload googletest would print a case as a dump of its raw bytes when it reports
// the parameter.
void PrintTo(const Case &test, std::ostream *os) { *os << test.name; }

// One x.op with nothing attached, so its last byte is the zero of the op flags.
std::string withVersion(uint64_t version) {
  FileBuilder file;
  file.version = version;
  file.oneOp();
  return file.build();
}

/// "test.segmented" (op name #0) whose properties are `props`.
std::string segmented(uint64_t version,
                      std::function<void(FileBuilder &, EncodingWriter &)> props) {
  FileBuilder file;
  file.version = version;
  file.strings = {"test.segmented"};
  EncodingWriter blob;
  // Runs before the file is built, so it can add the types and attributes that the properties
  // refer to by index. The attributes it adds start at #1, after the unknown location.
  props(file, blob);
  file.oneOp(OpFlag::kHasProperties).writeBlob(blob);
  return file.build();
}

// Must stay above the INSTANTIATE_TEST_SUITE_P that reads it, since both are initialized in the
// order they appear.
const Case kCases[] = {
    {"WrongMagic",
     [] {
       std::string bytes = withVersion(6);
       bytes[3] = 'X';
       return bytes;
     },
     "byte offset 0: not a bytecode file (wrong magic number)"},
    {"OlderVersion", [] { return withVersion(4); },
     "byte offset 4: unsupported bytecode version 4 (this reader reads versions 5 to 6)"},
    {"FutureVersion", [] { return withVersion(7); },
     "byte offset 4: unsupported bytecode version 7"},
    {"VersionVarIntOverflows",
     [] {
       std::string bytes(kMagic, sizeof(kMagic));
       // Written by hand because writeVarInt cannot produce an overflowing number. The offset is 4
       // because the magic number takes the first four bytes.
       bytes.append(11, static_cast<char>(0xFF));
       return bytes;
     },
     "byte offset 4: varint overflows 64 bits"},
    {"StringLengthPastBuffer",
     [] {
       FileBuilder file;
       std::string bytes = file.build();
       // The first string's length byte sits right after the string count.
       size_t at = bytes.find(std::string("\x04x.op", 5));
       // 127 is the largest length that still takes one byte, so nothing after it moves, and it is
       // far more than the whole file holds. The search includes the text "x.op" because the blob
       // "test" also has length 4.
       bytes[at] = 0x7F;
       return bytes;
     },
     "length 127 runs past the end of the data"},
    {"StringCountPastBuffer",
     [] {
       FileBuilder file;
       std::string bytes = file.build();
       size_t at = bytes.find(std::string("\x02\x04x.op", 6));
       // 0x70 is 112, still a one-byte varint. Every string takes at least a length byte, so a
       // count above the number of bytes left can be refused before a single string is read.
       bytes[at] = 0x70;
       return bytes;
     },
     "count 112 runs past the end of the data"},
    {"OpNameStringPastTable",
     [] {
       FileBuilder file;
       file.opNames = {5};
       return file.build();
     },
     "string index 5 past the table of 2 entries"},
    {"OpNameIndexPastTable",
     [] {
       FileBuilder file;
       file.body.writeVarInt(1);
       // The body stops right after the bad index, so the index has to be checked before the
       // location is read; otherwise the error would be about the end of the data.
       file.body.writeVarInt(3);
       return file.build();
     },
     "op name index 3 past the table of 1 entries"},
    {"OpNameIndexAtTheTopOfTheRange",
     [] {
       // The largest index must not pass for "no name read yet".
       FileBuilder file;
       file.body.writeVarInt(1);
       file.body.writeVarInt(~uint64_t(0));
       return file.build();
     },
     "op name index 18446744073709551615 past the table of 1 entries"},
    {"AttributeIndexPastTable",
     [] {
       FileBuilder file;
       file.body.writeVarInt(1);
       file.body.writeVarInt(0);
       file.body.writeVarInt(9);
       return file.build();
     },
     "attribute index 9 past the table of 1 entries"},
    {"TypeIndexPastTable",
     [] {
       FileBuilder file;
       EncodingWriter &op = file.oneOp(OpFlag::kHasResults);
       op.writeVarInt(1);
       op.writeVarInt(4);
       return file.build();
     },
     "type index 4 past the table of 0 entries"},
    {"LocationOfAnotherKind",
     [] {
       FileBuilder file;
       EncodingWriter &str = file.addAttr();
       str.writeVarInt(uint64_t(AttrCode::String));
       // String #1 is "f.vx", the text the message quotes. The string attribute is #1, which the
       // op below gives as its location.
       str.writeVarInt(1);
       file.body.writeVarInt(1);
       file.body.writeVarInt(0);
       file.body.writeVarInt(1);
       file.body.writeVarInt(0);
       return file.build();
     },
     "expected a location, but got \"f.vx\""},
    {"FloatOfIntegerType",
     [] {
       FileBuilder file;
       writeI64Type(file);
       EncodingWriter &f = file.addAttr();
       f.writeVarInt(uint64_t(AttrCode::Float));
       // Type #0, the i64 just added, where a float attribute needs a float type.
       f.writeVarInt(0);
       f.writeVarInt(0);
       // The op's location is the float.
       file.body.writeVarInt(1);
       file.body.writeVarInt(0);
       file.body.writeVarInt(1);
       file.body.writeVarInt(0);
       return file.build();
     },
     "expected a type of another kind, but got i64"},
    {"AttributeCycle",
     [] {
       FileBuilder file;
       EncodingWriter &array = file.addAttr();
       array.writeVarInt(uint64_t(AttrCode::Array));
       array.writeVarInt(1);
       // The array's only element is attribute #1, the array itself. Resolving it must notice that
       // #1 is still being read instead of recursing without end. The op names #1 as its location,
       // which is what leads the reader there.
       array.writeVarInt(1);
       file.body.writeVarInt(1);
       file.body.writeVarInt(0);
       file.body.writeVarInt(1);
       return file.build();
     },
     "attribute #1 refers to itself"},
    {"IntegerDoesNotFit",
     [] {
       FileBuilder file;
       EncodingWriter &t = file.addType();
       t.writeVarInt(uint64_t(TypeCode::Integer));
       t.writeVarInt(8);
       t.writeVarInt(0);
       EncodingWriter &dict = file.addAttr();
       dict.writeVarInt(uint64_t(AttrCode::Dictionary));
       dict.writeVarInt(1);
       dict.writeVarInt(1);
       // The value is attribute #2, added just below: an entry may refer to a later one. The chain
       // is op attributes #1, its value #2, then 1000 in type #0, i8.
       dict.writeVarInt(2);
       EncodingWriter &i = file.addAttr();
       i.writeVarInt(uint64_t(AttrCode::Integer));
       i.writeVarInt(0);
       i.writeSignedVarInt(1000);
       file.oneOp(OpFlag::kHasAttrs).writeVarInt(1);
       return file.build();
     },
     "integer 1000 does not fit in i8"},
    {"UnknownTypeCode",
     [] {
       FileBuilder file;
       file.addType().writeVarInt(99);
       // The result has type #0, the entry with the bad code, so reading the op has to decode it.
       EncodingWriter &op = file.oneOp(OpFlag::kHasResults);
       op.writeVarInt(1);
       op.writeVarInt(0);
       return file.build();
     },
     "unknown type code 99"},
    {"UnknownOpFlags",
     [] {
       FileBuilder file;
       file.oneOp(1 << 7);
       return file.build();
     },
     "unknown op flags 128"},
    {"ValueNeverDefined",
     [] {
       // Two ops; the first uses value #1, which nothing defines.
       FileBuilder file;
       EncodingWriter &op = file.oneOp(OpFlag::kHasOperands);
       op.writeVarInt(1);
       op.writeVarInt(1);
       file.body.writeBytes("\0\0\0", 3);
       std::string bytes = file.build();
       // The body is nine bytes: count, name, location, flags, operand count, operand id, then the
       // three zeros of the second op. Counting nine back from the end gives the op count, which
       // oneOp() wrote as 1.
       bytes[bytes.size() - 9] = 2; // the op count
       return bytes;
     },
     "value #1 is used but never defined (0 values are defined)"},
    {"ValueIdPastAnyDefinition",
     [] {
       FileBuilder file;
       EncodingWriter &op = file.oneOp(OpFlag::kHasOperands);
       op.writeVarInt(1);
       // Using a value before its definition is allowed, so an unknown id is not wrong by itself.
       // This one is so large that no amount of remaining data could define it, and it is refused
       // for that reason.
       op.writeVarInt(~uint64_t(0));
       return file.build();
     },
     "value #18446744073709551615 cannot be defined by the rest of the data"},
    {"BytesAfterTheLastOp",
     [] {
       FileBuilder file;
       file.oneOp().writeByte(0);
       return file.build();
     },
     "unexpected bytes after the last operation"},
    {"Truncated",
     [] {
       std::string bytes = withVersion(6);
       // Removes the flags byte, so the data ends in the middle of the op's head.
       bytes.pop_back();
       return bytes;
     },
     "unexpected end of data"},
    {"RegionsNestTooDeep",
     [] {
       FileBuilder file;
       file.body.writeVarInt(1);
       // 300 levels pass the limit of 256, and the data simply stops after the last one. The depth
       // must therefore be refused on the way down, before the missing innermost op is noticed.
       for (int depth = 0; depth != 300; ++depth) {
         // op, one region of one block with ops, one op ...
         file.body.writeVarInt(0);
         file.body.writeVarInt(0);
         file.body.writeVarInt(OpFlag::kHasRegions);
         file.body.writeVarInt(1);
         file.body.writeVarInt(1);
         file.body.writeVarInt(1);
         file.body.writeVarInt(1);
       }
       return file.build();
     },
     "regions nest deeper than 256"},
    {"UnregisteredDialect", [] { return withVersion(6); },
     "unregistered dialect 'x' of operation 'x.op'", /*allowUnregistered=*/false},
    {"LegacySegmentsTooLong",
     [] {
       return segmented(5, [](FileBuilder &file, EncodingWriter &props) {
         writeI64Type(file);
         EncodingWriter &i32 = file.addType();
         i32.writeVarInt(uint64_t(TypeCode::Integer));
         i32.writeVarInt(32);
         i32.writeVarInt(0);
         EncodingWriter &count = file.addAttr(); // #1
         count.writeVarInt(uint64_t(AttrCode::Integer));
         count.writeVarInt(0);
         count.writeSignedVarInt(1);
         EncodingWriter &segments = file.addAttr(); // #2
         // Version 5 properties name an attribute for the segments: here a dense array of type #1
         // (i32) with five entries, so a blob of 5 * 4 = 20 bytes. The blob itself is consistent;
         // only the number of entries does not match what the op has.
         segments.writeVarInt(uint64_t(AttrCode::DenseArray));
         segments.writeVarInt(1);
         segments.writeVarInt(5);
         std::vector<int32_t> values = {1, 0, 0, 0, 0};
         segments.writeBlob(values.data(), values.size() * 4);
         props.writeVarInt(1); // count
         props.writeVarInt(0); // no nofold
         props.writeVarInt(2); // segments
       });
     },
     "size mismatch for operand/result_segment_size", /*allowUnregistered=*/false},
    {"PropertyOfAnotherKind",
     [] {
       return segmented(6, [](FileBuilder &file, EncodingWriter &props) {
         EncodingWriter &str = file.addAttr();
         str.writeVarInt(uint64_t(AttrCode::String));
         str.writeVarInt(0);
         // Names attribute #1, the string just added, as the first property, where an integer is
         // expected. String #0 is the op's own name here, hence the text in the message.
         props.writeVarInt(1);
       });
     },
     "expected an integer attribute, but got \"test.segmented\"", /*allowUnregistered=*/false},
    {"EmptyDictionaryKey",
     [] {
       // The text form cannot spell it.
       FileBuilder file;
       file.strings.push_back("");
       EncodingWriter &dict = file.addAttr(); // #1
       dict.writeVarInt(uint64_t(AttrCode::Dictionary));
       dict.writeVarInt(1);
       dict.writeVarInt(2); // the empty string
       dict.writeVarInt(0);
       file.oneOp(OpFlag::kHasAttrs).writeVarInt(1);
       return file.build();
     },
     "dictionary key is empty"},
    {"PropertiesOnAnOpWithout",
     [] {
       FileBuilder file;
       file.oneOp(OpFlag::kHasProperties).writeBlob("", 0);
       return file.build();
     },
     "properties given for 'x.op', which has none"},
};

class MalformedInput : public ::testing::TestWithParam<Case> {};

/// What every diagnostic of malformed bytecode starts its message with.
constexpr const char *kMalformedPrefix = "malformed bytecode at byte offset ";

/// Reads `bytes` into `block`; the read must fail. Returns the diagnostics.
std::vector<std::string> readRefused(VextalContext *ctx, StringRef bytes, Block &block) {
  // Must exist before the read so that it receives what the read reports. The messages are
  // returned by value and outlive it.
  DiagnosticCapture diagnostics(ctx);
  ParserConfig config(ctx);
  EXPECT_TRUE(failed(readBytecode(bytes, &block, config, "bad.vxbc")));
  return diagnostics.getMessages();
}

/// Reads `bytes` into a block holding one op already: the read must fail
/// with `message` (and the offset) and leave that op alone.
void expectRefused(const std::string &bytes, const char *message, bool allowUnregistered) {
  auto ctx = bctest::makeContext(allowUnregistered);
  Block block;
  OwningOpRef<Operation *> existing = bctest::parse(ctx.get(), "module {\n}\n");
  ASSERT_TRUE(existing);
  // The block takes over the op that release() gives up. With one op already present, the size
  // check below catches both ops left behind by a failed read and the loss of what was there.
  block.push_back(existing.release());
  std::vector<std::string> messages = readRefused(ctx.get(), bytes, block);
  EXPECT_EQ(block.getOperations().size(), 1u);
  ASSERT_FALSE(messages.empty());
  // Only the first diagnostic is checked; others may follow it.
  EXPECT_NE(messages.front().find(kMalformedPrefix), std::string::npos) << messages.front();
  EXPECT_NE(messages.front().find(message), std::string::npos) << messages.front();
  while (!block.empty())
    block.front().erase();
}

TEST_P(MalformedInput, IsRefusedWithItsOffset) {
  expectRefused(GetParam().make(), GetParam().message, GetParam().allowUnregistered);
}

// The prefix is shared with the nested suite below, so equal case names such as UnknownOpFlags do
// not clash: the suite name keeps them apart.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedInput, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                           return std::string(info.param.name);
                         });

/// A defect in an op inside a region; `writeOp` writes the whole op.
struct NestedCase {
  const char *name;
  std::function<void(EncodingWriter &)> writeOp;
  const char *message;
};

void PrintTo(const NestedCase &test, std::ostream *os) { *os << test.name; }

/// Writes the head of an op: x.op at loc #0 unless other indices are given.
EncodingWriter &nestedOp(EncodingWriter &body, uint64_t flags, uint64_t nameIndex = 0,
                         uint64_t locIndex = 0) {
  // With all three at zero the head is a complete op of exactly three bytes, which the padding
  // relies on.
  body.writeVarInt(nameIndex);
  body.writeVarInt(locIndex);
  body.writeVarInt(flags);
  return body;
}

// A case here must give the same message wherever its op stands in the block, so none may depend
// on how many ops or bytes surround it.
const NestedCase kNestedCases[] = {
    {"OpNameIndexPastTable", [](EncodingWriter &body) { nestedOp(body, 0, /*nameIndex=*/3); },
     "op name index 3 past the table of 1 entries"},
    {"LocationIndexPastTable",
     [](EncodingWriter &body) { nestedOp(body, 0, /*nameIndex=*/0, /*locIndex=*/9); },
     "attribute index 9 past the table of 1 entries"},
    {"UnknownOpFlags", [](EncodingWriter &body) { nestedOp(body, 1 << 6); }, "unknown op flags 64"},
    {"AttributesNotADictionary",
     [](EncodingWriter &body) { nestedOp(body, OpFlag::kHasAttrs).writeVarInt(0); },
     "expected an attribute dictionary, but got loc(unknown)"},
    {"TypeIndexPastTable",
     [](EncodingWriter &body) {
       EncodingWriter &op = nestedOp(body, OpFlag::kHasResults);
       op.writeVarInt(1);
       op.writeVarInt(4);
     },
     "type index 4 past the table of 0 entries"},
    {"ResultCountPastEnd",
     [](EncodingWriter &body) { nestedOp(body, OpFlag::kHasResults).writeVarInt(1000); },
     "count 1000 runs past the end of the data"},
    {"OperandIdOverflows",
     [](EncodingWriter &body) {
       EncodingWriter &op = nestedOp(body, OpFlag::kHasOperands);
       op.writeVarInt(1);
       // Nine bytes of 0xFF give bits 0 to 62, and the 0x02 after them would set bit 64.
       for (int i = 0; i != 9; ++i)
         op.writeByte(0xFF);
       op.writeByte(0x02);
     },
     "varint overflows 64 bits"},
    {"OperandIdPastAnyDefinition",
     [](EncodingWriter &body) {
       EncodingWriter &op = nestedOp(body, OpFlag::kHasOperands);
       op.writeVarInt(1);
       op.writeVarInt(~uint64_t(0));
     },
     "value #18446744073709551615 cannot be defined by the rest of the data"},
    {"PropertiesOnAnOpWithout",
     [](EncodingWriter &body) { nestedOp(body, OpFlag::kHasProperties).writeBlob("", 0); },
     "properties given for 'x.op', which has none"},
};

/// One x.op holding a region whose block has the op of `test` and, before
/// or after it, `numPadding` ops of three bytes each.
std::string withNestedOp(const NestedCase &test, bool paddingBefore, size_t numPadding) {
  FileBuilder file;
  EncodingWriter &region = file.oneOp(OpFlag::kHasRegions);
  region.writeVarInt(1); // regions
  region.writeVarInt(1); // blocks
  region.writeVarInt(1); // no arguments, has ops
  // Counts the tested op too: 100 ops of padding give 101. The count is the same in both orders,
  // so everything up to the first nested op is identical.
  region.writeVarInt(numPadding + 1);
  auto writePadding = [&] {
    for (size_t i = 0; i != numPadding; ++i)
      nestedOp(region, 0);
  };
  if (paddingBefore)
    writePadding();
  test.writeOp(region);
  if (!paddingBefore)
    writePadding();
  return file.build();
}

/// The first diagnostic of reading `bytes`: its offset and what follows.
std::pair<uint64_t, std::string> readError(const std::string &bytes) {
  auto ctx = bctest::makeContext(/*allowUnregistered=*/true);
  Block block;
  std::vector<std::string> messages = readRefused(ctx.get(), bytes, block);
  EXPECT_TRUE(block.empty());
  const std::string prefix = kMalformedPrefix;
  size_t at = messages.empty() ? std::string::npos : messages.front().find(prefix);
  // ASSERT macros return nothing and so cannot be used in a function with a result. The failure is
  // recorded and an empty message returned, which then also fails the comparison in the caller.
  if (at == std::string::npos) {
    ADD_FAILURE() << "no offset in the first diagnostic";
    return {0, ""};
  }
  size_t digits = at + prefix.size();
  size_t colon = messages.front().find(':', digits);
  // For "malformed bytecode at byte offset 4: varint overflows 64 bits" this returns 4 and ":
  // varint overflows 64 bits". Splitting off the number lets the caller compare texts that differ
  // only in their offset.
  return {std::stoull(messages.front().substr(digits, colon - digits)),
          messages.front().substr(colon)};
}

class MalformedNestedOp : public ::testing::TestWithParam<NestedCase> {};

// Read with many bytes after it, the op is tried on the reader's fast path;
// it must be refused as the checked path refuses it as the last op, at the
// same place.
TEST_P(MalformedNestedOp, IsRefusedAsWithoutBytesAfterIt) {
  // 100 ops of three bytes put 300 bytes after the tested op in one file and none in the other.
  // Lowering this may leave too few bytes for the fast path to be tried, and the test would still
  // pass.
  const size_t numPadding = 100;
  auto [offsetAfter, messageAfter] =
      readError(withNestedOp(GetParam(), /*paddingBefore=*/false, numPadding));
  auto [offsetLast, messageLast] =
      readError(withNestedOp(GetParam(), /*paddingBefore=*/true, numPadding));
  EXPECT_NE(messageAfter.find(GetParam().message), std::string::npos) << messageAfter;
  EXPECT_EQ(messageAfter, messageLast);
  // With the padding in front, the tested op starts 3 * 100 = 300 bytes later, so its error must
  // move by exactly that much: offset 40 would become 340.
  EXPECT_EQ(offsetAfter + 3 * numPadding, offsetLast);
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedNestedOp, ::testing::ValuesIn(kNestedCases),
                         [](const ::testing::TestParamInfo<NestedCase> &info) {
                           return std::string(info.param.name);
                         });

// Every proper prefix of a real file is refused cleanly.
TEST(MalformedInputPrefixes, EveryTruncationIsRefused) {
  auto ctx = bctest::makeContext(/*allowUnregistered=*/true);
  // The module mixes forms so that cuts fall in many places: a use of %b before its definition, a
  // nested region with a block argument, an array and a dense attribute.
  OwningOpRef<Operation *> module = bctest::parse(ctx.get(), R"(
"x.graph"() ({
  %a = "x.use"(%b) {k = [1, "s"], d = dense<[1, 2]> : tensor<2xi32>} : (i32) -> i32
  %b = "x.def"() : () -> i32
  "x.nested"() ({
  ^bb0(%arg: f32):
    "x.user"(%a, %arg, %b) : (i32, f32, i32) -> ()
  }) : () -> ()
}) : () -> ()
)");
  ASSERT_TRUE(module);
  std::optional<std::string> bytes = bctest::toBytecode(module.get(), 6);
  ASSERT_TRUE(bytes);
  // Starts with no bytes at all and stops one short of the full size, since the whole file is
  // valid. The same context serves every read, so a refused read must not disturb the next one.
  for (size_t size = 0; size != bytes->size(); ++size) {
    SCOPED_TRACE("prefix of " + std::to_string(size) + " bytes");
    Block block;
    std::vector<std::string> messages =
        readRefused(ctx.get(), StringRef(bytes->data(), size), block);
    // Long prefixes contain readable ops before the cut; none of them may reach the block.
    EXPECT_TRUE(block.empty());
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.front().find(kMalformedPrefix), std::string::npos);
  }
}

} // namespace

//===- encoding_test.cpp - Varints and sparse arrays ----------------------===//

#include "unittests/bytecode/bytecode_test_utils.h"
#include "vextal/bytecode/encoding_reader.h"
#include "vextal/bytecode/encoding_writer.h"
#include "vextal/bytecode/reader_tables.h"
#include "vextal/bytecode/writer_tables.h"
#include "vextal/ir/diagnostics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {
using namespace vextal;
using namespace vextal::bytecode;

// Checks that bytes made by the encoding writers read back as the same values, and that malformed
// bytes are refused with the expected diagnostic. Each test fills an EncodingWriter and then lays
// a Reader over it, whose cursor takes plain varints and blobs and whose table reader takes signed
// varints and sparse arrays. The Reader is given pointers into the writer's buffer, so the writer
// must be complete by then and outlive it. One diagnostic capture serves a whole test: round trips
// expect it empty at the end, refusals clear it before each case.
class EncodingTest : public ::testing::Test {
protected:
  EncodingTest() : ctx(bctest::makeContext()), diagnostics(ctx.get()) {}

  /// A reader over `bytes` with offsets counted from their start.
  struct Reader {
    Reader(VextalContext *ctx, const EncodingWriter &bytes)
        : sink{Location(UnknownLoc::get(ctx)), bytes.data()},
          cursor(sink, bytes.data(), bytes.data() + bytes.size()), tables(ctx, sink, 6),
          reader(tables, cursor) {}
    // The order of these members matters: the cursor and the tables are built from the sink, and
    // the table reader from both of them.
    DiagnosticSink sink;
    EncodingReader cursor;
    ReaderTables tables;
    TableReader reader;
  };

  // Declared before the capture, which is built on this context and must be destroyed first.
  std::unique_ptr<VextalContext> ctx;
  DiagnosticCapture diagnostics;
};

TEST_F(EncodingTest, VarIntsRoundTripAtTheirEdges) {
  const uint64_t values[] = {
      0, 1, 127, 128, 16383, 16384, uint64_t(1) << 63, std::numeric_limits<uint64_t>::max()};
  // A byte carries seven bits of the value: 127 fits in one, 128 needs two, 16384 (2^14) needs
  // three, and a value with bit 63 set needs ten, since nine bytes hold only 63 bits.
  const size_t sizes[] = {1, 1, 1, 2, 2, 3, 10, 10};
  const int64_t signedValues[] = {
      0, -1, 1, -64, 64, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};
  for (size_t i = 0; i != std::size(values); ++i) {
    EncodingWriter out;
    out.writeVarInt(values[i]);
    EXPECT_EQ(out.size(), sizes[i]) << values[i];
    Reader in(ctx.get(), out);
    uint64_t read;
    ASSERT_TRUE(succeeded(in.cursor.readVarInt(read)));
    EXPECT_EQ(read, values[i]);
    EXPECT_TRUE(in.cursor.atEnd());
  }
  for (int64_t value : signedValues) {
    EncodingWriter out;
    out.writeSignedVarInt(value);
    Reader in(ctx.get(), out);
    int64_t read;
    ASSERT_TRUE(succeeded(in.reader.readSignedVarInt(read)));
    EXPECT_EQ(read, value);
  }
  EXPECT_TRUE(diagnostics.empty());
}

TEST_F(EncodingTest, InPlaceBlobsEqualCopiedOnesAtEveryLengthForm) {
  // Lengths around the one-byte limit of the reserved length slot, and one
  // needing three length bytes.
  for (size_t length :
       {size_t(0), size_t(1), size_t(127), size_t(128), size_t(300), size_t(20000)}) {
    std::vector<uint8_t> content(length);
    // Neighbouring bytes differ, so content that ends up one or two places off cannot compare
    // equal.
    for (size_t i = 0; i < length; ++i)
      content[i] = static_cast<uint8_t>(i * 7 + 1);
    EncodingWriter copied, inPlace;
    copied.writeByte(0xAB);
    copied.writeBlob(content.data(), content.size());
    copied.writeByte(0xCD);
    inPlace.writeByte(0xAB);
    size_t offset = inPlace.beginBlob();
    for (uint8_t byte : content)
      inPlace.writeByte(byte);
    // The length is known only here. Past 127 it no longer fits the one reserved byte, yet the
    // result must still match writeBlob, so 20000 bytes have to end up behind a three-byte length.
    inPlace.endBlob(offset);
    inPlace.writeByte(0xCD);
    ASSERT_EQ(inPlace.size(), copied.size()) << length;
    EXPECT_EQ(std::memcmp(inPlace.data(), copied.data(), copied.size()), 0) << length;

    Reader in(ctx.get(), inPlace);
    uint8_t first;
    const uint8_t *data;
    size_t size;
    ASSERT_TRUE(succeeded(in.cursor.readByte(first)));
    ASSERT_TRUE(succeeded(in.cursor.readBlob(data, size)));
    ASSERT_EQ(size, length);
    EXPECT_TRUE(std::equal(data, data + size, content.begin()));
  }
  EXPECT_TRUE(diagnostics.empty());
}

TEST_F(EncodingTest, MalformedVarIntsAreRefusedWithTheirOffset) {
  // The offset is where the varint starts, not where reading stopped: {0x80} runs out at byte 1
  // but reports 0. Nine bytes fill bits 0 to 62, so the tenth may add only bit 63; 0x02 would be
  // bit 64, and 0x81 asks for an eleventh byte, which is refused even though it adds nothing.
  struct Case {
    std::vector<uint8_t> bytes;
    const char *message;
  } cases[] = {
      {{0x80}, "malformed bytecode at byte offset 0: unexpected end of data"},
      {{}, "malformed bytecode at byte offset 0: unexpected end of data"},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02},
       "malformed bytecode at byte offset 0: varint overflows 64 bits"},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x00},
       "malformed bytecode at byte offset 0: varint overflows 64 bits"},
  };
  for (const Case &test : cases) {
    diagnostics.clear();
    EncodingWriter out;
    out.writeBytes(test.bytes.data(), test.bytes.size());
    Reader in(ctx.get(), out);
    uint64_t read;
    EXPECT_TRUE(failed(in.cursor.readVarInt(read)));
    ASSERT_EQ(diagnostics.getMessages().size(), 1u);
    EXPECT_EQ(diagnostics.getMessages()[0], test.message);
  }
}

TEST_F(EncodingTest, SparseArraysRoundTripAndPickTheShorterForm) {
  // The first varint is a count doubled, its low bit set for the sparse form, which then holds
  // index and value pairs. {0, 0, 0, 0, 7} takes 3 bytes sparse against 6 dense; the two extreme
  // values take 1 + 5 + 1 + 5 = 12 dense against 13 sparse.
  struct Case {
    std::vector<int32_t> values;
    size_t bytes;
  } cases[] = {
      {{}, 1},
      {{0, 0, 0, 0, 0}, 1},
      {{0, 0, 0, 0, 7}, 3},
      {{1, 2, 3}, 4},
      {{std::numeric_limits<int32_t>::min(), 0, std::numeric_limits<int32_t>::max()}, 12},
      {{-1, 0, 0, 0, 0, 0, 0, 9}, 5},
  };
  for (const Case &test : cases) {
    WriterTables tables(6, ctx.get());
    EncodingWriter out;
    TableWriter writer(tables, out);
    writer.writeSparseArray(test.values);
    EXPECT_EQ(out.size(), test.bytes);
    Reader in(ctx.get(), out);
    // Filled with 42 so that an entry the sparse form leaves out must be set to zero by the
    // reader, not merely left alone.
    std::vector<int32_t> read(test.values.size(), 42);
    ASSERT_TRUE(succeeded(in.reader.readSparseArray(read)));
    EXPECT_EQ(read, test.values);
    EXPECT_TRUE(in.cursor.atEnd());
  }
  EXPECT_TRUE(diagnostics.empty());
}

TEST_F(EncodingTest, MalformedSparseArraysAreRefused) {
  // Read into two entries. Indices must rise and stay below 2, so 1 followed by 0 is refused as
  // well as 2. A value is stored doubled when positive, so 2^33 stands for 2^32, one bit too wide.
  struct Case {
    std::vector<uint64_t> varints;
    const char *message;
  } cases[] = {
      {{3 << 1, 0, 0}, "sparse array of 2 entries expected, but it has 3"},
      {{3 << 1 | 1}, "sparse array of 2 entries has 3 nonzero entries"},
      {{1 << 1 | 1, 2, 4}, "sparse array index 2 out of order or past 2 entries"},
      {{2 << 1 | 1, 1, 4, 0, 4}, "sparse array index 0 out of order or past 2 entries"},
      {{2 << 1, uint64_t(1) << 33, 0}, "value 4294967296 does not fit in 32 bits"},
      {{2 << 1, 0}, "unexpected end of data"},
  };
  for (const Case &test : cases) {
    diagnostics.clear();
    EncodingWriter out;
    for (uint64_t v : test.varints)
      out.writeVarInt(v);
    Reader in(ctx.get(), out);
    std::vector<int32_t> read(2);
    EXPECT_TRUE(failed(in.reader.readSparseArray(read)));
    ASSERT_EQ(diagnostics.getMessages().size(), 1u);
    EXPECT_NE(diagnostics.getMessages()[0].find(test.message), std::string::npos)
        << diagnostics.getMessages()[0];
  }
}

} // namespace

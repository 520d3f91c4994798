#include "reader_utility.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bit_writer.h"
#include "parser_errors.h"

using namespace NmMediaProcessing;
using h264test::BitWriter;

namespace {

int CodeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const CmVideoParserError& e) {
    return e.GetCodeValue();
  }
  return 0;
}

// A reader over the given bits, padded to at least four bytes.
struct Fixture {
  explicit Fixture(std::vector<uint8_t> b) : bytes(std::move(b)) {
    while (bytes.size() < 4) bytes.push_back(0);
    source = CmByteSource(bytes);
    reader.SetWorkData(source);
  }
  std::vector<uint8_t> bytes;
  CmByteSource source;
  CmReaderUtility reader;
};

}  // namespace

TEST(ReaderUtility, SetWorkData_RefusesChunksUnderFourBytes) {
  for (size_t n : {0u, 1u, 3u}) {
    std::vector<uint8_t> b(n, 0);
    CmByteSource s(b);
    CmReaderUtility r;
    EXPECT_EQ(CodeOf([&] { r.SetWorkData(s); }), kParserErrorShortUnit) << n;
  }
  std::vector<uint8_t> four = {0, 0, 1, 9};
  CmByteSource s(four);
  CmReaderUtility r;
  r.SetWorkData(s);
  EXPECT_EQ(r.GetLastBitIndex(), 31u);
  EXPECT_EQ(r.GetBitsLeft(), 32u);
}

TEST(ReaderUtility, ReadBit_PastEndFailsAndKeepsPosition) {
  Fixture f({0xA5, 0x5A, 0xFF, 0x00});
  f.reader.SetEndBit(9);
  EXPECT_EQ(f.reader.ReadBits(10), 0x295u);
  EXPECT_EQ(f.reader.GetBitsLeft(), 0u);
  EXPECT_EQ(CodeOf([&] { f.reader.ReadBit(); }), kParserErrorShortUnit);
  EXPECT_EQ(f.reader.GetPosition(), 10u);
  // Bits left never wraps once the position is past the end bit.
  f.reader.SetEndBit(3);
  EXPECT_EQ(f.reader.GetBitsLeft(), 0u);
}

TEST(ReaderUtility, ReadUE_Codes) {
  struct Case {
    const char* bits;
    uint32_t value;
  } cases[] = {{"1", 0}, {"010", 1}, {"011", 2}, {"00100", 3}, {"00111", 6}, {"0001000", 7},
               {"000000011111111", 254}};
  for (const auto& c : cases) {
    BitWriter w;
    w.Str(c.bits).Str("1");
    Fixture f(w.Bytes());
    EXPECT_EQ(f.reader.ReadUE(), c.value) << c.bits;
    EXPECT_EQ(f.reader.ReadBit(), 1u) << c.bits;  // exactly the code was consumed
  }
}

TEST(ReaderUtility, ReadUE_LongestCodeAndTooLong) {
  {  // 31 leading zeros: the largest value an element can hold, 2^32 - 2.
    BitWriter w;
    w.U(0, 31).Bit(true).U(0x7FFFFFFF, 31);
    Fixture f(w.Bytes());
    EXPECT_EQ(f.reader.ReadUE(), 0xFFFFFFFEu);
  }
  for (unsigned zeros : {32u, 33u}) {
    BitWriter w;
    w.U(0, zeros).Bit(true).U(0, 32);
    Fixture f(w.Bytes());
    EXPECT_EQ(CodeOf([&] { f.reader.ReadUE(); }), kParserErrorGolomb) << zeros;
  }
}

TEST(ReaderUtility, ReadSE_MapsCodes) {
  const int32_t expected[] = {0, 1, -1, 2, -2, 3, -3};
  BitWriter w;
  for (uint32_t k = 0; k < 7; ++k) w.UE(k);
  Fixture f(w.Bytes());
  for (int32_t e : expected) EXPECT_EQ(f.reader.ReadSE(), e);
}

TEST(ReaderUtility, EmulationPrevention_SkippedOnlyFromByteTwo) {
  {
    Fixture f({0x00, 0x00, 0x03, 0x01, 0xFF});
    EXPECT_EQ(f.reader.ReadBits(24), 0x000001u);
    EXPECT_EQ(f.reader.ReadBits(8), 0xFFu);
  }
  {  // 03 at index 1 is data
    Fixture f({0x00, 0x03, 0x00, 0x00});
    EXPECT_EQ(f.reader.ReadBits(16), 0x0003u);
  }
  {  // two escapes in a row: 00 00 03 00 00 03 01 reads 00 00 00 00 01
    Fixture f({0x00, 0x00, 0x03, 0x00, 0x00, 0x03, 0x01});
    EXPECT_EQ(f.reader.ReadBits(32), 0u);
    EXPECT_EQ(f.reader.ReadBits(8), 1u);
    EXPECT_EQ(f.reader.GetPayloadPosition(), 40u);
  }
}

TEST(ReaderUtility, Peek_AcrossEscapeRestoresPositionExactly) {
  Fixture f({0x00, 0x00, 0x03, 0x01, 0x80, 0x00});
  f.reader.ReadBits(16);
  EXPECT_EQ(f.reader.ReadBits(16, false), 0x0180u);
  EXPECT_EQ(f.reader.GetPosition(), 16u);
  EXPECT_EQ(f.reader.GetPayloadPosition(), 16u);
  EXPECT_EQ(f.reader.ReadBits(8), 0x01u);
  // A start-code peek leaves the position where it was.
  Fixture g({0x00, 0x00, 0x01, 0x09});
  EXPECT_EQ(g.reader.ReadBits(24, false), 1u);
  EXPECT_EQ(g.reader.GetPosition(), 0u);
}

TEST(ReaderUtility, PayloadBitsLeft_LeavesOutEscapes) {
  Fixture f({0x00, 0x00, 0x03, 0x01, 0x00, 0x00, 0x03, 0x02});
  EXPECT_EQ(f.reader.GetBitsLeft(), 64u);
  EXPECT_EQ(f.reader.GetPayloadBitsLeft(), 48u);
}

TEST(ReaderUtility, FindStopBit_Cases) {
  {  // ends in 0x80: the bit before that byte's first bit
    Fixture f({0x00, 0x00, 0x01, 0x09, 0xF0, 0x80});
    EXPECT_EQ(f.reader.FindStopBit(f.reader.GetLastBitIndex()), 39u);
  }
  {  // trailing zero bytes are passed over
    Fixture f({0x00, 0x00, 0x01, 0x09, 0x10, 0x00, 0x00});
    EXPECT_EQ(f.reader.FindStopBit(f.reader.GetLastBitIndex()), 34u);
  }
  {  // only bit 1 or bit 0 set: 0
    Fixture f({0x40, 0x00, 0x00, 0x00});
    EXPECT_EQ(f.reader.FindStopBit(f.reader.GetLastBitIndex()), 0u);
    Fixture g({0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(g.reader.FindStopBit(g.reader.GetLastBitIndex()), 0u);
  }
  {  // a final escape after trailing zero words is not the stop bit
    Fixture f({0x00, 0x00, 0x01, 0x05, 0x88, 0x80, 0x00, 0x00, 0x03});
    EXPECT_EQ(f.reader.FindStopBit(f.reader.GetLastBitIndex()), 39u);
  }
}

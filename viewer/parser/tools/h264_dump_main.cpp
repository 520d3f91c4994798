// korvane-h264-dump FILE [--dump]: splits an Annex B file into network units, parses each
// and prints one line per unit; with --dump also each unit's dump text.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "annexb_splitter.h"
#include "video_parser_h264.h"

using namespace NmMediaProcessing;

namespace {

// The index is the unit type itself, so the order of the names must not change. Types past the
// table's end (14 and up) fall through: 19 has its own name, 14 to 18 and 20 to 23 are reserved,
// and 24 and up are unspecified.
const char* TypeName(uint32_t t) {
  static const char* const names[] = {"unspecified", "slice", "partition A", "partition B", "partition C",
                                      "IDR slice", "SEI", "SPS", "PPS", "access unit delimiter",
                                      "end of sequence", "end of stream", "filler data", "SPS extension"};
  if (t < sizeof(names) / sizeof(names[0])) return names[t];
  if (t == 19) return "auxiliary slice";
  return t < 24 ? "reserved" : "unspecified";
}

const char* PositionName(uint32_t p) {
  switch (p) {
    case 0:
      return "first";
    case 1:
      return "continues";
    default:
      return "undetermined";
  }
}

int Usage() {
  std::fprintf(stderr, "usage: korvane-h264-dump FILE [--dump]\n");
  // Becomes the exit status: 2 for a bad command line, 1 for input that can't be opened or isn't
  // H.264.
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = nullptr;
  bool dump = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dump") == 0)
      dump = true;
    else if (!path)
      path = argv[i];
    else
      return Usage();
  }
  if (!path) return Usage();

  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "korvane-h264-dump: %s: cannot open the file\n", path);
    return 1;
  }
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration. The buffer must outlive the loop below, since chunks are used as offsets into it.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<CmAnnexBChunk> chunks = SplitAnnexB(bytes.data(), bytes.size());

  // An Annex B stream starts with its first start code (zero bytes may come before it).
  bool leading_zeros_only = !chunks.empty();
  for (size_t i = 0; leading_zeros_only && i < chunks.front().m_offset; ++i) leading_zeros_only = bytes[i] == 0;
  if (chunks.empty() || !leading_zeros_only) {
    std::fprintf(stderr, "korvane-h264-dump: %s: not an H.264 Annex B stream (%s)\n", path,
                 chunks.empty() ? "no start code" : "data before the first start code");
    return 1;
  }

  CmVideoParserH264 parser;
  CmVideoParserParameters parameters;
  parameters.m_mode = 0;
  parameters.m_keep_units = dump;
  parameters.m_copy_user_data = true;
  parameters.m_report_picture_size = true;
  parser.SetParameters(parameters);

  size_t accepted = 0, parameter_sets = 0;
  CmParsedUnitInfo info;
  for (size_t i = 0; i < chunks.size(); ++i) {
    const CmAnnexBChunk& c = chunks[i];
    const CmByteSource source(bytes.data() + c.m_offset, c.m_size);
    // The header byte follows the three-byte start code 00 00 01. Its low five bits are the type,
    // so 0x67 & 0x1F gives 7, an SPS. A start code at the very end of the file has no header byte
    // and counts as type 0.
    const size_t header = c.m_start_code + 3;
    const uint32_t type = header < bytes.size() ? bytes[header] & 0x1F : 0;
    // info is shared by all iterations, so these fields are cleared first; otherwise a unit that
    // is refused or throws could print the previous unit's size or user data. Position 2 prints as
    // "undetermined".
    info.m_is_idr = false;
    info.m_has_user_data = false;
    info.m_irregular = false;
    info.m_user_data.reset();
    info.m_picture_size.reset();
    info.m_access_unit_position = 2;
    std::string outcome;
    bool ok = false;
    try {
      // If this throws, ok keeps its false value, the error text becomes the outcome and the loop
      // goes on to the next unit.
      ok = parser.ParseUnit(source, info);
      outcome = ok ? (info.m_irregular ? "accepted, irregular" : "accepted") : "refused";
    } catch (const CmVideoParserError& e) {
      outcome = "error " + std::to_string(e.GetCodeValue()) + ": " + e.GetMessage();
    }
    if (ok) {
      ++accepted;
      // Only accepted SPS (7) and PPS (8) units count; the total decides the exit status after the
      // loop.
      if (type == 7 || type == 8) ++parameter_sets;
    }
    std::printf("unit %zu at %zu: type %u (%s), position %s, idr %d, size ", i, c.m_start_code, type, TypeName(type),
                ok ? PositionName(info.m_access_unit_position) : "-", ok && info.m_is_idr ? 1 : 0);
    if (info.m_picture_size)
      std::printf("%ux%u", info.m_picture_size->m_width, info.m_picture_size->m_height);
    else
      std::printf("-");
    std::printf(", user data %zu, %s\n", info.m_user_data ? info.m_user_data->size() : 0, outcome.c_str());
    if (dump && info.m_unit) {
      info.m_unit->Dump(std::cout);
      std::cout.flush();
    }
  }
  // Flushed before anything goes to stderr, so the closing message follows the unit lines when
  // both streams share a terminal.
  std::fflush(stdout);
  // Arbitrary data may contain a start code by chance and get past the earlier check, so at least
  // one accepted parameter set is required too.
  if (parameter_sets == 0) {
    std::fprintf(stderr, "korvane-h264-dump: %s: not an H.264 stream (no parameter set could be read)\n", path);
    return 1;
  }
  std::fprintf(stderr, "%zu units, %zu accepted\n", chunks.size(), accepted);
  return 0;
}

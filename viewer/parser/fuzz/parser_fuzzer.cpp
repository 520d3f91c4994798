// libFuzzer target over ParseUnit. The first byte picks the checking mode and the flags; the
// rest is split into Annex B units fed to one parser in order (so parameter sets reach the
// slices), or read as dump text when the selector asks for it. A parsed unit must dump and
// load back into an equal unit.
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

#include "annexb_splitter.h"
#include "video_parser_h264.h"

using namespace NmMediaProcessing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t selector = data[0];
  ++data;
  --size;

  if (selector == 0xFF) {  // dump text
    std::istringstream is(std::string(reinterpret_cast<const char*>(data), size));
    try {
      while (is) {
        auto unit = LoadUnit(is);
        if (!unit) break;
        std::stringstream os;
        unit->Dump(os);
      }
    } catch (const std::out_of_range&) {
      // an HRD entry index beyond its list
    }
    return 0;
  }

  CmVideoParserH264 parser;
  CmVideoParserParameters p;
  p.m_mode = selector % 3;
  p.m_keep_units = true;
  p.m_copy_user_data = selector & 8;
  p.m_report_picture_size = selector & 16;
  parser.SetParameters(p);
  CmParsedUnitInfo info;

  auto chunks = SplitAnnexB(data, size);
  if (chunks.empty()) chunks.push_back({0, size, 0});
  for (const auto& c : chunks) {
    const CmByteSource source(data + c.m_offset, c.m_size);
    try {
      if (parser.ParseUnit(source, info) && info.m_unit) {
        std::stringstream ss;
        info.m_unit->Dump(ss);
        auto back = LoadUnit(ss);
        if (!back || !back->Equals(*info.m_unit)) __builtin_trap();
      }
    } catch (const CmVideoParserError& e) {
      const int code = e.GetCodeValue();
      if (code != 1 && code != 3 && code != 4 && code != 5) __builtin_trap();
    }
  }
  return 0;
}
